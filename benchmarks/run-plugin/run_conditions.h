// What the report says about where it was measured, since under Wine and
// with a log file the same launch costs something else.
#pragma once

#include <string>

namespace vexa::benchmark {

// "Wine 8.0" under Wine, otherwise "Windows".
std::string platformName();

// Where the log stand-in sends the log lines of this process now.
std::string logDestination();

}  // namespace vexa::benchmark
