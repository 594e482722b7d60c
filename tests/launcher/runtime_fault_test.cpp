// A runtime process that is killed while its launch waits for it: the launch
// must end at once with the lines of the step it was in, and leave the pipe
// free for the next launch.
#include "tests/helpers/abandonable_task.h"
#include "tests/helpers/selector_values.h"
#include "tests/helpers/test_rows.h"
#include "tests/launcher/launch_log_lines.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/test_runtime_control.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using namespace vexa::test;
using vexa::support::RowName;
using vexa::support::operator<<;
namespace runtime = vexa::test_runtime;

// A plugin number the test runtime answers with a plain 1.
constexpr int AnswersOne = 1;
// The exit code of the killed runtime; the launch never sees it.
constexpr UINT KilledExitCode = 77;
// How often the log is looked at while a test waits for a line in it.
constexpr DWORD LogPollIntervalMs = 10;

// True once the log holds `line`, within the bound.
bool waitForLogLine(const LogCapture& log, const LogLine& line) {
    const ULONGLONG deadline = GetTickCount64() + TestWaitBoundMs;
    do {
        const std::vector<LogLine> lines = log.lines();
        if (std::find(lines.begin(), lines.end(), line) != lines.end()) {
            return true;
        }
        Sleep(LogPollIntervalMs);
    } while (GetTickCount64() < deadline);
    return false;
}

struct KilledRuntimeCase {
    const char* name;
    // A gated behaviour, so that the runtime is still running when it is killed.
    int number;
    // Killed only once the launch has logged that it reads: the runtime is
    // then its pipe's client.
    bool killWhileReading;
    std::vector<LogLine> lines;
};

class KilledRuntime : public LauncherTest, public ::testing::WithParamInterface<KilledRuntimeCase> {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        ASSERT_TRUE(runtime_.start());
        ASSERT_TRUE(TestRuntimeControl::installInto(installDirectory()));
    }

    AbandonableTask<bool> startLaunch(int number) const {
        return AbandonableTask<bool>(
            [run = runPlugin_, number] { return run(number, OutOfProcessOnlyValue, NoParameterValue); });
    }

    TestRuntimeControl runtime_;
};

TEST_P(KilledRuntime, EndsTheLaunchWithItsStepsLinesAndFreesThePipe) {
    const KilledRuntimeCase& row = GetParam();
    writeRegister({{row.number, "NeverLoaded.dll", {"OutProcess"}}, {AnswersOne, "NeverLoaded.dll", {"OutProcess"}}});
    AbandonableTask<bool> launch = startLaunch(row.number);
    ASSERT_TRUE(runtime_.waitUntilStarted());
    if (row.killWhileReading) {
        ASSERT_TRUE(waitForLogLine(log_, resultReadStartLine())) << log_.contents();
    }

    const vexa::UniqueHandle process = openRuntimeStartedFrom(installDirectory());
    ASSERT_TRUE(process) << "the runtime's process was not found";
    ASSERT_TRUE(TerminateProcess(process.get(), KilledExitCode)) << GetLastError();
    ASSERT_EQ(WaitForSingleObject(process.get(), TestWaitBoundMs), WAIT_OBJECT_0);

    EXPECT_EQ(launch.resultWithin(std::chrono::milliseconds(TestWaitBoundMs)), std::optional<bool>(false));
    EXPECT_EQ(log_.lines(), row.lines);

    ASSERT_TRUE(log_.start());
    AbandonableTask<bool> next = startLaunch(AnswersOne);
    EXPECT_EQ(next.resultWithin(std::chrono::milliseconds(TestWaitBoundMs)), std::optional<bool>(true));
    EXPECT_EQ(log_.lines(), answeredLines(AnswersOne));
    EXPECT_EQ(runtime_.starts().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    OutOfProcessLaunch, KilledRuntime,
    ::testing::Values(
        // Killed at the gate: the launch sees the process end before any client came.
        KilledRuntimeCase{"BeforeItConnects", runtime::WaitsForGateThenSendsOne, false, pipeConnectFailedLines()},
        // Killed at the gate with the pipe open: the pending read breaks.
        KilledRuntimeCase{"WhileTheLaunchReads", runtime::ConnectsThenWaitsForGate, true, resultReadFailedLines()}),
    RowName{});

}  // namespace
