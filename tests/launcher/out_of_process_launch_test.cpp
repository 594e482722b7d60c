// runPlugin's launch through the runtime process, end to end under Wine: the
// test runtime in a scratch install directory answers over the result pipe
// as its plugin number tells it, and records how it was started.
#include "tests/helpers/abandonable_task.h"
#include "tests/helpers/selector_values.h"
#include "tests/helpers/test_rows.h"
#include "tests/helpers/win32/program_copy.h"
#include "tests/launcher/launch_log_lines.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/test_runtime_control.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace vexa::test;
using vexa::support::RowName;
using vexa::support::operator<<;
namespace runtime = vexa::test_runtime;

// Never reaches the runtime: only the plugin number goes there.
constexpr int HostParameter = 4321;
// A plugin number the test runtime answers with a plain 1.
constexpr int AnswersOne = 1;

// Set for the copy of this program that the two-process test starts: the
// install directory that copy launches from.
constexpr const char* ChildInstallVariable = "VEXA_OUT_OF_PROCESS_TEST_CHILD";

// Registers `numbers` for the runtime process alone. The module path is
// never used by that launch, so it names no file.
std::vector<RegisterEntry> outOfProcessEntries(const std::vector<int>& numbers) {
    std::vector<RegisterEntry> entries;
    entries.reserve(numbers.size());
    for (const int number : numbers) {
        entries.push_back({number, "NeverLoaded.dll", {"OutProcess"}});
    }
    return entries;
}

class OutOfProcessLaunch : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        ASSERT_TRUE(runtime_.start());
        ASSERT_TRUE(TestRuntimeControl::installInto(installDirectory()));
    }

    void registerNumbers(const std::vector<int>& numbers) { writeRegister(outOfProcessEntries(numbers)); }

    std::string runtimePath() const { return installDirectory() + "\\VexaRunTime.exe"; }
    RuntimeStartRecord expectedStart(int number) const {
        return {runtimePath(), runtimePath() + " " + std::to_string(number)};
    }

    // A launch on a thread of its own, for the tests that act while it waits.
    AbandonableTask<bool> startLaunch(int number) const {
        return AbandonableTask<bool>(
            [run = runPlugin_, number] { return run(number, OutOfProcessOnlyValue, HostParameter); });
    }
    // The launch's result, or empty when it has not ended within the bound.
    // The gate is opened only afterwards, so that a runtime held there is
    // still running when the launch ends, and is let go in any case.
    std::optional<bool> resultWithinBound(AbandonableTask<bool>& launch) const {
        const std::optional<bool> result = launch.resultWithin(std::chrono::milliseconds(TestWaitBoundMs));
        runtime_.openGate();
        return result;
    }
    // A whole launch, given up when it does not end within the bound.
    std::optional<bool> launch(int number) const {
        AbandonableTask<bool> launch = startLaunch(number);
        return resultWithinBound(launch);
    }

    // Two launches at once: one answered with 1, one refused at the pipe
    // before it started a runtime. Which thread wrote first is not fixed.
    void expectOneAnsweredAndOneRefused() const {
        std::vector<std::vector<LogLine>> logs;
        for (const auto& [thread, lines] : log_.linesByThread()) {
            logs.push_back(lines);
        }
        const std::vector<std::vector<LogLine>> expected{answeredLines(1), pipeBusyLines()};
        EXPECT_TRUE(std::is_permutation(logs.begin(), logs.end(), expected.begin(), expected.end()))
            << ::testing::PrintToString(logs);
        EXPECT_EQ(runtime_.starts(), std::vector<RuntimeStartRecord>{expectedStart(runtime::WaitsForGateThenSendsOne)});
    }

    TestRuntimeControl runtime_;
};

// --- What the runtime answers ---

struct AnswerCase {
    const char* name;
    int number;
    bool started;
    std::vector<LogLine> lines;
};

class RuntimeAnswer : public OutOfProcessLaunch, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(RuntimeAnswer, DecidesTheResultAndTheLines) {
    const AnswerCase& answer = GetParam();
    registerNumbers({answer.number});

    EXPECT_EQ(launch(answer.number), std::optional<bool>(answer.started));
    EXPECT_EQ(log_.lines(), answer.lines);
    EXPECT_EQ(runtime_.starts(), std::vector<RuntimeStartRecord>{expectedStart(answer.number)});
}

INSTANTIATE_TEST_SUITE_P(
    OutOfProcessLaunch, RuntimeAnswer,
    ::testing::Values(
        AnswerCase{"SendsOne", 1, true, answeredLines(1)}, AnswerCase{"SendsZero", 0, false, answeredLines(0)},
        AnswerCase{"SendsNegative", -12, true, answeredLines(-12)},
        AnswerCase{"SendsIntMin", INT_MIN, true, answeredLines(INT_MIN)},
        AnswerCase{"SendsIntMax", INT_MAX, true, answeredLines(INT_MAX)},
        // FF FF and no more: the missing high-order bytes count as 0, so no sign.
        AnswerCase{"SendsTwoBytes", runtime::WritesTwoBytes, true, answeredLines(runtime::TwoBytesResult)},
        AnswerCase{"ClosesWithoutWriting", runtime::ClosesWithoutWriting, false, resultReadFailedLines()},
        // The launch ends when the runtime does, instead of waiting for ever.
        AnswerCase{"ExitsWithoutConnecting", runtime::ExitsWithoutConnecting, false, pipeConnectFailedLines()},
        AnswerCase{"ConnectsLate", runtime::ConnectsLate, true, answeredLines(1)}),
    RowName{});

// The launch returns with the answer; the runtime keeps running on its own.
TEST_F(OutOfProcessLaunch, DoesNotWaitForTheRuntimeToEnd) {
    registerNumbers({runtime::SendsOneThenWaitsForGate});

    EXPECT_EQ(launch(runtime::SendsOneThenWaitsForGate), std::optional<bool>(true));
    EXPECT_EQ(log_.lines(), answeredLines(1));
}

// --- Starting the runtime ---

TEST_F(OutOfProcessLaunch, MissingRuntimeLogsTheErrorCodeAndFreesThePipe) {
    registerNumbers({AnswersOne});
    ASSERT_TRUE(DeleteFileA(runtimePath().c_str()));

    EXPECT_EQ(launch(AnswersOne), std::optional<bool>(false));
    EXPECT_EQ(log_.lines(), (std::vector<LogLine>{outOfProcessStartLine(),
                                                  errorLine("创建进程失败,errorCode:" +
                                                            std::to_string(ERROR_FILE_NOT_FOUND) + "-loadOutProc"),
                                                  outOfProcessLaunchFailedLine()}));

    // The pipe went with the failed launch: the next one gets it.
    ASSERT_TRUE(TestRuntimeControl::installInto(installDirectory()));
    ASSERT_TRUE(log_.start());
    EXPECT_EQ(launch(AnswersOne), std::optional<bool>(true));
    EXPECT_EQ(log_.lines(), answeredLines(1));
}

// The program is named explicitly, so the unquoted blank cannot make the
// platform start "<install>\Vexa.exe" with the rest as arguments.
TEST_F(OutOfProcessLaunch, InstallDirectoryWithBlanksStartsTheRuntimeThere) {
    const std::string blankDirectory = installDirectory() + "\\Vexa Suite";
    ASSERT_TRUE(install_.createSubdirectory("Vexa Suite"));
    ASSERT_TRUE(TestRuntimeControl::installInto(blankDirectory));
    ASSERT_TRUE(TestRuntimeControl::installInto(installDirectory(), "Vexa.exe"));
    ASSERT_TRUE(
        install_.writeFile("Vexa Suite\\PluginsRegisterList.xml", registerDocument(outOfProcessEntries({AnswersOne}))));
    ASSERT_EQ(registry_.setInstallDirectory(blankDirectory), ERROR_SUCCESS);

    EXPECT_EQ(launch(AnswersOne), std::optional<bool>(true));
    const std::string runtimeInBlankDirectory = blankDirectory + "\\VexaRunTime.exe";
    EXPECT_EQ(runtime_.starts(),
              (std::vector<RuntimeStartRecord>{
                  {runtimeInBlankDirectory, runtimeInBlankDirectory + " " + std::to_string(AnswersOne)}}));
}

// --- Who may answer ---

// Any local program can open the pipe by name. One that gets in first and
// sends 1 must not decide a launch whose runtime sends 0.
TEST_F(OutOfProcessLaunch, ClientOfAnotherProcessIsNotHeard) {
    registerNumbers({runtime::WaitsForGateThenSendsZero});
    AbandonableTask<bool> launch = startLaunch(runtime::WaitsForGateThenSendsZero);
    ASSERT_TRUE(runtime_.waitUntilStarted());

    // The runtime waits at the gate, so this client is the first. The
    // launcher cuts it off as soon as it has connected, so whether its 1
    // lands in the pipe first is a race the test cannot decide; either way
    // the runtime's 0 must decide the launch.
    const vexa::UniqueHandle stranger = connectStranger();
    ASSERT_TRUE(stranger) << GetLastError();
    strangerSendsOne(stranger);
    runtime_.openGate();

    EXPECT_EQ(resultWithinBound(launch), std::optional<bool>(false));
    EXPECT_EQ(log_.lines(), answeredLines(0));
    // The stranger was disconnected, not merely ignored.
    EXPECT_FALSE(strangerSendsOne(stranger));
}

// --- One launch at a time on the machine ---

TEST_F(OutOfProcessLaunch, SecondLaunchOfAnotherThreadFailsAtThePipe) {
    registerNumbers({runtime::WaitsForGateThenSendsOne, AnswersOne});
    AbandonableTask<bool> first = startLaunch(runtime::WaitsForGateThenSendsOne);
    ASSERT_TRUE(runtime_.waitUntilStarted());

    // The first launch waits at the gate meanwhile, holding the pipe.
    AbandonableTask<bool> second = startLaunch(AnswersOne);
    EXPECT_EQ(second.resultWithin(std::chrono::milliseconds(TestWaitBoundMs)), std::optional<bool>(false));
    runtime_.openGate();
    EXPECT_EQ(resultWithinBound(first), std::optional<bool>(true));

    expectOneAnsweredAndOneRefused();
}

// A copy of this program that launches from `installDirectory` while this
// one holds the pipe. Its exit code is 0 when its own expectations held.
DWORD runChildLaunch(const std::string& installDirectory) {
    const vexa::UniqueHandle child =
        startProgramCopy("OutOfProcessChild.LaunchesWhenStartedAsAChild", ChildInstallVariable, installDirectory);
    if (!child) {
        return GetLastError() | 0x80000000u;
    }
    if (WaitForSingleObject(child.get(), TestWaitBoundMs) != WAIT_OBJECT_0) {
        // Ended, not merely told to end: it must not hold the pipe into the next test.
        TerminateProcess(child.get(), WAIT_TIMEOUT);
        WaitForSingleObject(child.get(), TestWaitBoundMs);
        return WAIT_TIMEOUT;
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(child.get(), &exitCode);
    return exitCode;
}

TEST_F(OutOfProcessLaunch, SecondLaunchOfAnotherProcessFailsAtThePipe) {
    registerNumbers({runtime::WaitsForGateThenSendsOne, AnswersOne});
    AbandonableTask<bool> first = startLaunch(runtime::WaitsForGateThenSendsOne);
    ASSERT_TRUE(runtime_.waitUntilStarted());

    EXPECT_EQ(runChildLaunch(installDirectory()), 0u);
    runtime_.openGate();
    EXPECT_EQ(resultWithinBound(first), std::optional<bool>(true));

    // Both processes wrote to the one log file.
    expectOneAnsweredAndOneRefused();
}

// Set for the copy of this program that holds the pipe's name: the names of
// the events through which it reports that it holds it and is let go.
constexpr const char* SquatterEventsVariable = "VEXA_OUT_OF_PROCESS_TEST_SQUATTER";

std::string squatterReadyEvent(const std::string& prefix) {
    return prefix + "_ready";
}
std::string squatterReleaseEvent(const std::string& prefix) {
    return prefix + "_release";
}

// Another program took the pipe's name first, with room for more instances.
// A launch that joined it would start the runtime, which might then hand its
// result to that program while the launch waits on; it must be refused
// before any runtime starts.
TEST_F(OutOfProcessLaunch, PipeNameTakenByAnotherProgramIsRefused) {
    registerNumbers({AnswersOne});
    const std::string events = "vexa_pipe_squatter_" + std::to_string(GetCurrentProcessId());
    const vexa::UniqueHandle ready(CreateEventA(nullptr, TRUE, FALSE, squatterReadyEvent(events).c_str()));
    const vexa::UniqueHandle release(CreateEventA(nullptr, TRUE, FALSE, squatterReleaseEvent(events).c_str()));
    ASSERT_TRUE(ready && release);
    const vexa::UniqueHandle squatter =
        startProgramCopy("OutOfProcessChild.HoldsThePipeNameWhenStartedAsAChild", SquatterEventsVariable, events);
    ASSERT_TRUE(squatter) << GetLastError();
    const HANDLE readyOrEnded[] = {ready.get(), squatter.get()};
    ASSERT_EQ(WaitForMultipleObjects(2, readyOrEnded, FALSE, TestWaitBoundMs), WAIT_OBJECT_0);

    const std::optional<bool> result = launch(AnswersOne);
    SetEvent(release.get());
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(log_.lines(), pipeBusyLines());
    EXPECT_EQ(runtime_.starts(), std::vector<RuntimeStartRecord>{});

    ASSERT_EQ(WaitForSingleObject(squatter.get(), TestWaitBoundMs), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(squatter.get(), &exitCode);
    EXPECT_EQ(exitCode, 0u);
    // Once that program has let the name go, launches get it again.
    ASSERT_TRUE(log_.start());
    EXPECT_EQ(launch(AnswersOne), std::optional<bool>(true));
    EXPECT_EQ(log_.lines(), answeredLines(1));
}

// The children's sides of the tests above; skipped in every other run.
TEST(OutOfProcessChild, LaunchesWhenStartedAsAChild) {
    char installDirectory[MAX_PATH] = {};
    if (GetEnvironmentVariableA(ChildInstallVariable, installDirectory, MAX_PATH) == 0) {
        GTEST_SKIP() << "runs only in the process that SecondLaunchOfAnotherProcessFailsAtThePipe starts";
    }
    ScratchRegistry registry;
    ASSERT_EQ(registry.create(), ERROR_SUCCESS);
    ASSERT_EQ(registry.setInstallDirectory(installDirectory), ERROR_SUCCESS);
    const RunPluginFunction runPlugin = launcherRunPlugin();
    ASSERT_NE(runPlugin, nullptr);

    EXPECT_FALSE(runPlugin(AnswersOne, OutOfProcessOnlyValue, HostParameter));
}

TEST(OutOfProcessChild, HoldsThePipeNameWhenStartedAsAChild) {
    char events[MAX_PATH] = {};
    if (GetEnvironmentVariableA(SquatterEventsVariable, events, MAX_PATH) == 0) {
        GTEST_SKIP() << "runs only in the process that PipeNameTakenByAnotherProgramIsRefused starts";
    }
    const vexa::UniqueHandle ready(OpenEventA(EVENT_MODIFY_STATE, FALSE, squatterReadyEvent(events).c_str()));
    const vexa::UniqueHandle release(OpenEventA(SYNCHRONIZE, FALSE, squatterReleaseEvent(events).c_str()));
    ASSERT_TRUE(ready && release);
    const vexa::UniqueHandle pipe = squatResultPipe();
    ASSERT_TRUE(pipe) << GetLastError();

    SetEvent(ready.get());
    EXPECT_EQ(WaitForSingleObject(release.get(), TestWaitBoundMs), WAIT_OBJECT_0);
}

}  // namespace
