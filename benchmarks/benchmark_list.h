// The benchmarks, each a question about the product, and the programs that
// ask them: natively the parse against other parsers, the hostile shapes and
// the lookup; under Wine runPlugin against its floors and the lookup again,
// as the 32-bit library is built.
#pragma once

#include "benchmarks/runner.h"

namespace vexa::bench {

#if defined(_WIN32)
Section runPluginBenchmark(const Options& options);
#else
Section parseBenchmark(const Options& options);
Section hostileShapesBenchmark(const Options& options);
Section peShapesBenchmark(const Options& options);
#endif
Section registerLookupBenchmark(const Options& options);

}  // namespace vexa::bench
