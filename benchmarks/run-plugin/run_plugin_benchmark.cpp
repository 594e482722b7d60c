// What runPlugin costs against its floors, under Wine.
//
// In process: runPlugin of a plugin that is already loaded, against the same
// registry and register reads and the load, factory, setParameter, init and
// run done by hand without the lookup (the floor), and against that floor
// with the launch's two log lines; the log lines go to OutputDebugStringA
// and, as the host sets it by default, to a log file. Out of process:
// runPlugin through a scratch install laid out as the sample install,
// against a floor that creates the same pipe, starts a trivial hidden
// program that connects and writes 4 bytes, and reads them.
//
// The machine's install directory points at the scratch install for the run
// and is put back afterwards.
#include "benchmarks/benchmark_list.h"
#include "benchmarks/run-plugin/benchmark_plugin_exports.h"
#include "launcher/contracts/log_file.h"
#include "launcher/contracts/plugin_instance.h"
#include "launcher/contracts/runtime.h"
#include "launcher/in_process_launch.h"
#include "launcher/install_directory.h"
#include "launcher/plugin_launcher.h"
#include "launcher/plugin_register.h"
#include "launcher/register_format.h"
#include "launcher/result_pipe.h"
#include "launcher/run_plugin_arguments.h"
#include "owners/module_export.h"
#include "owners/unique_handle.h"
#include "support/register_text.h"
#include "support/scratch_install.h"
#include "support/win32/machine_install_directory.h"
#include "support/win32/program_folder.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexa::bench {
namespace {

using RunPluginFunction = decltype(&::runPlugin);

// Loaded at run time and found beside this program, as hosts find it.
constexpr const char* LauncherLibraryName = "VexaPluginLauncher.dll";
constexpr const char* RunPluginExportName = "runPlugin";
// Built beside this program; the build names them.
constexpr const char* BenchmarkPluginFileName = VEXA_BENCHMARK_PLUGIN_FILE_NAME;
constexpr const char* PipeWriterFileName = VEXA_PIPE_WRITER_FILE_NAME;
// The sample install of the build, from this program's folder.
constexpr const char* SampleInstallFromProgram = VEXA_SAMPLE_INSTALL_FROM_PROGRAM;
// What an install needs for an out-of-process plugin, taken from the sample install.
constexpr std::array<const char*, 4> RuntimeFiles = {RuntimeExecutableName, LauncherLibraryName, "VexaLog.dll",
                                                     "VexaLock.dll"};
constexpr const char* PluginsFolder = "Plugins";
constexpr const char* LogFileName = "benchmark.log";

constexpr int InProcessEntry = 4;
constexpr int OutOfProcessEntry = 6;
// Not NoParameter, so that every in-process launch calls setParameter.
constexpr int BenchmarkParameter = 42;

constexpr Plan InProcessPlan{20, 200, 2.0, 0.05};
// A batch of one launch: each starts a process. Under Wine one start
// differs from the next by tens of per cent, so the median of 20 rounds
// moved a ratio by up to a tenth from run to run; 100 rounds tell it to a
// few per cent.
constexpr Plan OutOfProcessPlan{100, 400, 15.0, 0.0};
constexpr Plan QuickInProcessPlan{3, 20, 0.3, 0.02};
constexpr Plan QuickOutOfProcessPlan{3, 20, 0.3, 0.0};

// Removing the scratch install waits this long at most for the runtimes of
// the last launches to end, which the launch itself never waits for.
constexpr int RemovalAttempts = 50;
constexpr DWORD RemovalPauseMs = 100;

// The other entries name modules that are never loaded: only their text is
// read, as in an install, where the lookup walks past other entries.
std::string benchmarkRegister(const std::string& inProcessModule) {
    using namespace register_format;
    return support::registerDocument({
        {1, "Plugins\\ReportPlugin.dll", {OutProcessMode}},
        {2, "Plugins\\ExportPlugin.dll", {InProcessMode}},
        {3, "Plugins\\ImportPlugin.dll", {OutProcessMode, InProcessMode}},
        {InProcessEntry, inProcessModule, {InProcessMode}},
        {5, "Plugins\\ToolsPlugin.dll", {InProcessMode, OutProcessMode}},
        {OutOfProcessEntry, std::string(PluginsFolder) + "\\" + BenchmarkPluginFileName, {OutProcessMode}},
    });
}

// The launcher's own reads, compiled into this program: the floor reads the
// registry and the register exactly as runPlugin does, and stops where the
// lookup would parse.
bool readAsTheLauncher(InstallDirectory& directory) {
    PluginRegister::RegisterBuffer registerBytes;
    return readInstallDirectory(directory) && PluginRegister::readRegister(directory.data(), registerBytes);
}

// This must stay a copy of the launcher's loadInProc without its two log
// lines (and the error lines of failures, which a timed call never meets):
// the same steps in the same order, the same load.
bool startSilently(const std::string& modulePath, int parameter) {
    // Never freed, as the launch never frees it: the module is loaded from
    // the first launch on, so this only raises its load count.
    const HMODULE module = LoadLibraryExA(modulePath.c_str(), nullptr, OwnFolderSearchFlags);
    if (module == nullptr) {
        return false;
    }
    const auto createPlugin = moduleFunction<PluginFactory>(module, PluginFactoryName);
    PluginInstance* const plugin = createPlugin == nullptr ? nullptr : createPlugin();
    if (plugin == nullptr) {
        return false;
    }
    if (parameter != NoParameter) {
        plugin->setParameter(parameter);
    }
    return plugin->init() && plugin->run();
}

bool inProcessFloor(const std::string& registeredModule, bool withLogLines) {
    InstallDirectory directory;
    if (!readAsTheLauncher(directory)) {
        return false;
    }
    const std::string modulePath = register_format::resolveModulePath(directory.data(), registeredModule);
    return withLogLines ? loadInProc(modulePath, BenchmarkParameter) : startSilently(modulePath, BenchmarkParameter);
}

// The launch's own pipe, and a start of the trivial program as the launch
// starts the runtime: named explicitly, with the number after a blank,
// hidden, inheriting no handle. Like the launch, it does not wait for the
// program to end.
bool outOfProcessFloor(const std::string& writerPath) {
    ResultPipe pipe = ResultPipe::create();
    if (!pipe) {
        return false;
    }
    std::string commandLine = writerPath + " " + std::to_string(OutOfProcessEntry);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(writerPath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        return false;
    }
    const StartedProcess writer(started);
    if (!pipe.awaitClient(writer.process.get(), writer.processId)) {
        return false;
    }
    const std::optional<std::int32_t> result = pipe.readResult();
    return result && *result != 0;
}

// Where the log stand-in writes the lines of this process and of the
// runtimes it starts, which inherit the variable; read at every line.
std::function<void()> logTo(const std::string& file) {
    return [file] { SetEnvironmentVariableA(LogFileVariable, file.empty() ? nullptr : file.c_str()); };
}

// The plugin's own count of its runs, so that every timed in-process
// launch is seen to have run it.
struct RunCheck {
    RunCountFunction runCount = nullptr;
    long before = 0;
    long missing = 0;
};

struct Launch {
    const char* label;
    std::string description;
    std::function<bool()> call;
    // Empty: OutputDebugStringA.
    std::string logFile;
};

std::vector<Contender> contendersOf(const std::vector<Launch>& launches, RunCheck* check) {
    std::vector<Contender> contenders;
    for (const Launch& launch : launches) {
        std::function<void()> log = logTo(launch.logFile);
        if (check == nullptr) {
            contenders.push_back({launch.label, launch.call, log, nullptr});
            continue;
        }
        contenders.push_back({launch.label, launch.call,
                              [log, check] {
                                  log();
                                  check->before = check->runCount();
                              },
                              [check] { check->missing += check->runCount() - check->before == 1 ? 0 : 1; }});
    }
    return contenders;
}

struct Ratio {
    std::size_t numerator;
    std::size_t denominator;
    const char* goal;
};

std::string launchTables(const std::vector<Launch>& launches, const std::vector<Figures>& figures,
                         const std::vector<Ratio>& ratios, std::vector<std::string>& problems) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t index = 0; index < launches.size(); ++index) {
        const Figures& timed = figures[index];
        if (!timed.measured) {
            problems.push_back(std::string("launch ") + launches[index].label + " failed");
        }
        rows.push_back({launches[index].label, launches[index].description,
                        timed.measured ? fixed(timed.medianSeconds * 1e6, 1) : NotMeasured,
                        timed.measured ? fixed(timed.bestSeconds * 1e6, 1) : NotMeasured});
    }
    std::vector<std::vector<std::string>> ratioRows;
    for (const Ratio& ratio : ratios) {
        const Figures& top = figures[ratio.numerator];
        const Figures& bottom = figures[ratio.denominator];
        ratioRows.push_back({std::string(launches[ratio.numerator].label) + "/" + launches[ratio.denominator].label,
                             ratioCell(top.medianSeconds, bottom.medianSeconds),
                             ratioCell(top.bestSeconds, bottom.bestSeconds), ratio.goal});
    }
    return table({"", "Launch", "Median µs", "Best batch µs"}, rows, 2) + "\n" +
           table({"Ratio", "Of the medians", "Of the best batches", "Goal"}, ratioRows);
}

// Wine's ntdll exports its version; Windows' has no such export.
std::string platformName() {
    using WineVersionFunction = const char* (*)();
    const HMODULE systemLibrary = GetModuleHandleA("ntdll.dll");
    const auto wineVersion =
        systemLibrary == nullptr ? nullptr : moduleFunction<WineVersionFunction>(systemLibrary, "wine_get_version");
    return wineVersion == nullptr ? "Windows" : std::string("Wine ") + wineVersion();
}

// The scratch install, laid out as the sample install: the register, the
// runtime with the library's three DLLs beside it, the plugin under Plugins.
void fillInstall(const support::ScratchInstall& install, const std::string& pluginPath) {
    const std::string sample = support::absolutePath(support::programFolder() + "\\" + SampleInstallFromProgram);
    install.createSubdirectory(PluginsFolder);
    std::vector<std::pair<std::string, std::string>> copies = {
        {pluginPath, install.directory() + "\\" + PluginsFolder + "\\" + BenchmarkPluginFileName}};
    for (const char* file : RuntimeFiles) {
        copies.emplace_back(sample + "\\" + file, install.directory() + "\\" + file);
    }
    for (const auto& [from, to] : copies) {
        if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) {
            throw std::runtime_error("cannot copy " + from + " to " + to + " (error " + std::to_string(GetLastError()) +
                                     ")");
        }
    }
}

void awaitRuntimesEnded(const support::ScratchInstall& install) {
    const std::string runtime = install.directory() + "\\" + RuntimeExecutableName;
    for (int attempt = 0; attempt < RemovalAttempts && !DeleteFileA(runtime.c_str()); ++attempt) {
        Sleep(RemovalPauseMs);
    }
}

std::string callText(int entry, int selector, int parameter) {
    return "`runPlugin(" + std::to_string(entry) + ", " + std::to_string(selector) + ", " + std::to_string(parameter) +
           ")`";
}

struct Setup {
    std::string pluginPath;
    std::string writerPath;
    std::string logFile;
    RunPluginFunction runPlugin = nullptr;
};

template <typename Function>
Function pluginExport(const std::string& pluginPath, const char* name) {
    // Loaded by the launch, which keeps it loaded: only looked up here.
    const HMODULE plugin = GetModuleHandleA(pluginPath.c_str());
    const auto function = plugin == nullptr ? nullptr : moduleFunction<Function>(plugin, name);
    if (function == nullptr) {
        throw std::runtime_error(pluginPath + " is not loaded or does not export " + name);
    }
    return function;
}

std::string inProcessPart(const Setup& setup, const Plan& plan, std::vector<std::string>& problems) {
    const RunPluginFunction runPlugin = setup.runPlugin;
    const std::string registered = setup.pluginPath;
    const auto launch = [runPlugin] { return runPlugin(InProcessEntry, InProcessOnly, BenchmarkParameter); };
    const auto floor = [registered](bool withLogLines) {
        return [registered, withLogLines] { return inProcessFloor(registered, withLogLines); };
    };
    const std::vector<Launch> launches = {
        {"A",
         callText(InProcessEntry, InProcessOnly, BenchmarkParameter) +
             ": registry, register read and lookup, in-process launch with its 2 log lines",
         launch, ""},
        {"B",
         "floor: the same registry and register reads without parsing, LoadLibraryExA, GetProcAddress, factory, "
         "setParameter, init, run",
         floor(false), ""},
        {"C", "floor and the in-process launch's 2 log lines", floor(true), ""},
        {"D", "A with the log file set", launch, setup.logFile},
        {"E", "C with the log file set", floor(true), setup.logFile},
    };
    // The first launch loads the plugin module, whose counters tell that
    // every timed launch ran it.
    logTo("")();
    if (!launch()) {
        throw std::runtime_error("the first in-process launch failed");
    }
    RunCheck check;
    check.runCount = pluginExport<RunCountFunction>(setup.pluginPath, RunCountExportName);
    const auto lastParameter = pluginExport<LastParameterFunction>(setup.pluginPath, LastParameterExportName);
    const std::vector<Figures> figures = timeAgainstEachOther(contendersOf(launches, &check), plan);
    logTo("")();
    if (check.missing != 0) {
        problems.push_back(std::to_string(check.missing) + " in-process launches did not run the plugin once");
    }
    if (lastParameter() != BenchmarkParameter) {
        problems.push_back("the plugin did not receive the parameter " + std::to_string(BenchmarkParameter));
    }
    return "## In process\n\n"
           "Entry " +
           std::to_string(InProcessEntry) +
           ", InProcess only, names the plugin beside this program by its absolute path; the plugin module is "
           "loaded before the timing, and its init and run do nothing. Every timed launch ran it with the "
           "parameter " +
           std::to_string(BenchmarkParameter) + ".\n\n" +
           launchTables(launches, figures, {{0, 1, ""}, {0, 2, ""}, {3, 1, ""}, {3, 4, "at most 1.2"}}, problems);
}

std::string outOfProcessPart(const Setup& setup, const Plan& plan, std::vector<std::string>& problems) {
    const RunPluginFunction runPlugin = setup.runPlugin;
    const std::string writerPath = setup.writerPath;
    const auto launch = [runPlugin] { return runPlugin(OutOfProcessEntry, OutOfProcessOnly, NoParameter); };
    const std::vector<Launch> launches = {
        {"F",
         callText(OutOfProcessEntry, OutOfProcessOnly, NoParameter) +
             ": registry, register read and lookup, the result pipe, VexaRunTime.exe started hidden, which runs the "
             "plugin in its process and answers, the answer read",
         launch, ""},
        {"G", "F with the log file set, for the launch and the runtime", launch, setup.logFile},
        {"H",
         "floor: the same result pipe, a trivial hidden program started that connects and writes 4 bytes, the 4 "
         "bytes read",
         [writerPath] { return outOfProcessFloor(writerPath); }, ""},
    };
    const std::vector<Figures> figures = timeAgainstEachOther(contendersOf(launches, nullptr), plan);
    logTo("")();
    return "## Out of process\n\n"
           "Entry " +
           std::to_string(OutOfProcessEntry) + ", OutProcess only, names `" + PluginsFolder + "\\" +
           BenchmarkPluginFileName +
           "` in the scratch install, which holds, as the sample install does, VexaRunTime.exe (the stand-in "
           "runtime, which has the launch compiled in and imports the log DLL) with the log, launcher and lock DLLs "
           "beside it, all copied from the build's sample install. "
           "The trivial program is built with the same toolchain and connects as the runtime does. Neither launch "
           "waits for its process to end.\n\n" +
           launchTables(launches, figures, {{0, 2, "at most 1.2"}, {1, 2, "at most 1.2"}}, problems);
}

}  // namespace

Section runPluginBenchmark(const Options& options) {
    Setup setup;
    setup.pluginPath = support::inProgramFolder(BenchmarkPluginFileName);
    setup.writerPath = support::inProgramFolder(PipeWriterFileName);
    support::ScratchInstall install(support::throwProblem);
    install.create("VexaRunPluginBenchmark");
    const std::string registerText = benchmarkRegister(setup.pluginPath);
    install.writeRegister(registerText);
    fillInstall(install, setup.pluginPath);
    setup.logFile = install.directory() + "\\" + LogFileName;
    const support::MachineInstallDirectoryOverride installDirectory;
    if (const LONG set = installDirectory.set(install.directory()); set != ERROR_SUCCESS) {
        throw std::runtime_error("cannot set the install directory in the registry (error " + std::to_string(set) +
                                 ")");
    }
    const LoadedModule launcher(LoadLibraryA(LauncherLibraryName));
    setup.runPlugin = launcher ? moduleFunction<RunPluginFunction>(launcher.get(), RunPluginExportName) : nullptr;
    if (setup.runPlugin == nullptr) {
        throw std::runtime_error(std::string("cannot load ") + LauncherLibraryName + " and its " + RunPluginExportName);
    }
    Section section;
    const std::string inProcess =
        inProcessPart(setup, options.quick ? QuickInProcessPlan : InProcessPlan, section.problems);
    const Plan& outOfProcessPlan = options.quick ? QuickOutOfProcessPlan : OutOfProcessPlan;
    const std::string outOfProcess = outOfProcessPart(setup, outOfProcessPlan, section.problems);
    awaitRuntimesEnded(install);
    section.markdown = "# runPlugin against its floors\n\n- Platform: " + platformName() + "\n- Register: 6 entries, " +
                       std::to_string(registerText.size()) +
                       " bytes, in a scratch install that the machine's install directory names for the run\n"
                       "- Log lines go to OutputDebugStringA, or to the file that " +
                       LogFileVariable + " names where it is set, as the host sets it by default\n" +
                       "- Timing: " + describe(options.quick ? QuickInProcessPlan : InProcessPlan) +
                       "; out of process, a batch is one launch, and each figure is the median of at least " +
                       std::to_string(outOfProcessPlan.minimumRounds) + " rounds" +
                       (options.quick ? " (quick: not for quoting)" : "") + "\n\n" + inProcess + "\n" + outOfProcess;
    return section;
}

}  // namespace vexa::bench
