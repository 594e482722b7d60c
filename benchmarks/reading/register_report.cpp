/*
 * Generates registers of growing size, writes each to a scratch install, checks that lookups
 * answer correctly, then times the lookup beside its parts: reading the file and parsing the text.
 * registerSection drives this through measureRegister, which fills one RegisterResult per size,
 * and the table and notes are rendered from those results. Checking comes before timing because
 * the timed operations ignore whether they succeeded. A size that cannot be measured keeps its row
 * with unset times and adds a problem to the section, while the remaining sizes still run.
 */
#include "benchmarks/reading/register_report.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "benchmarks/core/batch_timing.h"
#include "benchmarks/core/markdown_table.h"
#include "launcher/plugin_register.h"
#include "launcher/register_format.h"
#include "launcher/run_selector.h"
#include "support/register_text.h"
#include "support/scratch_install.h"
#include "xml/xml_document.h"

namespace vexa::bench {

namespace {

using support::ScratchInstall;

// The array length must match the list: with fewer values the rest would be zero, and a register
// of zero entries has no first entry to look up.
constexpr std::array<int, 9> EntryCounts{1, 2, 5, 10, 20, 30, 40, 50, 60};
// Numbering must start at 1, because the entry count is also used as the number of the last entry.
constexpr int FirstEntryNumber = 1;
// The buffer keeps a terminating zero, so a longer register is cut.
constexpr std::size_t RegisterBytesLimit = PluginRegister::RegisterBufferSize - 1;
constexpr double NanosecondsPerMicrosecond = 1e3;
constexpr int MicrosecondDecimals = 2;

// Module texts as an install names them, and a short form for registers
// that would not fit the lookup's buffer otherwise.
enum class ModuleNaming { Usual, Shortened };

// Number 7 gives Plugins\Plugin7.dll or P7.dll, so the short form saves 13 bytes an entry, 780
// bytes over 60 entries. The same text is written to the register and used to work out the
// expected path, so both uses must pass the same naming.
std::string moduleText(int number, ModuleNaming naming) {
    const std::string digits = std::to_string(number);
    return naming == ModuleNaming::Usual ? "Plugins\\Plugin" + digits + ".dll" : "P" + digits + ".dll";
}

// Entries are written in ascending number, so the entry numbered `entries` stands last in the file
// and is the one the last lookup has to reach.
std::string registerText(int entries, ModuleNaming naming) {
    std::string body;
    for (int number = FirstEntryNumber; number <= entries; ++number) {
        body += support::entry(std::to_string(number), moduleText(number, naming), {register_format::InProcessMode});
    }
    return support::registerOf(body);
}

// One table row. The times are filled together by timeRegister or not at all, and `problem` is
// empty exactly when they were measured.
struct RegisterResult {
    int entries = 0;
    std::size_t bytes = 0;
    ModuleNaming naming = ModuleNaming::Usual;
    // Unset when the register could not be measured; `problem` says why.
    std::optional<double> firstLookupNanoseconds;
    std::optional<double> lastLookupNanoseconds;
    std::optional<double> readNanoseconds;
    // Parsing into one document used again and again, unlike the next field, where each parse gets
    // its own document.
    std::optional<double> parseNanoseconds;
    std::optional<double> newDocumentParseNanoseconds;
    std::string problem;
};

// Returns an empty string when the lookup succeeds, gives the expected path and reports
// in-process. The checks run in that order, so the path and the flag are judged only after a
// successful lookup.
std::string lookupProblem(const std::string& directory, int number, ModuleNaming naming) {
    std::string modulePath;
    bool inProcess = false;
    const std::string entry = "entry " + std::to_string(number);
    if (!PluginRegister{}.lookup(directory.c_str(), number, run_selector::AnyMode, modulePath, inProcess)) {
        return "the lookup of " + entry + " failed";
    }
    // The register holds a path relative to the install, so the expectation goes through
    // resolveModulePath before the two are compared.
    const std::string expectedPath = register_format::resolveModulePath(directory, moduleText(number, naming));
    if (modulePath != expectedPath) {
        return entry + " gave " + modulePath + " instead of " + expectedPath;
    }
    if (!inProcess) {
        return entry + " was not found in-process";
    }
    return {};
}

// The lookup's success is not looked at here; answerProblem must have passed for this register
// first, or the time of a failing lookup would be reported. The result strings are made inside the
// operation, so their cost is part of the figure.
double lookupNanoseconds(const std::string& directory, int number) {
    return bestNanosecondsPerOperation([&directory, number] {
        std::string modulePath;
        bool inProcess = false;
        PluginRegister{}.lookup(directory.c_str(), number, run_selector::AnyMode, modulePath, inProcess);
        return modulePath.size();
    });
}

std::string parseProblem(const std::string& text) {
    xml::XmlDocument document;
    if (!document.parseText(text.c_str())) {
        return "the register is not a valid document: " + document.errorText();
    }
    return {};
}

// The first problem the answers show, or none.
std::string answerProblem(const ScratchInstall& scratch, const std::string& text, int entries, ModuleNaming naming) {
    // The lookup's own read, which zeroes its buffer and leaves the last byte
    // a terminator, so the text ends at the first zero.
    PluginRegister::RegisterBuffer buffer;
    if (!PluginRegister::readRegister(scratch.directory().c_str(), buffer) || buffer.data() != text) {
        return "the register does not read back as written";
    }
    if (std::string problem = parseProblem(text); !problem.empty()) {
        return problem;
    }
    if (std::string problem = lookupProblem(scratch.directory(), FirstEntryNumber, naming); !problem.empty()) {
        return problem;
    }
    // With a single entry this looks up entry 1 a second time.
    return lookupProblem(scratch.directory(), entries, naming);
}

// Expects the register on disk to hold exactly `text` and result.entries to be set, since the
// lookups and the read use the file while both parses use the string.
void timeRegister(const ScratchInstall& scratch, const std::string& text, RegisterResult& result) {
    result.firstLookupNanoseconds = lookupNanoseconds(scratch.directory(), FirstEntryNumber);
    result.lastLookupNanoseconds = lookupNanoseconds(scratch.directory(), result.entries);
    const std::string& directory = scratch.directory();
    // The buffer is declared inside the operation, so preparing it counts towards each read.
    result.readNanoseconds = bestNanosecondsPerOperation([&directory] {
        PluginRegister::RegisterBuffer buffer;
        return static_cast<std::size_t>(PluginRegister::readRegister(directory.c_str(), buffer));
    });
    // Declared outside the operation so that its storage carries over from one parse to the next.
    xml::XmlDocument reused;
    result.parseNanoseconds = bestNanosecondsPerOperation([&reused, &text] {
        reused.parseText(text.c_str());
        return static_cast<std::size_t>(reused.recordCount());
    });
    // Creating and destroying the document are both inside the operation, so this figure covers
    // them too.
    result.newDocumentParseNanoseconds = bestNanosecondsPerOperation([&text] {
        xml::XmlDocument document;
        document.parseText(text.c_str());
        return static_cast<std::size_t>(document.recordCount());
    });
}

// Tries the usual module texts first and falls back to the short ones only when the register would
// exceed the limit. The naming finally used is stored in the result, because the answer check and
// the table mark depend on it.
RegisterResult measureRegister(const ScratchInstall& scratch, int entries) {
    RegisterResult result;
    result.entries = entries;
    std::string text = registerText(entries, result.naming);
    if (text.size() > RegisterBytesLimit) {
        result.naming = ModuleNaming::Shortened;
        text = registerText(entries, result.naming);
    }
    // Stored before the second size check, so a register that fits in neither form still shows its
    // size in the table.
    result.bytes = text.size();
    if (text.size() > RegisterBytesLimit) {
        result.problem = std::to_string(text.size()) + " bytes do not fit the lookup's buffer";
        return result;
    }
    // All sizes share one scratch install, so each write replaces the previous register and must
    // come before the checks and the timing.
    scratch.writeRegister(text);
    result.problem = answerProblem(scratch, text, entries, result.naming);
    if (!result.problem.empty()) {
        return result;
    }
    timeRegister(scratch, text, result);
    return result;
}

// 1500 ns becomes 1.5 µs, shown with two decimals; an unset time becomes the NotMeasured text.
std::string microseconds(const std::optional<double>& nanoseconds) {
    return nanoseconds ? fixedPoint(*nanoseconds / NanosecondsPerMicrosecond, MicrosecondDecimals) : NotMeasured;
}

// What the last entry's lookup spends beyond reading and parsing: finding
// the entry and reading its children.
std::optional<double> navigationNanoseconds(const RegisterResult& result) {
    if (!result.lastLookupNanoseconds || !result.readNanoseconds || !result.newDocumentParseNanoseconds) {
        return std::nullopt;
    }
    // A last lookup of 50000 ns with a read of 20000 and a parse of 25000 leaves 5000 ns. Each
    // term is the best batch of its own measurement, so noise can push a small remainder below
    // zero.
    return *result.lastLookupNanoseconds - *result.readNanoseconds - *result.newDocumentParseNanoseconds;
}

std::string entriesCell(const RegisterResult& result) {
    return std::to_string(result.entries) + (result.naming == ModuleNaming::Shortened ? " *" : "");
}

std::string resultTable(const std::vector<RegisterResult>& results) {
    MarkdownTable table({{"entries"},
                         {"register bytes"},
                         {"lookup, first µs"},
                         {"lookup, last µs"},
                         {"read µs"},
                         {"parseText µs"},
                         {"new document + parseText µs"},
                         {"rest of last lookup µs"}});
    for (const RegisterResult& result : results) {
        // The cells must keep the order of the headings above, as nothing ties a value to its
        // column but its position.
        table.addRow({entriesCell(result), std::to_string(result.bytes), microseconds(result.firstLookupNanoseconds),
                      microseconds(result.lastLookupNanoseconds), microseconds(result.readNanoseconds),
                      microseconds(result.parseNanoseconds), microseconds(result.newDocumentParseNanoseconds),
                      microseconds(navigationNanoseconds(result))});
    }
    return table.render();
}

std::string introduction() {
    return "## The register lookup\n"
           "\n"
           "PluginRegister::lookup with selector " +
           std::to_string(run_selector::AnyMode) +
           " (any run mode) for the first and\n"
           "for the last entry of a register of N entries (Num 1 to N, FullPath\n"
           "`" +
           moduleText(FirstEntryNumber, ModuleNaming::Usual) +
           "` and so on, RunMode InProcess), each answer checked\n"
           "once beforehand. A lookup reads the file into a zeroed buffer of " +
           std::to_string(PluginRegister::RegisterBufferSize) + " bytes\n(at most " +
           std::to_string(RegisterBytesLimit) +
           " bytes count), parses it into a new document and navigates to\n"
           "the entry. \"read\" is that same fopen, fread and fclose; \"parseText\" parses\n"
           "the same bytes into a document that keeps its table storage, \"new document +\n"
           "parseText\" into a new document each time, as the lookup does. The rest of the\n"
           "last entry's lookup, beyond read and new-document parse, is the navigation to\n"
           "the entry; as a difference of three measurements it carries their noise.\n"
           "\n";
}

// The largest size is taken over all results, including a register that was too big to measure.
// The footnote on * appears only when at least one row carries the mark.
std::string sizeNote(const std::vector<RegisterResult>& results) {
    std::size_t largest = 0;
    bool anyShortened = false;
    for (const RegisterResult& result : results) {
        largest = std::max(largest, result.bytes);
        anyShortened = anyShortened || result.naming == ModuleNaming::Shortened;
    }
    std::string note = "\nThe largest register has " + std::to_string(largest) + " bytes; the lookup reads at most " +
                       std::to_string(RegisterBytesLimit) + ".\n";
    if (anyShortened) {
        note += "Registers marked * use FullPath `" + moduleText(FirstEntryNumber, ModuleNaming::Shortened) +
                "` and so on, as the usual texts would not fit.\n";
    }
    return note;
}

}  // namespace

// The scratch install must be created before the first register is written and outlives the loop.
// throwProblem is handed to it as the way to report trouble.
ReportSection registerSection() {
    ScratchInstall scratch(support::throwProblem);
    scratch.create("vexa_reading_benchmark");
    ReportSection section;
    std::vector<RegisterResult> results;
    for (const int entries : EntryCounts) {
        results.push_back(measureRegister(scratch, entries));
        // A failed size is recorded and the loop goes on, so one bad register does not cost the
        // others their figures.
        if (!results.back().problem.empty()) {
            section.problems.push_back(std::to_string(entries) + " entries: " + results.back().problem);
        }
    }
    section.markdown = introduction() + resultTable(results) + sizeNote(results);
    // Problems are repeated below the table so that a reader of the markdown alone learns why a
    // row has no times.
    for (const std::string& problem : section.problems) {
        section.markdown += "\n**Not measured:** " + problem + "\n";
    }
    return section;
}

}  // namespace vexa::bench
