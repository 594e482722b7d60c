/*
 * Turns the measured results into one Markdown report, built as a string from the bottom helper
 * upwards: cell functions format one figure, table functions lay out rows, and formatReport joins
 * the sections and notes. Parsers are known by position throughout, so parserNames, each
 * document's parsers and its usersSetting must share one order. A Setting picks which of the two
 * sets of timings a table reads, which lets the same table code serve both. Timings are checked
 * for acceptance before their seconds are used, because a rejected one holds no usable figure.
 */
#include "benchmarks/xml-parse/report.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "benchmarks/core/markdown_table.h"
#include "benchmarks/xml-parse/document_generator.h"
#include "benchmarks/xml-parse/parsers.h"

namespace vexa::bench {
namespace {

// Fills the cell of a parser that rejected the text; a ratio or spread that lacks its figures gets
// NotMeasured instead.
constexpr const char* RejectedCell = "rejected";

// Answers parserNames.size() when the name is absent. Callers index with the result unchecked, so
// the list must hold the names they look up: ours, pugixml and rapidxml.
std::size_t parserIndex(const std::vector<std::string>& parserNames, const std::string& name) {
    return static_cast<std::size_t>(std::find(parserNames.begin(), parserNames.end(), name) - parserNames.begin());
}

// The figures of one setting.
struct Setting {
    const char* name;
    // Answers a reference into the document, so the document must outlive its use.
    const ParseTiming& (*timingOf)(const DocumentResult& document, std::size_t parser);
};

const ParseTiming& labTiming(const DocumentResult& document, std::size_t parser) {
    return document.parsers[parser].timing;
}

// Valid only when the users' timings were taken; hasUsersSetting is asked before this setting is
// used.
const ParseTiming& usersTiming(const DocumentResult& document, std::size_t parser) {
    return document.usersSetting[parser];
}

constexpr Setting LabSetting{"lab", labTiming};
constexpr Setting UsersSetting{"users'", usersTiming};

// Looks at the first document alone, so the users' timings must be there for every document or for
// none.
bool hasUsersSetting(const std::vector<DocumentResult>& documents) {
    return !documents.empty() && !documents.front().usersSetting.empty();
}

// Call it for accepted timings only: a rejected one may hold zero or infinite seconds. As an
// example, 10 MB in 0.05 s gives 200 MB/s.
double megabytesPerSecond(const DocumentResult& document, const ParseTiming& timing) {
    return megabytes(document.bytes) / timing.seconds;
}

// The inverse view of the throughput, scaled to milliseconds: 10 MB in 0.05 s gives 5 ms per MB. A
// parser whose time grows in step with the input keeps this figure level across sizes.
double millisecondsPerMegabyte(const DocumentResult& document, const ParseTiming& timing) {
    return timing.seconds * 1000 / megabytes(document.bytes);
}

// The first column names the row; the figures line up on the right.
MarkdownTable figureTable(const std::vector<std::string>& headings) {
    std::vector<TableColumn> columns;
    columns.reserve(headings.size());
    for (const std::string& heading : headings) {
        // columns is still empty only while the first heading is added, which is what aligns that
        // one column to the left.
        columns.push_back({heading, columns.empty() ? Alignment::Left : Alignment::Right});
    }
    return MarkdownTable(std::move(columns));
}

std::string throughputCell(const DocumentResult& document, std::size_t parser, const Setting& setting) {
    const ParseTiming& timing = setting.timingOf(document, parser);
    return timing.accepted ? fixedPoint(megabytesPerSecond(document, timing), 1) : RejectedCell;
}

// Above 1 means the numerator's parser is the faster one: 200 MB/s over 160 MB/s gives 1.25. Both
// timings come from the same setting, and one rejection is enough to leave no ratio.
std::string ratioCell(const DocumentResult& document, std::size_t numerator, std::size_t denominator,
                      const Setting& setting) {
    const ParseTiming& top = setting.timingOf(document, numerator);
    const ParseTiming& bottom = setting.timingOf(document, denominator);
    if (!top.accepted || !bottom.accepted) {
        return NotMeasured;
    }
    return fixedPoint(megabytesPerSecond(document, top) / megabytesPerSecond(document, bottom), 2);
}

// Each row must add its cells in the order of the headings: three about the document, one per
// parser, then the two ratios. A column added here needs its cell in the loop below.
std::string throughputTable(const std::vector<std::string>& parserNames, const std::vector<DocumentResult>& documents,
                            const Setting& setting, const std::string& heading, const std::string& runs) {
    const std::size_t ours = parserIndex(parserNames, OursName);
    const std::size_t pugixml = parserIndex(parserNames, PugixmlName);
    const std::size_t rapidxml = parserIndex(parserNames, RapidxmlName);
    std::vector<std::string> columns = {"document", "MB", "elements"};
    columns.insert(columns.end(), parserNames.begin(), parserNames.end());
    columns.push_back(std::string(OursName) + "/" + PugixmlName);
    columns.push_back(std::string(OursName) + "/" + RapidxmlName);

    MarkdownTable table = figureTable(columns);
    for (const DocumentResult& document : documents) {
        std::vector<std::string> cells = {document.name, fixedPoint(megabytes(document.bytes), 1),
                                          std::to_string(document.oursElements)};
        for (std::size_t parser = 0; parser < parserNames.size(); ++parser) {
            cells.push_back(throughputCell(document, parser, setting));
        }
        cells.push_back(ratioCell(document, ours, pugixml, setting));
        cells.push_back(ratioCell(document, ours, rapidxml, setting));
        table.addRow(std::move(cells));
    }
    return "## " + heading + "\n\n" + runs + "\n\n" + table.render();
}

// One row per document and one figure per parser, in the order of the
// parser names.
template <typename FigureCell>
std::string perParserTable(const std::vector<std::string>& parserNames, const std::vector<DocumentResult>& documents,
                           FigureCell figureCell) {
    std::vector<std::string> columns = {"document", "MB"};
    columns.insert(columns.end(), parserNames.begin(), parserNames.end());

    MarkdownTable table = figureTable(columns);
    for (const DocumentResult& document : documents) {
        std::vector<std::string> cells = {document.name, fixedPoint(megabytes(document.bytes), 1)};
        for (std::size_t parser = 0; parser < parserNames.size(); ++parser) {
            // figureCell gets the parser's position rather than its name, so it can index the
            // document's own vectors directly.
            cells.push_back(figureCell(document, parser));
        }
        table.addRow(std::move(cells));
    }
    return table.render();
}

// A negative peak is the mark peakParseBytes leaves for a rejected text, so zero still counts as a
// figure. The casts keep the fraction: 25,000,000 bytes of heap for 10,000,000 bytes of input
// gives 2.50.
std::string peakMemoryCell(const DocumentResult& document, std::size_t parser) {
    const std::int64_t peakBytes = document.parsers[parser].peakBytes;
    return peakBytes < 0 ? RejectedCell
                         : fixedPoint(static_cast<double>(peakBytes) / static_cast<double>(document.bytes), 2);
}

std::string memoryTable(const std::vector<std::string>& parserNames, const std::vector<DocumentResult>& documents) {
    return "## Peak memory per MB of input\n\n"
           "Bytes of heap per byte of input: the most the parse held at once beyond what was in use before it, "
           "over the parse and while its result was alive, in malloc_usable_size terms, from a run of its own.\n\n" +
           perParserTable(parserNames, documents, peakMemoryCell);
}

// Reads usersSetting directly instead of through a Setting, since only interleaved rounds fill in
// minorFaults. Needs the users' timings to be present.
std::string pageFaultCell(const DocumentResult& document, std::size_t parser) {
    const ParseTiming& timing = document.usersSetting[parser];
    return timing.accepted ? fixedPoint(timing.minorFaults / megabytes(document.bytes), 0) : RejectedCell;
}

// How much fresh memory each parse touched in the users' setting, in pages
// of the kernel's, so that the gap between the two settings can be read off.
std::string faultTable(const std::vector<std::string>& parserNames, const std::vector<DocumentResult>& documents) {
    return "## Page faults per MB of input, users' setting\n\n"
           "Minor page faults of the median round per MB of input: pages the kernel mapped in on first touch "
           "during the parse, with its new document made and destroyed. The lab setting's timed runs fault "
           "none in, as the warm-up already did.\n\n" +
           perParserTable(parserNames, documents, pageFaultCell);
}

// The excess of the largest value over the smallest, in percent: 5.0 and 5.5 give 10.0 %, and a
// single value gives 0.0 %. The empty case has to leave early, because minmax_element would then
// answer end iterators, which must not be dereferenced.
std::string spreadCell(const std::vector<double>& values) {
    if (values.empty()) {
        return NotMeasured;
    }
    const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
    return fixedPoint((*largest / *smallest - 1) * 100, 1) + " %";
}

// One parser in one setting, with a cell for each generated document in the same order as the
// headings in sizeTable.
std::vector<std::string> sizeRow(const std::vector<DocumentResult>& generated, std::size_t parser,
                                 const std::string& name, const Setting& setting) {
    std::vector<std::string> cells = {name, setting.name};
    std::vector<double> accepted;
    for (const DocumentResult& document : generated) {
        const ParseTiming& timing = setting.timingOf(document, parser);
        if (!timing.accepted) {
            // A rejected size still takes its cell, so later figures stay under their headings,
            // but it is kept out of the spread.
            cells.push_back(RejectedCell);
            continue;
        }
        // The spread is worked out from these unrounded values, not from the two decimals shown.
        accepted.push_back(millisecondsPerMegabyte(document, timing));
        cells.push_back(fixedPoint(accepted.back(), 2));
    }
    cells.push_back(spreadCell(accepted));
    return cells;
}

std::string sizeTable(const std::vector<std::string>& parserNames, const std::vector<DocumentResult>& documents) {
    // Headings and rows both walk this filtered list, which keeps the order of the documents and
    // so holds each figure under its size.
    std::vector<DocumentResult> generated;
    std::copy_if(documents.begin(), documents.end(), std::back_inserter(generated),
                 [](const DocumentResult& document) { return document.generated; });
    const std::string heading = "## Time per MB across generated sizes\n\n";
    if (generated.empty()) {
        return heading + "No generated documents.\n";
    }
    std::vector<std::string> columns = {"parser", "setting"};
    for (const DocumentResult& document : generated) {
        columns.push_back(fixedPoint(megabytes(document.bytes), 1) + " MB");
    }
    columns.push_back("spread");
    MarkdownTable table = figureTable(columns);
    std::vector<Setting> settings = {LabSetting};
    if (hasUsersSetting(documents)) {
        settings.push_back(UsersSetting);
    }
    for (const Setting& setting : settings) {
        // The rows of one setting stand together, ours above pugixml: two rows with the lab
        // setting alone, four with both.
        for (const char* name : {OursName, PugixmlName}) {
            table.addRow(sizeRow(generated, parserIndex(parserNames, name), name, setting));
        }
    }
    return heading + "Milliseconds per MB; spread is the slowest over the fastest, less one.\n\n" + table.render();
}

// The libraries' messages may hold line breaks, which would end a list item:
// every run of white space becomes one space.
std::string oneLine(const std::string& message) {
    std::string line;
    for (char c : message) {
        const bool isSpace = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!isSpace) {
            // A space is added only after a character that is not one, which drops leading white
            // space and shortens each run. For example, "\n bad  tag\n" becomes "bad tag " here,
            // and the check after the loop takes off the last space.
            line += c;
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
    }
    // The loop never leaves two spaces in a row, so removing one is enough.
    if (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

// The reasons come from the lab timings. Answers an empty string when nothing was rejected, which
// adds no line to the notes.
std::string rejectionNotes(const std::vector<std::string>& parserNames, const std::vector<DocumentResult>& documents) {
    std::string notes;
    for (const DocumentResult& document : documents) {
        for (std::size_t parser = 0; parser < parserNames.size(); ++parser) {
            const ParseTiming& timing = document.parsers[parser].timing;
            if (!timing.accepted) {
                notes +=
                    "- " + parserNames[parser] + " rejected " + document.name + ": " + oneLine(timing.rejection) + "\n";
            }
        }
    }
    return notes;
}

// Only warnings: a different count says the trees differ, which the reader's
// own tests judge, not the benchmark.
std::string elementCountNotes(const std::vector<DocumentResult>& documents) {
    std::string notes;
    for (const DocumentResult& document : documents) {
        if (document.oursElements != document.pugixmlElements) {
            notes += "- Warning: " + document.name + " has " + std::to_string(document.oursElements) +
                     " elements by ours, " + std::to_string(document.pugixmlElements) + " by pugixml\n";
        }
        // Only a generated document has a count from its generator to compare with. This check is
        // independent of the one above, so one document can get both warnings.
        if (document.generated && document.oursElements != document.generatorElements) {
            notes += "- Warning: " + document.name + " has " + std::to_string(document.oursElements) +
                     " elements by ours, " + std::to_string(document.generatorElements) + " as generated\n";
        }
    }
    // Agreement is stated outright, so the notes always have a line on element counts.
    return notes.empty() ? "- Element counts of ours agree with pugixml's (and the generator's) on every document.\n"
                         : notes;
}

}  // namespace

// Sections are joined with a single line break, which gives the blank line Markdown needs only
// because each section ends with a line break of its own; adversarialTable, inserted as it comes,
// should do the same. The notes' settings, timedWork and versions each become one list item and so
// must not contain blank lines.
std::string formatReport(const std::vector<std::string>& parserNames, const std::vector<DocumentResult>& documents,
                         const std::string& adversarialTable, const ReportNotes& notes) {
    std::string tables = throughputTable(parserNames, documents, LabSetting,
                                         "Parse throughput, lab setting (MB/s, best of N runs)", notes.runs);
    // Without users' timings both of these tables are left out, as their cells would index an
    // empty vector.
    if (hasUsersSetting(documents)) {
        tables += "\n" + throughputTable(parserNames, documents, UsersSetting,
                                         "Parse throughput, users' setting (MB/s, median of R interleaved rounds)",
                                         notes.rounds);
        tables += "\n" + faultTable(parserNames, documents);
    }
    return "# XML parse benchmark\n\n" + tables + "\n" + memoryTable(parserNames, documents) + "\n" +
           sizeTable(parserNames, documents) + "\n" + adversarialTable + "\n## Notes\n\n- " + notes.settings + "\n- " +
           notes.timedWork + "\n- " + notes.versions + "\n" + elementCountNotes(documents) +
           rejectionNotes(parserNames, documents);
}

}  // namespace vexa::bench
