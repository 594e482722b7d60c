// The product's runtime stand-in, started by the launcher as a host starts
// it: from an install directory that the machine's registry names. The test
// program runs in a Wine prefix of its own whose graphics driver is the null
// one, so that a plugin's windows exist without a display.
#include "launcher/contracts/log_file.h"
#include "launcher/plugin_launcher.h"
#include "launcher/result_pipe.h"
#include "owners/unique_handle.h"
#include "support/scratch_install.h"
#include "support/win32/machine_install_directory.h"
#include "support/win32/program_folder.h"
#include "support/win32/temporary_folder.h"
#include "tests/helpers/log_file.h"
#include "tests/helpers/win32/test_process.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/stand-ins/runtime_probe_window.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

using support::inProgramFolder;

constexpr DWORD ProcessEndBoundMs = 60000;
// A window whose thread handles its messages answers at once.
constexpr UINT AnswerBoundMs = 60000;

std::string registerWith(const std::string& modulePath) {
    return "<PluginsRegisterList><Plugin><Num>1</Num><FullPath>" + modulePath +
           "</FullPath><RunMode>OutProcess</RunMode></Plugin></PluginsRegisterList>";
}

// The process id in the prefix of the runtime's own line, 0 without one.
unsigned long runtimeProcessId(const std::string& logPath) {
    constexpr const char* PidField = " pid ";
    for (const std::string& line : splitLogLines(readFileBytes(logPath))) {
        const std::string::size_type field = line.find(PidField);
        if (parseLogLine(line).message.rfind("VexaRunTime: ", 0) == 0 && field != std::string::npos) {
            return std::strtoul(line.c_str() + field + std::char_traits<char>::length(PidField), nullptr, 10);
        }
    }
    return 0;
}

// A runtime that a failed test leaves behind, pumping messages for good,
// would hold the test program's output open, and so its test, until CTest's
// own bound: it is ended as the test ends.
class RuntimeEnder {
public:
    explicit RuntimeEnder(HANDLE process) : process_(process) {}
    ~RuntimeEnder() {
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
            ADD_FAILURE() << "the runtime was still running as the test ended";
            TerminateProcess(process_, 1);
        }
    }
    RuntimeEnder(const RuntimeEnder&) = delete;
    RuntimeEnder& operator=(const RuntimeEnder&) = delete;

private:
    HANDLE process_;
};

// The runtime lives on after the launch; the probe speaks as it ends.
void waitForTheRuntimesEnd(const std::string& logPath) {
    const unsigned long processId = runtimeProcessId(logPath);
    ASSERT_NE(processId, 0u) << readFileBytes(logPath);
    const UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId));
    if (process) {
        const RuntimeEnder ender(process.get());
        ASSERT_EQ(WaitForSingleObject(process.get(), ProcessEndBoundMs), static_cast<DWORD>(WAIT_OBJECT_0));
    }
}

// Every line of the probe, in the order written.
std::vector<std::string> probeLines(const std::string& logPath) {
    std::vector<std::string> lines;
    for (const std::string& line : splitLogLines(readFileBytes(logPath))) {
        const LogFileLine parsed = parseLogLine(line);
        if (parsed.message.rfind("RuntimeProbe: ", 0) == 0) {
            lines.push_back(parsed.message);
        }
    }
    return lines;
}

std::string probeLine(const std::string& logPath) {
    for (const std::string& line : splitLogLines(readFileBytes(logPath))) {
        const LogFileLine parsed = parseLogLine(line);
        if (parsed.message.rfind("RuntimeProbe: ", 0) == 0) {
            return parsed.message;
        }
    }
    return "<no line of the probe>";
}

// A scratch install holding the runtime, what it needs, and `module`,
// registered as plugin 1.
void layOutRuntimeInstall(support::ScratchInstall& install, const std::string& module) {
    ASSERT_TRUE(install.create("vexa_runtime_stand_in_test"));
    for (const char* file : SampleRuntimeFiles) {
        ASSERT_TRUE(
            CopyFileA((sampleInstall() + "\\" + file).c_str(), (install.directory() + "\\" + file).c_str(), FALSE))
            << file;
    }
    ASSERT_TRUE(CopyFileA(inProgramFolder(module).c_str(), (install.directory() + "\\" + module).c_str(), FALSE));
    ASSERT_TRUE(install.writeRegister(registerWith(module)));
}

// Where the machine's value points while the runtime starts.
enum class MachineValue { Absent, AnotherInstall };

struct OwnInstallCase {
    const char* name;
    MachineValue machineValue;
};

// Started by hand as the launch starts it, with the pipe waiting: the runtime
// runs the plugin of the install it lies in, whatever the registry names
// now, since the launch built its path from the directory it had read then.
TEST(RuntimeStandIn, RunsThePluginOfTheInstallItLiesIn) {
    const OwnInstallCase cases[] = {
        {"no install directory in the registry", MachineValue::Absent},
        {"the registry names another install, without the module", MachineValue::AnotherInstall},
    };
    const support::MachineInstallDirectoryOverride machineValue;
    ASSERT_TRUE(machineValue);
    for (const OwnInstallCase& ownInstall : cases) {
        SCOPED_TRACE(ownInstall.name);
        support::ScratchInstall install(failTheTest);
        layOutRuntimeInstall(install, "RuntimeProbeWindowless.dll");
        support::ScratchInstall another(failTheTest);
        ASSERT_TRUE(another.create("vexa_runtime_stand_in_other"));
        ASSERT_TRUE(another.writeRegister(registerWith("RuntimeProbeWindowless.dll")));
        ASSERT_EQ(ownInstall.machineValue == MachineValue::Absent ? machineValue.remove()
                                                                  : machineValue.set(another.directory()),
                  ERROR_SUCCESS);
        const std::string logPath = support::temporaryFolder() + "vexa_runtime_stand_in_own_install_" +
                                    std::to_string(GetCurrentProcessId()) + ".log";
        DeleteFileA(logPath.c_str());
        SetEnvironmentVariableA(LogFileVariable, logPath.c_str());

        ResultPipe pipe = ResultPipe::create();
        ASSERT_TRUE(pipe);
        const std::string runtime = install.directory() + "\\VexaRunTime.exe";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        const StartedProcess started = startTestProcess(runtime, runtime + " 1", FALSE, startup);
        SetEnvironmentVariableA(LogFileVariable, nullptr);
        ASSERT_TRUE(started.process) << "error " << GetLastError();
        ASSERT_TRUE(pipe.awaitClient(started.process.get(), started.processId)) << readFileBytes(logPath);
        const std::optional<std::int32_t> result = pipe.readResult();
        EXPECT_EQ(result, std::optional<std::int32_t>(1)) << readFileBytes(logPath);
        EXPECT_EQ(WaitForSingleObject(started.process.get(), ProcessEndBoundMs), static_cast<DWORD>(WAIT_OBJECT_0));
        EXPECT_EQ(probeLine(logPath), "RuntimeProbe: USER32 not loaded as the process ends") << readFileBytes(logPath);
        DeleteFileA(logPath.c_str());
    }
}

struct ProbeCase {
    const char* module;
    const char* expectedLine;
};

TEST(RuntimeStandIn, LoadsUser32OnlyWhenThePluginDoes) {
    const ProbeCase cases[] = {
        {"RuntimeProbeWindowless.dll", "RuntimeProbe: USER32 not loaded as the process ends"},
        {"RuntimeProbeWindowed.dll", "RuntimeProbe: USER32 loaded as the process ends"},
    };
    const RunPluginFunction runPlugin = launcherRunPlugin();
    ASSERT_NE(runPlugin, nullptr);
    const support::MachineInstallDirectoryOverride machineValue;
    ASSERT_TRUE(machineValue);
    for (const ProbeCase& probe : cases) {
        SCOPED_TRACE(probe.module);
        support::ScratchInstall install(failTheTest);
        layOutRuntimeInstall(install, probe.module);
        ASSERT_EQ(machineValue.set(install.directory()), ERROR_SUCCESS);
        // Outside the install, which goes while this process may still hold
        // the log file.
        const std::string logPath = support::temporaryFolder() + "vexa_runtime_stand_in_test_" +
                                    std::to_string(GetCurrentProcessId()) + "_" + probe.module + ".log";
        DeleteFileA(logPath.c_str());
        SetEnvironmentVariableA(LogFileVariable, logPath.c_str());

        const bool started = runPlugin(1, OutOfProcessOnly, NoParameter);
        SetEnvironmentVariableA(LogFileVariable, nullptr);
        EXPECT_TRUE(started) << readFileBytes(logPath);
        waitForTheRuntimesEnd(logPath);
        EXPECT_EQ(probeLine(logPath), probe.expectedLine) << readFileBytes(logPath);
        DeleteFileA(logPath.c_str());
    }
}

// The runtime runs the plugin on its one thread, which has to handle the
// messages of the windows the plugin leaves open, or they neither answer nor
// close; and it must not end while one is open, nor live on after the last.
// Each window is asked while it is open (which only a thread that handles
// messages answers), then closed by a posted WM_CLOSE, which only a thread
// that dispatches its messages acts on.
TEST(RuntimeStandIn, KeepsThePluginsWindowsUntilTheLastGoes) {
    const RunPluginFunction runPlugin = launcherRunPlugin();
    ASSERT_NE(runPlugin, nullptr);
    const support::MachineInstallDirectoryOverride machineValue;
    ASSERT_TRUE(machineValue);
    support::ScratchInstall install(failTheTest);
    layOutRuntimeInstall(install, "RuntimeProbeWindowKeeper.dll");
    ASSERT_EQ(machineValue.set(install.directory()), ERROR_SUCCESS);
    const std::string logPath =
        support::temporaryFolder() + "vexa_runtime_stand_in_windows_" + std::to_string(GetCurrentProcessId()) + ".log";
    DeleteFileA(logPath.c_str());
    SetEnvironmentVariableA(LogFileVariable, logPath.c_str());
    const bool started = runPlugin(1, OutOfProcessOnly, NoParameter);
    SetEnvironmentVariableA(LogFileVariable, nullptr);
    ASSERT_TRUE(started) << readFileBytes(logPath);
    const unsigned long processId = runtimeProcessId(logPath);
    ASSERT_NE(processId, 0u) << readFileBytes(logPath);
    const UniqueHandle process(
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, processId));
    ASSERT_TRUE(process) << "error " << GetLastError();
    const RuntimeEnder ender(process.get());

    for (const char* title : ProbeWindowTitles) {
        SCOPED_TRACE(title);
        const HWND window = FindWindowA(ProbeWindowClass, title);
        ASSERT_NE(window, nullptr) << readFileBytes(logPath);
        DWORD_PTR answer = 0;
        ASSERT_NE(SendMessageTimeoutA(window, ProbeAskMessage, 0, 0, SMTO_NORMAL, AnswerBoundMs, &answer), 0)
            << "error " << GetLastError() << "\n"
            << readFileBytes(logPath);
        EXPECT_EQ(answer, static_cast<DWORD_PTR>(ProbeAnswer));
        EXPECT_EQ(WaitForSingleObject(process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
            << "the runtime ended with a window open";
        ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0)) << "error " << GetLastError();
    }
    ASSERT_EQ(WaitForSingleObject(process.get(), ProcessEndBoundMs), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the runtime lives on after its last window went";
    DWORD exitCode = 1;
    ASSERT_TRUE(GetExitCodeProcess(process.get(), &exitCode));
    EXPECT_EQ(exitCode, 0u);
    const std::vector<std::string> expected = {
        "RuntimeProbe: window RuntimeProbe first closed",
        "RuntimeProbe: window RuntimeProbe second closed",
        "RuntimeProbe: USER32 loaded as the process ends",
    };
    EXPECT_EQ(probeLines(logPath), expected) << readFileBytes(logPath);
    DeleteFileA(logPath.c_str());
}

}  // namespace
}  // namespace vexa::test
