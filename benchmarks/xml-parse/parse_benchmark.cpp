// The reader's parse against pugixml, rapidxml, tinyxml2, expat and libxml2 on
// the same bytes: throughput, peak heap use, and time per MB across sizes;
// then the reader alone on adversarial shapes.
// A benchmark, not a test: nothing here runs under the test command.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/core/command_line.h"
#include "benchmarks/core/corpus.h"
#include "benchmarks/core/results.h"
#include "benchmarks/xml-parse/adversarial_table.h"
#include "benchmarks/xml-parse/allocation_meter.h"
#include "benchmarks/xml-parse/benchmark_options.h"
#include "benchmarks/xml-parse/document_generator.h"
#include "benchmarks/xml-parse/parse_timing.h"
#include "benchmarks/xml-parse/parsers.h"
#include "benchmarks/xml-parse/report.h"

namespace vexa::bench {
namespace {

// At least 5 runs and 0.5 s per figure, so that a best time is not one
// lucky run; 200 at most, so small documents do not run for long. Five runs
// hold for 128 MB too: with the warm-up and the metered run that is seven
// parses per parser, and the whole benchmark stays near a minute and a half.
constexpr RunPolicy FullPolicy{5, 0.5, 200};
// For trying the benchmark out, not for figures to quote.
constexpr RunPolicy QuickPolicy{2, 0.1, 20};

// Rounds of the users' setting: a median of at least 15 holds against a few
// rounds that another process on the machine slows down, and a second of
// rounds at least against a slow stretch of the machine, which would
// otherwise cover every round of a small document.
constexpr RunPolicy FullRounds{15, 1.0, 200};
constexpr RunPolicy QuickRounds{5, 0.2, 20};

// The reader takes texts below 2^31 bytes, as do expat and libxml2.
constexpr std::size_t LargestDocumentBytes = 0x7FFFFFFE;

const RunPolicy& policyFor(const BenchmarkOptions& options) {
    return options.quick ? QuickPolicy : FullPolicy;
}

const RunPolicy& roundsFor(const BenchmarkOptions& options) {
    return options.quick ? QuickRounds : FullRounds;
}

struct InputDocument {
    std::string name;
    std::string text;
    bool generated = false;
    std::int64_t generatorElements = -1;
};

std::string runsNote(const RunPolicy& policy, bool quick, const std::string& order) {
    char head[128];
    std::snprintf(head, sizeof head,
                  "N: at least %d runs and %g s per figure, at most %d, after one untimed warm-up run",
                  policy.minimumRuns, policy.minimumSeconds, policy.maximumRuns);
    return head + order + (quick ? " (quick mode: not for quoting)." : ".");
}

// `takers` take turns of about TurnSeconds of runs each `with`.
std::string turnsNote(const RunPolicy& policy, bool quick, const std::string& takers, const std::string& with) {
    char turn[32];
    std::snprintf(turn, sizeof turn, "%g", TurnSeconds);
    return runsNote(policy, quick, ", " + takers + " taking turns of about " + turn + " s of runs each" + with);
}

std::string roundsNote(const RunPolicy& policy, bool quick) {
    char buffer[300];
    std::snprintf(buffer, sizeof buffer,
                  "R: at least %d rounds and %g s of parsing in all, at most %d, after one untimed round; in each, "
                  "every parser parses the text once into a new document, in an order shuffled for each round "
                  "from a fixed seed%s",
                  policy.minimumRuns, policy.minimumSeconds, policy.maximumRuns,
                  quick ? " (quick mode: not for quoting)." : ".");
    return buffer;
}

constexpr const char* SettingsNote =
    "Two settings. Lab: the C allocator is told to keep all freed memory (no block is mapped on its own, the heap "
    "is never trimmed), the parsers take turns of short batches of runs after a warm-up run each, so that a slower "
    "spell of this shared machine falls on all of them, and a figure is the best run: the timed runs reuse the "
    "pages that the warm-up faulted in, so the figure is the parse's own work. Users': "
    "the allocator at its defaults, as a program that links a parser gets it, with the parsers interleaved round "
    "by round in one process, each parse into a new document, and a figure is the median round. There, glibc "
    "may map a large block afresh and hand it back to the kernel when it is freed, and trims the heap's free top, "
    "so a parse can pay the page faults of the fresh memory it touches, and a parse that asks for a large block "
    "after another parser freed a tree of small ones pays glibc for merging them; how much depends on what ran "
    "before. The page-fault table shows what the median round paid; where it is nothing, the gap between the "
    "settings is that of a median round against the best run, in a heap and caches that the other parsers left. "
    "Ours keeps the text buffer and record blocks of the document destroyed last for the next document (at most "
    "one document's worth, up to 256 MB), so after its first round it asks the allocator for no large block; the "
    "other parsers free everything with their document. The order of the parsers is shuffled for each round, as "
    "in a fixed order the parse after libxml2's freed tree would always pay for the merging. The users' setting "
    "runs first, as the lab setting changes the allocator for the rest of the process; the peak memory is "
    "measured in the lab setting, for ours from nothing (its kept storage released first).";

std::string generatedName(double megabytes) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "generated-%gMB", megabytes);
    return buffer;
}

InputDocument makeGeneratedDocument(double megabytes) {
    GeneratedDocument generated = generateDocument(static_cast<std::size_t>(megabytes * BytesPerMegabyte));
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
        std::cerr << ParseBenchmarkName << ": ours rejected " << document.name << ": " << ours.timing.rejection << "\n";
        std::exit(exit_code::Problem);
    }
    if (ours.peakBytes < static_cast<std::int64_t>(document.text.size())) {
        std::cerr << ParseBenchmarkName << ": the allocation meter saw " << ours.peakBytes << " bytes for ours on "
                  << document.name << ", less than its copy of the " << document.text.size() << "-byte text\n";
        std::exit(exit_code::Problem);
    }
}

ParserResult meteredResult(BenchParser& parser, const InputDocument& document, ParseTiming timing) {
    ParserResult result;
    result.timing = std::move(timing);
    if (result.timing.accepted) {
        result.peakBytes = peakParseBytes(parser, document.text);
    }
    std::cerr << "  " << parser.name() << ": "
              << (result.timing.accepted ? std::to_string(result.timing.runs) + " runs" : "rejected") << "\n";
    return result;
}

DocumentResult measureDocument(const std::vector<std::unique_ptr<BenchParser>>& parsers, const InputDocument& document,
                               const BenchmarkOptions& options) {
    DocumentResult result;
    result.name = document.name;
    result.bytes = document.text.size();
    result.generated = document.generated;
    result.generatorElements = document.generatorElements;
    result.oursElements = countElementsWithOurs(document.text);
    result.pugixmlElements = countElementsWithPugixml(document.text);
    std::vector<ParseTiming> timings = timeParsersInTurns(parsers, document.text, policyFor(options));
    for (std::size_t parser = 0; parser < parsers.size(); ++parser) {
        result.parsers.push_back(meteredResult(*parsers[parser], document, std::move(timings[parser])));
    }
    checkOurs(document, result.parsers.front());
    return result;
}

// The corpus files, then the generated documents, each named on the
// standard error as it comes; one in memory at a time, so that the largest
// sets the peak.
template <typename Visit>
void forEachDocument(const BenchmarkOptions& options, Visit visit) {
    auto checked = [&](const InputDocument& document) {
        if (document.text.size() > LargestDocumentBytes) {
            throw std::runtime_error(document.name + " is too large for the parsers' 32-bit sizes");
        }
        std::cerr << document.name << " (" << document.text.size() << " bytes)\n";
        visit(document);
    };
    if (!options.corpusDirectory.empty()) {
        for (const auto& file : corpusFiles(options.corpusDirectory)) {
            checked(InputDocument{file.filename().string(), readWholeFile(file)});
        }
    }
    for (double megabytes : options.generatedMegabytes) {
        checked(makeGeneratedDocument(megabytes));
    }
}

// One document's figures of the users' setting, with what it was measured on.
struct UsersSettingResult {
    std::string name;
    std::size_t bytes = 0;
    std::vector<ParseTiming> timings;  // per parser
};

// Before the lab setting changes the allocator.
std::vector<UsersSettingResult> measureUsersSetting(const std::vector<std::unique_ptr<BenchParser>>& parsers,
                                                    const BenchmarkOptions& options) {
    std::cerr << "== users' setting\n";
    std::vector<UsersSettingResult> results;
    forEachDocument(options, [&](const InputDocument& document) {
        results.push_back(
            {document.name, document.text.size(), timeInterleavedRounds(parsers, document.text, roundsFor(options))});
    });
    return results;
}

// The corpus is read once for each setting, so a file that another process
// adds, removes or rewrites in between would put one document's figures in
// another's row.
void addUsersSetting(std::vector<UsersSettingResult>& usersResults, std::vector<DocumentResult>& results) {
    if (usersResults.empty()) {
        return;
    }
    if (usersResults.size() != results.size()) {
        throw std::runtime_error("the corpus changed between the two settings");
    }
    for (std::size_t document = 0; document < results.size(); ++document) {
        if (usersResults[document].name != results[document].name ||
            usersResults[document].bytes != results[document].bytes) {
            throw std::runtime_error(results[document].name + " changed between the two settings");
        }
        results[document].usersSetting = std::move(usersResults[document].timings);
    }
}

std::vector<DocumentResult> measureLabSetting(const std::vector<std::unique_ptr<BenchParser>>& parsers,
                                              const BenchmarkOptions& options) {
    std::cerr << "== lab setting\n";
    std::vector<DocumentResult> results;
    forEachDocument(options, [&](const InputDocument& document) {
        results.push_back(measureDocument(parsers, document, options));
    });
    return results;
}

std::vector<std::string> parserNames(const std::vector<std::unique_ptr<BenchParser>>& parsers) {
    std::vector<std::string> names;
    names.reserve(parsers.size());
    for (const auto& parser : parsers) {
        names.emplace_back(parser->name());
    }
    return names;
}

int run(const BenchmarkOptions& options) {
    const std::string meterFault = allocationMeterFault();
    if (!meterFault.empty()) {
        std::cerr << ParseBenchmarkName << ": " << meterFault << "\n";
        return exit_code::Problem;
    }
    const auto parsers = makeParsers();
    std::vector<UsersSettingResult> usersResults;
    if (!options.labOnly) {
        usersResults = measureUsersSetting(parsers, options);
    }
    if (!keepFreedMemoryForReuse()) {
        std::cerr << ParseBenchmarkName << ": glibc refuses to keep freed memory for reuse\n";
        return exit_code::Problem;
    }
    std::vector<DocumentResult> results = measureLabSetting(parsers, options);
    addUsersSetting(usersResults, results);
    const std::string adversarialTable =
        options.adversarial
            ? formatAdversarialTable(measureAdversarialShapes(*parsers.front(), policyFor(options)),
                                     turnsNote(policyFor(options), options.quick, "each shape's three texts",
                                               " with the plain document's"))
            : std::string();
    const ReportNotes notes{turnsNote(policyFor(options), options.quick, "the parsers", ""),
                            roundsNote(roundsFor(options), options.quick), SettingsNote, timedWorkDescription(),
                            comparatorVersions()};
    const std::string report = formatReport(parserNames(parsers), results, adversarialTable, notes);
    return publishReport(ParseBenchmarkName, {report, {}}, options.markdownFile);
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
        std::cerr << vexa::bench::ParseBenchmarkName << ": " << error.what() << "\n";
        return vexa::bench::exit_code::Problem;
    }
}
