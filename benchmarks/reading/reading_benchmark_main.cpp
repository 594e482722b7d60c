// The cost of reading, natively: what childText costs against the parse on
// real documents, and what one register lookup costs on registers of the
// sizes installs have. Not a test: nothing here is judged against a limit.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/reading/batch_timer.h"
#include "benchmarks/reading/benchmark_options.h"
#include "benchmarks/reading/corpus_report.h"
#include "benchmarks/reading/register_report.h"
#include "benchmarks/reading/report_section.h"

namespace {

using namespace vexa::reading_benchmark;

constexpr int exitMeasured = 0;
constexpr int exitProblem = 1;
constexpr int exitUsage = 2;

std::string timingNote() {
    return "Times come from std::chrono::steady_clock. Each operation is warmed up and\n"
           "repeated in batches of at least " +
           std::to_string(minimumBatchDuration.count()) + " ms, at least " + std::to_string(minimumBatchCount) +
           " batches and " + std::to_string(minimumMeasurementDuration.count()) +
           " ms in all;\n"
           "every figure is the best (minimum) batch's time per operation.\n";
}

std::string reportHeading() {
    return "# Cost of reading (native)\n\n" + timingNote() + "\n";
}

void append(ReportSection& report, ReportSection section) {
    report.markdown += section.markdown + "\n";
    report.problems.insert(report.problems.end(), section.problems.begin(), section.problems.end());
}

ReportSection measureAll(const BenchmarkOptions& options) {
    ReportSection report{reportHeading(), {}};
    if (options.corpusDirectory) {
        append(report, corpusSection(*options.corpusDirectory));
    } else {
        report.markdown += "No --corpus given: childText over documents was not measured.\n\n";
    }
    append(report, registerSection());
    return report;
}

void writeMarkdownFile(const std::filesystem::path& file, const std::string& markdown) {
    std::ofstream stream(file, std::ios::binary);
    stream << markdown;
    stream.close();
    if (!stream) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

int run(const BenchmarkOptions& options) {
    const ReportSection report = measureAll(options);
    std::cout << report.markdown << std::flush;
    if (options.markdownFile) {
        writeMarkdownFile(*options.markdownFile, report.markdown);
    }
    for (const std::string& problem : report.problems) {
        std::cerr << "vexa_reading_benchmark: " << problem << '\n';
    }
    return report.problems.empty() ? exitMeasured : exitProblem;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "vexa_reading_benchmark";
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (!parsed.options) {
        std::cerr << program << ": " << parsed.error << "\n\n" << usageText(program);
        return exitUsage;
    }
    if (parsed.options->helpWanted) {
        std::cout << usageText(program);
        return exitMeasured;
    }
    try {
        return run(*parsed.options);
    } catch (const std::exception& error) {
        std::cerr << program << ": " << error.what() << '\n';
        return exitProblem;
    }
}
