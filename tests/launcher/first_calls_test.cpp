// The first runPlugin calls of a process, made by many threads at once: the
// launcher creates its register instance and the plugin module is loaded
// while they race, and every launch must still come out whole. A program of
// its own, so that no earlier call has done that work already.
#include "tests/helpers/starting_gate.h"
#include "tests/launcher/launcher_test_support.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vexa::test;

constexpr int PluginNumber = 1;

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

class FirstCalls : public LauncherTest {};

TEST_F(FirstCalls, ThreadsRacingThroughTheFirstLaunchesAllStartThePlugin) {
    constexpr int ThreadCount = 64;
    writeRegister({{PluginNumber, inProgramFolder(GoodPlugin), {"InProcess"}}});
    ASSERT_EQ(GetModuleHandleA(GoodPlugin), nullptr) << "the first launch is to load the plugin";

    StartingGate gate(ThreadCount);
    // char rather than bool: each thread writes its own element.
    std::vector<char> gatePassed(ThreadCount, 0);
    std::vector<char> started(ThreadCount, 0);
    std::vector<std::thread> threads;
    threads.reserve(ThreadCount);
    for (int index = 0; index < ThreadCount; ++index) {
        threads.emplace_back([this, &gate, &gatePassed, &started, index] {
            gatePassed[index] = static_cast<char>(gate.arriveAndWait());
            started[index] = static_cast<char>(runPlugin(PluginNumber, 0, 0));
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    EXPECT_EQ(std::count(gatePassed.begin(), gatePassed.end(), 1), ThreadCount);
    EXPECT_EQ(std::count(started.begin(), started.end(), 1), ThreadCount);

    // Every thread wrote its own launch's two lines, whole and in order.
    const std::vector<LogLine> launchLines = {messageLine("loadInProc"),
                                              debugLine("LoadLibrary-" + inProgramFolder(GoodPlugin))};
    const auto linesByThread = log_.linesByThread();
    EXPECT_EQ(linesByThread.size(), static_cast<std::size_t>(ThreadCount)) << log_.contents();
    for (const auto& [threadId, lines] : linesByThread) {
        EXPECT_EQ(lines, launchLines) << "thread " << threadId;
    }

    const std::string calls = pluginCalls(GoodPlugin);
    EXPECT_EQ(calls.find("attach;"), 0u) << calls;
    EXPECT_EQ(occurrences(calls, "attach;"), 1) << calls;
    for (const char* call : {"create;", "init;", "run;"}) {
        EXPECT_EQ(occurrences(calls, call), ThreadCount) << call << " in " << calls;
    }
    EXPECT_EQ(occurrences(calls, "setParameter"), 0) << calls;
}

}  // namespace
