#include "benchmark_options.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string_view>

namespace vexa::bench {
namespace {

const std::vector<double> fullSizes = {1, 16, 128};
const std::vector<double> quickSizes = {1, 16};
// The reader and libxml2 take sizes that fit in 32 bits.
constexpr double largestGeneratedMegabytes = 2000;

constexpr const char* usage =
    "Usage: vexa_parse_benchmark [--corpus DIR] [--sizes LIST] [--markdown FILE] [--quick]\n"
    "                            [--lab-only] [--no-adversarial]\n"
    "\n"
    "Parses every *.xml file of DIR and generated documents with the reader and\n"
    "with pugixml, rapidxml, tinyxml2, expat and libxml2, and prints throughput,\n"
    "peak heap use and time per MB across sizes as markdown tables; then the\n"
    "reader's time per MB on adversarial shapes of 1, 4 and 16 MB. Throughput is\n"
    "measured in two settings: the users' (the C allocator at its defaults, the\n"
    "parsers interleaved round by round, a new document per parse, the median\n"
    "round), then the lab's (freed memory kept for reuse, the best of many runs).\n"
    "\n"
    "  --corpus DIR     parse every *.xml file of DIR too (by name)\n"
    "  --sizes LIST     generated document sizes in MB of 10^6 bytes, e.g. 1,16,128\n"
    "                   (the default; 0 or an empty list: none)\n"
    "  --markdown FILE  write the report to FILE as well\n"
    "  --quick          sizes 1,16 unless --sizes says otherwise, and fewer runs\n"
    "  --lab-only       the lab setting alone\n"
    "  --no-adversarial without the adversarial shapes\n"
    "  --help           this text\n";

bool parseSizeList(std::string_view list, std::vector<double>& sizes) {
    sizes.clear();
    std::stringstream items{std::string(list)};
    std::string item;
    while (std::getline(items, item, ',')) {
        char* end = nullptr;
        const double megabytes = std::strtod(item.c_str(), &end);
        if (item.empty() || *end != '\0' || !(megabytes >= 0) || megabytes > largestGeneratedMegabytes) {
            return false;
        }
        if (megabytes > 0) {
            sizes.push_back(megabytes);
        }
    }
    return true;
}

std::optional<BenchmarkOptions> fail(const std::string& message, int& exitCode) {
    std::cerr << "vexa_parse_benchmark: " << message << "\n\n" << usage;
    exitCode = 2;
    return std::nullopt;
}

}  // namespace

std::optional<BenchmarkOptions> parseBenchmarkOptions(int argc, char** argv, int& exitCode) {
    BenchmarkOptions options;
    bool sizesGiven = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--help") {
            std::cout << usage;
            exitCode = 0;
            return std::nullopt;
        }
        if (argument == "--quick") {
            options.quick = true;
            continue;
        }
        if (argument == "--lab-only") {
            options.labOnly = true;
            continue;
        }
        if (argument == "--no-adversarial") {
            options.adversarial = false;
            continue;
        }
        const bool takesValue = argument == "--corpus" || argument == "--sizes" || argument == "--markdown";
        if (!takesValue) {
            return fail("unknown option " + std::string(argument), exitCode);
        }
        if (index + 1 >= argc) {
            return fail(std::string(argument) + " needs a value", exitCode);
        }
        const std::string value = argv[++index];
        if (argument == "--corpus") {
            options.corpusDirectory = value;
        } else if (argument == "--markdown") {
            options.markdownFile = value;
        } else if (parseSizeList(value, options.generatedMegabytes)) {
            sizesGiven = true;
        } else {
            return fail("--sizes takes a comma-separated list of sizes in MB from 0 to 2000", exitCode);
        }
    }
    if (!sizesGiven) {
        options.generatedMegabytes = options.quick ? quickSizes : fullSizes;
    }
    return options;
}

}  // namespace vexa::bench
