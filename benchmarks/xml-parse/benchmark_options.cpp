/*
 * Turns the program's arguments into a BenchmarkOptions. The shared reader gets Program as its
 * table of options; the code here then fills in the defaults and converts the one value that needs
 * parsing, the size list. A size list that does not parse prints the usage text and sets its own
 * exit code, so the caller has one to return whenever it gets no options.
 */
#include "benchmarks/xml-parse/benchmark_options.h"

#include <cstdlib>
#include <sstream>

#include "benchmarks/core/command_line.h"
#include "benchmarks/core/results.h"

namespace vexa::bench {
namespace {

const std::vector<double> FullSizes = {1, 16, 128};
const std::vector<double> QuickSizes = {1, 16};
// The reader and libxml2 take sizes that fit in 32 bits.
constexpr int LargestGeneratedMegabytes = 2000;

constexpr const char* SizesOption = "--sizes";
constexpr const char* QuickOption = "--quick";
constexpr const char* LabOnlyOption = "--lab-only";
constexpr const char* NoAdversarialOption = "--no-adversarial";

// The help text spells out the values of FullSizes and QuickSizes, so a change to either list
// needs one here too.
const ProgramDescription Program{
    ParseBenchmarkName,
    "Parses every *.xml file of DIR and generated documents with the reader and\n"
    "with pugixml, rapidxml, tinyxml2, expat and libxml2, and prints throughput,\n"
    "peak heap use and time per MB across sizes as markdown tables; then the\n"
    "reader's time per MB on adversarial shapes of 1, 4 and 16 MB. Throughput is\n"
    "measured in two settings: the users' (the C allocator at its defaults, the\n"
    "parsers interleaved round by round, a new document per parse, the median\n"
    "round), then the lab's (freed memory kept for reuse, the best of many runs).\n",
    {
        {CorpusOption, "DIR", "parse every *.xml file of DIR too (by name)"},
        {SizesOption, "LIST", "generated sizes in MB of 10^6 bytes (default 1,16,128; 0 or empty: none)"},
        {MarkdownOption, "FILE", "write the report to FILE as well"},
        {QuickOption, "", "sizes 1,16 unless --sizes says otherwise, and fewer runs"},
        {LabOnlyOption, "", "the lab setting alone"},
        {NoAdversarialOption, "", "without the adversarial shapes"},
    },
};

// Replaces `sizes` and stops at the first bad item, so after false it may hold the sizes read
// before that item. An empty list has no items and succeeds; "0,16" gives 16 alone.
bool parseSizeList(const std::string& list, std::vector<double>& sizes) {
    sizes.clear();
    std::stringstream items{list};
    std::string item;
    while (std::getline(items, item, ',')) {
        char* end = nullptr;
        const double megabytes = std::strtod(item.c_str(), &end);
        // For an empty item strtod stops at the terminator, just as after a complete number, so
        // that case needs its own test; "16MB" stops at the M. The negated comparison refuses NaN
        // along with negative sizes.
        if (item.empty() || *end != '\0' || !(megabytes >= 0) || megabytes > LargestGeneratedMegabytes) {
            return false;
        }
        if (megabytes > 0) {
            sizes.push_back(megabytes);
        }
    }
    return true;
}

}  // namespace

std::optional<BenchmarkOptions> parseBenchmarkOptions(int argc, char** argv, int& exitCode) {
    const std::optional<CommandLine> commandLine = readCommandLine(argc, argv, Program, exitCode);
    if (!commandLine) {
        return std::nullopt;
    }
    BenchmarkOptions options;
    options.corpusDirectory = commandLine->value(CorpusOption).value_or(std::string());
    options.markdownFile = commandLine->value(MarkdownOption);
    options.quick = commandLine->flag(QuickOption);
    options.labOnly = commandLine->flag(LabOnlyOption);
    options.adversarial = !commandLine->flag(NoAdversarialOption);
    const std::optional<std::string> sizes = commandLine->value(SizesOption);
    // Only an absent option takes the defaults: an empty value goes on to parseSizeList and gives
    // no generated documents. A given list wins over the quick sizes, while `quick` stays set.
    if (!sizes) {
        options.generatedMegabytes = options.quick ? QuickSizes : FullSizes;
        return options;
    }
    if (!parseSizeList(*sizes, options.generatedMegabytes)) {
        writeToStandardError(Program.name + ": " + SizesOption +
                             " takes a comma-separated list of sizes in MB from 0 to " +
                             std::to_string(LargestGeneratedMegabytes) + "\n\n" + usageText(Program));
        exitCode = exit_code::Usage;
        return std::nullopt;
    }
    return options;
}

}  // namespace vexa::bench
