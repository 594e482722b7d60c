/*
 * Times a register lookup, and the parse inside it, in two builds of the reader and returns the
 * comparison as markdown. It generates a numbered register, writes it to a scratch install, warms
 * the calls up, times them in turns and hands the timings to the report. The calls share one
 * counter that lives in lookupReport, and the parse calls also refer to the register there, so
 * both must outlive them. A step that fails ends the run with an empty string.
 */
#include "benchmarks/run-plugin/lookup_report.h"

#include "benchmarks/core/batch_timing.h"
#include "benchmarks/run-plugin/benchmark_register.h"
#include "benchmarks/run-plugin/launch_report.h"
#include "launcher/plugin_register.h"
#include "launcher/run_selector.h"
#include "support/scratch_install.h"

#include <cstddef>
#include <vector>

namespace vexa::bench {

namespace {

using benchmark::BenchmarkRegister;
using benchmark::numberedRegister;
using benchmark::ScratchInstallName;

// The largest register the reading benchmark times, looked up at its last entry.
constexpr int LookupRegisterEntries = 60;
constexpr BatchPlan LookupBatchPlan{20, 200};
constexpr std::size_t VariantCount = 2;

// Every call counts itself, so that the timing can tell that each one ran.
std::vector<TimedCall> lookupCalls(const std::string& directory, const BenchmarkRegister& numbered, long& calls) {
    // The order matters: index 0 is the launcher's build, which the labels and the "as the
    // launcher is built" note take for granted.
    const RegisterLookupVariant variants[VariantCount] = {launcherBuildLookup(), bytewiseLookup()};
    const char* const lookupLabels[VariantCount] = {"D", "E"};
    const char* const parseLabels[VariantCount] = {"F", "G"};
    std::vector<TimedCall> lookups;
    for (std::size_t index = 0; index < VariantCount; ++index) {
        const RegisterLookupVariant& variant = variants[index];
        // The lookup's function pointer is copied into the call because `variants` ends with this
        // function; the counter is held by reference so that the caller sees it grow.
        lookups.push_back({lookupLabels[index],
                           std::string("`PluginRegister::lookup` of entry ") + std::to_string(LookupRegisterEntries) +
                               ", reader scans " + variant.scans + (index == 0 ? " (as the launcher is built)" : ""),
                           [lookup = variant.lookup, directory, &calls] {
                               ++calls;
                               return lookup(directory.c_str(), LookupRegisterEntries, run_selector::AnyMode);
                           }});
    }
    // A second loop, so that the calls stand as D, E, F, G at indexes 0 to 3; the ratios in
    // lookupReport pick them by these positions.
    for (std::size_t index = 0; index < VariantCount; ++index) {
        const RegisterLookupVariant& variant = variants[index];
        // Parses the text already in memory, so these two times leave out the reading of the
        // register that D and E include.
        lookups.push_back(
            {parseLabels[index],
             std::string("its part: new document and `parseText` of the register's bytes, reader scans ") +
                 variant.scans,
             [parse = variant.parse, &numbered, &calls] {
                 ++calls;
                 return parse(numbered.text.c_str());
             }});
    }
    return lookups;
}

// The last condition holds because lookupReport gives up before it builds the report when a timed
// call has failed.
std::vector<std::string> lookupConditions(const BenchmarkRegister& numbered) {
    return {
        "Register: " + std::to_string(numbered.entryCount) + " entries (Num 1 to " +
            std::to_string(LookupRegisterEntries) + ", one FullPath and InProcess each), " +
            std::to_string(numbered.text.size()) + " bytes, read afresh by every lookup",
        "D and E are the same source, and so are F and G; E's and G's copy of the reader is built with its "
        "byte-by-byte scans",
        std::to_string(LookupBatchPlan.batches) + " rounds of one batch of " +
            std::to_string(LookupBatchPlan.callsPerBatch) + " calls each, in order D E F G and then G F E D",
        "Every timed lookup found the entry and its run mode",
    };
}

}  // namespace

std::string lookupReport(std::string& error) {
    const BenchmarkRegister numbered = numberedRegister(LookupRegisterEntries);
    // A text of exactly the buffer's size is refused too: the register must be at least one byte
    // shorter. Checked before the install is created, so nothing has to be undone.
    if (numbered.text.size() >= PluginRegister::RegisterBufferSize) {
        error = "the " + std::to_string(LookupRegisterEntries) + "-entry register has " +
                std::to_string(numbered.text.size()) + " bytes, more than the lookup reads";
        return std::string();
    }
    support::ScratchInstall install(support::keepProblemIn(error));
    if (!install.create(ScratchInstallName) || !install.writeRegister(numbered.text)) {
        return std::string();
    }
    long calls = 0;
    const std::vector<TimedCall> lookups = lookupCalls(install.directory(), numbered, calls);
    if (!warmUpEach(lookups, "lookup", error)) {
        return std::string();
    }
    const std::vector<CallTiming> timings = timeInTurns(lookups, LookupBatchPlan, [&calls] { return calls; });
    for (std::size_t index = 0; index < lookups.size(); ++index) {
        // One failed call discards the whole report, since a call that fails may have done less
        // work and would distort its row.
        if (timings[index].failedCalls != 0) {
            error = std::to_string(timings[index].failedCalls) + " calls of lookup " + lookups[index].label + " failed";
            return std::string();
        }
    }
    // The pair {1, 0} divides E by D and {3, 2} divides G by F, so a ratio above 1 means that the
    // byte-by-byte build took longer.
    return markdownOf(
        {"Register lookup of a " + std::to_string(LookupRegisterEntries) + "-entry register in the 32-bit build",
         lookupConditions(numbered),
         lookups,
         timings,
         {{1, 0}, {3, 2}},
         "Call"});
}

}  // namespace vexa::bench
