// Portable standard C++: this file includes no Windows header.
//
// The benchmark's command line:
//   vexa_run_plugin_benchmark [--markdown FILE]
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexa::benchmark {

struct BenchmarkOptions {
    // Where the report goes besides the standard output; empty for nowhere.
    std::string markdownPath;
};

inline constexpr const char* programName = "vexa_run_plugin_benchmark";

std::string usageLine();

// The options, or none with `error` set when the arguments make no sense.
std::optional<BenchmarkOptions> parseOptions(const std::vector<std::string>& arguments, std::string& error);

}  // namespace vexa::benchmark
