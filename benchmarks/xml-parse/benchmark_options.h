// The benchmark's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexa::bench {

struct BenchmarkOptions {
    std::string corpusDirectory;  // empty: generated documents only
    std::vector<double> generatedMegabytes;
    std::string markdownFile;  // empty: stdout only
    bool quick = false;
    bool labOnly = false;     // skip the users' setting
    bool adversarial = true;  // the adversarial shapes table
};

// Options from the arguments, or nothing after printing help (`exitCode` 0)
// or an error (`exitCode` non-zero) to the matching stream.
std::optional<BenchmarkOptions> parseBenchmarkOptions(int argc, char** argv, int& exitCode);

}  // namespace vexa::bench
