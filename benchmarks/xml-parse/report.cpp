#include "report.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "megabytes.h"
#include "parsers.h"

namespace vexa::bench {
namespace {

constexpr const char* rejectedCell = "rejected";
constexpr const char* missingCell = "–";

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::size_t parserIndex(const std::vector<std::string>& parserNames, const std::string& name) {
    return static_cast<std::size_t>(std::find(parserNames.begin(), parserNames.end(), name) - parserNames.begin());
}

double megabytesPerSecond(const DocumentResult& document, const ParserResult& result) {
    return megabytes(document.bytes) / result.timing.bestSeconds;
}

double millisecondsPerMegabyte(const DocumentResult& document, const ParserResult& result) {
    return result.timing.bestSeconds * 1000 / megabytes(document.bytes);
}

std::string headerRow(const std::vector<std::string>& columns) {
    std::string row = "|";
    std::string rule = "|";
    for (std::size_t column = 0; column < columns.size(); ++column) {
        row += " " + columns[column] + " |";
        rule += column == 0 ? "---|" : "---:|";
    }
    return row + "\n" + rule + "\n";
}

std::string dataRow(const std::vector<std::string>& cells) {
    std::string row = "|";
    for (const std::string& cell : cells) {
        row += " " + cell + " |";
    }
    return row + "\n";
}

std::string throughputCell(const DocumentResult& document, std::size_t parser) {
    const ParserResult& result = document.parsers[parser];
    return result.timing.accepted ? fixed(megabytesPerSecond(document, result), 1) : rejectedCell;
}

std::string ratioCell(const DocumentResult& document, std::size_t numerator, std::size_t denominator) {
    const ParserResult& top = document.parsers[numerator];
    const ParserResult& bottom = document.parsers[denominator];
    if (!top.timing.accepted || !bottom.timing.accepted) {
        return missingCell;
    }
    return fixed(megabytesPerSecond(document, top) / megabytesPerSecond(document, bottom), 2);
}

std::string throughputTable(const std::vector<std::string>& parserNames, const std::vector<DocumentResult>& documents,
                            const ReportNotes& notes) {
    const std::size_t ours = parserIndex(parserNames, oursName);
    const std::size_t pugixml = parserIndex(parserNames, pugixmlName);
    const std::size_t rapidxml = parserIndex(parserNames, rapidxmlName);
    std::vector<std::string> columns = {"document", "MB", "elements"};
    columns.insert(columns.end(), parserNames.begin(), parserNames.end());
    columns.push_back(std::string(oursName) + "/" + pugixmlName);
    columns.push_back(std::string(oursName) + "/" + rapidxmlName);

    std::string table = "## Parse throughput (MB/s, best of N runs)\n\n" + notes.runs + "\n\n" + headerRow(columns);
    for (const DocumentResult& document : documents) {
        std::vector<std::string> cells = {document.name, fixed(megabytes(document.bytes), 1),
                                          std::to_string(document.oursElements)};
        for (std::size_t parser = 0; parser < parserNames.size(); ++parser) {
            cells.push_back(throughputCell(document, parser));
        }
        cells.push_back(ratioCell(document, ours, pugixml));
        cells.push_back(ratioCell(document, ours, rapidxml));
        table += dataRow(cells);
    }
    return table;
}

std::string memoryTable(const std::vector<std::string>& parserNames, const std::vector<DocumentResult>& documents) {
    std::vector<std::string> columns = {"document", "MB"};
    columns.insert(columns.end(), parserNames.begin(), parserNames.end());

    std::string table =
        "## Peak memory per MB of input\n\n"
        "Bytes of heap per byte of input: the most the parse held at once beyond what was in use before it, "
        "over the parse and while its result was alive, in malloc_usable_size terms, from a run of its own.\n\n" +
        headerRow(columns);
    for (const DocumentResult& document : documents) {
        std::vector<std::string> cells = {document.name, fixed(megabytes(document.bytes), 1)};
        for (const ParserResult& result : document.parsers) {
            cells.push_back(
                result.peakBytes < 0
                    ? rejectedCell
                    : fixed(static_cast<double>(result.peakBytes) / static_cast<double>(document.bytes), 2));
        }
        table += dataRow(cells);
    }
    return table;
}

std::string spreadCell(const std::vector<double>& values) {
    if (values.empty()) {
        return missingCell;
    }
    const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
    return fixed((*largest / *smallest - 1) * 100, 1) + " %";
}

std::string sizeRow(const std::vector<DocumentResult>& generated, std::size_t parser, const std::string& name) {
    std::vector<std::string> cells = {name};
    std::vector<double> accepted;
    for (const DocumentResult& document : generated) {
        const ParserResult& result = document.parsers[parser];
        if (!result.timing.accepted) {
            cells.push_back(rejectedCell);
            continue;
        }
        accepted.push_back(millisecondsPerMegabyte(document, result));
        cells.push_back(fixed(accepted.back(), 2));
    }
    cells.push_back(spreadCell(accepted));
    return dataRow(cells);
}

std::string sizeTable(const std::vector<std::string>& parserNames, const std::vector<DocumentResult>& documents) {
    std::vector<DocumentResult> generated;
    std::copy_if(documents.begin(), documents.end(), std::back_inserter(generated),
                 [](const DocumentResult& document) { return document.generated; });
    std::string table = "## Time per MB across generated sizes\n\n";
    if (generated.empty()) {
        return table + "No generated documents.\n";
    }
    std::vector<std::string> columns = {"parser"};
    for (const DocumentResult& document : generated) {
        columns.push_back(fixed(megabytes(document.bytes), 1) + " MB");
    }
    columns.push_back("spread");
    table += "Milliseconds per MB; spread is the slowest over the fastest, less one.\n\n" + headerRow(columns);
    for (const char* name : {oursName, pugixmlName}) {
        table += sizeRow(generated, parserIndex(parserNames, name), name);
    }
    return table;
}

// The libraries' messages may hold line breaks, which would end a list item:
// every run of white space becomes one space.
std::string oneLine(const std::string& message) {
    std::string line;
    for (char c : message) {
        const bool isSpace = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!isSpace) {
            line += c;
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
    }
    if (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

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
        if (document.generated && document.oursElements != document.generatorElements) {
            notes += "- Warning: " + document.name + " has " + std::to_string(document.oursElements) +
                     " elements by ours, " + std::to_string(document.generatorElements) + " as generated\n";
        }
    }
    return notes.empty() ? "- Element counts of ours agree with pugixml's (and the generator's) on every document.\n"
                         : notes;
}

}  // namespace

std::string formatReport(const std::vector<std::string>& parserNames, const std::vector<DocumentResult>& documents,
                         const std::string& adversarialTable, const ReportNotes& notes) {
    return "# XML parse benchmark\n\n" + throughputTable(parserNames, documents, notes) + "\n" +
           memoryTable(parserNames, documents) + "\n" + sizeTable(parserNames, documents) + "\n" + adversarialTable +
           "\n## Notes\n\n- " +
           notes.timedWork + "\n- " + notes.versions + "\n" + elementCountNotes(documents) +
           rejectionNotes(parserNames, documents);
}

}  // namespace vexa::bench
