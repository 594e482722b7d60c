// VexaHost.exe as its users run it: a program started with arguments, judged
// by its exit status and what it prints. The launches go through the sample
// install, named in the machine's registry of the test prefix as a real
// install would be.
#include "host/exit_status.h"
#include "host/modules/pe_image.h"
#include "launcher/contracts/log_file.h"
#include "owners/unique_handle.h"
#include "support/win32/machine_install_directory.h"
#include "tests/helpers/log_file.h"
#include "tests/helpers/module_architecture.h"
#include "tests/helpers/win32/current_directory.h"
#include "tests/helpers/win32/host_program_run.h"
#include "tests/helpers/win32/test_process.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/test_runtime_control.h"

#include <vexa/version.h>

#include <nlohmann/json.hpp>

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

namespace exit_status = host::exit_status;
using vexa::LogFileVariable;

using HostRun = ProgramRun;

// The sample install as the build lays it out, beside the bin folder.
std::string sampleInstall() {
    // Tests hand this one string to the host, through the registry or --install-dir, and look for
    // it again in the text the host prints. Both sides have to come from here, or a difference in
    // spelling alone would fail them.
    return absolutePath(programFolder() + "\\..\\sample-install");
}

// The machine's install directory value, set for one test and put back as
// it was afterwards. Written, as the product's 32-bit setup writes it, in the
// registry's 32-bit view, which a 64-bit host reads as well.
using support::Machine32BitView;
using support::MachineInstallDirectoryOverride;

// Shared by the tests that start a host. Each test gets a fixture object of its own, and with it a
// new scratch directory for the output of its runs; tests that need an install directory make a
// separate ScratchInstall, so that the output files do not lie in the install they judge.
class HostProgramTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test's body, so no run starts without
    // a place for its output.
    void SetUp() override { ASSERT_TRUE(scratch_.create("vexa_host_")); }

    // Runs VexaHost.exe with `arguments`, its output in files of the scratch
    // directory; a run that outlasts the bound is ended and fails the test.
    HostRun runHost(const std::string& arguments) const {
        // Starts the host where the build put it, so the libraries beside it are the build's own.
        // Tests about what lies beside the host copy it elsewhere and call runProgram instead.
        return runProgram(inProgramFolder("VexaHost.exe"), arguments);
    }

    // Several tests change the current directory or an environment variable of the test process
    // just before a run and count on the child inheriting it. A different way of starting the
    // program has to keep that inheritance.
    HostRun runProgram(const std::string& program, const std::string& arguments) const {
        return runProgramWithOutput(program, arguments, scratch_.directory(), TestWaitBoundMs);
    }

    ScratchInstall scratch_{failTheTest};
};

::testing::AssertionResult contains(const std::string& text, const std::string& part) {
    // The result is an AssertionResult rather than a bool, so that a failed check prints the part
    // it missed and the whole text searched. It can still stand in a condition with &&, as some
    // tests below use it. An empty part is found in every text and so checks nothing.
    if (text.find(part) != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "missing: " << part << "\nin:\n" << text;
}

// ---------------------------------------------------------------------------
// Arguments and exit status

struct UsageCase {
    // Appended to the program's command line as it stands, so an argument with blanks would need
    // its own quotes.
    const char* arguments;
    int exitCode;
    const char* out;  // a part of the standard output, or null for none at all
    const char* err;  // likewise for the standard error
};

// Runs each command line and checks all three results together: the exit status, the standard
// output and the standard error. An error message on the wrong stream therefore fails the case,
// even if its wording is right.
TEST_F(HostProgramTest, ArgumentsGiveUsageOrAClearErrorAndTheirExitStatus) {
    const std::vector<UsageCase> cases = {
        {"--help", exit_status::Started,
         "Usage:\n  VexaHost launch NUMBER [SELECTOR [PARAMETER]] [--install-dir DIR]\n", nullptr},
        {"", exit_status::UsageError, nullptr, "VexaHost: no command given\nTry 'VexaHost --help'.\n"},
        {"launch", exit_status::UsageError, nullptr, "VexaHost: launch needs a plugin number\n"},
        {"launch 1 sideways", exit_status::UsageError, nullptr, "VexaHost: selector 'sideways' is neither any"},
        {"launch 1 any 99999999999", exit_status::UsageError, nullptr, "parameter '99999999999' is not a whole"},
        {"explain --install-dir", exit_status::UsageError, nullptr, "option '--install-dir' needs a value"},
        {"explain --encoding 1", exit_status::UsageError, nullptr, "VexaHost: code page 1 is not available here\n"},
        // Code pages the system cannot convert text to, which the error must not be written in.
        {"explain --encoding 65535", exit_status::UsageError, nullptr,
         "VexaHost: code page 65535 is not available here\nTry 'VexaHost --help'.\n"},
        {"explain --encoding 1200", exit_status::UsageError, nullptr, "VexaHost: code page 1200 is not available"},
        {"launch 1 --encoding 4", exit_status::UsageError, nullptr, "VexaHost: code page 4 is not available here\n"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        const HostRun run = runHost(c.arguments);
        // The exit status of a run that was ended from outside says nothing about the host, so the
        // test stops here instead of comparing it.
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // The two outcomes differ in strictness: a given part may have other text around it, while
        // null demands that the stream is exactly empty.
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
    // The first pieces are joined by the compiler as adjacent literals, which needs
    // VEXA_VERSION_TEXT to be a string literal and not a variable. With the architecture
    // \"64-bit\" the line ends in \" (64-bit)\" and a line end.
    return "VexaHost " VEXA_VERSION_TEXT " (" + moduleArchitecture(inProgramFolder("VexaHost.exe")) + ")\n";
}

TEST_F(HostProgramTest, VersionNamesTheHostsVersionAndArchitectureAndThatOfTheLibraryItLoads) {
    // An empty architecture would put \"()\" into the expected line, and the comparison below
    // would then fail without saying why. This check names the real cause first.
    ASSERT_NE(moduleArchitecture(inProgramFolder("VexaHost.exe")), "");
    const HostRun run = runHost("--version");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exit_status::Started);
    // Anything but \"msvc\" counts as GCC's names, so a third naming scheme would need a branch of
    // its own here.
    const std::string makerNames = std::string(VEXA_MAKER_NAMES) == "msvc" ? "MSVC's names (VEXA_MAKER_ABI=msvc)"
                                                                           : "GCC's names (VEXA_MAKER_ABI=gnu)";
    // Compares the whole output rather than a part: the host's line, the library's line with its
    // full path, then the line on the import names, in that order and with nothing else around
    // them.
    EXPECT_EQ(run.out, hostVersionLine() + "VexaPluginLauncher.dll " VEXA_VERSION_TEXT " (" +
                           inProgramFolder("VexaPluginLauncher.dll") +
                           ")\nIt imports the log and lock libraries under " + makerNames + ".\n");
    EXPECT_EQ(run.err, "");
}

// One arrangement of files around a copied host. A case sets either loadFailure, for a library
// that does not load, or err, for one that loads but is no use; the check picks the first whenever
// it is not null.
struct VersionCase {
    const char* name;
    const char* libraryCopiedFrom;  // copied beside the host as VexaPluginLauncher.dll; null for none
    // A working library, with its log and lock libraries, in the current
    // directory the host is started in, where a bare name would find it.
    bool libraryInCurrentDirectory;
    // Follows "cannot load PATH " when the library does not load at all.
    const char* loadFailure;
    // Read when loadFailure is null, and then it must not be null, because the check makes a
    // string of it.
    const char* err;
};

// A 64-bit build also has the 32-bit build's test plugin (its sub-build's).
std::string otherArchitecturePlugin() {
    // An empty result means that there is no such plugin, and callers must test for it before
    // adding their case. With 8-byte pointers the path leads from the program folder into the
    // sub-build's bin folder; with 4-byte pointers it is empty.
    return sizeof(void*) == 8 ? "..\\win32-test-modules\\bin\\" + std::string(GoodPlugin) : std::string();
}

// Starts a copy of the host in a folder that holds just what the case names. The cases with
// libraries in the current directory show that the host loads the library by its place beside the
// program and does not fall back to a search by bare name.
TEST_F(HostProgramTest, VersionFailsWithoutALibraryThatCarriesAVersion) {
    std::vector<VersionCase> cases = {
        {"no library", nullptr, false, "(error 126: there is no library beside VexaHost.exe)", nullptr},
        {"no library beside it, one in the current directory", nullptr, true,
         "(error 126: there is no library beside VexaHost.exe)", nullptr},
        {"the library beside it, its log and lock libraries only in the current directory", "VexaPluginLauncher.dll",
         true, "(error 126); it belongs beside VexaHost.exe, with VexaLog.dll and VexaLock.dll", nullptr},
        {"a library without a version resource", GoodPlugin, false, nullptr,
         "VexaPluginLauncher.dll carries no version resource\n"},
    };
    // Kept in a variable that outlives the loop because the case below stores a pointer into it,
    // not a copy of the text.
    const std::string otherArchitecture = otherArchitecturePlugin();
    if (!otherArchitecture.empty()) {
        cases.push_back({"a library of the other architecture", otherArchitecture.c_str(), false,
                         "(error 193: not a 64-bit DLL, as VexaHost is)", nullptr});
    }
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so that a library copied for one case cannot be found by the next.
        ScratchInstall folder{failTheTest};
        ASSERT_TRUE(folder.create("vexa_host_version_"));
        const std::string host = folder.directory() + "\\VexaHost.exe";
        // The last argument makes the copy fail if the target exists, so a stale file would stop
        // the test here instead of being used unnoticed.
        ASSERT_TRUE(CopyFileA(inProgramFolder("VexaHost.exe").c_str(), host.c_str(), TRUE));
        const std::string library = folder.directory() + "\\VexaPluginLauncher.dll";
        if (c.libraryCopiedFrom != nullptr) {
            ASSERT_TRUE(CopyFileA(inProgramFolder(c.libraryCopiedFrom).c_str(), library.c_str(), TRUE));
        }
        // Made the current directory in every case, even when nothing is copied into it. Otherwise
        // the host would inherit the directory the test was started in, which may itself hold the
        // libraries.
        ScratchInstall elsewhere{failTheTest};
        ASSERT_TRUE(elsewhere.create("vexa_host_elsewhere_"));
        if (c.libraryInCurrentDirectory) {
            for (const char* name : {"VexaPluginLauncher.dll", "VexaLog.dll", "VexaLock.dll"}) {
                const std::string copy = elsewhere.directory() + "\\" + name;
                ASSERT_TRUE(CopyFileA(inProgramFolder(name).c_str(), copy.c_str(), TRUE)) << name;
            }
        }
        // Declared after the folder it enters, so it is destroyed before that folder: Windows does
        // not remove a directory that is still some process's current one.
        const CurrentDirectory current(elsewhere.directory());
        ASSERT_TRUE(current.isSet());
        const HostRun run = runProgram(host, "--version");
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, exit_status::SetupError);
        // The host's own line is expected even though the run fails, and it is all that the
        // standard output may hold. The copy has the same header as the original, so the line made
        // from the original fits it.
        EXPECT_EQ(run.out, hostVersionLine());
        if (c.loadFailure != nullptr) {
            // The message must give the full path beside the copied host, which shows which file
            // was tried. For a copy in C:\\T it begins \"VexaHost: cannot load
            // C:\\T\\VexaPluginLauncher.dll \".
            EXPECT_TRUE(contains(run.err, "VexaHost: cannot load " + library + " " + c.loadFailure));
        } else {
            EXPECT_TRUE(contains(run.err, c.err));
        }
    }
}

// ---------------------------------------------------------------------------
// Explaining a register named by --install-dir

struct ExplainCase {
    const char* name;
    std::string registerText;  // none: no register file at all
    // The words between \"explain\" and --install-dir: a plugin number with or without a selector,
    // or empty to ask about every plugin.
    std::string query;
    int exitCode;
    std::vector<std::string> parts;
};

// Each case writes its register into an install directory that holds no modules. That is why even
// a valid register with a matching entry ends as NotStarted: the lookup chooses a launch, but the
// files it needs are missing.
TEST_F(HostProgramTest, ExplainTellsWhatTheLookupMakesOfARegister) {
    // Two hundred entries have to make more than 6999 bytes, which takes 35 bytes for each.
    // Shortening the entries or lowering the count could let the document fit, and the \"cut\"
    // case would then test nothing.
    std::vector<RegisterEntry> manyEntries;
    for (int number = 1; number <= 200; ++number) {
        manyEntries.push_back({number, "Plugins\\P.dll", {"InProcess"}});
    }
    const std::string longRegister = registerDocument(manyEntries);
    const std::vector<ExplainCase> cases = {
        {"valid",
         registerDocument({{1, "C:\\Tools\\A.dll", {"InProcess"}}, {2, "B.dll", {"OutProcess"}}}),
         "2 any",
         // The register chooses a launch; the install holds none of its files.
         exit_status::NotStarted,
         {"2 entries, the Plugin children of the root in document order:\n",
          "Plugin 2, selector any (0): starts out of process, but the launch fails (see below)\n",
          "VexaRunTime.exe is not there",
          "So the launch fails although the lookup chooses it: runPlugin returns false.\n"}},
        // Every plugin's files are checked, and this one's module is missing.
        {"valid, no plugin asked",
         registerDocument({{1, "A.dll", {"InProcess"}}}),
         "",
         exit_status::NotStarted,
         {"1 entry, the Plugin children",
          "Plugin 1, selector any (0): starts in-process, but the launch fails (see below)\n",
          "A.dll is not there (or cannot be read)"}},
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
        // An empty text stands for no file at all, not for an empty file; a case for an empty
        // register would need another way to say so.
        if (!c.registerText.empty()) {
            ASSERT_TRUE(install.writeFile("PluginsRegisterList.xml", c.registerText));
        }
        // With an empty query two blanks follow \"explain\", which separate arguments just as one
        // does. The directory is quoted because the path of a temporary folder may contain blanks.
        const HostRun run = runHost("explain " + c.query + " --install-dir \"" + install.directory() + "\"");
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_TRUE(contains(run.out, "Install directory: " + install.directory() + "\n"));
        for (const std::string& part : c.parts) {
            EXPECT_TRUE(contains(run.out, part));
        }
        // A launch that would fail is the answer explain was asked for and not an error of its
        // own, so it belongs on the standard output and the error stream stays empty.
        EXPECT_EQ(run.err, "");
    }
}

// Under Wine, drive Z: is the system's root, where /dev/zero never ends.
constexpr const char* EndlessFile = "Z:\\dev\\zero";

// A pipe whose server never writes would hold a reader forever, and a
// device may as well: explain refuses each before reading from it.
TEST_F(HostProgramTest, ExplainRefusesARegisterThatIsAPipeInsteadOfWaitingOnIt) {
    // This \"folder\" is a prefix in the pipe namespace, so that the host, by appending the
    // register's usual file name, arrives at the pipe created below. The process id keeps two test
    // runs on one machine from using the same name.
    const std::string folder = "\\\\.\\pipe\\vexa_host_" + std::to_string(GetCurrentProcessId());
    const std::string registerPath = folder + "\\PluginsRegisterList.xml";
    // Outbound means that data would flow from this test to the host, and the test writes none. A
    // host that read from the pipe would wait until the run's time bound, which is how a missing
    // refusal would show.
    const UniqueHandle pipe(
        CreateNamedPipeA(registerPath.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr));
    ASSERT_TRUE(pipe) << GetLastError();
    const HostRun run = runHost("explain 1 --install-dir " + folder);
    // This is the heart of the test: a host that blocked on the pipe would not finish within the
    // bound.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exit_status::NotStarted) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "Register: " + registerPath +
                                      " is a device or pipe, not a file: explain reads nothing from it"));
    EXPECT_TRUE(contains(run.out, "  - the register is a device or pipe, not a file, which explain does not read\n"));
}

// The register is an ordinary file here and the module path is the device. NUL, CON and COM1 are
// written without a folder, as a register might name a plugin, and Windows may still take them for
// devices.
TEST_F(HostProgramTest, ExplainRefusesAModuleThatIsADevice) {
    const struct {
        const char* fullPath;
        const char* said;  // null: only that it ends, on a machine that may lack the device
    } cases[] = {
        {"NUL", " is a device or pipe, not a file\n"},
        {"CON", nullptr},
        {"COM1", nullptr},
        {EndlessFile, " is a device or pipe, not a file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fullPath);
        ScratchInstall install{failTheTest};
        ASSERT_TRUE(install.create("vexa_host_device_"));
        ASSERT_TRUE(install.writeFile("PluginsRegisterList.xml", registerDocument({{1, c.fullPath, {"InProcess"}}})));
        const HostRun run = runHost("explain 1 --install-dir \"" + install.directory() + "\"");
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, exit_status::NotStarted) << run.out << run.err;
        if (c.said != nullptr) {
            // Works out the path the host is expected to print. A path with a drive stays as it
            // is, such as Z:\\dev\\zero, while a bare name is placed below the install directory,
            // so NUL becomes the install directory followed by \\NUL.
            const std::string module = std::string(c.fullPath).find(":\\") != std::string::npos
                                           ? std::string(c.fullPath)
                                           : install.directory() + "\\" + c.fullPath;
            EXPECT_TRUE(contains(run.out, "  - module " + module + c.said));
        }
    }
}

// ---------------------------------------------------------------------------
// Explaining the files of a launch: real modules of the build

struct LaunchFilesCase {
    // One install directory to build and what is expected of it, used by the two tests that
    // follow. The first compares the launch's exit status with exitCode directly; the second
    // compares just whether the launch started.
    const char* name;
    // Copied into the install directory: a path from the program folder, and
    // the name it gets there.
    std::vector<std::pair<std::string, std::string>> copies;
    // Written into the register as the plugin's run mode. In the first of the two tests it also
    // decides whether the case is launched.
    const char* runMode;
    int exitCode;
    // Parts of the output; "INSTALL" stands for the install directory.
    std::vector<std::string> parts;
};

// Works on its own copy of the text and replaces every marker in it.
std::string withInstall(std::string text, const std::string& install) {
    const std::string marker = "INSTALL";
    // The search goes on behind the inserted path, not at its start. If the path itself contained
    // the word INSTALL, searching from the same place would find it again and never end. With
    // C:\\T as the path, a marker at 0 is replaced and the search resumes at 4.
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + install.size())) {
        text.replace(at, marker.size(), install);
    }
    return text;
}

// Builds a different install for each case, always with P.dll as plugin 1, and asks explain about
// it. In-process cases are then launched for real, which ties explain's own model of the loader to
// what the system's loader does.
TEST_F(HostProgramTest, ExplainChecksTheFilesTheLaunchWouldOpen) {
    const std::string fixtures = "host-fixtures\\";
    const std::pair<std::string, std::string> plugin{GoodPlugin, "P.dll"};
    // The runtime must stay the first element: a case below takes element 0 alone to build an
    // install that has the runtime but not its libraries.
    const std::vector<std::pair<std::string, std::string>> runtimeAndLibraries = {
        {"..\\sample-install\\VexaRunTime.exe", "VexaRunTime.exe"},
        {"VexaPluginLauncher.dll", "VexaPluginLauncher.dll"},
        {"VexaLog.dll", "VexaLog.dll"},
        {"VexaLock.dll", "VexaLock.dll"},
    };
    // The C++ name in the linkage case is built by GCC's rules: _Z, the length of the name, the
    // name, then v for no parameters. createPlugintInstance has 21 letters, hence
    // _Z21createPlugintInstancev. Renaming the factory changes the number as well.
    std::vector<LaunchFilesCase> cases = {
        {"a good plugin",
         {plugin},
         "InProcess",
         exit_status::Started,
         {"module INSTALL\\P.dll: a " + std::string(sizeof(void*) == 8 ? "64-bit (x86-64)" : "32-bit (x86)") + " DLL\n",
          "  - it exports createPlugintInstance\n", "They are all there as the launch needs them"}},
        {"no module",
         {},
         "InProcess",
         exit_status::NotStarted,
         {"  - module INSTALL\\P.dll is not there (or cannot be read)\n",
          "So the launch fails although the lookup chooses it"}},
        {"a misnamed factory",
         {{"TestPluginMisnamedFactory.dll", "P.dll"}},
         "InProcess",
         exit_status::NotStarted,
         {"it exports createPluginInstance instead, spelled without the contract's \"t\""}},
        {"a factory with C++ linkage",
         {{fixtures + "HostFixtureMangledFactory.dll", "P.dll"}},
         "InProcess",
         exit_status::NotStarted,
         {"it exports _Z21createPlugintInstancev instead, a C++ name as GCC mangles it: declare the factory "
          "extern \"C\""}},
        {"a helper DLL nowhere",
         {{fixtures + "HostFixtureMissingImport.dll", "P.dll"}},
         "InProcess",
         exit_status::NotStarted,
         {"  - it imports HostFixtureHelper.dll, which is in none of the places the load looks: its own folder "
          "INSTALL, the host's folder " +
          programFolder() + ", the system folder "}},
        {"a helper DLL beside it",
         {{fixtures + "HostFixtureMissingImport.dll", "P.dll"},
          {fixtures + "helper\\HostFixtureHelper.dll", "HostFixtureHelper.dll"}},
         "InProcess",
         exit_status::Started,
         {"  - it imports HostFixtureHelper.dll, found in its own folder\n"}},
        {"out of process without a runtime",
         {plugin},
         "OutProcess",
         exit_status::NotStarted,
         {"  - runtime INSTALL\\VexaRunTime.exe is not there (or cannot be read)\n"}},
        {"out of process, a runtime without the log library",
         {plugin, runtimeAndLibraries[0]},
         "OutProcess",
         exit_status::NotStarted,
         {"VexaRunTime.exe imports VexaLog.dll, which is in none of the places the load looks: the install "
          "directory INSTALL, the system folder "}},
    };
    // Made apart from the list because its files are the plugin followed by the whole runtime
    // list, which an initialiser cannot splice in.
    LaunchFilesCase whole{"out of process, a whole install",
                          {plugin},
                          "OutProcess",
                          exit_status::Started,
                          {"VexaRunTime.exe imports VexaLog.dll, found in the install directory\n",
                           "They are all there as the launch needs them"}};
    whole.copies.insert(whole.copies.end(), runtimeAndLibraries.begin(), runtimeAndLibraries.end());
    cases.push_back(whole);
    // A 32-bit build gets an empty path and runs without this case, as it has no plugin of the
    // other architecture at hand.
    const std::string otherArchitecture = otherArchitecturePlugin();
    if (!otherArchitecture.empty()) {
        cases.push_back({"a plugin of the other architecture",
                         {{otherArchitecture, "P.dll"}},
                         "InProcess",
                         exit_status::NotStarted,
                         {"  - module INSTALL\\P.dll is 32-bit (x86), but the library is 64-bit (x86-64) and loads "
                          "only modules of its own: the load fails with error 193\n"}});
    }
    for (const LaunchFilesCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchInstall install{failTheTest};
        ASSERT_TRUE(install.create("vexa_host_files_"));
        for (const auto& copy : c.copies) {
            const std::string target = install.directory() + "\\" + copy.second;
            // The source is named from the program folder, the target from the install directory.
            // The file is renamed on the way, so every variant is found under the P.dll that the
            // register names.
            ASSERT_TRUE(CopyFileA(inProgramFolder(copy.first).c_str(), target.c_str(), TRUE)) << copy.first;
        }
        ASSERT_TRUE(install.writeFile("PluginsRegisterList.xml", registerDocument({{1, "P.dll", {c.runMode}}})));
        const std::string installDir = " --install-dir \"" + install.directory() + "\"";
        const HostRun run = runHost("explain 1" + installDir);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        for (const std::string& part : c.parts) {
            // The install directory is known only now, so the marker in the expected text is
            // filled in here, for each case with its own path.
            EXPECT_TRUE(contains(run.out, withInstall(part, install.directory())));
        }
        // The launch itself agrees with the explanation, the search for the
        // plugin's own DLLs included.
        if (std::string(c.runMode) == "InProcess") {
            // Out-of-process cases are left out because the host refuses to launch them with
            // --install-dir, as the test of launches with an install directory of their own shows.
            // Both commands are expected to give the same exit status.
            const HostRun launch = runHost("launch 1 in-process" + installDir);
            ASSERT_TRUE(launch.finished);
            EXPECT_EQ(launch.exitCode, c.exitCode) << launch.out << launch.err;
        }
    }
}

// The links that resolve after the module's own load: a forwarded factory
// (at GetProcAddress) and a delay import (at its first call) are looked for
// in the process's search, which takes the current directory and passes
// over the module's folder; a function the helper lacks and an API set the
// system lacks fail the load. Each case is launched as well, from the same
// current directory: the two agree, and a launch that ends the process says
// no result at all (its exit status is not always its own under Wine).
TEST_F(HostProgramTest, ExplainResolvesEachLinkAsTheLaunchDoes) {
    const std::string fixtures = "host-fixtures\\";
    const std::pair<std::string, std::string> helperBeside{fixtures + "helper\\HostFixtureHelper.dll",
                                                           "HostFixtureHelper.dll"};
    // The target name leads into the subfolder that becomes the current directory, so the same
    // helper can be put beside the module or into the current directory just by choosing this pair
    // or the one above.
    const std::pair<std::string, std::string> helperInCurrentDirectory{fixtures + "helper\\HostFixtureHelper.dll",
                                                                       "cwd\\HostFixtureHelper.dll"};
    const std::string target = fixtures + "factory-target\\HostFixtureFactoryTarget.dll";
    // The helper and factory cases come in sets that differ only in where the file lies. A launch
    // that starts with the file in the current directory, and fails with it beside the module,
    // shows which search is in use.
    const std::vector<LaunchFilesCase> cases = {
        {"a forwarded factory whose target lies beside the module",
         {{fixtures + "HostFixtureForwardedFactory.dll", "P.dll"}, {target, "HostFixtureFactoryTarget.dll"}},
         "InProcess",
         exit_status::NotStarted,
         {"  - createPlugintInstance is forwarded to HostFixtureFactoryTarget.realFactory, so GetProcAddress loads "
          "HostFixtureFactoryTarget.dll, which is in none of the places LoadLibrary looks: the host's folder ",
          "; GetProcAddress fails with error 127\n"}},
        {"a forwarded factory whose target lies in the current directory",
         {{fixtures + "HostFixtureForwardedFactory.dll", "P.dll"}, {target, "cwd\\HostFixtureFactoryTarget.dll"}},
         "InProcess",
         exit_status::Started,
         {"so GetProcAddress loads HostFixtureFactoryTarget.dll, found in the current directory INSTALL\\cwd\n"}},
        {"a delay-loaded helper nowhere",
         {{fixtures + "HostFixtureDelayLoad.dll", "P.dll"}},
         "InProcess",
         exit_status::NotStarted,
         {"  - P.dll delay-loads HostFixtureHelper.dll, which is in none of the places LoadLibrary looks",
          "its first call ends the process with exception 0xC06D007E"}},
        {"a delay-loaded helper beside the module only",
         {{fixtures + "HostFixtureDelayLoad.dll", "P.dll"}, helperBeside},
         "InProcess",
         exit_status::NotStarted,
         {"  - P.dll delay-loads HostFixtureHelper.dll, which is in none of the places LoadLibrary looks"}},
        {"a delay-loaded helper in the current directory",
         {{fixtures + "HostFixtureDelayLoad.dll", "P.dll"}, helperInCurrentDirectory},
         "InProcess",
         exit_status::Started,
         {"  - P.dll delay-loads HostFixtureHelper.dll, found in the current directory INSTALL\\cwd\n"}},
        {"a helper without the function the module imports",
         {{fixtures + "HostFixtureMissingImport.dll", "P.dll"},
          {fixtures + "helper-lacking\\HostFixtureHelper.dll", "HostFixtureHelper.dll"}},
         "InProcess",
         exit_status::NotStarted,
         {"  - it asks HostFixtureHelper.dll for _Z18fixtureHelperValuev, which it does not export: the load fails "
          "with error 127\n"}},
        {"an API set that no system knows",
         {{fixtures + "HostFixtureUnknownApiSet.dll", "P.dll"}},
         "InProcess",
         exit_status::NotStarted,
         {"  - it imports api-ms-win-core-fictional-l1-1-0.dll, an API set that this system does not know (so says "
          "this system's loader"}},
    };
    for (const LaunchFilesCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchInstall install{failTheTest};
        ASSERT_TRUE(install.create("vexa_host_links_"));
        // A folder other than the one the module lies in. Were the two the same, a file found
        // there would not tell which of the two places the search had looked in.
        const std::string currentDirectory = install.directory() + "\\cwd";
        // Must come before the copies, as some of them go into this folder and CopyFileA does not
        // create folders.
        ASSERT_TRUE(CreateDirectoryA(currentDirectory.c_str(), nullptr));
        for (const auto& copy : c.copies) {
            const std::string copied = install.directory() + "\\" + copy.second;
            ASSERT_TRUE(CopyFileA(inProgramFolder(copy.first).c_str(), copied.c_str(), TRUE)) << copy.first;
        }
        ASSERT_TRUE(install.writeFile("PluginsRegisterList.xml", registerDocument({{1, "P.dll", {c.runMode}}})));
        // In force for both explain and the launch below, since both results depend on the current
        // directory. Leaving it before the launch would compare two different searches.
        const CurrentDirectory inside(currentDirectory);
        ASSERT_TRUE(inside.isSet());
        const std::string installDir = " --install-dir \"" + install.directory() + "\"";
        const HostRun run = runHost("explain 1" + installDir);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        for (const std::string& part : c.parts) {
            EXPECT_TRUE(contains(run.out, withInstall(part, install.directory()))) << part << "\nin:\n" << run.out;
        }
        // Through the machine's value, as a real host launches: a launch that
        // ends the process would leave the key of --install-dir behind.
        const MachineInstallDirectoryOverride machineValue;
        // Set anew in every turn, because each case has its own install directory; the override
        // object lives inside the loop and ends with the case.
        ASSERT_EQ(machineValue.set(install.directory()), ERROR_SUCCESS);
        const HostRun launch = runHost("launch 1 in-process");
        ASSERT_TRUE(launch.finished);
        // Both signs are required. A process that a fault ended may carry a misleading exit
        // status, but it cannot have printed the line that follows a return from runPlugin.
        const bool started = launch.exitCode == exit_status::Started && contains(launch.out, "returned true");
        // Compares started with not started and nothing finer, so a launch that returned false and
        // one that ended the process both agree with NotStarted.
        EXPECT_EQ(started, c.exitCode == exit_status::Started) << launch.out << launch.err;
    }
}

// Without a number, explain checks every plugin of the register, and one
// that would fail makes the whole fail; --format json says the same.
TEST_F(HostProgramTest, ExplainWithoutANumberChecksEveryPlugin) {
    ScratchInstall install{failTheTest};
    ASSERT_TRUE(install.create("vexa_host_all_"));
    // This module needs HostFixtureHelper.dll, which is deliberately not copied with it. Q.dll is
    // therefore present, but cannot be loaded.
    const std::string missingImport = inProgramFolder("host-fixtures\\HostFixtureMissingImport.dll");
    ASSERT_TRUE(CopyFileA(inProgramFolder(GoodPlugin).c_str(), (install.directory() + "\\P.dll").c_str(), TRUE));
    ASSERT_TRUE(CopyFileA(missingImport.c_str(), (install.directory() + "\\Q.dll").c_str(), TRUE));
    const std::string installDir = " --install-dir \"" + install.directory() + "\"";

    // Both modules already lie in the directory, yet this register names just the good one, twice.
    // The file Q.dll must not matter until the second register names it; between the two runs
    // nothing but the register changes.
    ASSERT_TRUE(install.writeFile("PluginsRegisterList.xml",
                                  registerDocument({{1, "P.dll", {"InProcess"}}, {2, "P.dll", {"InProcess"}}})));
    const HostRun good = runHost("explain" + installDir);
    ASSERT_TRUE(good.finished);
    EXPECT_EQ(good.exitCode, exit_status::Started) << good.out;
    EXPECT_TRUE(contains(good.out, "Plugin 1, selector any (0): starts in-process")) << good.out;
    EXPECT_TRUE(contains(good.out, "Plugin 2, selector any (0): starts in-process")) << good.out;

    ASSERT_TRUE(install.writeFile("PluginsRegisterList.xml",
                                  registerDocument({{1, "P.dll", {"InProcess"}}, {2, "Q.dll", {"InProcess"}}})));
    const HostRun bad = runHost("explain" + installDir);
    ASSERT_TRUE(bad.finished);
    // Plugin 1 is still as good as before, so this status comes from plugin 2 alone.
    EXPECT_EQ(bad.exitCode, exit_status::NotStarted) << bad.out;
    EXPECT_TRUE(contains(bad.out, "  - it imports HostFixtureHelper.dll, which is in none of the places")) << bad.out;

    const HostRun json = runHost("explain --format json" + installDir);
    ASSERT_TRUE(json.finished);
    EXPECT_EQ(json.exitCode, exit_status::NotStarted);
    // With false as its last argument the parser returns a discarded value on bad input instead of
    // throwing. The check below then fails the test and shows the output that could not be parsed.
    const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.out;
    EXPECT_EQ(document["schema"], 1);
    EXPECT_EQ(document["starts"], false);
    // Fatal on purpose: the document is const, and indexing a const array past its end is
    // undefined in this library, so the lines below need both plugins to be there.
    ASSERT_EQ(document["plugins"].size(), 2U) << json.out;
    EXPECT_EQ(document["plugins"][0]["starts"], true);
    EXPECT_EQ(document["plugins"][1]["starts"], false);
    EXPECT_EQ(document["plugins"][1]["modulePath"], install.directory() + "\\Q.dll");
    // The order and number of findings are left open. It is enough that one finding both is marked
    // as failing and names the helper; the two facts spread over two findings would not do.
    bool failureFlagged = false;
    for (const auto& finding : document["plugins"][1]["files"]["findings"]) {
        failureFlagged = failureFlagged || (finding["fails"] == true &&
                                            contains(finding["text"].get<std::string>(), "HostFixtureHelper.dll"));
    }
    EXPECT_TRUE(failureFlagged) << json.out;
}

// A helper DLL that lies beside the real host, not beside VexaHost.exe:
// --host-folder models that host, and a host started from there agrees.
TEST_F(HostProgramTest, ExplainModelsTheFolderOfTheRealHost) {
    // Two separate folders: this one holds the register and the plugin, the other a complete copy
    // of the host with the helper beside it. The helper can thus be reached through the host's
    // folder alone.
    ScratchInstall install{failTheTest};
    ASSERT_TRUE(install.create("vexa_host_folder_"));
    ScratchInstall host{failTheTest};
    ASSERT_TRUE(host.create("vexa_host_program_"));
    ASSERT_TRUE(CopyFileA(inProgramFolder("host-fixtures\\HostFixtureMissingImport.dll").c_str(),
                          (install.directory() + "\\P.dll").c_str(), TRUE));
    ASSERT_TRUE(install.writeFile("PluginsRegisterList.xml", registerDocument({{1, "P.dll", {"InProcess"}}})));
    for (const std::string file : {"VexaHost.exe", "VexaPluginLauncher.dll", "VexaLog.dll", "VexaLock.dll",
                                   "host-fixtures\\helper\\HostFixtureHelper.dll"}) {
        // Keeps the part after the last backslash, so the helper's path becomes
        // HostFixtureHelper.dll. For a name without one, find_last_of gives npos, and adding 1
        // wraps to 0, which keeps the whole name.
        const std::string target = host.directory() + "\\" + file.substr(file.find_last_of('\\') + 1);
        ASSERT_TRUE(CopyFileA(inProgramFolder(file).c_str(), target.c_str(), TRUE)) << file;
    }
    const std::string installDir = " --install-dir \"" + install.directory() + "\"";

    // The control run: the host in the program folder has no helper beside it, so the same plugin
    // fails. Without this the success below would not show that --host-folder made the difference.
    const HostRun alone = runHost("explain 1" + installDir);
    ASSERT_TRUE(alone.finished);
    EXPECT_EQ(alone.exitCode, exit_status::NotStarted) << alone.out;
    const HostRun modelled = runHost("explain 1" + installDir + " --host-folder \"" + host.directory() + "\"");
    ASSERT_TRUE(modelled.finished);
    EXPECT_EQ(modelled.exitCode, exit_status::Started) << modelled.out << modelled.err;
    EXPECT_TRUE(contains(modelled.out, "  - it imports HostFixtureHelper.dll, found in the host's folder\n"))
        << modelled.out;
    // Starts the copied host without --host-folder, since its own folder is now the modelled one.
    // This confirms the explanation with a real load.
    const HostRun launched = runProgram(host.directory() + "\\VexaHost.exe", "launch 1 in-process" + installDir);
    ASSERT_TRUE(launched.finished);
    EXPECT_EQ(launched.exitCode, exit_status::Started) << launched.out << launched.err;

    // A folder that does not exist is a mistake in the arguments, so it gives UsageError and not
    // the NotStarted of a failing launch.
    const HostRun noFolder = runHost("explain 1" + installDir + " --host-folder \"" + host.directory() + "\\none\"");
    ASSERT_TRUE(noFolder.finished);
    EXPECT_EQ(noFolder.exitCode, exit_status::UsageError);
    EXPECT_TRUE(contains(noFolder.err, "\\none is not a folder")) << noFolder.err;
}

// The header reader on the build's own modules, whose machine the test
// support reads on its own and whose tables the build fixes.
struct RealModuleCase {
    std::string path;  // from the program folder
    bool dll;
    std::vector<std::string> exports;  // among the export names
    std::vector<std::string> imports;  // among the imported DLLs, in any letter case
};

// The character goes through unsigned char because tolower is undefined for negative values other
// than EOF, and a plain char above 127 is negative where char is signed.
std::string lowerCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Reads the files in this process and starts no host, so it needs no fixture. The lists in a case
// are parts of the module's tables, and an empty list leaves that table unchecked.
TEST(ModuleHeaders, TheBuildsOwnModulesReadWhole) {
    std::vector<RealModuleCase> cases = {
        {"VexaPluginLauncher.dll", true, {"runPlugin"}, {"VexaLog.dll", "VexaLock.dll", "KERNEL32.dll"}},
        {"VexaHost.exe", false, {}, {"KERNEL32.dll"}},
        {GoodPlugin, true, {"createPlugintInstance", "testPluginCalls"}, {"KERNEL32.dll"}},
        {"host-fixtures\\HostFixtureMangledFactory.dll", true, {"_Z21createPlugintInstancev"}, {}},
        {"host-fixtures\\HostFixtureMissingImport.dll", true, {"createPlugintInstance"}, {"HostFixtureHelper.dll"}},
    };
    const std::string otherArchitecture = otherArchitecturePlugin();
    if (!otherArchitecture.empty()) {
        cases.push_back({otherArchitecture, true, {"createPlugintInstance"}, {"KERNEL32.dll"}});
    }
    for (const RealModuleCase& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = inProgramFolder(c.path);
        const host::PeImage image = host::readPeImage(readFileBytes(path));
        EXPECT_TRUE(image.isImage);
        EXPECT_EQ(image.problem, "");
        const std::string architecture = moduleArchitecture(path);
        // Without this check an unreadable architecture would pass for 32-bit in the comparison
        // below, which treats everything but \"64-bit\" as I386.
        ASSERT_NE(architecture, "");
        EXPECT_EQ(image.machine, architecture == "64-bit" ? host::pe_machine::Amd64 : host::pe_machine::I386);
        EXPECT_EQ(image.isDll, c.dll);
        for (const std::string& name : c.exports) {
            // Export names are compared letter for letter, as GetProcAddress does. The imported
            // DLL names further down are brought to lower case on both sides, since Windows finds
            // files without regard to case and linkers differ in how they write them.
            EXPECT_NE(std::find(image.exportNames.begin(), image.exportNames.end(), name), image.exportNames.end())
                << name;
        }
        std::vector<std::string> imports;
        for (const std::string& name : image.importedModules) {
            imports.push_back(lowerCase(name));
        }
        for (const std::string& name : c.imports) {
            EXPECT_NE(std::find(imports.begin(), imports.end(), lowerCase(name)), imports.end()) << name;
        }
    }
}

// ---------------------------------------------------------------------------
// Launching against an install directory of one's own

bool holdsScratchKeys() {
    RegistryKey key;
    // Any failure to open the key counts as its absence, not just a missing key.
    return RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VexaHost", 0, KEY_READ, key.receive()) == ERROR_SUCCESS;
}

// A launch with --install-dir. For a case with err the standard output must be empty, so out has
// to stay empty there; without err the error output must be empty instead.
struct OwnInstallCase {
    const char* arguments;  // before --install-dir
    bool sampleInstall;     // the sample install, or an empty folder
    int exitCode;
    std::vector<std::string> out;
    const char* err;  // a part of the error output, or null for none
};

// The machine's value is removed first, so the install directory can reach the library through the
// option alone. After each case both registries are looked at, whether the launch started, failed
// or was refused.
TEST_F(HostProgramTest, LaunchWithAnInstallDirectoryOfItsOwnLeavesTheRegistriesAsTheyWere) {
    const MachineInstallDirectoryOverride machineValue;
    ASSERT_EQ(machineValue.remove(), ERROR_SUCCESS);
    // A key left by an earlier run would make the checks in the loop fail for a reason that has
    // nothing to do with this run.
    ASSERT_FALSE(holdsScratchKeys());
    // Held in a variable because three cases keep a pointer into it; it has to live as long as the
    // list of cases.
    const std::string outOfProcess =
        "would run out of process, and the runtime is told only the plugin number: the maker's runtime may "
        "read the install directory from the machine's registry in its own process, which --install-dir does "
        "not reach";
    // Plugin 3 shows that the refusal hangs on the mode chosen and not on the plugin: it starts
    // when in-process is asked for, but \"any\" and out-of-process are both refused.
    const std::vector<OwnInstallCase> cases = {
        {"launch 1 in-process 42",
         true,
         exit_status::Started,
         {"Install directory: INSTALL\n", "runPlugin(1, in-process (1), 42) returned true: the plugin started\n",
          ", parameter 42\n"},
         nullptr},
        {"launch 3 in-process", true, exit_status::Started, {"returned true"}, nullptr},
        {"launch 2", true, exit_status::UsageError, {}, outOfProcess.c_str()},
        {"launch 3 any", true, exit_status::UsageError, {}, outOfProcess.c_str()},
        {"launch 3 out-of-process", true, exit_status::UsageError, {}, outOfProcess.c_str()},
        {"launch 1",
         false,
         exit_status::NotStarted,
         {"Install directory: INSTALL\n", "returned false: the plugin did not start\n"},
         nullptr},
    };
    // Has no register in it, so the lookup fails after the directory itself has been accepted. One
    // folder serves every case that needs it, as nothing is written there.
    ScratchInstall empty{failTheTest};
    ASSERT_TRUE(empty.create("vexa_host_own_"));
    for (const OwnInstallCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string install = c.sampleInstall ? sampleInstall() : empty.directory();
        const HostRun run = runHost(std::string(c.arguments) + " --encoding utf-8 --install-dir \"" + install + "\"");
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        for (const std::string& part : c.out) {
            EXPECT_TRUE(contains(run.out, withInstall(part, install)));
        }
        if (c.err != nullptr) {
            EXPECT_TRUE(contains(run.err, c.err));
            // The refusal comes before the host prints anything about a launch.
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_EQ(run.err, "");
        }
        // Checked inside the loop, so that a key left behind is reported with the case that left
        // it.
        EXPECT_FALSE(Machine32BitView.holdsKey());
        EXPECT_FALSE(holdsScratchKeys());
    }
}

constexpr const char* ScratchParent = "Software\\VexaHost";

// A key under HKEY_CURRENT_USER\Software\VexaHost, made as the user or an
// earlier host would have made it.
LONG createUserKey(const std::string& path, DWORD options) {
    // RegCreateKeyExA also makes the missing keys on the way, which plantLeftovers relies on for
    // its deep path. The handle is let go on return, while the key stays until someone deletes it.
    RegistryKey key;
    return RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, key.receive(),
                           nullptr);
}

bool holdsUserKey(const std::string& path) {
    RegistryKey key;
    return RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.receive()) == ERROR_SUCCESS;
}

std::optional<std::string> userValue(const char* name) {
    // The size passed is one less than the buffer, 63 of 64 bytes, so the last byte stays NUL
    // whatever is read. A longer value, one of another type or a missing one all give no result.
    char data[64] = {};
    DWORD size = sizeof data - 1;
    if (RegGetValueA(HKEY_CURRENT_USER, ScratchParent, name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::string(data);
}

// What the user has in the key before the launch. Value and subkey may both be null, which stands
// for an empty key.
struct UserKeyCase {
    const char* name;
    const char* value;   // a value of the user's in the key, or null
    const char* subkey;  // a subkey of the user's, or null
};

// The host keeps its scratch keys below the same parent, so its tidying up could take the user's
// key along. The empty key is the hardest case: nothing in it tells that someone else made it, and
// still it must remain.
TEST_F(HostProgramTest, LaunchWithAnInstallDirectoryKeepsTheUsersOwnKey) {
    const MachineInstallDirectoryOverride machineValue;
    ASSERT_EQ(machineValue.remove(), ERROR_SUCCESS);
    const std::vector<UserKeyCase> cases = {
        {"a key with a value of the user's", "Theme", nullptr},
        {"an empty key of the user's", nullptr, nullptr},
        {"a key with a subkey of the user's", nullptr, "Settings"},
    };
    for (const UserKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Non-volatile, as a key meant to last; the planted scratch keys further down are
        // volatile.
        ASSERT_EQ(createUserKey(ScratchParent, REG_OPTION_NON_VOLATILE), ERROR_SUCCESS);
        if (c.value != nullptr) {
            // The size counts bytes with the closing NUL: four letters and one make 5.
            ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, ScratchParent, c.value, REG_SZ, "dark", 5), ERROR_SUCCESS);
        }
        if (c.subkey != nullptr) {
            ASSERT_EQ(createUserKey(std::string(ScratchParent) + "\\" + c.subkey, REG_OPTION_NON_VOLATILE),
                      ERROR_SUCCESS);
        }
        const HostRun run = runHost("launch 1 in-process --install-dir \"" + sampleInstall() + "\"");
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, exit_status::Started) << run.out << run.err;
        EXPECT_TRUE(holdsUserKey(ScratchParent));
        if (c.value != nullptr) {
            EXPECT_EQ(userValue(c.value), std::optional<std::string>("dark"));
        }
        if (c.subkey != nullptr) {
            EXPECT_TRUE(holdsUserKey(std::string(ScratchParent) + "\\" + c.subkey));
        }
        // Gives the next case a fresh start. The contents go first because RegDeleteKeyA refuses a
        // key that still has subkeys. The results are ignored, since the key may already be gone.
        RegDeleteTreeA(HKEY_CURRENT_USER, ScratchParent);
        RegDeleteKeyA(HKEY_CURRENT_USER, ScratchParent);
    }
}

// The fixture's init and run fail unless they can read a key that every
// machine has.
TEST_F(HostProgramTest, APluginLaunchedWithAnInstallDirectoryReadsTheMachinesRegistry) {
    const MachineInstallDirectoryOverride machineValue;
    ASSERT_EQ(machineValue.remove(), ERROR_SUCCESS);
    ScratchInstall install{failTheTest};
    ASSERT_TRUE(install.create("vexa_host_machine_"));
    const std::string plugin = install.directory() + "\\P.dll";
    ASSERT_TRUE(CopyFileA(inProgramFolder("host-fixtures\\HostFixtureLaunched.dll").c_str(), plugin.c_str(), TRUE));
    ASSERT_TRUE(install.writeFile("PluginsRegisterList.xml", registerDocument({{1, "P.dll", {"InProcess"}}})));
    // Gives no plugin parameter. The same fixture waits for good when it is given parameter 1,
    // which the test of the interrupted launch uses.
    const HostRun run = runHost("launch 1 in-process --encoding utf-8 --install-dir \"" + install.directory() + "\"");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exit_status::Started) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "returned true: the plugin started\n"));
}

bool fileExists(const std::string& path) {
    // A folder counts as existing too, and any failure to read the attributes counts as absent.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The test's own answer to the Ctrl-C it sends to every process of its
// console, the host among them.
BOOL WINAPI ignoreInterrupt(DWORD event) {
    // TRUE tells the system that the event has been dealt with, so the default handler does not
    // end the test process. Other events are passed on and keep their usual effect.
    return event == CTRL_C_EVENT ? TRUE : FALSE;
}

// A console that the test and the host share, for as long as the test runs.
class SharedConsole {
public:
    SharedConsole() {
        // A console of its own: the one a test is started with (none, or
        // one that Wine gives a program without a terminal) may take no
        // events.
        FreeConsole();
        // AllocConsole fails for a process that already has a console, which is why the old one is
        // given up first. The result is kept, because without a console of its own the test cannot
        // send the event.
        own_ = AllocConsole() != FALSE;
        SetConsoleCtrlHandler(ignoreInterrupt, TRUE);
    }
    bool isOwn() const { return own_; }
    // Undoes the constructor in reverse order. The console is freed only if this object made it.
    ~SharedConsole() {
        SetConsoleCtrlHandler(ignoreInterrupt, FALSE);
        if (own_) {
            FreeConsole();
        }
    }
    // A copy would free the console and take away the handler a second time, while the first
    // object still counts on them.
    SharedConsole(const SharedConsole&) = delete;
    SharedConsole& operator=(const SharedConsole&) = delete;

private:
    bool own_ = false;
};

// Whether a scratch key of the host `processId` is there.
bool holdsScratchKeyOf(DWORD processId) {
    RegistryKey parent;
    // Without the parent key there can be no scratch key below it.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ScratchParent, 0, KEY_READ, parent.receive()) != ERROR_SUCCESS) {
        return false;
    }
    // The closing hyphen is part of the match. Without it the prefix for process 12 would also fit
    // a key of process 123, such as Override-123-1.
    const std::string prefix = "Override-" + std::to_string(processId) + "-";
    char name[256];
    for (DWORD index = 0;; ++index) {
        // Set again in each turn, because the call overwrites it with the length of the name
        // found; a short name would otherwise leave too little room for the next. A key name has
        // at most 255 characters, so 256 holds it with its NUL.
        DWORD length = sizeof name;
        // The loop ends at the first failure, normally the end of the list. Any other error also
        // reads as no key found.
        if (RegEnumKeyExA(parent.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            return false;
        }
        // Looking backwards from position 0 finds the prefix at the very start of the name or not
        // at all.
        if (std::string(name, length).rfind(prefix, 0) == 0) {
            return true;
        }
    }
}

// Ctrl-Break takes the same way, but Wine generates no such event (error 6).
TEST_F(HostProgramTest, AnInterruptedLaunchEndsWithAStatusOfItsOwnAndTheNextRemovesItsLeftovers) {
    const MachineInstallDirectoryOverride machineValue;
    ASSERT_EQ(machineValue.remove(), ERROR_SUCCESS);
    ScratchInstall install{failTheTest};
    ASSERT_TRUE(install.create("vexa_host_interrupt_"));
    const std::string plugin = install.directory() + "\\P.dll";
    ASSERT_TRUE(CopyFileA(inProgramFolder("host-fixtures\\HostFixtureLaunched.dll").c_str(), plugin.c_str(), TRUE));
    ASSERT_TRUE(install.writeFile("PluginsRegisterList.xml", registerDocument({{1, "P.dll", {"InProcess"}}})));
    const SharedConsole console;
    // Without a shared console the event could not reach the host, and the test would wait out its
    // bound for nothing.
    ASSERT_TRUE(console.isOwn()) << GetLastError();

    const std::string host = inProgramFolder("VexaHost.exe");
    // Parameter 1: the plugin's init signals, then waits for good.
    std::string commandLine = "\"" + host + "\" launch 1 in-process 1 --install-dir \"" + install.directory() + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // Created suspended because the event below is named after the process id, which is known only
    // once the process exists. The plugin must find the event when it looks for it, so the host
    // may not run before it is created. The child is given the test's console, as no flag asks for
    // another.
    ASSERT_TRUE(CreateProcessA(host.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                               nullptr, &startup, &started));
    const StartedProcess process(started);
    const std::string eventName = "VexaHostFixtureWaiting-" + std::to_string(process.processId);
    // Manual reset and not signalled at first: once the plugin sets it, it stays set, whether or
    // not the test is already waiting.
    const UniqueHandle waiting(CreateEventA(nullptr, TRUE, FALSE, eventName.c_str()));
    ASSERT_TRUE(waiting);
    ResumeThread(process.thread.get());
    // Waits until the plugin is inside init, so that the interrupt strikes in the middle of a
    // launch. Sent earlier, it would hit a host that has no scratch key or log file yet, and the
    // test would prove nothing about them.
    const bool inLaunch = WaitForSingleObject(waiting.get(), TestWaitBoundMs) == WAIT_OBJECT_0;
    EXPECT_TRUE(inLaunch) << "the plugin's init was never reached";
    // Group 0 sends the event to every process on the console, this test included, which is why
    // the ignoring handler is installed. These checks are not fatal: the test has to reach the
    // wait below, which ends the host if need be.
    EXPECT_TRUE(inLaunch && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    if (WaitForSingleObject(process.process.get(), TestWaitBoundMs) != WAIT_OBJECT_0) {
        // The plugin waits for good, so a host that missed the interrupt would stay behind after
        // the test. It is ended and waited for before the failure is reported.
        TerminateProcess(process.process.get(), 99);
        WaitForSingleObject(process.process.get(), TestWaitBoundMs);
        FAIL() << "the host did not end";
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.process.get(), &exitCode);
    EXPECT_EQ(exitCode, static_cast<DWORD>(exit_status::Interrupted));

    const std::string log = temporaryFolder() + "VexaHost-" + std::to_string(process.processId) + ".log";
    // The leftovers must be seen to exist first; otherwise their absence after the next launch
    // would show nothing.
    EXPECT_TRUE(holdsScratchKeyOf(process.processId));
    EXPECT_TRUE(fileExists(log));
    // An ordinary launch with --install-dir does the clearing. Its own exit status is not judged,
    // just what became of the ended host's key and file.
    const HostRun next = runHost("launch 1 --install-dir \"" + install.directory() + "\"");
    ASSERT_TRUE(next.finished);
    EXPECT_FALSE(holdsScratchKeyOf(process.processId));
    EXPECT_FALSE(fileExists(log));
    // Deletes the parent key if it is still there. RegDeleteKeyA does not remove a key with
    // subkeys, so a key below it is not swept away.
    RegDeleteKeyA(HKEY_CURRENT_USER, ScratchParent);
}

// What a host killed mid-launch leaves: its scratch key and its log file.
struct Leftovers {
    std::string key;  // under Software\VexaHost
    std::string log;  // in the temporary folder
};

Leftovers plantLeftovers(const std::string& keyName, const std::string& logName) {
    Leftovers planted{std::string(ScratchParent) + "\\" + keyName, temporaryFolder() + logName};
    // The deep path also creates the scratch key itself and the parent above it. The content
    // stands for the overriding registry branch a host would have set up, so a removal that deals
    // only with empty keys would fail.
    EXPECT_EQ(createUserKey(planted.key + "\\Software\\VexaSetupPath", REG_OPTION_VOLATILE), ERROR_SUCCESS);
    // Opened without sharing, but the handle goes out of scope on return. If it stayed open, the
    // host could not delete the file and the test would blame it for that.
    const UniqueHandle log = UniqueHandle(
        CreateFileA(planted.log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(log) << planted.log;
    return planted;
}

// Plants four pairs of key and log file that differ in one respect each: the owner has ended, the
// owner still runs, the name is nearly right, the id is no number. Just the first pair may
// disappear.
TEST_F(HostProgramTest, ALaunchRemovesWhatHostsThatEndedLeftBehindAndNothingElse) {
    const MachineInstallDirectoryOverride machineValue;
    ASSERT_EQ(machineValue.remove(), ERROR_SUCCESS);
    // A host that is stopped while it holds its leftovers, then killed.
    const std::string host = inProgramFolder("VexaHost.exe");
    std::string commandLine = "\"" + host + "\" --help";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // Suspended and never resumed, so --help is not acted on. The process merely supplies an id
    // that surely belonged to a host which has ended by the time of the launch.
    ASSERT_TRUE(CreateProcessA(host.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                               nullptr, &startup, &started));
    StartedProcess killed(started);
    const std::string killedId = std::to_string(killed.processId);
    const std::string ownId = std::to_string(GetCurrentProcessId());
    const Leftovers ofKilled = plantLeftovers("Override-" + killedId + "-1", "VexaHost-" + killedId + ".log");
    // Uses the id of the test process, which is running throughout, so these must be taken for
    // someone's live files.
    const Leftovers ofRunning = plantLeftovers("Override-" + ownId + "-2", "VexaHost-" + ownId + ".log");
    // The id belongs to the ended host, but the key lacks the closing number and the file has a
    // further extension. A match on the beginning of the name would wrongly take both.
    const Leftovers notAHosts = plantLeftovers("Override-" + killedId, "VexaHost-" + killedId + ".log.txt");
    const Leftovers notNumbered = plantLeftovers("Override-x-1", "VexaHost-x.log");
    ASSERT_TRUE(TerminateProcess(killed.process.get(), 1));
    // TerminateProcess returns before the process is gone, and a launch started too early would
    // still find it running and spare its leftovers.
    ASSERT_EQ(WaitForSingleObject(killed.process.get(), TestWaitBoundMs), WAIT_OBJECT_0);
    // Assigning an empty object lets go of the handles; while one is open, the system keeps the
    // ended process known under its id. The id itself was copied into the names above beforehand.
    killed = StartedProcess();

    // An empty install makes the launch fail, which shows that the clearing does not depend on a
    // plugin starting.
    ScratchInstall empty{failTheTest};
    ASSERT_TRUE(empty.create("vexa_host_leftovers_"));
    const HostRun run = runHost("launch 1 --install-dir \"" + empty.directory() + "\"");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exit_status::NotStarted) << run.out << run.err;
    EXPECT_FALSE(holdsUserKey(ofKilled.key));
    EXPECT_FALSE(fileExists(ofKilled.log));
    for (const Leftovers* kept : {&ofRunning, &notAHosts, &notNumbered}) {
        SCOPED_TRACE(kept->key);
        EXPECT_TRUE(holdsUserKey(kept->key));
        EXPECT_TRUE(fileExists(kept->log));
        DeleteFileA(kept->log.c_str());
    }
    // Matters when the check above failed: the file would otherwise stay in the temporary folder
    // after the test.
    DeleteFileA(ofKilled.log.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, ScratchParent);
    RegDeleteKeyA(HKEY_CURRENT_USER, ScratchParent);
}

// ---------------------------------------------------------------------------
// The sample install, named in the machine's registry

class SampleInstallTest : public HostProgramTest {
protected:
    void SetUp() override {
        // The base creates the scratch directory that every run writes its output to.
        HostProgramTest::SetUp();
        ASSERT_FALSE(sampleInstall().empty());
        // From here the launches need no --install-dir, which is what allows out-of-process
        // launches in these tests.
        ASSERT_EQ(machineValue_.set(sampleInstall()), ERROR_SUCCESS);
    }

    // A member and not a local of SetUp, so the value stays set for the whole test and is put back
    // when the fixture goes, also after a fatal failure in the test.
    MachineInstallDirectoryOverride machineValue_;
};

// The process id in the greeting tells where the plugin ran. With an empty parameter the result is
// the beginning of any greeting from that process, which suits a check that there is none.
std::string pluginGreeting(DWORD processId, const std::string& parameter) {
    return "GreetingPlugin: hello from process " + std::to_string(processId) + ", " + parameter;
}

// Stops before the thread id, which a test cannot know.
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
    // The id is that of the host itself, so this line proves that the plugin ran inside the host
    // and received the parameter 42.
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
    // The empty parameter makes this cover every greeting from the host's own process, so the
    // plugin must not have run there as well.
    EXPECT_FALSE(contains(run.out, pluginGreeting(run.processId, "")));
    // The launcher's own lines are GBK; this one reaches the output as UTF-8.
    EXPECT_TRUE(contains(run.out, logLinePrefix(run.processId)));
    // The literal is split before the 1 because a hex escape takes in every hex digit that
    // follows: written together, \\x9a1 would be read as one escape and not as a byte and a digit.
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
    for (const char* encoding : {"utf-8", "gbk"}) {
        SCOPED_TRACE(encoding);
        const HostRun run = runHost(std::string("launch 1 out-of-process --encoding ") + encoding);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, exit_status::NotStarted);
        // This line is plain ASCII, which has the same bytes in UTF-8 and GBK, so it needs no
        // conversion. The library's line below does.
        EXPECT_TRUE(
            contains(run.out, "runPlugin(1, out-of-process (2), 0) returned false: the plugin did not start\n"));
        const std::string expected = std::string(encoding) == "gbk" ? toGbk(registerFailed) : registerFailed;
        // An empty text would mean that the conversion gave nothing; the test then stops here
        // instead of looking for a log line without its message.
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(contains(run.out, " ERROR 2048/7 " + expected + "\n"));
    }
}

TEST_F(SampleInstallTest, ExplainReadsTheRegistrysInstallDirectory) {
    const HostRun run = runHost("explain 3 in-process");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exit_status::Started) << run.out << run.err;
    // Without --install-dir the output must also say where the directory came from, in the line
    // directly before it.
    EXPECT_TRUE(contains(run.out, "From HKEY_LOCAL_MACHINE\\Software\\VexaSetupPath:\nInstall directory: " +
                                      sampleInstall() + "\n"));
    EXPECT_TRUE(contains(run.out, "3 entries"));
    EXPECT_TRUE(contains(run.out, "Plugin 3, selector in-process (1): starts in-process\n"));
}

TEST_F(SampleInstallTest, AGivenLogFileKeepsItsLinesAndShowsOnlyTheCallsOwn) {
    const std::string logPath = scratch_.directory() + "\\given.log";
    ASSERT_TRUE(scratch_.writeFile("given.log", "an earlier line\r\n"));
    // Set in the test process for the child to inherit, and cleared right after the run, before
    // any check that could leave the test early. A variable left set would send the log of later
    // tests to this file.
    SetEnvironmentVariableA(LogFileVariable, logPath.c_str());
    const HostRun run = runHost("launch 1 any 7 --encoding utf-8");
    SetEnvironmentVariableA(LogFileVariable, nullptr);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exit_status::Started);
    EXPECT_TRUE(contains(run.out, "Log lines of the call (" + logPath + "):\n"));
    // The host has to tell the lines of this call from what the file already held.
    EXPECT_FALSE(contains(run.out, "an earlier line"));
    const std::string kept = readFileBytes(logPath);
    // The old line must still open the file, byte for byte with its line end, so the file was
    // added to and not written anew.
    EXPECT_EQ(kept.rfind("an earlier line\r\n", 0), 0u);
    EXPECT_TRUE(contains(kept, pluginGreeting(run.processId, "parameter 7")));
}

TEST_F(SampleInstallTest, TheHostsOwnLogFileGoesWithIt) {
    const HostRun run = runHost("launch 1 --encoding utf-8");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exit_status::Started);
    // The name is made from the host's process id, so hosts running side by side do not share a
    // file. The test on leftovers uses the same pattern.
    const std::string ownLog = temporaryFolder() + "VexaHost-" + std::to_string(run.processId) + ".log";
    EXPECT_EQ(GetFileAttributesA(ownLog.c_str()), INVALID_FILE_ATTRIBUTES) << ownLog;
}

// A log file variable that names an endless device must not keep the host
// reading.
TEST_F(SampleInstallTest, ALogFileVariableNamingAnEndlessDeviceDoesNotHoldTheLaunch) {
    // The endless device is reached through drive Z:, which a machine may lack. Failing here with
    // a clear message is better than passing without having tried the device.
    ASSERT_NE(GetFileAttributesA("Z:\\dev"), INVALID_FILE_ATTRIBUTES) << "this prefix has no drive Z:";
    SetEnvironmentVariableA(LogFileVariable, EndlessFile);
    const HostRun run = runHost("launch 1 in-process --encoding utf-8");
    SetEnvironmentVariableA(LogFileVariable, nullptr);
    // A host that read the file to its end would not finish, and the run would be stopped at the
    // bound.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, exit_status::Started) << run.out << run.err;
}

// A log file variable that the log library cannot write to: the host says
// why, rather than send the user to the maker's log library.
TEST_F(SampleInstallTest, ALogFileThatCannotBeWrittenIsNamedWithItsReason) {
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {scratch_.directory(), "which is a folder: "},
        {scratch_.directory() + "\\no such folder\\lines.log", "which does not exist and could not be made: "},
        {"NUL", "which is a device, not a file on a disk: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        SetEnvironmentVariableA(LogFileVariable, c.path.c_str());
        const HostRun run = runHost("launch 1 in-process --encoding utf-8");
        SetEnvironmentVariableA(LogFileVariable, nullptr);
        ASSERT_TRUE(run.finished);
        // A log that cannot be written does not stop the plugin, so the launch still counts as
        // started.
        EXPECT_EQ(run.exitCode, exit_status::Started) << run.out << run.err;
        EXPECT_TRUE(contains(run.out, "The call wrote no log line (" + c.path + ").\nVEXA_LOG_FILE names " + c.path +
                                          ", " + c.reason))
            << run.out;
        // The hint at another log library belongs to a run without any log file variable, as the
        // last test below expects it. Here a better reason is known, and the hint would mislead.
        EXPECT_FALSE(contains(run.out, "the maker's own log library")) << run.out;
    }
}

// Written as a setup that stores the value in another type would write it.
LONG setMachineValue(DWORD type, const std::string& text) {
    RegistryKey key;
    // The 32-bit view is asked for by name; a 64-bit test would otherwise write to a different key
    // from the one the host is meant to read.
    const LONG created = RegCreateKeyExA(HKEY_LOCAL_MACHINE, support::MachineInstallDirectoryKey, 0, nullptr, 0,
                                         KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, key.receive(), nullptr);
    if (created != ERROR_SUCCESS) {
        return created;
    }
    // A null name means the key's default value. The size has 1 added so that the closing NUL is
    // stored with the text.
    return RegSetValueExA(key.get(), nullptr, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size()) + 1);
}

TEST_F(SampleInstallTest, ExplainSaysWhatOfTheRegistrysValueTheLaunchUsesAsItStands) {
    const struct {
        DWORD type;
        std::string value;
        std::vector<std::string> said;
    } cases[] = {
        {REG_SZ,
         sampleInstall() + " ",
         {"From HKEY_LOCAL_MACHINE\\Software\\VexaSetupPath:\nThe value \"" + sampleInstall() +
              " \" ends with a blank, which runPlugin keeps as part of the path.\n",
          "Install directory: \"" + sampleInstall() + " \"\n"}},
        {REG_EXPAND_SZ,
         sampleInstall(),
         {"The value is of type REG_EXPAND_SZ, which runPlugin uses as it stands, unexpanded.\n",
          "Install directory: " + sampleInstall() + "\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Writes over the value that SetUp stored, in the same key. The fixture's override still
        // puts back what was there before the test.
        ASSERT_EQ(setMachineValue(c.type, c.value), ERROR_SUCCESS);
        const HostRun run = runHost("explain 1");
        ASSERT_TRUE(run.finished);
        for (const std::string& part : c.said) {
            EXPECT_TRUE(contains(run.out, part));
        }
    }
}

// Uses the plain fixture because the sample install's would set the very value that has to be
// missing.
TEST_F(HostProgramTest, WithoutAnInstallDirectoryLaunchFailsSilentlyAndExplainAsksForOne) {
    const MachineInstallDirectoryOverride machineValue;
    ASSERT_EQ(machineValue.remove(), ERROR_SUCCESS);

    const HostRun launch = runHost("launch 1 --encoding utf-8");
    ASSERT_TRUE(launch.finished);
    // The two commands differ here. The launch goes ahead, runPlugin returns false, and the status
    // is NotStarted. Explain has no register to look at without a directory, so it ends with
    // SetupError and writes to the error output.
    EXPECT_EQ(launch.exitCode, exit_status::NotStarted);
    EXPECT_TRUE(contains(launch.out, "Install directory: not set (HKEY_LOCAL_MACHINE\\Software\\VexaSetupPath"));
    EXPECT_TRUE(contains(launch.out,
                         "The call wrote no log line.\nOnly the log library of this package writes to "
                         "the file named by VEXA_LOG_FILE; with the maker's own log library"));
    EXPECT_TRUE(contains(launch.out, "Without the install directory runPlugin fails before writing any log line.\n"));

    const HostRun explain = runHost("explain 1");
    ASSERT_TRUE(explain.finished);
    EXPECT_EQ(explain.exitCode, exit_status::SetupError);
    EXPECT_TRUE(contains(explain.err, "VexaHost: the install directory is not set"));
    EXPECT_TRUE(contains(explain.err, "(name one with --install-dir)"));
}

}  // namespace
}  // namespace vexa::test
