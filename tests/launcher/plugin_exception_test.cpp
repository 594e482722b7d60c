// A 64-bit plugin whose factory, setParameter, init or run lets an exception
// out. 64-bit Windows unwinds through the frames of every module, so the
// launch takes the exception as that call's failure and runPlugin answers
// false with the lines of that failure. Built for 64-bit only: a 32-bit
// MinGW module unwinds with tables that its own copy of GCC's runtime
// registered, which know no frame of another module, so the plugin's throw
// ends the process before any frame of the launcher is reached.
#include "tests/helpers/selector_values.h"
#include "tests/helpers/test_rows.h"
#include "tests/launcher/launch_log_lines.h"
#include "tests/launcher/launcher_test_support.h"

#include <string>
#include <vector>

namespace {

using namespace vexa::test;
using vexa::support::RowName;
using vexa::support::operator<<;

constexpr int PluginNumber = 3;
constexpr int Parameter = 5;

struct ThrowingCall {
    std::string name;
    const char* module;
    // What the plugin records before its exception.
    std::string calls;
    // The line of the step that failed, between the launch's first two
    // lines and its closing line; none for setParameter, whose answer the
    // launch never reads.
    std::vector<LogLine> stepLines;
};

class PluginException : public LauncherTest, public ::testing::WithParamInterface<ThrowingCall> {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        clearPluginCalls(GetParam().module);
        writeRegister({{PluginNumber, inProgramFolder(GetParam().module), {"InProcess"}}});
    }
};

TEST_P(PluginException, FailsTheStepOfThatCall) {
    EXPECT_FALSE(runPlugin(PluginNumber, InProcessOnlyValue, Parameter));

    std::vector<LogLine> expected = inProcessLaunchLines(inProgramFolder(GetParam().module));
    expected.insert(expected.end(), GetParam().stepLines.begin(), GetParam().stepLines.end());
    expected.push_back(inProcessLaunchFailedLine());
    EXPECT_EQ(log_.lines(), expected);
    EXPECT_EQ(launchCalls(GetParam().module), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    RunPlugin, PluginException,
    ::testing::Values(
        ThrowingCall{"FactoryThrows", "ThrowingPluginFactory.dll", "create;", {errorLine("创建插件对象失败")}},
        ThrowingCall{"SetParameterThrows", "ThrowingPluginSetParameter.dll", "create;setParameter(5);", {}},
        ThrowingCall{
            "InitThrows", "ThrowingPluginInit.dll", "create;setParameter(5);init;", {errorLine("pPlug->init()失败")}},
        ThrowingCall{"InitThrowsAnInt",
                     "ThrowingPluginInitInt.dll",
                     "create;setParameter(5);init;",
                     {errorLine("pPlug->init()失败")}},
        ThrowingCall{
            "RunThrows", "ThrowingPluginRun.dll", "create;setParameter(5);init;run;", {errorLine("pPlug->run()失败")}}),
    RowName{});

}  // namespace
