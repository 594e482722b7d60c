// The tests' bounded task: a task that ended has let go of what it captured
// by the time its result is seen, and its thread has ended once the task
// object is gone, however late the platform schedules it; a task that does
// not end is given up without a hang.
#include "tests/helpers/abandonable_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

// Longer than a task's own work, so that a release or an end that comes after
// the result would still be under way when the test looks.
constexpr auto LateBy = 200ms;
constexpr auto Bound = 30s;

// Holds what it was given a little longer than its own destruction takes
// to begin: its member goes only after this body. Moved, not copied, so that
// only the task's own copy holds it.
struct LateRelease {
    explicit LateRelease(std::shared_ptr<int> given) : held(std::move(given)) {}
    LateRelease(LateRelease&&) noexcept = default;
    LateRelease& operator=(LateRelease&&) noexcept = default;
    LateRelease(const LateRelease&) = delete;
    LateRelease& operator=(const LateRelease&) = delete;

    std::shared_ptr<int> held;
    ~LateRelease() {
        if (held) {
            std::this_thread::sleep_for(LateBy);
        }
    }
};

TEST(AbandonableTask, ReleasesWhatItCapturedBeforeItsResultIsSeen) {
    auto held = std::make_shared<int>(7);
    const std::weak_ptr<int> watched = held;
    AbandonableTask<int> task([release = LateRelease(std::move(held))] { return *release.held; });

    EXPECT_EQ(task.resultWithin(Bound), std::optional<int>(7));
    EXPECT_TRUE(watched.expired());
}

// A result that marks, late, when the task's thread lets go of its own copy,
// which it does as the last step of its work, after the result is handed
// over. Copies held by the test's thread mark nothing. (A thread_local mark
// would not do: with MinGW's thread library a joined thread may still be
// running its thread_local destructors when the join returns.)
struct LateEndOfWork {
    LateEndOfWork(std::shared_ptr<std::atomic<bool>> endedMark, std::thread::id testThreadId)
        : ended(std::move(endedMark)), testThread(testThreadId) {}
    LateEndOfWork(const LateEndOfWork&) = default;
    LateEndOfWork& operator=(const LateEndOfWork&) = default;
    ~LateEndOfWork() {
        if (std::this_thread::get_id() == testThread) {
            return;
        }
        std::this_thread::sleep_for(LateBy);
        ended->store(true);
    }

    std::shared_ptr<std::atomic<bool>> ended;
    std::thread::id testThread;
};

TEST(AbandonableTask, ThreadHasEndedItsWorkOnceTheTaskIsGone) {
    const auto ended = std::make_shared<std::atomic<bool>>(false);
    const std::thread::id testThread = std::this_thread::get_id();
    {
        AbandonableTask<LateEndOfWork> task([ended, testThread] { return LateEndOfWork(ended, testThread); });
        EXPECT_TRUE(task.resultWithin(Bound).has_value());
    }
    EXPECT_TRUE(ended->load());
}

TEST(AbandonableTask, TaskThatDoesNotEndIsGivenUpWithoutWaiting) {
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    auto finished = std::make_shared<std::promise<void>>();
    std::future<void> taskFinished = finished->get_future();
    const auto startedAt = std::chrono::steady_clock::now();
    {
        AbandonableTask<bool> task([opened, finished] {
            const bool wasOpened = opened.wait_for(Bound) == std::future_status::ready;
            finished->set_value();
            return wasOpened;
        });
        EXPECT_EQ(task.resultWithin(10ms), std::nullopt);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - startedAt, Bound);
    // Let the abandoned thread end, so that this test leaves none behind.
    gate->set_value();
    EXPECT_EQ(taskFinished.wait_for(Bound), std::future_status::ready);
}

}  // namespace
}  // namespace vexa::test
