// Holds threads until all have arrived, so that what they do next starts together.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vexa::test {

class StartingGate {
public:
    explicit StartingGate(int threads) : waiting_(threads) {}

    // False when the others did not all arrive within the bound; the thread
    // then goes on anyway, so that a test fails rather than hangs.
    bool arriveAndWait() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (--waiting_ == 0) {
            opened_.notify_all();
            return true;
        }
        return opened_.wait_for(lock, std::chrono::seconds(30), [this] { return waiting_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    int waiting_;
};

}  // namespace vexa::test
