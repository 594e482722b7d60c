// A task on a thread of its own whose result a test waits for with a bound.
//
// A task that ends leaves nothing behind: what it captured is destroyed on
// its thread before the result is handed over, and the thread is joined when
// the task object goes. A capture that holds a pipe or a handle has thus let
// it go by the time the test sees the result, and the next test cannot find
// it still taken. A task that has not ended in time is abandoned instead of
// joined, so that the test fails rather than hangs; only then does its
// thread, with what it captured, outlive the test.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace vexa::test {

template <typename Result>
class AbandonableTask {
public:
    // `task` must capture by value whatever it uses.
    template <typename Task>
    explicit AbandonableTask(Task task) {
        std::promise<Result> promise;
        result_ = promise.get_future();
        thread_ = std::thread(&AbandonableTask::run<Task>, std::move(promise), std::make_unique<Task>(std::move(task)));
    }

    AbandonableTask(AbandonableTask&&) noexcept = default;
    AbandonableTask& operator=(AbandonableTask&&) = delete;
    AbandonableTask(const AbandonableTask&) = delete;
    AbandonableTask& operator=(const AbandonableTask&) = delete;

    ~AbandonableTask() {
        if (!thread_.joinable()) {
            return;
        }
        if (hasEnded()) {
            thread_.join();
        } else {
            thread_.detach();
        }
    }

    // Empty when the task has not ended within `bound`; it is given up then.
    std::optional<Result> resultWithin(std::chrono::milliseconds bound) {
        if (!result_.valid() || result_.wait_for(bound) != std::future_status::ready) {
            return std::nullopt;
        }
        return result_.get();
    }

private:
    template <typename Task>
    static void run(std::promise<Result> promise, std::unique_ptr<Task> task) {
        Result result = (*task)();
        task.reset();
        promise.set_value(std::move(result));
    }

    // Only resultWithin takes the result, and only once the thread has
    // handed it over, so a result no longer held counts as ready.
    bool hasEnded() const {
        return !result_.valid() || result_.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }

    std::future<Result> result_;
    std::thread thread_;
};

}  // namespace vexa::test
