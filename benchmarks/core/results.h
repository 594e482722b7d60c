// Portable standard C++: this file includes no Windows header.
//
// Where a benchmark's report goes: the standard output, and the section
// file that tools/bench.sh gathers into the results when one is named.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexa::bench {

// A report or a part of one: its markdown, and what went wrong while
// measuring it.
struct ReportSection {
    std::string markdown;
    // Each one makes the run fail; the markdown mentions them too.
    std::vector<std::string> problems;
};

// Adds `part` to the end of `report`, followed by an empty line.
void append(ReportSection& report, const ReportSection& part);

// `text` is UTF-8 with "\n" line ends. A Windows console gets it as
// Unicode; a file or pipe gets the bytes unchanged, for the Unix tools that
// read them under Wine.
void writeToStandardOutput(const std::string& text);
void writeToStandardError(const std::string& text);

enum class StandardStream { Output, Error };
// What both of them do, written once for each platform.
void writeToStandardStream(StandardStream stream, const std::string& text);

// Replaces the file's contents with `bytes`, unchanged. False when the file
// cannot be written whole.
bool writeFileBytes(const std::string& path, const std::string& bytes);

// Prints the markdown, writes it to `markdownFile` as well when one is
// given, and tells each problem on the standard error after the program's
// name. The exit status: measured only without a problem and with the file
// written.
int publishReport(const std::string& program, const ReportSection& report,
                  const std::optional<std::string>& markdownFile);

}  // namespace vexa::bench
