// explain --load held against the launch it predicts: for each module whose
// load goes wrong where only the system can tell, VexaHost explain with the
// trial load and a real VexaHost launch of the same install, from the same
// current directory, must reach the same verdict.
#include "host/exit_status.h"
#include "support/win32/machine_install_directory.h"
#include "tests/helpers/log_file.h"
#include "tests/helpers/win32/current_directory.h"
#include "tests/helpers/win32/host_program_run.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/test_runtime_control.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vexa::test {
namespace {

namespace exit_status = host::exit_status;

// The trial load bounds its child by 30 s of its own.
constexpr DWORD HostBoundMs = 2 * TestWaitBoundMs;

using HostRun = ProgramRun;

// VexaHost.exe with `arguments`, its output in files of `scratch`, in the
// test's current directory; the trial's child must be gone with explain.
HostRun runHost(const std::string& arguments, const std::string& scratch) {
    return runProgramWithOutput(inProgramFolder("VexaHost.exe"), arguments, scratch, HostBoundMs);
}

::testing::AssertionResult contains(const std::string& text, const std::string& part) {
    if (text.find(part) != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "missing: " << part << "\nin:\n" << text;
}

// Where launch --install-dir names its install directory for its own process.
bool holdsScratchKeys() {
    RegistryKey key;
    return RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VexaHost", 0, KEY_READ, key.receive()) == ERROR_SUCCESS;
}

// A file of the build, from the program folder, and the name it gets.
using Copy = std::pair<std::string, std::string>;

// How a real launch ends: started, or refused by runPlugin (false), or
// ended by an exception that the host reports; Wine and Windows end some
// cases differently, so a launch that fails either way says so.
enum class LaunchEnd { Starts, ReturnsFalse, Crashes, Fails };

// Each case's explain and launch agree on whether the plugin starts, save
// where the plugin's own code decides (init, run), which the trial never calls.
struct TrialCase {
    const char* name;
    std::vector<Copy> install;           // beside the module, P.dll
    std::vector<Copy> currentDirectory;  // in the folder both hosts start in
    // explain's exit status, and parts of its output
    int explainExit;
    std::vector<std::string> explained;
    LaunchEnd launch;
    const char* launchError;  // a part of the launch's error output, or null for none
};

const std::string Fixtures = "trial-load-fixtures\\";
const std::string Helper = "TrialHelper.dll";
const std::string FirstLine = "Plugin 1, selector in-process (1): starts in-process";
const std::string FailsFirstLine = FirstLine + ", but the launch fails (see below)\n";
const std::string Trial = "The trial load, in a child process with the launch's flags and this current directory:\n";
const std::string NotChecked =
    "The module loads and its factory is there; the trial calls nothing of the plugin, so what its factory, init "
    "and run do is not checked.\n";
const std::string Fails = "So the launch fails: runPlugin returns false, or the process ends.\n";

// A 64-bit build also has the 32-bit build's test plugin (its sub-build's).
std::string otherArchitecturePlugin() {
    return sizeof(void*) == 8 ? "..\\win32-test-modules\\bin\\" + std::string(GoodPlugin) : std::string();
}

std::vector<TrialCase> trialCases() {
    std::vector<TrialCase> cases = {
        {"a good plugin",
         {{GoodPlugin, "P.dll"}},
         {},
         exit_status::Started,
         {FirstLine + "\n", "  - GetProcAddress finds createPlugintInstance\n", NotChecked},
         LaunchEnd::Starts,
         nullptr},
        {"no module",
         {},
         {},
         exit_status::NotStarted,
         {FailsFirstLine, "  - LoadLibraryExA fails with error 126", Fails},
         LaunchEnd::ReturnsFalse,
         nullptr},
        {"DllMain returns FALSE",
         {{Fixtures + "TrialRefusingDllMain.dll", "P.dll"}},
         {},
         exit_status::NotStarted,
         {FailsFirstLine,
          "  - LoadLibraryExA fails with error 1114 (DLL initialization failed): its DllMain, or that of a DLL it "
          "brings in, returned FALSE\n",
          Fails},
         LaunchEnd::ReturnsFalse,
         nullptr},
        // Wine's loader catches the fault and fails the load; where a loader
        // lets it through, the child's end is the finding.
        {"DllMain raises an access violation",
         {{Fixtures + "TrialCrashingDllMain.dll", "P.dll"}},
         {},
         exit_status::NotStarted,
         {FailsFirstLine, Fails},
         LaunchEnd::Fails,
         nullptr},
        {"the helper beside it lacks a function it imports",
         {{Fixtures + "TrialMissingFunction.dll", "P.dll"}, {Fixtures + "lean\\" + Helper, Helper}},
         {},
         exit_status::NotStarted,
         {FailsFirstLine, "it imports trialHelperAbsent from TrialHelper.dll, which TrialHelper.dll does not export",
          Fails},
         LaunchEnd::Fails,
         nullptr},
        {"the helper beside it has every function",
         {{Fixtures + "TrialMissingFunction.dll", "P.dll"}, {Fixtures + "full\\" + Helper, Helper}},
         {},
         exit_status::Started,
         {FirstLine + "\n", NotChecked},
         LaunchEnd::Starts,
         nullptr},
        {"an API set that no system knows",
         {{Fixtures + "TrialFictionalApiSet.dll", "P.dll"}},
         {},
         exit_status::NotStarted,
         {FailsFirstLine,
          "  - it imports api-ms-win-core-fictional-l1-1-0.dll, which, loaded by name, fails with error 126", Fails},
         LaunchEnd::ReturnsFalse,
         nullptr},
        {"the factory forwarded to a DLL beside it",
         {{Fixtures + "TrialForwardedFactory.dll", "P.dll"},
          {Fixtures + "target\\TrialFactoryTarget.dll", "TrialFactoryTarget.dll"}},
         {},
         exit_status::NotStarted,
         {FailsFirstLine, "  - GetProcAddress does not find createPlugintInstance: error 127", Fails},
         LaunchEnd::ReturnsFalse,
         nullptr},
        {"the factory forwarded to a DLL in the current directory",
         {{Fixtures + "TrialForwardedFactory.dll", "P.dll"}},
         {{Fixtures + "target\\TrialFactoryTarget.dll", "TrialFactoryTarget.dll"}},
         exit_status::Started,
         {FirstLine + "\n", "  - GetProcAddress finds createPlugintInstance\n"},
         LaunchEnd::Starts,
         nullptr},
        {"init returns false",
         {{InitFailsPlugin, "P.dll"}},
         {},
         exit_status::Started,
         {FirstLine + "\n", NotChecked},
         LaunchEnd::ReturnsFalse,
         nullptr},
        {"run returns false",
         {{RunFailsPlugin, "P.dll"}},
         {},
         exit_status::Started,
         {FirstLine + "\n", NotChecked},
         LaunchEnd::ReturnsFalse,
         nullptr},
        {"run raises an access violation",
         {{Fixtures + "TrialCrashingRun.dll", "P.dll"}},
         {},
         exit_status::Started,
         {NotChecked},
         LaunchEnd::Crashes,
         "VexaHost: runPlugin ended on an exception that nobody handled: exception 0xC0000005 (access violation) at "
         "P.dll+0x"},
    };
#if defined(VEXA_TRIAL_DELAY_LOADED)
    const std::vector<TrialCase> delayed = {
        // The delay-load helper loads by name with the process's own search,
        // which the module's folder is not part of.
        {"a delay-loaded helper beside it",
         {{Fixtures + "TrialDelayLoaded.dll", "P.dll"}, {Fixtures + "full\\" + Helper, Helper}},
         {},
         exit_status::NotStarted,
         {FailsFirstLine, "  - it delay-loads TrialHelper.dll, which LoadLibraryA does not find from here (error 126",
          ": its first call raises exception 0xC06D007E and ends the process\n", Fails},
         LaunchEnd::Crashes,
         "VexaHost: runPlugin ended on an exception that nobody handled: exception 0xC06D007E (a delay-loaded DLL "
         "was not found at its first call: TrialHelper.dll, function trialHelperPresent) at "},
        {"a delay-loaded helper in the current directory",
         {{Fixtures + "TrialDelayLoaded.dll", "P.dll"}},
         {{Fixtures + "full\\" + Helper, Helper}},
         exit_status::Started,
         {FirstLine + "\n", "  - it delay-loads TrialHelper.dll, which LoadLibraryA finds at its first call as CWD\\" +
                                Helper + " (the process's own search, the current directory and PATH included)\n"},
         LaunchEnd::Starts,
         nullptr},
    };
    cases.insert(cases.end(), delayed.begin(), delayed.end());
#endif
    const std::string otherArchitecture = otherArchitecturePlugin();
    if (!otherArchitecture.empty()) {
        cases.push_back({"a plugin of the other architecture",
                         {{otherArchitecture, "P.dll"}},
                         {},
                         exit_status::NotStarted,
                         {FailsFirstLine, "  - LoadLibraryExA fails with error 193"},
                         LaunchEnd::ReturnsFalse,
                         nullptr});
    }
    return cases;
}

std::string replaced(std::string text, const std::string& marker, const std::string& value) {
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size())) {
        text.replace(at, marker.size(), value);
    }
    return text;
}

bool copyAll(const std::vector<Copy>& copies, const std::string& folder) {
    for (const Copy& copy : copies) {
        const std::string target = folder + "\\" + copy.second;
        if (!CopyFileA(inProgramFolder(copy.first).c_str(), target.c_str(), TRUE)) {
            ADD_FAILURE() << "cannot copy " << copy.first;
            return false;
        }
    }
    return true;
}

void expectLaunchEnd(const TrialCase& c, const HostRun& launch) {
    switch (c.launch) {
        case LaunchEnd::Starts: EXPECT_EQ(launch.exitCode, exit_status::Started); break;
        case LaunchEnd::ReturnsFalse: EXPECT_EQ(launch.exitCode, exit_status::NotStarted); break;
        case LaunchEnd::Crashes: EXPECT_EQ(launch.exitCode, exit_status::PluginCrashed); break;
        case LaunchEnd::Fails: EXPECT_NE(launch.exitCode, exit_status::Started); break;
    }
}

TEST(TrialLoad, ExplainsTheVerdictThatTheLaunchReaches) {
    for (const TrialCase& c : trialCases()) {
        SCOPED_TRACE(c.name);
        ScratchInstall install{failTheTest};
        ASSERT_TRUE(install.create("vexa_trial_install_"));
        ScratchInstall current{failTheTest};
        ASSERT_TRUE(current.create("vexa_trial_current_"));
        ScratchInstall output{failTheTest};
        ASSERT_TRUE(output.create("vexa_trial_output_"));
        ASSERT_TRUE(copyAll(c.install, install.directory()));
        ASSERT_TRUE(copyAll(c.currentDirectory, current.directory()));
        ASSERT_TRUE(install.writeFile(RegisterFileName, registerDocument({{1, "P.dll", {"InProcess"}}})));
        const CurrentDirectory inCurrent(current.directory());
        ASSERT_TRUE(inCurrent.isSet());
        const std::string installDir = " --install-dir \"" + install.directory() + "\"";

        const HostRun explain = runHost("explain 1 in-process --load" + installDir, output.directory());
        ASSERT_TRUE(explain.finished);
        EXPECT_EQ(explain.exitCode, c.explainExit) << explain.out << explain.err;
        EXPECT_TRUE(contains(explain.out, Trial));
        for (const std::string& part : c.explained) {
            EXPECT_TRUE(contains(explain.out, replaced(part, "CWD", current.directory())));
        }
        EXPECT_EQ(explain.err, "");

        const HostRun launch = runHost("launch 1 in-process" + installDir, output.directory());
        ASSERT_TRUE(launch.finished);
        expectLaunchEnd(c, launch);
        if (c.launchError != nullptr) {
            EXPECT_TRUE(contains(launch.err, c.launchError));
        }
        // However the launch ended, its --install-dir left no key behind.
        EXPECT_FALSE(holdsScratchKeys());
    }
}

struct OutOfProcessCase {
    const char* name;
    std::vector<Copy> install;  // beside the runtime and the library's DLLs
    const char* without;        // one of those left out, or null
    int exitCode;               // of explain and of the launch alike
    std::vector<std::string> explained;
};

// The runtime's imports come first in its process: the trial loads them from
// the install directory, not from the folder of the VexaHost that tries.
TEST(TrialLoad, OutOfProcessTriesTheRuntimesImportsAndTheModuleInTheirProcess) {
    const std::string outOfProcessLine = "Plugin 1, selector out-of-process (2): starts out of process";
    const std::vector<OutOfProcessCase> cases = {
        {"a whole install",
         {{GoodPlugin, "P.dll"}},
         nullptr,
         exit_status::Started,
         {outOfProcessLine + "\n", "  - GetProcAddress finds createPlugintInstance\n"}},
        {"a runtime without its log library",
         {{GoodPlugin, "P.dll"}},
         "VexaLog.dll",
         exit_status::NotStarted,
         {outOfProcessLine + ", but the launch fails (see below)\n",
          "  - VexaRunTime.exe imports VexaLog.dll, which, loaded by name, fails with error 126"}},
        {"a module whose DllMain refuses",
         {{Fixtures + "TrialRefusingDllMain.dll", "P.dll"}},
         nullptr,
         exit_status::NotStarted,
         {"  - LoadLibraryExA fails with error 1114"}},
    };
    const support::MachineInstallDirectoryOverride machineValue;
    for (const OutOfProcessCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchInstall install{failTheTest};
        ASSERT_TRUE(install.create("vexa_trial_runtime_"));
        ScratchInstall output{failTheTest};
        ASSERT_TRUE(output.create("vexa_trial_output_"));
        std::vector<Copy> copies = c.install;
        for (const char* name : {"VexaRunTime.exe", "VexaLog.dll", "VexaLock.dll", "VexaPluginLauncher.dll"}) {
            if (c.without == nullptr || std::string(name) != c.without) {
                copies.emplace_back("..\\sample-install\\" + std::string(name), name);
            }
        }
        ASSERT_TRUE(copyAll(copies, install.directory()));
        ASSERT_TRUE(install.writeFile(RegisterFileName, registerDocument({{1, "P.dll", {"OutProcess"}}})));
        ASSERT_EQ(machineValue.set(install.directory()), ERROR_SUCCESS);

        const HostRun explain = runHost("explain 1 out-of-process --load", output.directory());
        ASSERT_TRUE(explain.finished);
        EXPECT_EQ(explain.exitCode, c.exitCode) << explain.out << explain.err;
        EXPECT_TRUE(contains(explain.out, Trial));
        for (const std::string& part : c.explained) {
            EXPECT_TRUE(contains(explain.out, part));
        }
        const HostRun launch = runHost("launch 1 out-of-process", output.directory());
        ASSERT_TRUE(launch.finished);
        EXPECT_EQ(launch.exitCode, c.exitCode) << launch.out << launch.err;
    }
}

TEST(TrialLoad, WithoutLoadExplainLoadsNothing) {
    ScratchInstall install{failTheTest};
    ASSERT_TRUE(install.create("vexa_trial_install_"));
    ASSERT_TRUE(copyAll({{Fixtures + "TrialRefusingDllMain.dll", "P.dll"}}, install.directory()));
    ASSERT_TRUE(install.writeFile(RegisterFileName, registerDocument({{1, "P.dll", {"InProcess"}}})));
    const HostRun explain =
        runHost("explain 1 in-process --install-dir \"" + install.directory() + "\"", install.directory());
    ASSERT_TRUE(explain.finished);
    EXPECT_EQ(explain.exitCode, exit_status::Started);
    EXPECT_TRUE(contains(explain.out, FirstLine + "\n"));
    EXPECT_FALSE(contains(explain.out, "The trial load"));
}

}  // namespace
}  // namespace vexa::test
