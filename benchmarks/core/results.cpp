// Portable standard C++: this file includes no Windows header.
#include "benchmarks/core/results.h"

#include "benchmarks/core/command_line.h"

#include <fstream>

namespace vexa::bench {

void append(ReportSection& report, const ReportSection& part) {
    report.markdown += part.markdown + "\n";
    report.problems.insert(report.problems.end(), part.problems.begin(), part.problems.end());
}

void writeToStandardOutput(const std::string& text) {
    writeToStandardStream(StandardStream::Output, text);
}

void writeToStandardError(const std::string& text) {
    writeToStandardStream(StandardStream::Error, text);
}

bool writeFileBytes(const std::string& path, const std::string& bytes) {
    // A failed open sets the stream's fail state, which the later calls leave set, so the one
    // check at the end covers opening, writing and closing.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered. It must come before the check, or a failure in those
    // last bytes would go unnoticed.
    file.close();
    return !file.fail();
}

int publishReport(const std::string& program, const ReportSection& report,
                  const std::optional<std::string>& markdownFile) {
    // Printed before the file is tried, so the report still reaches the output when the file
    // cannot be written.
    writeToStandardOutput(report.markdown);
    int exitCode = report.problems.empty() ? exit_code::Measured : exit_code::Problem;
    if (markdownFile && !writeFileBytes(*markdownFile, report.markdown)) {
        writeToStandardError(program + ": cannot write " + *markdownFile + "\n");
        // An unwritable file fails the run even when `problems` is empty.
        exitCode = exit_code::Problem;
    }
    for (const std::string& problem : report.problems) {
        writeToStandardError(program + ": " + problem + "\n");
    }
    return exitCode;
}

}  // namespace vexa::bench
