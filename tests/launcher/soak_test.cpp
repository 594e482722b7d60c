// Many launches in one process, as a host that runs for weeks makes them:
// once warmed up, the launches must give back every handle and all memory
// they take, each must start its plugin, and each must write its lines.
// The figures are printed and recorded as test properties.
#include "tests/helpers/abandonable_task.h"
#include "tests/helpers/selector_values.h"
#include "tests/launcher/launch_log_lines.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/process_usage.h"
#include "tests/launcher/test_runtime_control.h"

#include <chrono>
#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vexa::test;

constexpr int InProcessNumber = 7;
// The test runtime answers with the plugin number.
constexpr int OutOfProcessNumber = 1;

constexpr int InProcessLaunches = 1000;
constexpr int OutOfProcessLaunches = 200;
// The first launches load the plugin module, create the register instance,
// and make Wine create what it creates once per process; only the launches
// after them are measured.
constexpr int WarmUpLaunches = 20;

// Every launch gives back every handle it opens, so none may remain: what
// Wine or the C library create once, on first use, the warm-up has created.
constexpr DWORD HandleSlack = 0;
// Each in-process launch keeps its plugin object by contract, a heap block
// of some 16 bytes: about 16 KB over the measured launches. The slack leaves
// room for that and for memory counted in whole pages, yet a leak of 300
// bytes per in-process launch, or of 1.5 KB per out-of-process launch,
// goes beyond it.
constexpr std::size_t MemorySlackBytes = 256 * 1024;

// Both soaks together must stay well inside CTest's bound on the program.
constexpr std::chrono::minutes InProcessSoakBound{2};
constexpr std::chrono::minutes OutOfProcessSoakBound{5};

struct SoakResult {
    int launches = 0;
    // Launches that returned true and did exactly what one launch does.
    int started = 0;
    std::optional<ProcessUsage> afterWarmUp;
    std::optional<ProcessUsage> afterAll;
    double seconds = 0;
};

// `launch` runs `count` times in a row on one thread of its own, so that the
// thread itself is there for both measures. Empty when the soak has not
// ended within `bound`.
template <typename Launch>
std::optional<SoakResult> soak(int count, Launch launch, std::chrono::minutes bound) {
    AbandonableTask<SoakResult> task([count, launch] {
        SoakResult result;
        const auto start = std::chrono::steady_clock::now();
        for (; result.launches < count; ++result.launches) {
            if (result.launches == WarmUpLaunches) {
                result.afterWarmUp = currentProcessUsage();
            }
            if (launch()) {
                ++result.started;
            }
        }
        result.afterAll = currentProcessUsage();
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return result;
    });
    return task.resultWithin(bound);
}

void recordFigures(const std::string& soakName, const SoakResult& result) {
    const ProcessUsage& before = *result.afterWarmUp;
    const ProcessUsage& after = *result.afterAll;
    std::cout << soakName << ": " << result.launches << " launches in " << result.seconds << " s; after "
              << WarmUpLaunches << ": " << before << "; after all: " << after << std::endl;
    ::testing::Test::RecordProperty(soakName + "Seconds", std::to_string(result.seconds));
    ::testing::Test::RecordProperty(soakName + "OpenHandlesAfterWarmUp", static_cast<int>(before.openHandles));
    ::testing::Test::RecordProperty(soakName + "OpenHandlesAfterAll", static_cast<int>(after.openHandles));
    ::testing::Test::RecordProperty(soakName + "ReportedHandlesAfterWarmUp", static_cast<int>(before.reportedHandles));
    ::testing::Test::RecordProperty(soakName + "ReportedHandlesAfterAll", static_cast<int>(after.reportedHandles));
    ::testing::Test::RecordProperty(soakName + "PrivateBytesAfterWarmUp", std::to_string(before.privateBytes));
    ::testing::Test::RecordProperty(soakName + "PrivateBytesAfterAll", std::to_string(after.privateBytes));
    ::testing::Test::RecordProperty(soakName + "PagefileBytesAfterWarmUp", std::to_string(before.pagefileBytes));
    ::testing::Test::RecordProperty(soakName + "PagefileBytesAfterAll", std::to_string(after.pagefileBytes));
}

void expectEverythingGivenBack(const std::string& soakName, const SoakResult& result) {
    ASSERT_TRUE(result.afterWarmUp && result.afterAll) << "the platform did not report the process's usage";
    recordFigures(soakName, result);
    EXPECT_LE(result.afterAll->openHandles, result.afterWarmUp->openHandles + HandleSlack);
    EXPECT_LE(result.afterAll->reportedHandles, result.afterWarmUp->reportedHandles + HandleSlack);
    EXPECT_LE(result.afterAll->privateBytes, result.afterWarmUp->privateBytes + MemorySlackBytes);
    EXPECT_LE(result.afterAll->pagefileBytes, result.afterWarmUp->pagefileBytes + MemorySlackBytes);
}

// The log holds `once` for every launch and nothing else; a difference is
// shown at its first line rather than as thousands of lines.
void expectLinesOfEveryLaunch(const std::vector<LogLine>& lines, const std::vector<LogLine>& once, int launches) {
    ASSERT_EQ(lines.size(), once.size() * static_cast<std::size_t>(launches));
    for (std::size_t index = 0; index < lines.size(); ++index) {
        ASSERT_EQ(lines[index], once[index % once.size()])
            << "line " << index << ", of launch " << index / once.size() + 1;
    }
}

class Soak : public LauncherTest {};

TEST_F(Soak, InProcessLaunchesGiveBackWhatTheyTake) {
    writeRegister({{InProcessNumber, inProgramFolder(GoodPlugin), {"InProcess"}}});

    const std::optional<SoakResult> result = soak(
        InProcessLaunches,
        [run = runPlugin_] {
            const bool started = run(InProcessNumber, AnyModeValue, NoParameterValue);
            // Cleared each time, so that the plugin's record does not grow.
            const bool oneLaunch = launchCalls(GoodPlugin) == "create;init;run;";
            clearPluginCalls(GoodPlugin);
            return started && oneLaunch;
        },
        InProcessSoakBound);

    ASSERT_TRUE(result) << "the launches did not end within the bound";
    EXPECT_EQ(result->started, InProcessLaunches);
    expectEverythingGivenBack("InProcess", *result);
    expectLinesOfEveryLaunch(log_.lines(), inProcessLaunchLines(inProgramFolder(GoodPlugin)), InProcessLaunches);
}

TEST_F(Soak, OutOfProcessLaunchesGiveBackWhatTheyTake) {
    TestRuntimeControl runtime;
    ASSERT_TRUE(runtime.start());
    ASSERT_TRUE(TestRuntimeControl::installInto(installDirectory()));
    // The module path is never used by that launch, so it names no file.
    writeRegister({{OutOfProcessNumber, "NeverLoaded.dll", {"OutProcess"}}});

    const std::optional<SoakResult> result = soak(
        OutOfProcessLaunches,
        [run = runPlugin_] { return run(OutOfProcessNumber, OutOfProcessOnlyValue, NoParameterValue); },
        OutOfProcessSoakBound);

    ASSERT_TRUE(result) << "the launches did not end within the bound";
    EXPECT_EQ(result->started, OutOfProcessLaunches);
    expectEverythingGivenBack("OutOfProcess", *result);
    expectLinesOfEveryLaunch(log_.lines(), answeredLines(OutOfProcessNumber), OutOfProcessLaunches);
    EXPECT_EQ(runtime.starts().size(), static_cast<std::size_t>(OutOfProcessLaunches));
}

}  // namespace
