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
using benchmark::BenchmarkPluginNumber;
using benchmark::benchmarkRegister;
using benchmark::BenchmarkRegister;
using benchmark::ScratchInstallName;

const ProgramDescription RunPluginBenchmark{
    "vexa_run_plugin_benchmark",
    "Times runPlugin of a loaded in-process plugin against the same launch done\n"
    "by hand without the register lookup, and the register lookup of a 60-entry\n"
    "register with the reader's SSE2 scans and byte by byte. Points the machine's\n"
    "install directory at a scratch install for the run and puts it back.\n",
    {{MarkdownOption, "FILE", "also write the report to FILE"}},
};

// Loaded at run time and found beside this program, as hosts find it.
constexpr const char* LauncherLibraryName = "VexaPluginLauncher.dll";
constexpr const char* RunPluginExportName = "runPlugin";
// Built beside this program; the build names it.
constexpr const char* BenchmarkPluginFileName = VEXA_BENCHMARK_PLUGIN_FILE_NAME;
// Not the "no parameter" value, so that every launch calls setParameter.
constexpr int BenchmarkParameter = 42;
constexpr int BenchmarkSelector = run_selector::InProcessOnly;
constexpr BatchPlan LaunchBatchPlan{20, 200};

// The launches' places in the report.
enum LaunchIndex : std::size_t { LauncherLaunch, FloorLaunch, FloorWithLogLaunch };

// Beside the exit statuses every benchmark has.
constexpr int SetupError = 3;

// Wine's ntdll exports its version; Windows' has no such export.
constexpr const char* SystemLibraryName = "ntdll.dll";
constexpr const char* WineVersionExportName = "wine_get_version";
using WineVersionFunction = const char* (*)();

struct PluginCounters {
    RunCountFunction runCount = nullptr;
    LastParameterFunction lastParameter = nullptr;
};

int fail(int exitCode, const std::string& message) {
    writeToStandardError(RunPluginBenchmark.name + ": " + message + "\n");
    return exitCode;
}

// "Wine 8.0" under Wine, otherwise "Windows": under Wine the same launch
// costs something else.
std::string platformName() {
    // Always loaded into a process, so only looked up, not loaded.
    const HMODULE systemLibrary = GetModuleHandleA(SystemLibraryName);
    const auto wineVersion =
        systemLibrary == nullptr ? nullptr : moduleFunction<WineVersionFunction>(systemLibrary, WineVersionExportName);
    if (wineVersion == nullptr) {
        return "Windows";
    }
    return std::string("Wine ") + wineVersion();
}

// Where the log stand-in sends the log lines of this process now: with a
// log file the same launch costs something else.
std::string logDestination() {
    using log_stand_in::LogFileVariable;
    const std::string path = log_stand_in::logFilePath();
    if (path.empty()) {
        return std::string("OutputDebugStringA (") + LogFileVariable + " unset)";
    }
    return "the file " + path + " (" + LogFileVariable + ")";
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

// Present once the plugin module is loaded; not owned, as the launcher
// keeps the module loaded.
bool findPluginCounters(const std::string& pluginPath, PluginCounters& counters) {
    const HMODULE plugin = GetModuleHandleA(pluginPath.c_str());
    if (plugin == nullptr) {
        return false;
    }
    counters.runCount = moduleFunction<RunCountFunction>(plugin, RunCountExportName);
    counters.lastParameter = moduleFunction<LastParameterFunction>(plugin, LastParameterExportName);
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
    if (counters.lastParameter() != BenchmarkParameter) {
        errors.push_back("the plugin did not receive the parameter " + std::to_string(BenchmarkParameter));
    }
    return errors;
}

std::string verificationLine(bool verified) {
    if (!verified) {
        return "**Not every call started the plugin: see the errors on the standard error**";
    }
    return "Every timed call returned true and ran the plugin, which received the parameter " +
           std::to_string(BenchmarkParameter);
}

std::vector<std::string> reportConditions(const BenchmarkRegister& pluginRegister, bool verified) {
    return {
        "Platform: " + platformName(),
        "Log stand-in destination: " + logDestination(),
        "Register: " + std::to_string(pluginRegister.entryCount) + " entries, " +
            std::to_string(pluginRegister.text.size()) + " bytes; the benchmark plugin is entry " +
            std::to_string(pluginRegister.benchmarkEntryPosition) + ", InProcess only, by its absolute path",
        "The plugin module is loaded before the timing; its init and run do nothing",
        std::to_string(LaunchBatchPlan.batches) + " rounds of one batch of " +
            std::to_string(LaunchBatchPlan.callsPerBatch) + " calls per launch, in order A B C and then C B A",
        verificationLine(verified),
    };
}

int measure(const std::optional<std::string>& markdownFile) {
    const std::string pluginPath = support::inProgramFolder(BenchmarkPluginFileName);
    const BenchmarkRegister pluginRegister = benchmarkRegister(pluginPath);
    std::string error;
    support::ScratchInstall install(support::keepProblemIn(error));
    if (!install.create(ScratchInstallName) || !install.writeRegister(pluginRegister.text)) {
        return fail(SetupError, error);
    }
    const support::MachineInstallDirectoryOverride installDirectory;
    if (const LONG set = installDirectory.set(install.directory()); set != ERROR_SUCCESS) {
        return fail(SetupError, "cannot set the install directory in the registry (error " + std::to_string(set) + ")");
    }
    const LoadedModule launcher(LoadLibraryA(LauncherLibraryName));
    if (!launcher) {
        return fail(SetupError, std::string("cannot load ") + LauncherLibraryName + " (error " +
                                    std::to_string(GetLastError()) + ")");
    }
    const auto runPlugin = moduleFunction<RunPluginFunction>(launcher.get(), RunPluginExportName);
    if (runPlugin == nullptr) {
        return fail(SetupError, std::string(LauncherLibraryName) + " exports no " + RunPluginExportName);
    }

    const LaunchRequest request{BenchmarkPluginNumber, BenchmarkSelector, BenchmarkParameter, pluginPath};
    const std::vector<TimedCall> launches = benchmarkLaunches(runPlugin, request);
    // The first launch through the launcher loads the plugin module.
    if (!warmUpEach(launches, "launch", error)) {
        return fail(exit_code::Problem, error);
    }
    PluginCounters counters;
    if (!findPluginCounters(pluginPath, counters)) {
        return fail(SetupError, pluginPath + " is not loaded or lacks its counters");
    }

    const std::vector<CallTiming> timings = timeInTurns(launches, LaunchBatchPlan, counters.runCount);
    ReportSection report;
    report.problems = measurementErrors(launches, timings, counters);
    report.markdown = markdownOf({"runPlugin of a loaded in-process plugin against its floor",
                                  reportConditions(pluginRegister, report.problems.empty()),
                                  launches,
                                  timings,
                                  {{LauncherLaunch, FloorLaunch}, {LauncherLaunch, FloorWithLogLaunch}}});
    std::string lookupError;
    const std::string lookups = lookupReport(lookupError);
    if (lookups.empty()) {
        return fail(exit_code::Problem, lookupError);
    }
    report.markdown += "\n" + lookups;
    return publishReport(RunPluginBenchmark.name, report, markdownFile);
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = exit_code::Measured;
    const std::optional<CommandLine> commandLine = readCommandLine(argc, argv, RunPluginBenchmark, exitCode);
    if (!commandLine) {
        return exitCode;
    }
    // Caught here so that the registry value is put back on this way out too.
    try {
        return measure(commandLine->value(MarkdownOption));
    } catch (const std::exception& exception) {
        return fail(SetupError, exception.what());
    }
}
