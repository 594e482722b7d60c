// Portable standard C++: this file includes no Windows header.
#include "benchmarks/run-plugin/benchmark_options.h"

#include <cstddef>

namespace vexa::benchmark {

namespace {

constexpr const char* markdownOption = "--markdown";

}  // namespace

std::string usageLine() {
    return std::string("usage: ") + programName + " [" + markdownOption + " FILE]";
}

// `error` is written only when nothing is returned. An empty list is valid and leaves the default
// options.
std::optional<BenchmarkOptions> parseOptions(const std::vector<std::string>& arguments, std::string& error) {
    BenchmarkOptions options;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        if (arguments[index] != markdownOption) {
            error = "unknown argument '" + arguments[index] + "'";
            return std::nullopt;
        }
        if (index + 1 == arguments.size()) {
            error = std::string(markdownOption) + " needs a file";
            return std::nullopt;
        }
        // Steps over the file name so the loop does not read it as an option. The name is taken as
        // it is, even if it looks like an option, and a repeated option overrides the earlier one.
        options.markdownPath = arguments[++index];
    }
    return options;
}

}  // namespace vexa::benchmark
