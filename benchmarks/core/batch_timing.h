// Portable standard C++: this file includes no Windows header.
//
// Timing in batches of calls, in the two forms the benchmarks use: one
// operation alone, where the best batch decides because on a busy machine
// interference only ever adds time; and several calls against each other,
// taking turns batch by batch, so that a slow stretch of the machine falls
// on all of them alike.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexa::bench {

using Clock = std::chrono::steady_clock;

// A batch is long enough for the clock's resolution and the loop not to
// matter; a measurement long enough to ride out a scheduler hiccup or two.
inline constexpr std::chrono::milliseconds MinimumBatchDuration{10};
inline constexpr std::chrono::milliseconds MinimumMeasurementDuration{200};
inline constexpr int MinimumBatchCount = 5;

// Hands a result to the outside world, so that the work which produced it
// cannot be optimised away.
void keepResult(std::size_t result);

namespace detail {

template <typename Operation>
Clock::duration timeBatch(Operation& operation, std::int64_t repetitions) {
    std::size_t results = 0;
    const Clock::time_point start = Clock::now();
    for (std::int64_t repetition = 0; repetition < repetitions; ++repetition) {
        results += operation();
    }
    const Clock::duration elapsed = Clock::now() - start;
    keepResult(results);
    return elapsed;
}

// Doubling until a batch lasts long enough also warms caches and the allocator.
template <typename Operation>
std::int64_t repetitionsPerBatch(Operation& operation) {
    std::int64_t repetitions = 1;
    while (timeBatch(operation, repetitions) < MinimumBatchDuration) {
        repetitions *= 2;
    }
    return repetitions;
}

}  // namespace detail

// `operation` returns a size derived from its work. The answer is the time
// per operation of the fastest batch.
template <typename Operation>
double bestNanosecondsPerOperation(Operation operation) {
    operation();
    const std::int64_t repetitions = detail::repetitionsPerBatch(operation);
    Clock::duration best = Clock::duration::max();
    Clock::duration total{};
    for (int batch = 0; batch < MinimumBatchCount || total < MinimumMeasurementDuration; ++batch) {
        const Clock::duration elapsed = detail::timeBatch(operation, repetitions);
        best = std::min(best, elapsed);
        total += elapsed;
    }
    return std::chrono::duration<double, std::nano>(best).count() / static_cast<double>(repetitions);
}

struct BatchPlan {
    int batches = 20;
    int callsPerBatch = 200;
};

struct TimedCall {
    std::string label;
    std::string description;
    // True when the call did its work.
    std::function<bool()> call;
};

struct CallTiming {
    // Microseconds per call, one value per batch.
    std::vector<double> perCallMicroseconds;
    // Calls that answered false.
    long failedCalls = 0;
    // Batches after which the count of work done had not grown by one per call.
    long batchesWithMissingWork = 0;
};

// One untimed call of each, in order, so that first-time costs stay out of
// the timing. False at the first call that fails, with `error` naming it by
// its label as one of `kind` ("launch", "lookup").
bool warmUpEach(const std::vector<TimedCall>& calls, const std::string& kind, std::string& error);

// Runs `plan.batches` rounds; each round times one batch of every call, in
// order in even rounds and in reverse in odd ones. `workCount` tells how
// often the work the calls stand for has been done; it is read between
// batches, outside the timing. The timings come in the order of `calls`.
std::vector<CallTiming> timeInTurns(const std::vector<TimedCall>& calls, const BatchPlan& plan,
                                    const std::function<long()>& workCount);

// Both 0 for no values.
double median(std::vector<double> values);
double smallest(const std::vector<double>& values);

}  // namespace vexa::bench
