// VexaHost.exe as its users run it: a program started with arguments, judged
// by its exit status and what it prints. The launches go through the sample
// install, named in the machine's registry of the test prefix as a real
// install would be.
#include "host/exit_status.h"
#include "owners/unique_handle.h"
#include "stand-ins/log-library/log_file_variable.h"
#include "support/win32/machine_install_directory.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/test_runtime_control.h"
#include "tests/support/log_file.h"
#include "tests/support/module_architecture.h"
#include "tests/support/test_process.h"

#include <vexa/version.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

namespace exit_status = host::exit_status;
using log_stand_in::LogFileVariable;

// Starts real programs with redirected output and compares their exit status and printed text with
// what each case expects. A test calls runHost, or runProgram for a copy of the host elsewhere;
// both hand back a HostRun filled from the process and from the two files that caught its output.
// Tests assert finished before they look at the rest, since a run that never ended leaves the
// other results at their defaults. SampleInstallTest builds on the same fixture and points the
// machine's registry value at the sample install first. The registry value and the environment are
// shared by the whole run, so each test that changes them also restores or clears them.
struct HostRun {
    // Stays false when the program could not be started or was ended at the bound; exitCode is
    // then still 0 and must not be read as a result.
    bool finished = false;
    int exitCode = 0;
    // Kept after the process has ended, because log lines, plugin greetings and the name of the
    // host's own log file carry it.
    DWORD processId = 0;
    // Without the CR of CR LF line ends.
    std::string out;
    std::string err;
};

// Drops each CR, also one with no LF after it, so that expected texts can be written with plain
// \n.
std::string withoutCarriageReturns(std::string text) {
    std::string::size_type at = 0;
    while ((at = text.find('\r', at)) != std::string::npos) {
        // The position is not advanced: after the erase the next character stands at the same
        // index. With "a\r\nb" the CR is found at 1 and the search goes on from 1, now the LF.
        text.erase(at, 1);
    }
    return text;
}

// The sample install as the build lays it out, beside the bin folder.
std::string sampleInstall() {
    // Made absolute because the tests compare it, as text, with the install directory that the
    // host prints.
    return absolutePath(programFolder() + "\\..\\sample-install");
}

// Opens a file that a child process can use as one of its standard handles. Both kinds of sharing
// are allowed, so the file can be opened again while another process still holds an inherited
// handle to it.
UniqueHandle inheritableFile(const std::string& path, DWORD access, DWORD disposition) {
    // The TRUE marks the handle as inheritable; a handle opened without it does not exist in the
    // child.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return UniqueHandle(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The machine's install directory value, set for one test and put back as
// it was afterwards. Written, as the product's 32-bit setup writes it, in the
// registry's 32-bit view, which a 64-bit host reads as well.
using support::MachineInstallDirectoryOverride;

class HostProgramTest : public ::testing::Test {
protected:
    // The folder belongs to one test, as the fixture is made anew for each. A failed ASSERT in
    // SetUp keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(scratch_.create("vexa_host_")); }

    // Runs VexaHost.exe with `arguments`, its output in files of the scratch
    // directory; a run that outlasts the bound is ended and fails the test.
    HostRun runHost(const std::string& arguments) const {
        return runProgram(inProgramFolder("VexaHost.exe"), arguments);
    }

    // Starts the program, waits for it, then ends whatever it left running, and reads the output
    // last. Failures are recorded with ADD_FAILURE rather than ASSERT, which cannot be used in a
    // function that returns a value; the caller sees them through finished.
    HostRun runProgram(const std::string& program, const std::string& arguments) const {
        HostRun run;
        // Each run of a test writes to the same two names. CREATE_ALWAYS empties them, so a second
        // run, such as the explain after the launch in the last test, does not see the text of the
        // first.
        const std::string outPath = scratch_.directory() + "\\out.txt";
        const std::string errPath = scratch_.directory() + "\\err.txt";
        {
            // Reading from NUL gives end of file at once, so a program that reads its standard
            // input does not wait for a keyboard.
            const UniqueHandle input = inheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
            const UniqueHandle out = inheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
            const UniqueHandle err = inheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
            EXPECT_TRUE(out && err) << "cannot create the output files";
            // The program's path comes first, as its argument zero, and is quoted because a folder
            // name may hold spaces.
            const std::string commandLine = "\"" + program + "\" " + arguments;
            STARTUPINFOA startup{};
            startup.cb = sizeof startup;
            // Without this flag Windows ignores the three standard handles set below.
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = input.get();
            startup.hStdOutput = out.get();
            startup.hStdError = err.get();
            // Taken before the start, so that no process the program starts can have an earlier
            // time than this.
            const std::uint64_t startedAt = processTimeNow();
            const StartedProcess owned = startTestProcess(program, commandLine, TRUE, startup);
            if (!owned.process) {
                ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
                return run;
            }
            const UniqueHandle& process = owned.process;
            // Set before the wait, so that a run ended at the bound still tells which process it
            // was.
            run.processId = owned.processId;
            if (WaitForSingleObject(process.get(), TestWaitBoundMs) != WAIT_OBJECT_0) {
                TerminateProcess(process.get(), 99);
                // TerminateProcess only asks for the end and returns at once; this second wait
                // gives the process time to be gone before its files are left behind.
                WaitForSingleObject(process.get(), TestWaitBoundMs);
                ADD_FAILURE() << "VexaHost " << arguments << " did not end within the bound";
                return run;
            }
            DWORD exitCode = 0;
            // The wait has succeeded by now, so this is the final status and not STILL_ACTIVE.
            GetExitCodeProcess(process.get(), &exitCode);
            run.exitCode = static_cast<int>(exitCode);
            run.finished = true;
            // A runtime that the host started runs on after its launch; it
            // must have ended before the next test starts its own.
            EXPECT_EQ(endProcessesStartedBy(run.processId, startedAt), 0)
                << "processes that VexaHost " << arguments << " started outlasted the bound; they were ended";
        }
        // Read only after the block above has closed this process's own handles to the files and
        // the started processes have been dealt with, so the text is complete.
        run.out = withoutCarriageReturns(readFileBytes(outPath));
        run.err = withoutCarriageReturns(readFileBytes(errPath));
        return run;
    }

    ScratchInstall scratch_{failTheTest};
};

::testing::AssertionResult contains(const std::string& text, const std::string& part) {
    // An empty part is found in any text, so a case that wants no output must compare with ""
    // instead.
    if (text.find(part) != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "missing: " << part << "\nin:\n" << text;
}

// ---------------------------------------------------------------------------
// Arguments and exit status

struct UsageCase {
    // Passed on as one piece of command line text; the empty string runs the host with no argument
    // at all.
    const char* arguments;
    int exitCode;
    const char* out;  // a part of the standard output, or null for none at all
    const char* err;  // likewise for the standard error
};

// Usage asked for goes to the standard output and errors go to the standard error, and the other
// stream must be empty in each case. Several expected texts are only the start or middle of a
// message, so its remaining words may change without breaking the test.
TEST_F(HostProgramTest, ArgumentsGiveUsageOrAClearErrorAndTheirExitStatus) {
    // The parameter 99999999999 consists of digits alone but lies beyond the 32-bit range, whose
    // signed end is 2147483647, so it has to be refused just like a word.
    const std::vector<UsageCase> cases = {
        {"--help", exit_status::Started, "Usage:\n  VexaHost launch NUMBER [SELECTOR [PARAMETER]]\n", nullptr},
        {"", exit_status::UsageError, nullptr, "VexaHost: no command given\nTry 'VexaHost --help'.\n"},
        {"launch", exit_status::UsageError, nullptr, "VexaHost: launch needs a plugin number\n"},
        {"launch 1 sideways", exit_status::UsageError, nullptr, "VexaHost: selector 'sideways' is neither any"},
        {"launch 1 any 99999999999", exit_status::UsageError, nullptr, "parameter '99999999999' is not a whole"},
        {"explain --install-dir", exit_status::UsageError, nullptr, "option '--install-dir' needs a value"},
        {"explain --encoding 1", exit_status::UsageError, nullptr, "VexaHost: code page 1 is not available here\n"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        const HostRun run = runHost(c.arguments);
        // ASSERT leaves the whole test, so the cases after a run that did not finish are not
        // tried.
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.out != nullptr) {
            EXPECT_TRUE(contains(run.out, c.out));
        } else {
            EXPECT_EQ(run.out, "");
        }
        if (c.err != nullptr) {
            EXPECT_TRUE(contains(run.err, c.err));
        } else {
            EXPECT_EQ(run.err, "");
        }
    }
}

// ---------------------------------------------------------------------------
// The version

// The architecture as the host's own file header states it.
std::string hostVersionLine() {
    // The version macro is a string literal that is joined to its neighbours when the test is
    // compiled. The expected version is thus the one the test was built with, while the
    // architecture is read from the executable at run time.
    return "VexaHost " VEXA_VERSION_TEXT " (" + moduleArchitecture(inProgramFolder("VexaHost.exe")) + ")\n";
}

TEST_F(HostProgramTest, VersionNamesTheHostsVersionAndArchitectureAndThatOfTheLibraryItLoads) {
    // An empty architecture would make the expected line end in "()", so it is ruled out before
    // the line is compared.
    ASSERT_NE(moduleArchitecture(inProgramFolder("VexaHost.exe")), "");
    const HostRun run = runHost("--version");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exit_status::Started);
    // The whole output is compared, not a part of it. The path in the second line shows which copy
    // of the library was loaded: the one beside the host.
    EXPECT_EQ(run.out, hostVersionLine() + "VexaPluginLauncher.dll " VEXA_VERSION_TEXT " (" +
                           inProgramFolder("VexaPluginLauncher.dll") + ")\n");
    EXPECT_EQ(run.err, "");
}

struct VersionCase {
    const char* name;
    // Relative to the folder of the test program, not to the scratch folder that receives the
    // copy.
    const char* libraryCopiedFrom;  // copied beside the host as VexaPluginLauncher.dll; null for none
    const char* err;
};

// A 64-bit build also has the 32-bit build's test plugin (its sub-build's).
std::string otherArchitecturePlugin() {
    // The size of a pointer tells whether this test is a 64-bit build. In a 32-bit build the
    // result is empty and the case that needs the plugin is left out.
    return sizeof(void*) == 8 ? "..\\win32-test-modules\\bin\\" + std::string(GoodPlugin) : std::string();
}

// The host is copied into a folder of its own, since beside the original there is a library that
// it would load.
TEST_F(HostProgramTest, VersionFailsWithoutALibraryThatCarriesAVersion) {
    std::vector<VersionCase> cases = {
        {"no library", nullptr, "VexaHost: cannot load VexaPluginLauncher.dll (error 126)"},
        {"a library without a version resource", GoodPlugin, "VexaPluginLauncher.dll carries no version resource\n"},
    };
    // Must live as long as the cases: the case added below keeps only the pointer that c_str()
    // gives.
    const std::string otherArchitecture = otherArchitecturePlugin();
    if (!otherArchitecture.empty()) {
        cases.push_back({"a library of the other architecture", otherArchitecture.c_str(),
                         "VexaHost: cannot load VexaPluginLauncher.dll (error 193: not a 64-bit DLL, as VexaHost is)"});
    }
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that a library copied for one is not there for the next.
        // TRUE in the copies below makes them fail rather than overwrite.
        ScratchInstall folder{failTheTest};
        ASSERT_TRUE(folder.create("vexa_host_version_"));
        const std::string host = folder.directory() + "\\VexaHost.exe";
        ASSERT_TRUE(CopyFileA(inProgramFolder("VexaHost.exe").c_str(), host.c_str(), TRUE));
        if (c.libraryCopiedFrom != nullptr) {
            const std::string library = folder.directory() + "\\VexaPluginLauncher.dll";
            ASSERT_TRUE(CopyFileA(inProgramFolder(c.libraryCopiedFrom).c_str(), library.c_str(), TRUE));
        }
        // The output files still go to the fixture's scratch folder; only the program comes from
        // this one.
        const HostRun run = runProgram(host, "--version");
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, exit_status::SetupError);
        // The host's own line is expected even though the library fails, so it has to be printed
        // whatever becomes of the load.
        EXPECT_EQ(run.out, hostVersionLine());
        EXPECT_TRUE(contains(run.err, c.err));
    }
}

// ---------------------------------------------------------------------------
// Explaining a register named by --install-dir

struct ExplainCase {
    const char* name;
    std::string registerText;  // none: no register file at all
    std::string query;
    int exitCode;
    // Each part is looked for in the whole output by itself, so their order here is not checked.
    std::vector<std::string> parts;
};

// Each case writes its own register into a new install folder and names that folder on the command
// line, so the result does not hang on the machine's registry value.
TEST_F(HostProgramTest, ExplainTellsWhatTheLookupMakesOfARegister) {
    std::vector<RegisterEntry> manyEntries;
    // 200 entries take the document past the 6999 bytes that the lookup reads. Plugin 1 stands at
    // the very front, yet it is not started, because the cut text is no longer a valid document.
    for (int number = 1; number <= 200; ++number) {
        manyEntries.push_back({number, "Plugins\\P.dll", {"InProcess"}});
    }
    const std::string longRegister = registerDocument(manyEntries);
    const std::vector<ExplainCase> cases = {
        {"valid",
         registerDocument({{1, "C:\\Tools\\A.dll", {"InProcess"}}, {2, "B.dll", {"OutProcess"}}}),
         "2 any",
         exit_status::Started,
         {"2 entries, the Plugin children of the root in document order:\n",
          "Plugin 2, selector any (0): starts out of process\n"}},
        {"valid, no plugin asked",
         registerDocument({{1, "A.dll", {"InProcess"}}}),
         "",
         exit_status::Started,
         {"1 entry, the Plugin children"}},
        {"valid, not started",
         registerDocument({{1, "A.dll", {"InProcess"}}}),
         "1 out-of-process",
         exit_status::NotStarted,
         {"Plugin 1, selector out-of-process (2): not started\n",
          "is passed over: selector out-of-process (2) accepts only OutProcess"}},
        {"invalid",
         "<List>\n  <Plugin>\n</List>\n",
         "1",
         exit_status::NotStarted,
         {"It is not a valid document: End tag 'List' at offset 19 (line 3, column 2) does not match start tag "
          "'Plugin' at offset 9 (line 2, column 3).\n",
          "Plugin 1, selector any (0): not started\n  - the register is not a valid document\n"}},
        {"cut",
         longRegister,
         "1",
         exit_status::NotStarted,
         {"It is longer than 6999 bytes: the lookup reads only the first 6999",
          "The whole file would be valid: the cut after byte 6999 leaves elements open"}},
        {"missing", "", "", exit_status::NotStarted, {"PluginsRegisterList.xml cannot be opened ("}},
    };
    for (const ExplainCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchInstall install{failTheTest};
        ASSERT_TRUE(install.create("vexa_host_install_"));
        if (!c.registerText.empty()) {
            ASSERT_TRUE(install.writeFile("PluginsRegisterList.xml", c.registerText));
        }
        // An empty query only leaves two blanks in a row. The folder is quoted because the
        // temporary path may hold spaces.
        const HostRun run = runHost("explain " + c.query + " --install-dir \"" + install.directory() + "\"");
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_TRUE(contains(run.out, "Install directory: " + install.directory() + "\n"));
        for (const std::string& part : c.parts) {
            EXPECT_TRUE(contains(run.out, part));
        }
        // Also empty when the plugin would not start: the reasons are the answer to the question
        // and belong to the standard output.
        EXPECT_EQ(run.err, "");
    }
}

// ---------------------------------------------------------------------------
// The sample install, named in the machine's registry

class SampleInstallTest : public HostProgramTest {
protected:
    // The base class comes first, since it makes the scratch folder that receives the output. The
    // sample install must be known before its path is written to the registry.
    void SetUp() override {
        HostProgramTest::SetUp();
        ASSERT_FALSE(sampleInstall().empty());
        ASSERT_EQ(machineValue_.set(sampleInstall()), ERROR_SUCCESS);
    }

    // Lives as long as the fixture, so the machine's value is put back after each test, also after
    // one that failed.
    MachineInstallDirectoryOverride machineValue_;
};

// With an empty parameter this is the start of any greeting from that process, which lets a test
// rule out all of them at once.
std::string pluginGreeting(DWORD processId, const std::string& parameter) {
    return "GreetingPlugin: hello from process " + std::to_string(processId) + ", " + parameter;
}

std::string logLinePrefix(DWORD processId) {
    return "pid " + std::to_string(processId) + " tid ";
}

TEST_F(SampleInstallTest, LaunchesInProcessAndShowsTheCallsLogLines) {
    const HostRun run = runHost("launch 1 in-process 42 --encoding utf-8");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exit_status::Started) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "Install directory: " + sampleInstall() + "\n"));
    EXPECT_TRUE(contains(run.out, "runPlugin(1, in-process (1), 42) returned true: the plugin started\n"));
    EXPECT_TRUE(contains(run.out, "Log lines of the call:\n"));
    EXPECT_TRUE(contains(run.out, logLinePrefix(run.processId)));
    // The greeting holds the host's own process id, which shows that the plugin ran inside the
    // host and received 42.
    EXPECT_TRUE(contains(run.out, " MESSAGE 2048/7 " + pluginGreeting(run.processId, "parameter 42") + "\n"));
    EXPECT_EQ(run.err, "");
}

TEST_F(SampleInstallTest, LaunchesOutOfProcessWhereTheRuntimeRunsThePlugin) {
    const HostRun run = runHost("launch 2 out-of-process --encoding utf-8");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exit_status::Started) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "runPlugin(2, out-of-process (2), 0) returned true: the plugin started\n"));
    // The runtime's lines come from another process, and the plugin runs there without a parameter.
    EXPECT_TRUE(contains(run.out, "VexaRunTime: plugin 2 started, sending 1\n"));
    EXPECT_TRUE(contains(run.out, ", no parameter\n"));
    // No greeting may carry the host's process id, whatever its parameter: the plugin must have
    // run in another process.
    EXPECT_FALSE(contains(run.out, pluginGreeting(run.processId, "")));
    // The launcher's own lines are GBK; this one reaches the output as UTF-8.
    EXPECT_TRUE(contains(run.out, logLinePrefix(run.processId)));
    // The literal is split before the 1 because a hex escape takes in all hex digits that follow;
    // "\x9a1" would be read as one escape.
    EXPECT_TRUE(contains(run.out,
                         " MESSAGE 2048/7 \xe5\x8f\x91\xe9\x80\x81runPlugin\xe7\x9a\x84\xe8\xbf\x94\xe5\x9b\x9e"
                         "\xe5\x80\xbc\xef\xbc\x9a"
                         "1\n"));
}

TEST_F(SampleInstallTest, AFailedLaunchExitsNonZeroWithTheLibrarysLineInTheChosenEncoding) {
    // 解析配置文件失败-loadOutProc
    const std::string registerFailed =
        "\xe8\xa7\xa3\xe6\x9e\x90\xe9\x85\x8d\xe7\xbd\xae\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4"
        "\xb1\xe8\xb4\xa5-loadOutProc";
    // The same failing launch runs under both encodings, so only the bytes of the library's line
    // may differ between the two.
    for (const char* encoding : {"utf-8", "gbk"}) {
        SCOPED_TRACE(encoding);
        const HostRun run = runHost(std::string("launch 1 out-of-process --encoding ") + encoding);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, exit_status::NotStarted);
        EXPECT_TRUE(
            contains(run.out, "runPlugin(1, out-of-process (2), 0) returned false: the plugin did not start\n"));
        const std::string expected = std::string(encoding) == "gbk" ? toGbk(registerFailed) : registerFailed;
        // Were the conversion to give nothing, the check below would look for a log line without a
        // message.
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(contains(run.out, " ERROR 2048/7 " + expected + "\n"));
    }
}

TEST_F(SampleInstallTest, ExplainReadsTheRegistrysInstallDirectory) {
    const HostRun run = runHost("explain 3 in-process");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exit_status::Started) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "From HKEY_LOCAL_MACHINE\\Software\\VexaSetupPath:\nInstall directory: " +
                                      sampleInstall() + "\n"));
    EXPECT_TRUE(contains(run.out, "3 entries"));
    EXPECT_TRUE(contains(run.out, "Plugin 3, selector in-process (1): starts in-process\n"));
}

TEST_F(SampleInstallTest, AGivenLogFileKeepsItsLinesAndShowsOnlyTheCallsOwn) {
    const std::string logPath = scratch_.directory() + "\\given.log";
    ASSERT_TRUE(scratch_.writeFile("given.log", "an earlier line\r\n"));
    // Set in the test's own process for the host to inherit, and removed right after the run,
    // before an ASSERT can leave the test, so that later runs do not log to this file.
    SetEnvironmentVariableA(LogFileVariable, logPath.c_str());
    const HostRun run = runHost("launch 1 any 7 --encoding utf-8");
    SetEnvironmentVariableA(LogFileVariable, nullptr);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exit_status::Started);
    EXPECT_TRUE(contains(run.out, "Log lines of the call (" + logPath + "):\n"));
    EXPECT_FALSE(contains(run.out, "an earlier line"));
    const std::string kept = readFileBytes(logPath);
    // Searching backwards from position 0 can match only at the start, so the earlier line must
    // still be the first. The file is read as it is, with its CR LF.
    EXPECT_EQ(kept.rfind("an earlier line\r\n", 0), 0u);
    EXPECT_TRUE(contains(kept, pluginGreeting(run.processId, "parameter 7")));
}

TEST_F(SampleInstallTest, TheHostsOwnLogFileGoesWithIt) {
    const HostRun run = runHost("launch 1 --encoding utf-8");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exit_status::Started);
    // The name can be worked out only after the run, from the process id. INVALID_FILE_ATTRIBUTES
    // means that nothing can be found under it any more.
    const std::string ownLog = temporaryFolder() + "VexaHost-" + std::to_string(run.processId) + ".log";
    EXPECT_EQ(GetFileAttributesA(ownLog.c_str()), INVALID_FILE_ATTRIBUTES) << ownLog;
}

// Uses the plain fixture, as the value has to be absent rather than set. The local override puts
// the machine's value back when the test ends, however it ends.
TEST_F(HostProgramTest, WithoutAnInstallDirectoryLaunchFailsSilentlyAndExplainAsksForOne) {
    const MachineInstallDirectoryOverride machineValue;
    ASSERT_EQ(machineValue.remove(), ERROR_SUCCESS);

    const HostRun launch = runHost("launch 1 --encoding utf-8");
    ASSERT_TRUE(launch.finished);
    EXPECT_EQ(launch.exitCode, exit_status::NotStarted);
    EXPECT_TRUE(contains(launch.out, "Install directory: not set (HKEY_LOCAL_MACHINE\\Software\\VexaSetupPath"));
    EXPECT_TRUE(contains(launch.out, "The call wrote no log line.\n"));
    EXPECT_TRUE(contains(launch.out, "Without the install directory runPlugin fails before writing any log line.\n"));

    const HostRun explain = runHost("explain 1");
    ASSERT_TRUE(explain.finished);
    // The two commands differ here: launch reports a plugin that did not start, while explain has
    // no register to look at and reports a setup error.
    EXPECT_EQ(explain.exitCode, exit_status::SetupError);
    EXPECT_TRUE(contains(explain.err, "VexaHost: the install directory is not set"));
    EXPECT_TRUE(contains(explain.err, "(name one with --install-dir)"));
}

}  // namespace
}  // namespace vexa::test
