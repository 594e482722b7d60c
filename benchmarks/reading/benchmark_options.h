// What the reading benchmark is asked to do, read from its arguments.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexa::reading_benchmark {

struct BenchmarkOptions {
    // Without a corpus only the register lookup is measured.
    std::optional<std::filesystem::path> corpusDirectory;
    // The report also goes to this file when set.
    std::optional<std::filesystem::path> markdownFile;
    bool helpWanted = false;
};

// Either options or the reason the arguments make none.
struct ParsedOptions {
    std::optional<BenchmarkOptions> options;
    std::string error;
};

// `arguments` without the program name.
ParsedOptions parseOptions(const std::vector<std::string>& arguments);

// The --help text; `program` is the name the program was started under.
std::string usageText(const std::string& program);

}  // namespace vexa::reading_benchmark
