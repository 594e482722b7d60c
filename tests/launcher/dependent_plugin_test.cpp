// Where a launch takes a plugin's own DLLs from: DependentPlugin.dll imports
// helper.dll, which lies beside it; a planted helper.dll of the same name
// lies in the host's current directory. In process and through the sample
// install's runtime, which inherits the host's current directory, the plugin
// gets the DLL beside it or none, and writes to the log which one it got.
#include "launcher/run_plugin_arguments.h"
#include "support/win32/machine_install_directory.h"
#include "tests/helpers/test_rows.h"
#include "tests/helpers/win32/current_directory.h"
#include "tests/launcher/launch_log_lines.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/test_runtime_control.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace vexa::test;
using vexa::support::MachineInstallDirectoryOverride;
using vexa::support::RowName;
using vexa::support::operator<<;

constexpr int PluginNumber = 7;
constexpr const char* PluginFileName = "DependentPlugin.dll";
constexpr const char* HelperFileName = "helper.dll";
constexpr const char* PluginsFolder = "Plugins";
constexpr const char* GenuineHelper = "genuine";
constexpr const char* PlantedHelper = "planted";
// A launch adds one to the module's load count; no case launches more often.
constexpr int MostLoadsOfOneCase = 4;

// The fixture modules as built, in folders of their own below the bin
// folder, so that the test program's own folder holds no helper.dll.
std::string fixtureFolder() {
    return inProgramFolder("dependent-plugin");
}
std::string builtHelper(const std::string& identity) {
    return fixtureFolder() + "\\" + identity + "\\" + HelperFileName;
}

bool copyInto(const std::string& source, const std::string& folder, const std::string& fileName) {
    return CopyFileA(source.c_str(), (folder + "\\" + fileName).c_str(), FALSE) != FALSE;
}

// Where the two helper.dll files lie when the launch begins.
struct HelperPlaces {
    bool genuineBesidePlugin;
    bool plantedInCurrentDirectory;
};

struct DependentLaunch {
    std::string name;
    bool inProcess;
    HelperPlaces helpers;
    // The plugin starts, with the genuine helper, only when that lies beside it.
    bool starts() const { return helpers.genuineBesidePlugin; }
};

std::vector<DependentLaunch> dependentLaunches() {
    std::vector<DependentLaunch> launches;
    for (const bool inProcess : {true, false}) {
        const std::string kind = inProcess ? "InProcess" : "OutOfProcess";
        launches.push_back({kind + "HelperBesideThePlugin", inProcess, {true, false}});
        launches.push_back({kind + "PlantedHelperInTheCurrentDirectoryToo", inProcess, {true, true}});
        launches.push_back({kind + "HelperOnlyInTheCurrentDirectory", inProcess, {false, true}});
    }
    return launches;
}

// What the process that loads the plugin logs: the plugin's line naming its
// helper, or the load failure.
std::vector<LogLine> pluginLoadLines(const std::string& modulePath, bool loaded) {
    std::vector<LogLine> lines = inProcessLaunchLines(modulePath);
    if (loaded) {
        lines.push_back(messageLine(std::string("DependentPlugin: helper.dll is the ") + GenuineHelper + " one"));
    } else {
        lines.push_back(errorLine("加载" + modulePath + "失败"));
        lines.push_back(inProcessLaunchFailedLine());
    }
    return lines;
}

// The whole log of a launch: out of process, the runtime writes the
// in-process lines between the launch's first line and its reading of the
// result, since it connects only after its own launch has ended.
std::vector<LogLine> expectedLines(const DependentLaunch& launch, const std::string& modulePath) {
    std::vector<LogLine> loadLines = pluginLoadLines(modulePath, launch.starts());
    if (launch.inProcess) {
        return loadLines;
    }
    const int result = launch.starts() ? 1 : 0;
    std::vector<LogLine> lines{outOfProcessStartLine()};
    lines.insert(lines.end(), loadLines.begin(), loadLines.end());
    lines.push_back(messageLine("VexaRunTime: plugin " + std::to_string(PluginNumber) + " " +
                                (launch.starts() ? "started" : "not started") + ", sending " + std::to_string(result)));
    lines.push_back(resultReadStartLine());
    lines.push_back(resultLine(result));
    if (!launch.starts()) {
        lines.push_back(outOfProcessLaunchFailedLine());
    }
    return lines;
}

// The host and the runtime read one install directory: the machine's, since
// the runtime reads it in its own process.
class DependentPluginLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(machine_) << "cannot read the machine's install directory: error " << machine_.error();
        ASSERT_TRUE(install_.create("vexa_dependent_install"));
        ASSERT_EQ(machine_.set(install_.directory()), ERROR_SUCCESS);
        ASSERT_TRUE(currentFolder_.create("vexa_current_directory"));
        ASSERT_TRUE(log_.start());
        runPlugin_ = launcherRunPlugin();
        ASSERT_NE(runPlugin_, nullptr) << "VexaPluginLauncher.dll or its runPlugin export not found";
        ASSERT_TRUE(install_.createSubdirectory(PluginsFolder));
        ASSERT_TRUE(copyInto(fixtureFolder() + "\\" + PluginFileName, pluginsFolder(), PluginFileName));
        // A helper.dll loaded by an earlier case would serve this one by its name.
        ASSERT_EQ(GetModuleHandleA(HelperFileName), nullptr);
    }

    void TearDown() override {
        // A plugin loaded in this process keeps its files: the next case must
        // load its own helper.dll, and the scratch folders must go.
        // Asked again before each release: once the module is gone its old
        // handle may name whatever the loader puts at that address next.
        for (int load = 0; load < MostLoadsOfOneCase; ++load) {
            const HMODULE plugin = GetModuleHandleA(modulePath().c_str());
            if (plugin == nullptr) {
                break;
            }
            FreeLibrary(plugin);
        }
        EXPECT_EQ(GetModuleHandleA(HelperFileName), nullptr);
    }

    std::string pluginsFolder() const { return install_.directory() + "\\" + PluginsFolder; }
    std::string modulePath() const { return pluginsFolder() + "\\" + PluginFileName; }

    void writeRegister(const std::vector<RegisterEntry>& entries) const {
        ASSERT_TRUE(install_.writeRegister(registerDocument(entries)));
    }

    void placeHelpers(const HelperPlaces& places) const {
        if (places.genuineBesidePlugin) {
            ASSERT_TRUE(copyInto(builtHelper(GenuineHelper), pluginsFolder(), HelperFileName));
        }
        if (places.plantedInCurrentDirectory) {
            ASSERT_TRUE(copyInto(builtHelper(PlantedHelper), currentFolder_.directory(), HelperFileName));
        }
    }

    // The launch in this process loads the launcher from the program's
    // folder, so the install needs no more than the runtime's own files.
    void installRuntime() const {
        for (const char* file : SampleRuntimeFiles) {
            ASSERT_TRUE(copyInto(sampleInstall() + "\\" + file, install_.directory(), file)) << file;
        }
    }

    // The launch, with the planted helper's folder as the current directory.
    bool launchFromThePlantedFolder(int selector) const {
        const CurrentDirectory planted(currentFolder_.directory());
        EXPECT_TRUE(planted.isSet()) << "cannot enter " << currentFolder_.directory();
        return planted.isSet() && runPlugin_(PluginNumber, selector, vexa::NoParameter);
    }

    // The runtime runs on after the launch; its files go with the scratch
    // install only once it has ended.
    void awaitRuntimeEnd() const {
        const vexa::UniqueHandle runtime = openRuntimeStartedFrom(install_.directory());
        if (runtime && WaitForSingleObject(runtime.get(), TestWaitBoundMs) != WAIT_OBJECT_0) {
            TerminateProcess(runtime.get(), 1);
            ADD_FAILURE() << "the runtime did not end after its windowless plugin";
        }
    }

    const MachineInstallDirectoryOverride machine_;
    ScratchInstall install_{failTheTest};
    ScratchInstall currentFolder_{failTheTest};
    LogCapture log_;
    RunPluginFunction runPlugin_ = nullptr;
};

class WhereTheHelperLies : public DependentPluginLaunch, public ::testing::WithParamInterface<DependentLaunch> {};

TEST_P(WhereTheHelperLies, TheLaunchTakesOnlyTheHelperBesideThePlugin) {
    const DependentLaunch& launch = GetParam();
    placeHelpers(launch.helpers);
    if (!launch.inProcess) {
        installRuntime();
    }
    ASSERT_FALSE(HasFatalFailure());
    writeRegister({{PluginNumber,
                    std::string(PluginsFolder) + "\\" + PluginFileName,
                    {launch.inProcess ? "InProcess" : "OutProcess"}}});

    const bool started = launchFromThePlantedFolder(vexa::AnyRunMode);
    if (!launch.inProcess) {
        awaitRuntimeEnd();
    }

    EXPECT_EQ(started, launch.starts());
    EXPECT_EQ(log_.lines(), expectedLines(launch, modulePath()));
}

INSTANTIATE_TEST_SUITE_P(DependentPlugin, WhereTheHelperLies, ::testing::ValuesIn(dependentLaunches()), RowName{});

// The folder of the module is known only from a fully qualified path; a
// register that names the module otherwise (here with a blank before its
// drive, which the lookup keeps) gets the failure of a module that cannot
// be loaded, as any other path that names no module does.
TEST_F(DependentPluginLaunch, AModulePathThatIsNotFullyQualifiedFailsAsALoadFailure) {
    placeHelpers({true, true});
    ASSERT_FALSE(HasFatalFailure());
    const std::string registered = " " + modulePath();
    writeRegister({{PluginNumber, registered, {"InProcess"}}});

    EXPECT_FALSE(launchFromThePlantedFolder(vexa::InProcessOnly));
    EXPECT_EQ(log_.lines(), pluginLoadLines(registered, false));
}

}  // namespace
