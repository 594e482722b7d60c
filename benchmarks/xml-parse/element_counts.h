// Element counts from two independent readers, so that a reader that builds a
// different tree than pugixml shows in the report.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::bench {

// -1 when the parser rejects the text.
std::int64_t countElementsWithOurs(const std::string& nulTerminatedText);
std::int64_t countElementsWithPugixml(const std::string& nulTerminatedText);

}  // namespace vexa::bench
