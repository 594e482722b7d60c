// A task on a thread of its own whose result a test waits for with a bound.
// A task that has not ended in time is abandoned instead of joined, so the
// test fails rather than hangs; the thread keeps alive what it captured.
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
        auto promise = std::make_shared<std::promise<Result>>();
        result_ = promise->get_future();
        std::thread([promise, task = std::move(task)]() mutable { promise->set_value(task()); }).detach();
    }

    // Empty when the task has not ended within `bound`; it is given up then.
    std::optional<Result> resultWithin(std::chrono::milliseconds bound) {
        if (!result_.valid() || result_.wait_for(bound) != std::future_status::ready) {
            return std::nullopt;
        }
        return result_.get();
    }

private:
    std::future<Result> result_;
};

}  // namespace vexa::test
