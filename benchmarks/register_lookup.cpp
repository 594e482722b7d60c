// What a register lookup costs: PluginRegister::lookup of the first and the
// last entry of registers of 1 to 60 entries, against its parts, the read of
// the file and the parse into a new document. Natively, and in the 32-bit
// build under Wine, as the library ships.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "benchmarks/benchmark_list.h"
#include "launcher/plugin_register.h"
#include "launcher/register_format.h"
#include "launcher/run_plugin_arguments.h"
#include "support/register_text.h"
#include "support/scratch_install.h"
#include "xml/xml_document.h"

namespace vexa::bench {
namespace {

constexpr std::array<int, 9> EntryCounts{1, 2, 5, 10, 20, 30, 40, 50, 60};
constexpr int FirstEntry = 1;
// The buffer keeps a terminating zero, so a longer register would be cut.
constexpr std::size_t RegisterBytesLimit = PluginRegister::RegisterBufferSize - 1;

constexpr Plan FullPlan{11, 200, 0.2, 0.01};
constexpr Plan QuickPlan{3, 20, 0.05, 0.01};

std::string modulePath(int number) {
    return "Plugins\\Plugin" + std::to_string(number) + ".dll";
}

std::string registerText(int entries) {
    std::string body;
    for (int number = FirstEntry; number <= entries; ++number) {
        body += support::entry(std::to_string(number), modulePath(number), {register_format::InProcessMode});
    }
    return support::registerOf(body);
}

bool lookUp(const std::string& directory, int number, std::string& foundPath, bool& inProcess) {
    return PluginRegister{}.lookup(directory.c_str(), number, AnyRunMode, foundPath, inProcess);
}

// Empty when the lookup of `number` finds its module in-process.
std::string lookupProblem(const std::string& directory, int number) {
    std::string foundPath;
    bool inProcess = false;
    const std::string expected = register_format::resolveModulePath(directory, modulePath(number));
    if (!lookUp(directory, number, foundPath, inProcess) || foundPath != expected || !inProcess) {
        return "the lookup of entry " + std::to_string(number) + " gave '" + foundPath + "', not '" + expected +
               "' in-process";
    }
    return {};
}

std::vector<Contender> contenders(const std::string& directory, const std::string& text, int entries) {
    const auto lookupOf = [directory](int number) {
        return [directory, number] {
            std::string foundPath;
            bool inProcess = false;
            return lookUp(directory, number, foundPath, inProcess);
        };
    };
    return {
        {"lookup, first", lookupOf(FirstEntry), nullptr, nullptr},
        {"lookup, last", lookupOf(entries), nullptr, nullptr},
        {"read",
         [directory] {
             PluginRegister::RegisterBuffer buffer;
             return PluginRegister::readRegister(directory.c_str(), buffer);
         },
         nullptr, nullptr},
        {"new document + parseText",
         [&text] {
             xml::XmlDocument document;
             return document.parseText(text.c_str());
         },
         nullptr, nullptr},
    };
}

std::string microseconds(const Figures& figures) {
    return figures.measured ? fixed(figures.medianSeconds * 1e6, 2) : NotMeasured;
}

// The row of one register, or a problem.
std::vector<std::string> measureRegister(const support::ScratchInstall& install, int entries, const Plan& plan,
                                         std::string& problem) {
    const std::string text = registerText(entries);
    if (text.size() > RegisterBytesLimit) {
        problem = std::to_string(entries) + " entries make " + std::to_string(text.size()) +
                  " bytes, more than the lookup reads";
        return {std::to_string(entries)};
    }
    install.writeRegister(text);
    problem = lookupProblem(install.directory(), FirstEntry);
    if (problem.empty()) {
        problem = lookupProblem(install.directory(), entries);
    }
    if (!problem.empty()) {
        return {std::to_string(entries)};
    }
    const std::vector<Figures> figures = timeAgainstEachOther(contenders(install.directory(), text, entries), plan);
    // What the last lookup spends beyond its read and parse: the navigation to
    // the entry. As a difference of three figures it carries their noise.
    const bool all = figures[1].measured && figures[2].measured && figures[3].measured;
    const double rest = figures[1].medianSeconds - figures[2].medianSeconds - figures[3].medianSeconds;
    return {std::to_string(entries),
            std::to_string(text.size()),
            microseconds(figures[0]),
            microseconds(figures[1]),
            microseconds(figures[2]),
            microseconds(figures[3]),
            all ? fixed(rest * 1e6, 2) : NotMeasured};
}

}  // namespace

Section registerLookupBenchmark(const Options& options) {
    const Plan& plan = options.quick ? QuickPlan : FullPlan;
    support::ScratchInstall install(support::throwProblem);
    install.create("vexa_lookup_benchmark");
    Section section;
    std::vector<std::vector<std::string>> rows;
    for (const int entries : EntryCounts) {
        std::string problem;
        rows.push_back(measureRegister(install, entries, plan, problem));
        if (!problem.empty()) {
            section.problems.push_back(problem);
        }
    }
#if defined(_WIN32)
    const std::string build = "the 32-bit build, under Wine";
#else
    const std::string build = "native";
#endif
    section.markdown =
        "# The register lookup (" + build +
        ")\n\n"
        "PluginRegister::lookup with selector AnyRunMode of the first and the last entry of a register of N "
        "entries (Num 1 to N, FullPath `" +
        modulePath(FirstEntry) +
        "` and so on, RunMode InProcess), each answer checked beforehand. A lookup reads the file into a zeroed "
        "buffer of " +
        std::to_string(PluginRegister::RegisterBufferSize) +
        " bytes, parses it into a new document and walks to the entry; \"read\" and \"new document + parseText\" "
        "are those two parts alone, and the rest of the last entry's lookup is the walk. Timing: " +
        describe(plan) + (options.quick ? " (quick: not for quoting)" : "") + ".\n\n" +
        table({"entries", "register bytes", "lookup, first µs", "lookup, last µs", "read µs",
               "new document + parseText µs", "rest of last lookup µs"},
              rows);
    return section;
}

}  // namespace vexa::bench
