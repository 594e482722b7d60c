// A 64-bit library and modules of the 32-bit build: a plugin is loaded into
// the host's process, so one of the other architecture cannot be, and fails
// like any module that does not load; the runtime runs in a process of its
// own, so a 32-bit one answers a 64-bit launch over the pipe as usual. The
// 32-bit modules are those of the 32-bit build, made beside this one.
#include "tests/helpers/abandonable_task.h"
#include "tests/helpers/module_architecture.h"
#include "tests/helpers/selector_values.h"
#include "tests/launcher/launch_log_lines.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/test_runtime_control.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vexa::test;

constexpr int HostParameter = 42;
// The test runtime sends its plugin number back; a negative one shows that
// all four bytes crossed from the 32-bit writer to the 64-bit reader.
constexpr int AnsweredNumber = -12;

// The 32-bit build's modules, in the folder where this build makes them.
std::string otherArchitectureFolder() {
    return programFolder() + "\\..\\win32-test-modules\\bin";
}
std::string otherArchitecturePlugin() {
    return otherArchitectureFolder() + "\\" + GoodPlugin;
}
std::string otherArchitectureRuntime() {
    return otherArchitectureFolder() + "\\test-runtime\\" + RuntimeFileName;
}

class OtherArchitecture : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        ASSERT_EQ(moduleArchitecture(inProgramFolder("VexaPluginLauncher.dll")), "64-bit");
    }
};

TEST_F(OtherArchitecture, APluginOfThe32BitBuildFailsToLoadWithTheLoadFailureLines) {
    const std::string plugin = absolutePath(otherArchitecturePlugin());
    ASSERT_EQ(moduleArchitecture(plugin), "32-bit") << plugin;
    writeRegister({{7, plugin, {"InProcess"}}});

    EXPECT_FALSE(runPlugin(7, InProcessOnlyValue, HostParameter));

    std::vector<LogLine> expected = inProcessLaunchLines(plugin);
    expected.push_back(errorLine("加载" + plugin + "失败"));
    expected.push_back(inProcessLaunchFailedLine());
    EXPECT_EQ(log_.lines(), expected);
    EXPECT_EQ(GetModuleHandleA(plugin.c_str()), nullptr);
}

TEST_F(OtherArchitecture, TheRuntimeOfThe32BitBuildAnswersOverThePipe) {
    TestRuntimeControl runtime;
    ASSERT_TRUE(runtime.start());
    const std::string runtimePath = installDirectory() + "\\" + RuntimeFileName;
    ASSERT_TRUE(CopyFileA(otherArchitectureRuntime().c_str(), runtimePath.c_str(), FALSE))
        << otherArchitectureRuntime();
    ASSERT_EQ(moduleArchitecture(runtimePath), "32-bit");
    writeRegister({{AnsweredNumber, "NeverLoaded.dll", {"OutProcess"}}});

    const RunPluginFunction run = runPlugin_;
    AbandonableTask<bool> launch([run] { return run(AnsweredNumber, OutOfProcessOnlyValue, HostParameter); });
    EXPECT_EQ(launch.resultWithin(std::chrono::milliseconds(TestWaitBoundMs)), std::optional<bool>(true));

    EXPECT_EQ(log_.lines(), answeredLines(AnsweredNumber));
    EXPECT_EQ(runtime.starts(),
              (std::vector<RuntimeStartRecord>{{runtimePath, runtimePath + " " + std::to_string(AnsweredNumber)}}));
}

}  // namespace
