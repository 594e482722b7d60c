// The register lookup on registers of one to sixty entries, against reading
// the file and parsing its bytes alone.
#pragma once

#include "benchmarks/core/results.h"

namespace vexa::bench {

// Throws std::runtime_error when no scratch register can be written.
ReportSection registerSection();

}  // namespace vexa::bench
