// Peak heap use of one parse.
#pragma once

#include <cstdint>
#include <string>

#include "parsers.h"

namespace vexa::bench {

// The most heap the parse held at once beyond what was in use before it,
// over the parse and while its result is still alive; negative when the
// parser rejects the text. A run of its own, never a timed one.
std::int64_t peakParseBytes(BenchParser& parser, const std::string& nulTerminatedText);

}  // namespace vexa::bench
