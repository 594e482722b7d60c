// The benchmark's results as GitHub-flavoured markdown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "benchmarks/xml-parse/parse_timing.h"

namespace vexa::bench {

struct ParserResult {
    ParseTiming timing;
    std::int64_t peakBytes = -1;  // negative when rejected
};

struct DocumentResult {
    std::string name;
    std::size_t bytes = 0;
    bool generated = false;
    std::int64_t oursElements = -1;
    std::int64_t pugixmlElements = -1;
    std::int64_t generatorElements = -1;    // generated documents only
    std::vector<ParserResult> parsers;      // in the order of the parser names; the lab setting
    std::vector<ParseTiming> usersSetting;  // in the same order; empty when not measured
};

struct ReportNotes {
    std::string runs;       // how many runs each figure of the lab setting is the best of
    std::string rounds;     // how many rounds each figure of the users' setting is the median of
    std::string settings;   // what each setting measures, and why they differ
    std::string timedWork;  // what each parser's timed run includes
    std::string versions;   // of the comparator libraries
};

// `adversarialTable` is a section of its own, put before the notes.
std::string formatReport(const std::vector<std::string>& parserNames, const std::vector<DocumentResult>& documents,
                         const std::string& adversarialTable, const ReportNotes& notes);

}  // namespace vexa::bench
