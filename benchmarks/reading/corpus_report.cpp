#include "benchmarks/reading/corpus_report.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "benchmarks/core/batch_timing.h"
#include "benchmarks/core/corpus.h"
#include "benchmarks/core/markdown_table.h"
#include "xml/xml_document.h"

namespace vexa::bench {

namespace {

// The two ways of reading every leaf text of a parsed document: walking the
// tree with the navigation API and childText(), and scanning the record
// table with elementText(index). Both must find the same leaves.
struct LeafTotals {
    std::int64_t leaves = 0;
    std::size_t textBytes = 0;
};

bool operator==(const LeafTotals& a, const LeafTotals& b) {
    return a.leaves == b.leaves && a.textBytes == b.textBytes;
}

// Null matches any element.
constexpr const char* AnyElement = nullptr;

bool isLeaf(const xml::ElementRecord& record) {
    return record.firstChild == 0;
}

void addLeaf(LeafTotals& totals, const std::string& text) {
    ++totals.leaves;
    totals.textBytes += text.size();
}

// Makes the document's top-level element current, as the walk expects.
// False for a document without elements.
bool enterTopLevelElement(xml::XmlDocument& document) {
    return document.findElement(AnyElement);
}

// Every element below the current one, in document order; childText() of
// each leaf. Returns with the same element current, so the walk repeats.
LeafTotals walkLeafTexts(xml::XmlDocument& document) {
    LeafTotals totals;
    // The previous walk ended with the top-level element's last child selected.
    document.rewindChildren();
    for (;;) {
        if (!document.findChildElement(AnyElement)) {
            // Leaving selects the element just finished, so the search
            // resumes after it; at the top level there is nothing to leave.
            if (!document.leaveElement()) {
                return totals;
            }
            continue;
        }
        if (!isLeaf(document.record(document.childIndex()))) {
            document.enterElement();
            continue;
        }
        addLeaf(totals, document.childText());
    }
}

// elementText() of every record without children, except the top-level
// elements: those are never a selected child, so the walk cannot read them
// through childText().
LeafTotals scanLeafRecords(const xml::XmlDocument& document) {
    LeafTotals totals;
    // Record 0 is the document itself.
    for (xml::ElementIndex index = 1; index < document.recordCount(); ++index) {
        const xml::ElementRecord& record = document.record(index);
        if (!isLeaf(record) || record.parentElement == 0) {
            continue;
        }
        addLeaf(totals, document.elementText(index));
    }
    return totals;
}

constexpr double NanosecondsPerMillisecond = 1e6;
constexpr double Percent = 100.0;

struct CorpusFileResult {
    std::string name;
    std::size_t fileBytes = 0;
    // Unset when the file could not be measured; `problem` says why.
    std::optional<LeafTotals> leaves;
    std::optional<double> walkNanosecondsPerLeaf;
    std::optional<double> indexNanosecondsPerLeaf;
    std::optional<double> walkNanoseconds;
    std::optional<double> parseNanoseconds;
    std::string problem;
};

// Zero leaves leave nothing to divide by.
std::optional<double> perLeaf(double nanoseconds, const LeafTotals& leaves) {
    if (leaves.leaves == 0) {
        return std::nullopt;
    }
    return nanoseconds / static_cast<double>(leaves.leaves);
}

std::string mismatchProblem(const LeafTotals& walked, const LeafTotals& scanned) {
    std::ostringstream text;
    text << "the walk found " << walked.leaves << " leaves with " << walked.textBytes << " text bytes, the record scan "
         << scanned.leaves << " with " << scanned.textBytes;
    return text.str();
}

// The walk runs on a document parsed once; the parse is timed on a second
// document, so the first keeps its position between walks.
void measureParsedDocument(xml::XmlDocument& document, const std::string& text, CorpusFileResult& result) {
    const LeafTotals scanned = scanLeafRecords(document);
    const LeafTotals walked = walkLeafTexts(document);
    result.leaves = scanned;
    if (!(walked == scanned)) {
        result.problem = mismatchProblem(walked, scanned);
        return;
    }
    const double walkNanoseconds =
        bestNanosecondsPerOperation([&document] { return walkLeafTexts(document).textBytes; });
    const double indexNanoseconds =
        bestNanosecondsPerOperation([&document] { return scanLeafRecords(document).textBytes; });
    xml::XmlDocument parsed;
    const double parseNanoseconds = bestNanosecondsPerOperation([&parsed, &text] {
        parsed.parseText(text.c_str());
        return static_cast<std::size_t>(parsed.recordCount());
    });
    result.walkNanoseconds = walkNanoseconds;
    result.walkNanosecondsPerLeaf = perLeaf(walkNanoseconds, scanned);
    result.indexNanosecondsPerLeaf = perLeaf(indexNanoseconds, scanned);
    result.parseNanoseconds = parseNanoseconds;
}

CorpusFileResult measureCorpusFile(const std::filesystem::path& file) {
    CorpusFileResult result;
    result.name = file.filename().string();
    const std::string text = readWholeFile(file);
    result.fileBytes = text.size();
    xml::XmlDocument document;
    // Only a valid document is sure to have a single top-level element; with
    // more, the walk could not start over, as no move leads back to the first.
    if (!document.parseText(text.c_str())) {
        result.problem = "not a valid document: " + document.errorText();
        return result;
    }
    enterTopLevelElement(document);
    measureParsedDocument(document, text, result);
    return result;
}

std::string optionalCell(const std::optional<double>& value, int decimals) {
    return value ? fixedPoint(*value, decimals) : NotMeasured;
}

std::string leafCount(const std::optional<LeafTotals>& leaves) {
    return leaves ? std::to_string(leaves->leaves) : NotMeasured;
}

std::string textByteCount(const std::optional<LeafTotals>& leaves) {
    return leaves ? std::to_string(leaves->textBytes) : NotMeasured;
}

std::string walkShareOfParse(const CorpusFileResult& result) {
    if (!result.walkNanoseconds || !result.parseNanoseconds) {
        return NotMeasured;
    }
    return fixedPoint(Percent * *result.walkNanoseconds / *result.parseNanoseconds, 1) + " %";
}

std::string parseMilliseconds(const CorpusFileResult& result) {
    if (!result.parseNanoseconds) {
        return NotMeasured;
    }
    return fixedPoint(*result.parseNanoseconds / NanosecondsPerMillisecond, 2);
}

std::string resultTable(const std::vector<CorpusFileResult>& results) {
    MarkdownTable table({{"file", Alignment::Left},
                         {"file bytes"},
                         {"leaves"},
                         {"text bytes"},
                         {"walk + childText ns/leaf"},
                         {"elementText(index) ns/leaf"},
                         {"parse ms"},
                         {"walk / parse"}});
    for (const CorpusFileResult& result : results) {
        table.addRow({result.name, std::to_string(result.fileBytes), leafCount(result.leaves),
                      textByteCount(result.leaves), optionalCell(result.walkNanosecondsPerLeaf, 1),
                      optionalCell(result.indexNanosecondsPerLeaf, 1), parseMilliseconds(result),
                      walkShareOfParse(result)});
    }
    return table.render();
}

constexpr const char* CorpusIntroduction =
    "## childText over every leaf element\n"
    "\n"
    "Each document is parsed once. The walk then visits every element below the\n"
    "top-level one with findChildElement(nullptr), enterElement and leaveElement,\n"
    "and reads each leaf (an element without child elements) with childText().\n"
    "For comparison, elementText(index) reads the same leaves by a scan of the\n"
    "record table, and parseText parses the whole text again (into a document that\n"
    "keeps its table storage from the previous parse). Both reads must find the\n"
    "same leaves and text bytes. \"walk / parse\" is the whole walk's time as a\n"
    "share of one parse.\n"
    "\n";

}  // namespace

ReportSection corpusSection(const std::filesystem::path& directory) {
    ReportSection section;
    section.markdown = CorpusIntroduction;
    std::vector<CorpusFileResult> results;
    for (const std::filesystem::path& file : corpusFiles(directory)) {
        results.push_back(measureCorpusFile(file));
        if (!results.back().problem.empty()) {
            section.problems.push_back(results.back().name + ": " + results.back().problem);
        }
    }
    if (results.empty()) {
        section.problems.push_back("no *.xml file in " + directory.string());
    }
    section.markdown += resultTable(results);
    for (const std::string& problem : section.problems) {
        section.markdown += "\n**Not measured:** " + problem + "\n";
    }
    return section;
}

}  // namespace vexa::bench
