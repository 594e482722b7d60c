// The parse benchmark's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexa::bench {

inline constexpr const char* ParseBenchmarkName = "vexa_parse_benchmark";

struct BenchmarkOptions {
    std::string corpusDirectory;  // empty: generated documents only
    std::vector<double> generatedMegabytes;
    std::optional<std::string> markdownFile;  // none: the standard output only
    bool quick = false;
    bool labOnly = false;     // skip the users' setting
    bool adversarial = true;  // the adversarial shapes table
};

// Options from the arguments, or nothing after printing help (`exitCode` 0)
// or an error (`exitCode` non-zero) to the matching stream.
std::optional<BenchmarkOptions> parseBenchmarkOptions(int argc, char** argv, int& exitCode);

}  // namespace vexa::bench
