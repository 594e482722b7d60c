// vexa_run_plugin_benchmark: what runPlugin costs for an in-process plugin
// that is already loaded, against the floor of the same launch done by hand
// without the register lookup, and that floor with the launch's log lines.
//
// The machine's install directory points at a scratch install for the run
// and is put back afterwards. Exit status: 0 measured, 1 a launch failed,
// the plugin did not run or the report file could not be written, 2 bad
// arguments, 3 nothing could be measured.
#include "benchmarks/core/batch_timing.h"
#include "benchmarks/core/command_line.h"
#include "benchmarks/core/results.h"
#include "benchmarks/run-plugin/benchmark_plugin_exports.h"
#include "benchmarks/run-plugin/benchmark_register.h"
#include "benchmarks/run-plugin/launch_paths.h"
#include "benchmarks/run-plugin/launch_report.h"
#include "benchmarks/run-plugin/lookup_report.h"
#include "launcher/run_selector.h"
#include "owners/module_export.h"
#include "owners/unique_handle.h"
#include "stand-ins/log-library/log_file_variable.h"
#include "support/scratch_install.h"
#include "support/win32/machine_install_directory.h"
#include "support/win32/program_folder.h"

#include <windows.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vexa;
using namespace vexa::bench;
using benchmark::benchmarkPluginNumber;
using benchmark::benchmarkRegister;
using benchmark::BenchmarkRegister;
using benchmark::scratchInstallName;

constexpr const char* markdownOption = "--markdown";

const ProgramDescription runPluginBenchmark{
    "vexa_run_plugin_benchmark",
    "Times runPlugin of a loaded in-process plugin against the same launch done\n"
    "by hand without the register lookup, and the register lookup of a 60-entry\n"
    "register with the reader's SSE2 scans and byte by byte. Points the machine's\n"
    "install directory at a scratch install for the run and puts it back.\n",
    {{markdownOption, "FILE", "also write the report to FILE"}},
};

// Loaded at run time and found beside this program, as hosts find it.
constexpr const char* launcherLibraryName = "VexaPluginLauncher.dll";
constexpr const char* runPluginExportName = "runPlugin";
// Built beside this program; the build names it.
constexpr const char* benchmarkPluginFileName = VEXA_BENCHMARK_PLUGIN_FILE_NAME;
// Not the "no parameter" value, so that every launch calls setParameter.
constexpr int benchmarkParameter = 42;
constexpr int benchmarkSelector = run_selector::inProcessOnly;
constexpr BatchPlan batchPlan{20, 200};

// The launches' places in the report.
enum LaunchIndex : std::size_t { launcherLaunch, floorLaunch, floorWithLogLaunch };

// Beside the exit statuses every benchmark has.
constexpr int setupError = 3;

// Wine's ntdll exports its version; Windows' has no such export.
constexpr const char* systemLibraryName = "ntdll.dll";
constexpr const char* wineVersionExportName = "wine_get_version";
using WineVersionFunction = const char* (*)();

struct PluginCounters {
    RunCountFunction runCount = nullptr;
    LastParameterFunction lastParameter = nullptr;
};

int fail(int exitCode, const std::string& message) {
    writeToStandardError(runPluginBenchmark.name + ": " + message + "\n");
    return exitCode;
}

// "Wine 8.0" under Wine, otherwise "Windows": under Wine the same launch
// costs something else.
std::string platformName() {
    // Always loaded into a process, so only looked up, not loaded.
    const HMODULE systemLibrary = GetModuleHandleA(systemLibraryName);
    const auto wineVersion =
        systemLibrary == nullptr ? nullptr : moduleFunction<WineVersionFunction>(systemLibrary, wineVersionExportName);
    if (wineVersion == nullptr) {
        return "Windows";
    }
    return std::string("Wine ") + wineVersion();
}

// Where the log stand-in sends the log lines of this process now: with a
// log file the same launch costs something else.
std::string logDestination() {
    using log_stand_in::logFileVariable;
    const std::string path = log_stand_in::logFilePath();
    if (path.empty()) {
        return std::string("OutputDebugStringA (") + logFileVariable + " unset)";
    }
    return "the file " + path + " (" + logFileVariable + ")";
}

std::string callText(const LaunchRequest& request) {
    return "runPlugin(" + std::to_string(request.pluginNumber) + ", " + std::to_string(request.selector) + ", " +
           std::to_string(request.parameter) + ")";
}

// In the order of LaunchIndex.
std::vector<TimedCall> benchmarkLaunches(RunPluginFunction runPlugin, const LaunchRequest& request) {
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
bool warmUp(const std::vector<TimedCall>& launches, std::string& error) {
    for (const TimedCall& launch : launches) {
        if (!launch.call()) {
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

std::vector<std::string> measurementErrors(const std::vector<TimedCall>& launches,
                                           const std::vector<CallTiming>& timings, const PluginCounters& counters) {
    std::vector<std::string> errors;
    for (std::size_t index = 0; index < launches.size(); ++index) {
        const std::string& label = launches[index].label;
        if (timings[index].failedCalls != 0) {
            errors.push_back(std::to_string(timings[index].failedCalls) + " calls of launch " + label + " failed");
        }
        if (timings[index].batchesWithMissingWork != 0) {
            errors.push_back(std::to_string(timings[index].batchesWithMissingWork) + " batches of launch " + label +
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

int measure(const std::optional<std::string>& markdownFile) {
    const std::string pluginPath = support::inProgramFolder(benchmarkPluginFileName);
    const BenchmarkRegister pluginRegister = benchmarkRegister(pluginPath);
    std::string error;
    support::ScratchInstall install(support::keepProblemIn(error));
    if (!install.create(scratchInstallName) || !install.writeRegister(pluginRegister.text)) {
        return fail(setupError, error);
    }
    const support::MachineInstallDirectoryOverride installDirectory;
    if (const LONG set = installDirectory.set(install.directory()); set != ERROR_SUCCESS) {
        return fail(setupError, "cannot set the install directory in the registry (error " + std::to_string(set) + ")");
    }
    const LoadedModule launcher(LoadLibraryA(launcherLibraryName));
    if (!launcher) {
        return fail(setupError, std::string("cannot load ") + launcherLibraryName + " (error " +
                                               std::to_string(GetLastError()) + ")");
    }
    const auto runPlugin = moduleFunction<RunPluginFunction>(launcher.get(), runPluginExportName);
    if (runPlugin == nullptr) {
        return fail(setupError, std::string(launcherLibraryName) + " exports no " + runPluginExportName);
    }

    const LaunchRequest request{benchmarkPluginNumber, benchmarkSelector, benchmarkParameter, pluginPath};
    const std::vector<TimedCall> launches = benchmarkLaunches(runPlugin, request);
    if (!warmUp(launches, error)) {
        return fail(exit_code::problem, error);
    }
    PluginCounters counters;
    if (!findPluginCounters(pluginPath, counters)) {
        return fail(setupError, pluginPath + " is not loaded or lacks its counters");
    }

    const std::vector<CallTiming> timings = timeInTurns(launches, batchPlan, counters.runCount);
    ReportSection report;
    report.problems = measurementErrors(launches, timings, counters);
    report.markdown = markdownOf({"runPlugin of a loaded in-process plugin against its floor",
                                  reportConditions(pluginRegister, report.problems.empty()),
                                  launches,
                                  timings,
                                  {{launcherLaunch, floorLaunch}, {launcherLaunch, floorWithLogLaunch}}});
    std::string lookupError;
    const std::string lookups = lookupReport(lookupError);
    if (lookups.empty()) {
        return fail(exit_code::problem, lookupError);
    }
    report.markdown += "\n" + lookups;
    return publishReport(runPluginBenchmark.name, report, markdownFile);
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = exit_code::measured;
    const std::optional<CommandLine> commandLine = readCommandLine(argc, argv, runPluginBenchmark, exitCode);
    if (!commandLine) {
        return exitCode;
    }
    // Caught here so that the registry value is put back on this way out too.
    try {
        return measure(commandLine->value(markdownOption));
    } catch (const std::exception& exception) {
        return fail(setupError, exception.what());
    }
}
