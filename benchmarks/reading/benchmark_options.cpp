/*
 * Turns the reading benchmark's arguments into options, or into the reason they make none, and
 * supplies the help text. parseOptions goes through the list once from left to right, and the
 * first bad argument ends it through failure(), which leaves the options unset. Paths are stored
 * without a look at the disk, and a wish for help is only recorded for the caller. usageText
 * spells out the option names itself, so a change to the constants must be repeated there.
 */
#include "benchmarks/reading/benchmark_options.h"

#include <utility>

namespace vexa::reading_benchmark {

namespace {

constexpr const char* corpusOption = "--corpus";
constexpr const char* markdownOption = "--markdown";
constexpr const char* helpOption = "--help";

ParsedOptions failure(std::string error) {
    return ParsedOptions{std::nullopt, std::move(error)};
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    BenchmarkOptions options;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == helpOption) {
            options.helpWanted = true;
            continue;
        }
        // Past this point the argument is one of the two options that take a value, which lets the
        // plain else below mean --markdown.
        if (argument != corpusOption && argument != markdownOption) {
            return failure("unknown argument: " + argument);
        }
        if (index + 1 == arguments.size()) {
            return failure(argument + " needs a value");
        }
        // The increment consumes the value, so the loop does not parse it as an option. A repeated
        // option overwrites the earlier value.
        const std::filesystem::path value(arguments[++index]);
        if (argument == corpusOption) {
            options.corpusDirectory = value;
        } else {
            options.markdownFile = value;
        }
    }
    return ParsedOptions{options, {}};
}

std::string usageText(const std::string& program) {
    return "Usage: " + program + " [--corpus DIR] [--markdown FILE]\n"
           "\n"
           "Measures what reading costs: childText over every leaf element of each\n"
           "*.xml file in DIR, and the register lookup on registers of 1 to 60 entries.\n"
           "Writes GitHub-flavoured markdown tables to standard output.\n"
           "\n"
           "  --corpus DIR     the documents to walk; without it only the lookup is measured\n"
           "  --markdown FILE  also write the tables to FILE\n"
           "  --help           show this text\n";
}

}  // namespace vexa::reading_benchmark
