// How the reader compares with pugixml, rapidxml, tinyxml2, expat and
// libxml2 on the same bytes, in the two ways a program parses: into a new
// document each time, and again into a document it keeps. The C allocator
// stays at its defaults, as a program that links a parser gets it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/benchmark_list.h"
#include "benchmarks/xml-parse/allocation_meter.h"
#include "benchmarks/xml-parse/document_generator.h"
#include "benchmarks/xml-parse/parsers.h"

namespace vexa::bench {
namespace {

// At least 11 rounds, so that the median holds against a few that another
// process slows down, and a second in all against a slow stretch of the
// machine, which would otherwise cover every round of a small document.
constexpr Plan FullPlan{11, 200, 1.0, 0.02};
// For trying the benchmark out, not for figures to quote.
constexpr Plan QuickPlan{3, 20, 0.2, 0.02};
const std::vector<double> FullSizes = {1, 16, 128};
const std::vector<double> QuickSizes = {1, 16};

constexpr const char* RejectedCell = "rejected";

struct Document {
    std::string name;
    std::string text;
    // Generated documents only.
    std::int64_t generatorElements = -1;
};

struct ParserFigures {
    Figures newDocument;
    Figures keptDocument;
    // Minor page faults per parse.
    double newDocumentFaults = 0;
    double keptDocumentFaults = 0;
    std::int64_t peakBytes = -1;
    // Empty when the parser accepts the text.
    std::string rejection;
};

struct DocumentFigures {
    std::string name;
    std::size_t bytes = 0;
    std::int64_t oursElements = -1;
    std::int64_t pugixmlElements = -1;
    std::int64_t generatorElements = -1;
    std::vector<ParserFigures> parsers;
};

using Parsers = std::vector<std::unique_ptr<BenchParser>>;

// The most heap the parse held at once beyond what was in use before it,
// in a new document, with the parser's rejection when it rejects the text.
void meterOneParse(BenchParser& parser, const std::string& text, ParserFigures& figures) {
    parser.makeDocument();
    startAllocationMeter();
    const bool accepted = parser.parse(text);
    stopAllocationMeter();
    figures.peakBytes = accepted ? meteredPeakBytes() : -1;
    figures.rejection = accepted ? std::string() : parser.rejection();
    parser.dropResult();
    parser.dropDocument();
}

// Counts the minor page faults of the operations between before() and
// after() of each contender: pages of memory that the kernel mapped in on
// first touch during the parse.
class FaultCount {
public:
    void start() { before_ = minorPageFaults(); }
    void stop() {
        faults_ += minorPageFaults() - before_;
        ++parses_;
    }
    double perParse() const { return parses_ == 0 ? 0 : static_cast<double>(faults_) / static_cast<double>(parses_); }

private:
    std::int64_t before_ = 0;
    std::int64_t faults_ = 0;
    std::int64_t parses_ = 0;
};

// How long the document a parse fills lives while the parsers are timed.
enum class DocumentLife {
    // Made for each parse and destroyed after it.
    NewPerParse,
    // One per parser for all its parses, as long as the timing lasts.
    KeptForAll,
};

void timeParses(const Parsers& parsers, const std::string& text, const Plan& plan, DocumentLife life,
                std::vector<ParserFigures>& figures) {
    const bool kept = life == DocumentLife::KeptForAll;
    std::vector<FaultCount> faults(parsers.size());
    std::vector<Contender> contenders;
    for (std::size_t index = 0; index < parsers.size(); ++index) {
        BenchParser& parser = *parsers[index];
        FaultCount& count = faults[index];
        if (kept) {
            parser.makeDocument();
        }
        contenders.push_back({std::string(parser.name()), [&parser, &text] { return parser.parse(text); },
                              [&parser, &count, kept] {
                                  if (!kept) {
                                      parser.makeDocument();
                                  }
                                  count.start();
                              },
                              [&parser, &count, kept] {
                                  count.stop();
                                  parser.dropResult();
                                  if (!kept) {
                                      parser.dropDocument();
                                  }
                                  settleFreedBlocks();
                              }});
    }
    const std::vector<Figures> timed = timeAgainstEachOther(contenders, plan);
    for (std::size_t index = 0; index < parsers.size(); ++index) {
        ParserFigures& parser = figures[index];
        (kept ? parser.keptDocument : parser.newDocument) = timed[index];
        (kept ? parser.keptDocumentFaults : parser.newDocumentFaults) = faults[index].perParse();
        if (kept) {
            parsers[index]->dropDocument();
        }
    }
}

DocumentFigures measureDocument(const Parsers& parsers, const Document& document, const Plan& plan) {
    progress(document.name + " (" + std::to_string(document.text.size()) + " bytes)");
    DocumentFigures result;
    result.name = document.name;
    result.bytes = document.text.size();
    result.generatorElements = document.generatorElements;
    result.oursElements = countElementsWithOurs(document.text);
    result.pugixmlElements = countElementsWithPugixml(document.text);
    result.parsers.resize(parsers.size());
    for (std::size_t index = 0; index < parsers.size(); ++index) {
        meterOneParse(*parsers[index], document.text, result.parsers[index]);
    }
    timeParses(parsers, document.text, plan, DocumentLife::NewPerParse, result.parsers);
    timeParses(parsers, document.text, plan, DocumentLife::KeptForAll, result.parsers);
    return result;
}

std::string generatedName(double size) {
    char name[64];
    std::snprintf(name, sizeof name, "generated-%gMB", size);
    return name;
}

// The corpus files, then the generated documents; one in memory at a time,
// so that the largest sets the peak.
std::vector<DocumentFigures> measureDocuments(const Parsers& parsers, const Options& options) {
    const Plan& plan = options.quick ? QuickPlan : FullPlan;
    std::vector<DocumentFigures> results;
    if (!options.corpus.empty()) {
        for (const auto& file : corpusFiles(options.corpus)) {
            results.push_back(measureDocument(parsers, {file.filename().string(), readWholeFile(file)}, plan));
        }
    }
    for (double size : options.quick ? QuickSizes : FullSizes) {
        GeneratedDocument generated = generateDocument(static_cast<std::size_t>(size * BytesPerMegabyte));
        results.push_back(
            measureDocument(parsers, {generatedName(size), std::move(generated.text), generated.elementCount}, plan));
    }
    return results;
}

std::vector<std::string> headings(const Parsers& parsers, std::vector<std::string> first) {
    for (const auto& parser : parsers) {
        first.emplace_back(parser->name());
    }
    return first;
}

std::size_t indexOf(const Parsers& parsers, const char* name) {
    std::size_t index = 0;
    while (index < parsers.size() && parsers[index]->name() != name) {
        ++index;
    }
    return index;
}

// MB/s of one setting, with the reader's speed over pugixml's and rapidxml's.
std::string throughputTable(const Parsers& parsers, const std::vector<DocumentFigures>& documents,
                            Figures ParserFigures::*setting) {
    const std::size_t ours = indexOf(parsers, OursName);
    const std::size_t pugixml = indexOf(parsers, PugixmlName);
    const std::size_t rapidxml = indexOf(parsers, RapidxmlName);
    std::vector<std::string> columns = headings(parsers, {"document", "MB", "elements"});
    columns.push_back(std::string(OursName) + "/" + PugixmlName);
    columns.push_back(std::string(OursName) + "/" + RapidxmlName);
    std::vector<std::vector<std::string>> rows;
    for (const DocumentFigures& document : documents) {
        std::vector<std::string> row = {document.name, fixed(megabytes(document.bytes), 1),
                                        std::to_string(document.oursElements)};
        for (const ParserFigures& parser : document.parsers) {
            const Figures& figures = parser.*setting;
            row.push_back(figures.measured ? fixed(megabytes(document.bytes) / figures.medianSeconds, 1)
                                           : RejectedCell);
        }
        const auto seconds = [&document, setting](std::size_t parser) {
            const Figures& figures = document.parsers[parser].*setting;
            return figures.measured ? figures.medianSeconds : 0.0;
        };
        row.push_back(ratioCell(seconds(pugixml), seconds(ours)));
        row.push_back(ratioCell(seconds(rapidxml), seconds(ours)));
        rows.push_back(std::move(row));
    }
    return table(columns, rows);
}

// One figure per parser and document.
template <typename Cell>
std::string perParserTable(const Parsers& parsers, const std::vector<DocumentFigures>& documents, Cell cell) {
    std::vector<std::vector<std::string>> rows;
    for (const DocumentFigures& document : documents) {
        std::vector<std::string> row = {document.name, fixed(megabytes(document.bytes), 1)};
        for (const ParserFigures& parser : document.parsers) {
            row.push_back(parser.rejection.empty() ? cell(document, parser) : RejectedCell);
        }
        rows.push_back(std::move(row));
    }
    return table(headings(parsers, {"document", "MB"}), rows);
}

// Only warnings: a different count says the trees differ, which the reader's
// own tests judge, not the benchmark.
std::string checkNotes(const Parsers& parsers, const std::vector<DocumentFigures>& documents) {
    std::string notes;
    for (const DocumentFigures& document : documents) {
        if (document.oursElements != document.pugixmlElements ||
            (document.generatorElements >= 0 && document.oursElements != document.generatorElements)) {
            notes += "- Warning: " + document.name + " has " + std::to_string(document.oursElements) +
                     " elements by ours, " + std::to_string(document.pugixmlElements) + " by pugixml, " +
                     std::to_string(document.generatorElements) + " as generated (-1: not generated)\n";
        }
        for (std::size_t parser = 0; parser < parsers.size(); ++parser) {
            std::string rejection = document.parsers[parser].rejection;
            // The libraries' messages may hold line breaks, which would end a list item.
            for (char& character : rejection) {
                character = character == '\n' || character == '\r' ? ' ' : character;
            }
            if (!rejection.empty()) {
                notes += "- " + std::string(parsers[parser]->name()) + " rejected " + document.name + ": " + rejection +
                         "\n";
            }
        }
    }
    return notes.empty() ? "- Element counts of ours agree with pugixml's (and the generator's) on every document.\n"
                         : notes;
}

std::vector<std::string> problemsOf(const std::vector<DocumentFigures>& documents) {
    std::vector<std::string> problems;
    for (const DocumentFigures& document : documents) {
        const ParserFigures& ours = document.parsers.front();
        if (!ours.rejection.empty() || !ours.newDocument.measured || !ours.keptDocument.measured) {
            // Unequal work: a fault of the reader or of the input.
            problems.push_back("ours rejected " + document.name + ": " + ours.rejection);
        }
    }
    return problems;
}

constexpr const char* SettingsNote =
    "Both settings parse the same bytes in memory with the C allocator at its defaults. New document: each parse "
    "gets a document made for it and destroyed after it, so that it finds the heap as the other parsers left it "
    "and may pay the page faults of memory that glibc maps afresh for a large block and hands back when it is "
    "freed. Kept document: every parser keeps one document for all its parses and parses into it again, as a "
    "program that parses many documents does; whatever the parser keeps from the parse before is its own to use. "
    "The parsers share one heap, and glibc merges the small blocks a destruction freed only at a later request "
    "for a large block, which after libxml2's tree can take longer than another parser's whole parse: the untimed "
    "destruction makes such a request, so that the merging falls on it and not on the next parse. A parse into a "
    "kept document that frees the tree before pays for its own.";

}  // namespace

Section parseBenchmark(const Options& options) {
    const std::string meterFault = allocationMeterFault();
    if (!meterFault.empty()) {
        return {"", {meterFault}};
    }
    const Parsers parsers = makeParsers();
    const std::vector<DocumentFigures> documents = measureDocuments(parsers, options);
    const std::string plan = describe(options.quick ? QuickPlan : FullPlan);
    Section section;
    section.markdown =
        "# XML parse benchmark\n\n"
        "## Parse throughput, a new document per parse (MB/s)\n\n" +
        throughputTable(parsers, documents, &ParserFigures::newDocument) +
        "\n## Parse throughput, a kept document parsed again (MB/s)\n\n" +
        throughputTable(parsers, documents, &ParserFigures::keptDocument) +
        "\n## Page faults per parse, new document / kept document\n\n"
        "Minor page faults: pages the kernel mapped in on first touch during the parse, on average over the "
        "parses of each setting.\n\n" +
        perParserTable(parsers, documents,
                       [](const DocumentFigures&, const ParserFigures& parser) {
                           return fixed(parser.newDocumentFaults, 0) + " / " + fixed(parser.keptDocumentFaults, 0);
                       }) +
        "\n## Peak memory per byte of input\n\n"
        "Bytes of heap per byte of input: the most that a parse into a new document held at once beyond what was "
        "in use before it, in malloc_usable_size terms, from a run of its own.\n\n" +
        perParserTable(parsers, documents,
                       [](const DocumentFigures& document, const ParserFigures& parser) {
                           return fixed(static_cast<double>(parser.peakBytes) / static_cast<double>(document.bytes), 2);
                       }) +
        "\n## Notes\n\n- " + SettingsNote + "\n- Timing: " + plan + (options.quick ? " (quick: not for quoting)" : "") +
        ". ours/pugixml and ours/rapidxml are the reader's speed over theirs.\n- " + timedWorkDescription() + "\n- " +
        comparatorVersions() + "\n" + checkNotes(parsers, documents);
    section.problems = problemsOf(documents);
    return section;
}

}  // namespace vexa::bench
