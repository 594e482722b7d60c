// vexa_run_plugin_benchmark: what runPlugin costs for an in-process plugin
// that is already loaded, against the floor of the same launch done by hand
// without the register lookup, and that floor with the launch's log lines.
//
// The machine's install directory points at a scratch install for the run
// and is put back afterwards. Exit status: 0 measured, 1 a launch failed or
// the plugin did not run, 2 bad arguments, 3 nothing could be measured or
// the report file could not be written.
#include "benchmarks/run-plugin/batch_timing.h"
#include "benchmarks/run-plugin/benchmark_options.h"
#include "benchmarks/run-plugin/benchmark_plugin_exports.h"
#include "benchmarks/run-plugin/benchmark_register.h"
#include "benchmarks/run-plugin/file_bytes.h"
#include "benchmarks/run-plugin/launch_paths.h"
#include "benchmarks/run-plugin/markdown_report.h"
#include "benchmarks/run-plugin/register_lookup_variant.h"
#include "benchmarks/run-plugin/report_output.h"
#include "benchmarks/run-plugin/run_conditions.h"
#include "launcher/plugin_register.h"
#include "launcher/run_selector.h"
#include "owners/module_export.h"
#include "owners/unique_handle.h"
#include "support/scratch_install.h"
#include "support/win32/machine_install_directory.h"
#include "support/win32/program_folder.h"

#include <windows.h>

#include <exception>
#include <string>
#include <vector>

namespace {

using namespace vexa;
using namespace vexa::benchmark;

// Loaded at run time and found beside this program, as hosts find it.
constexpr const char* launcherLibraryName = "VexaPluginLauncher.dll";
constexpr const char* runPluginExportName = "runPlugin";
// The scratch install the machine's install directory names during the run.
constexpr const char* scratchInstallName = "VexaRunPluginBenchmark";
// Built beside this program; the build names it.
constexpr const char* benchmarkPluginFileName = VEXA_BENCHMARK_PLUGIN_FILE_NAME;
// Not the "no parameter" value, so that every launch calls setParameter.
constexpr int benchmarkParameter = 42;
constexpr int benchmarkSelector = run_selector::inProcessOnly;
constexpr BatchPlan batchPlan{20, 200};
// The largest register the reading benchmark times, looked up at its last entry.
constexpr int lookupRegisterEntries = 60;
constexpr BatchPlan lookupBatchPlan{20, 200};

// The launches' places in the report.
enum LaunchIndex : std::size_t { launcherLaunch, floorLaunch, floorWithLogLaunch };

namespace exit_code {
constexpr int measured = 0;
constexpr int launchFailed = 1;
constexpr int usageError = 2;
constexpr int setupError = 3;
}  // namespace exit_code

struct PluginCounters {
    RunCountFunction runCount = nullptr;
    LastParameterFunction lastParameter = nullptr;
};

int fail(int exitCode, const std::string& message) {
    writeToStandardError(std::string(programName) + ": " + message + "\n");
    return exitCode;
}

std::string callText(const LaunchRequest& request) {
    return "runPlugin(" + std::to_string(request.pluginNumber) + ", " + std::to_string(request.selector) + ", " +
           std::to_string(request.parameter) + ")";
}

// In the order of LaunchIndex.
std::vector<TimedLaunch> benchmarkLaunches(RunPluginFunction runPlugin, const LaunchRequest& request) {
    return {
        {"A", "`" + callText(request) + "`: registry, register read and lookup, in-process launch with its 2 log lines",
         [runPlugin, request] { return launchThroughLauncher(runPlugin, request); }},
        {"B",
         "floor: the same registry and register reads without parsing, LoadLibraryA, GetProcAddress, factory, "
         "setParameter, init, run",
         [request] { return launchByHand(request); }},
        {"C", "floor and the in-process launch's 2 log lines", [request] { return launchByHandWithLogLines(request); }},
    };
}

// The first launch through the launcher loads the plugin module; one call
// of every launch also takes its other first-time costs out of the timing.
bool warmUp(const std::vector<TimedLaunch>& launches, std::string& error) {
    for (const TimedLaunch& launch : launches) {
        if (!launch.launch()) {
            error = "the warm-up call of launch " + launch.label + " failed";
            return false;
        }
    }
    return true;
}

// Present once the plugin module is loaded; not owned, as the launcher
// keeps the module loaded.
bool findPluginCounters(const std::string& pluginPath, PluginCounters& counters) {
    const HMODULE plugin = GetModuleHandleA(pluginPath.c_str());
    if (plugin == nullptr) {
        return false;
    }
    counters.runCount = moduleFunction<RunCountFunction>(plugin, runCountExportName);
    counters.lastParameter = moduleFunction<LastParameterFunction>(plugin, lastParameterExportName);
    return counters.runCount != nullptr && counters.lastParameter != nullptr;
}

std::vector<std::string> measurementErrors(const std::vector<TimedLaunch>& launches,
                                           const std::vector<LaunchTiming>& timings, const PluginCounters& counters) {
    std::vector<std::string> errors;
    for (std::size_t index = 0; index < launches.size(); ++index) {
        const std::string& label = launches[index].label;
        if (timings[index].failedCalls != 0) {
            errors.push_back(std::to_string(timings[index].failedCalls) + " calls of launch " + label + " failed");
        }
        if (timings[index].batchesWithMissingRuns != 0) {
            errors.push_back(std::to_string(timings[index].batchesWithMissingRuns) + " batches of launch " + label +
                             " did not run the plugin once per call");
        }
    }
    if (counters.lastParameter() != benchmarkParameter) {
        errors.push_back("the plugin did not receive the parameter " + std::to_string(benchmarkParameter));
    }
    return errors;
}

std::string verificationLine(bool verified) {
    if (!verified) {
        return "**Not every call started the plugin: see the errors on the standard error**";
    }
    return "Every timed call returned true and ran the plugin, which received the parameter " +
           std::to_string(benchmarkParameter);
}

std::vector<std::string> reportConditions(const BenchmarkRegister& pluginRegister, bool verified) {
    return {
        "Platform: " + platformName(),
        "Log stand-in destination: " + logDestination(),
        "Register: " + std::to_string(pluginRegister.entryCount) + " entries, " +
            std::to_string(pluginRegister.text.size()) + " bytes; the benchmark plugin is entry " +
            std::to_string(pluginRegister.benchmarkEntryPosition) + ", InProcess only, by its absolute path",
        "The plugin module is loaded before the timing; its init and run do nothing",
        std::to_string(batchPlan.batches) + " rounds of one batch of " + std::to_string(batchPlan.callsPerBatch) +
            " calls per launch, in order A B C and then C B A",
        verificationLine(verified),
    };
}

// PluginRegister::lookup alone, in this 32-bit build, with the reader's
// scans as the launcher has them and byte by byte. Appended to the report;
// empty with `error` set when the lookups cannot be set up or fail.
std::string lookupReport(std::string& error) {
    const BenchmarkRegister numbered = numberedRegister(lookupRegisterEntries);
    if (numbered.text.size() >= PluginRegister::registerBufferSize) {
        error = "the " + std::to_string(lookupRegisterEntries) + "-entry register has " +
                std::to_string(numbered.text.size()) + " bytes, more than the lookup reads";
        return std::string();
    }
    support::ScratchInstall install(support::keepProblemIn(error));
    if (!install.create(scratchInstallName) || !install.writeRegister(numbered.text)) {
        return std::string();
    }
    const std::string directory = install.directory();
    long calls = 0;
    std::vector<TimedLaunch> lookups;
    const RegisterLookupVariant variants[] = {launcherBuildLookup(), bytewiseLookup()};
    const char* const lookupLabels[] = {"D", "E"};
    const char* const parseLabels[] = {"F", "G"};
    for (std::size_t index = 0; index < 2; ++index) {
        const RegisterLookupVariant& variant = variants[index];
        lookups.push_back({lookupLabels[index],
                           std::string("`PluginRegister::lookup` of entry ") + std::to_string(lookupRegisterEntries) +
                               ", reader scans " + variant.scans + (index == 0 ? " (as the launcher is built)" : ""),
                           [lookup = variant.lookup, directory, &calls] {
                               ++calls;
                               return lookup(directory.c_str(), lookupRegisterEntries, run_selector::anyMode);
                           }});
    }
    for (std::size_t index = 0; index < 2; ++index) {
        const RegisterLookupVariant& variant = variants[index];
        lookups.push_back({parseLabels[index],
                           std::string("its part: new document and `parseText` of the register's bytes, reader scans ") +
                               variant.scans,
                           [parse = variant.parse, &numbered, &calls] {
                               ++calls;
                               return parse(numbered.text.c_str());
                           }});
    }
    for (const TimedLaunch& lookup : lookups) {
        if (!lookup.launch()) {
            error = "the warm-up call of lookup " + lookup.label + " failed";
            return std::string();
        }
    }
    const std::vector<LaunchTiming> timings = timeInBatches(lookups, lookupBatchPlan, [&calls] { return calls; });
    for (std::size_t index = 0; index < lookups.size(); ++index) {
        if (timings[index].failedCalls != 0) {
            error = std::to_string(timings[index].failedCalls) + " calls of lookup " + lookups[index].label + " failed";
            return std::string();
        }
    }
    const std::vector<std::string> conditions = {
        "Register: " + std::to_string(numbered.entryCount) + " entries (Num 1 to " +
            std::to_string(lookupRegisterEntries) + ", one FullPath and InProcess each), " +
            std::to_string(numbered.text.size()) + " bytes, read afresh by every lookup",
        "D and E are the same source, and so are F and G; E's and G's copy of the reader is built with its "
        "byte-by-byte scans",
        std::to_string(lookupBatchPlan.batches) + " rounds of one batch of " +
            std::to_string(lookupBatchPlan.callsPerBatch) + " calls each, in order D E F G and then G F E D",
        "Every timed lookup found the entry and its run mode",
    };
    return markdownReport({"Register lookup of a " + std::to_string(lookupRegisterEntries) +
                               "-entry register in the 32-bit build",
                           conditions,
                           lookups,
                           timings,
                           {{1, 0}, {3, 2}},
                           "Call"});
}

int measure(const BenchmarkOptions& options) {
    const std::string pluginPath = support::inProgramFolder(benchmarkPluginFileName);
    const BenchmarkRegister pluginRegister = benchmarkRegister(pluginPath);
    std::string error;
    support::ScratchInstall install(support::keepProblemIn(error));
    if (!install.create(scratchInstallName) || !install.writeRegister(pluginRegister.text)) {
        return fail(exit_code::setupError, error);
    }
    const support::MachineInstallDirectoryOverride installDirectory;
    if (const LONG set = installDirectory.set(install.directory()); set != ERROR_SUCCESS) {
        return fail(exit_code::setupError,
                    "cannot set the install directory in the registry (error " + std::to_string(set) + ")");
    }
    const LoadedModule launcher(LoadLibraryA(launcherLibraryName));
    if (!launcher) {
        return fail(exit_code::setupError, std::string("cannot load ") + launcherLibraryName + " (error " +
                                               std::to_string(GetLastError()) + ")");
    }
    const auto runPlugin = moduleFunction<RunPluginFunction>(launcher.get(), runPluginExportName);
    if (runPlugin == nullptr) {
        return fail(exit_code::setupError, std::string(launcherLibraryName) + " exports no " + runPluginExportName);
    }

    const LaunchRequest request{benchmarkPluginNumber, benchmarkSelector, benchmarkParameter, pluginPath};
    const std::vector<TimedLaunch> launches = benchmarkLaunches(runPlugin, request);
    if (!warmUp(launches, error)) {
        return fail(exit_code::launchFailed, error);
    }
    PluginCounters counters;
    if (!findPluginCounters(pluginPath, counters)) {
        return fail(exit_code::setupError, pluginPath + " is not loaded or lacks its counters");
    }

    const std::vector<LaunchTiming> timings = timeInBatches(launches, batchPlan, counters.runCount);
    const std::vector<std::string> errors = measurementErrors(launches, timings, counters);
    std::string report = markdownReport({"runPlugin of a loaded in-process plugin against its floor",
                                         reportConditions(pluginRegister, errors.empty()),
                                         launches,
                                         timings,
                                         {{launcherLaunch, floorLaunch}, {launcherLaunch, floorWithLogLaunch}}});
    std::string lookupError;
    const std::string lookups = lookupReport(lookupError);
    if (lookups.empty()) {
        return fail(exit_code::launchFailed, lookupError);
    }
    report += "\n" + lookups;
    writeToStandardOutput(report);
    for (const std::string& message : errors) {
        fail(exit_code::launchFailed, message);
    }
    if (!options.markdownPath.empty() && !writeFileBytes(options.markdownPath, report)) {
        return fail(exit_code::setupError, "cannot write " + options.markdownPath);
    }
    return errors.empty() ? exit_code::measured : exit_code::launchFailed;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    std::string error;
    const std::optional<BenchmarkOptions> options = parseOptions(arguments, error);
    if (!options) {
        return fail(exit_code::usageError, error + "\n" + usageLine());
    }
    // Caught here so that the registry value is put back on this way out too.
    try {
        return measure(*options);
    } catch (const std::exception& exception) {
        return fail(exit_code::setupError, exception.what());
    }
}
