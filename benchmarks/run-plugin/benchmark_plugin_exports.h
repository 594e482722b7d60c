// What the benchmark plugin exports beside its factory: the program asks it
// whether the launches it timed really ran the plugin.
#pragma once

namespace vexa::bench {

// The number of run calls since the module was loaded.
inline constexpr const char* RunCountExportName = "benchmarkPluginRunCount";
using RunCountFunction = long (*)();

// The parameter of the latest setParameter call; 0 before the first.
inline constexpr const char* LastParameterExportName = "benchmarkPluginLastParameter";
using LastParameterFunction = int (*)();

}  // namespace vexa::bench
