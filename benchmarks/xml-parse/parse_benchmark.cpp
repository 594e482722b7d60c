// The reader's parse against pugixml, rapidxml, tinyxml2, expat and libxml2 on
// the same bytes: throughput, peak heap use, and time per MB across sizes;
// then the reader alone on adversarial shapes.
// A benchmark, not a test: nothing here runs under the test command.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "adversarial_table.h"
#include "allocation_meter.h"
#include "benchmark_options.h"
#include "corpus.h"
#include "document_generator.h"
#include "element_counts.h"
#include "heap_settings.h"
#include "megabytes.h"
#include "parsers.h"
#include "peak_memory.h"
#include "report.h"
#include "timing.h"

namespace vexa::bench {
namespace {

// At least 5 runs and 0.5 s per figure, so that a best time is not one
// lucky run; 200 at most, so small documents do not run for long. Five runs
// hold for 128 MB too: with the warm-up and the metered run that is seven
// parses per parser, and the whole benchmark stays near a minute and a half.
constexpr RunPolicy fullPolicy{5, 0.5, 200};
// For trying the benchmark out, not for figures to quote.
constexpr RunPolicy quickPolicy{2, 0.1, 20};

// The reader takes texts below 2^31 bytes, as do expat and libxml2.
constexpr std::size_t largestDocumentBytes = 0x7FFFFFFE;

const RunPolicy& policyFor(const BenchmarkOptions& options) {
    return options.quick ? quickPolicy : fullPolicy;
}

struct InputDocument {
    std::string name;
    std::string text;
    bool generated = false;
    std::int64_t generatorElements = -1;
};

std::string runsNote(const RunPolicy& policy, bool quick) {
    char buffer[160];
    std::snprintf(
        buffer, sizeof buffer, "N: at least %d runs and %g s per figure, at most %d, after one untimed warm-up run%s",
        policy.minimumRuns, policy.minimumSeconds, policy.maximumRuns, quick ? " (quick mode: not for quoting)." : ".");
    return buffer;
}

std::string generatedName(double megabytes) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "generated-%gMB", megabytes);
    return buffer;
}

InputDocument makeGeneratedDocument(double megabytes) {
    GeneratedDocument generated = generateDocument(static_cast<std::size_t>(megabytes * bytesPerMegabyte));
    InputDocument document{generatedName(megabytes), std::move(generated.text), true, generated.elementCount};
    std::cerr << document.name << ": " << document.text.size() << " bytes, " << document.generatorElements
              << " elements generated\n";
    return document;
}

// What the reader rejects is a fault of the reader or of the input, and the
// figures would compare unequal work; and the reader holds a copy of the text
// at least, so less means the meter missed allocations and every memory
// figure is in doubt. Either stops the benchmark.
void checkOurs(const InputDocument& document, const ParserResult& ours) {
    if (!ours.timing.accepted) {
        std::cerr << "vexa_parse_benchmark: ours rejected " << document.name << ": " << ours.timing.rejection << "\n";
        std::exit(1);
    }
    if (ours.peakBytes < static_cast<std::int64_t>(document.text.size())) {
        std::cerr << "vexa_parse_benchmark: the allocation meter saw " << ours.peakBytes << " bytes for ours on "
                  << document.name << ", less than its copy of the " << document.text.size() << "-byte text\n";
        std::exit(1);
    }
}

ParserResult measureParser(BenchParser& parser, const InputDocument& document, const RunPolicy& policy) {
    ParserResult result;
    result.timing = timeParser(parser, document.text, policy);
    if (result.timing.accepted) {
        result.peakBytes = peakParseBytes(parser, document.text);
    }
    std::cerr << "  " << parser.name() << ": "
              << (result.timing.accepted ? std::to_string(result.timing.runs) + " runs" : "rejected") << "\n";
    return result;
}

DocumentResult measureDocument(const std::vector<std::unique_ptr<BenchParser>>& parsers, const InputDocument& document,
                               const BenchmarkOptions& options) {
    std::cerr << document.name << " (" << document.text.size() << " bytes)\n";
    DocumentResult result;
    result.name = document.name;
    result.bytes = document.text.size();
    result.generated = document.generated;
    result.generatorElements = document.generatorElements;
    result.oursElements = countElementsWithOurs(document.text);
    result.pugixmlElements = countElementsWithPugixml(document.text);
    const RunPolicy& policy = policyFor(options);
    for (const auto& parser : parsers) {
        result.parsers.push_back(measureParser(*parser, document, policy));
        if (parser == parsers.front()) {
            checkOurs(document, result.parsers.back());
        }
    }
    return result;
}

// One document in memory at a time, so that the largest sets the peak.
std::vector<DocumentResult> measureAll(const std::vector<std::unique_ptr<BenchParser>>& parsers,
                                       const BenchmarkOptions& options) {
    std::vector<DocumentResult> results;
    auto measure = [&](const InputDocument& document) {
        if (document.text.size() > largestDocumentBytes) {
            throw std::runtime_error(document.name + " is too large for the parsers' 32-bit sizes");
        }
        results.push_back(measureDocument(parsers, document, options));
    };
    if (!options.corpusDirectory.empty()) {
        for (const auto& file : corpusFiles(options.corpusDirectory)) {
            measure(InputDocument{file.filename().string(), readWholeFile(file)});
        }
    }
    for (double megabytes : options.generatedMegabytes) {
        measure(makeGeneratedDocument(megabytes));
    }
    return results;
}

std::vector<std::string> parserNames(const std::vector<std::unique_ptr<BenchParser>>& parsers) {
    std::vector<std::string> names;
    for (const auto& parser : parsers) {
        names.emplace_back(parser->name());
    }
    return names;
}

bool writeMarkdown(const std::string& file, const std::string& report) {
    std::ofstream stream(file, std::ios::binary);
    stream << report;
    return static_cast<bool>(stream.flush());
}

int run(const BenchmarkOptions& options) {
    const std::string meterFault = allocationMeterFault();
    if (!meterFault.empty()) {
        std::cerr << "vexa_parse_benchmark: " << meterFault << "\n";
        return 1;
    }
    if (!keepFreedMemoryForReuse()) {
        std::cerr << "vexa_parse_benchmark: glibc refuses to keep freed memory for reuse\n";
        return 1;
    }
    const auto parsers = makeParsers();
    const std::vector<DocumentResult> results = measureAll(parsers, options);
    const std::string runs = runsNote(policyFor(options), options.quick);
    const std::string adversarialTable =
        formatAdversarialTable(measureAdversarialShapes(*parsers.front(), policyFor(options)), runs);
    const ReportNotes notes{runs, timedWorkDescription(), comparatorVersions()};
    const std::string report = formatReport(parserNames(parsers), results, adversarialTable, notes);
    std::cout << report << std::flush;
    if (!options.markdownFile.empty() && !writeMarkdown(options.markdownFile, report)) {
        std::cerr << "vexa_parse_benchmark: cannot write " << options.markdownFile << "\n";
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace vexa::bench

int main(int argc, char** argv) {
    int exitCode = 0;
    const std::optional<vexa::bench::BenchmarkOptions> options =
        vexa::bench::parseBenchmarkOptions(argc, argv, exitCode);
    if (!options) {
        return exitCode;
    }
    try {
        return vexa::bench::run(*options);
    } catch (const std::exception& error) {
        std::cerr << "vexa_parse_benchmark: " << error.what() << "\n";
        return 1;
    }
}
