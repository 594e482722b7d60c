// The cost of reading, natively: what childText costs against the parse on
// real documents, and what one register lookup costs on registers of the
// sizes installs have. Not a test: nothing here is judged against a limit.
#include <exception>
#include <optional>
#include <string>

#include "benchmarks/core/batch_timing.h"
#include "benchmarks/core/command_line.h"
#include "benchmarks/core/results.h"
#include "benchmarks/reading/corpus_report.h"
#include "benchmarks/reading/register_report.h"

namespace {

using namespace vexa::bench;

// The name given here also opens the error line that main writes and is passed to publishReport,
// so one change covers both.
const ProgramDescription Program{
    "vexa_reading_benchmark",
    "Measures what reading costs: childText over every leaf element of each\n"
    "*.xml file in DIR, and the register lookup on registers of 1 to 60 entries.\n"
    "Writes GitHub-flavoured markdown tables to standard output.\n",
    {
        {CorpusOption, "DIR", "the documents to walk; without it only the lookup is measured"},
        {MarkdownOption, "FILE", "also write the tables to FILE"},
    },
};

// Builds the sentence from the timer's own constants, so the text follows when they change. The
// two durations are printed by their bare count with " ms" after it, which holds only while they
// are kept in milliseconds.
std::string timingNote() {
    return "Times come from std::chrono::steady_clock. Each operation is warmed up and\n"
           "repeated in batches of at least " +
           std::to_string(MinimumBatchDuration.count()) + " ms, at least " + std::to_string(MinimumBatchCount) +
           " batches and " + std::to_string(MinimumMeasurementDuration.count()) +
           " ms in all;\n"
           "every figure is the best (minimum) batch's time per operation.\n";
}

std::string reportHeading() {
    return "# Cost of reading (native)\n\n" + timingNote() + "\n";
}

// Appends the corpus section ahead of the register section. The register is measured with or
// without a directory, and a run without one says so in the text rather than adding a problem.
ReportSection measureAll(const std::optional<std::string>& corpusDirectory) {
    ReportSection report{reportHeading(), {}};
    if (corpusDirectory) {
        append(report, corpusSection(*corpusDirectory));
    } else {
        report.markdown += "No --corpus given: childText over documents was not measured.\n\n";
    }
    append(report, registerSection());
    return report;
}

}  // namespace

// When readCommandLine gives no command line, the run ends with whatever exitCode then holds,
// before anything is measured.
int main(int argc, char** argv) {
    int exitCode = exit_code::Measured;
    const std::optional<CommandLine> commandLine = readCommandLine(argc, argv, Program, exitCode);
    if (!commandLine) {
        return exitCode;
    }
    try {
        // The whole report is measured before publishReport is entered, so an exception from
        // either section, such as an unreadable corpus directory, ends in the handler below with
        // nothing published.
        return publishReport(Program.name, measureAll(commandLine->value(CorpusOption)),
                             commandLine->value(MarkdownOption));
    } catch (const std::exception& error) {
        writeToStandardError(Program.name + ": " + error.what() + "\n");
        return exit_code::Problem;
    }
}
