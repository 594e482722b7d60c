// Timing one operation in batches: the best batch decides, because on a busy
// machine interference only ever adds time.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vexa::reading_benchmark {

// A batch is long enough for the clock's resolution and the loop not to
// matter; a measurement long enough to ride out a scheduler hiccup or two.
inline constexpr std::chrono::milliseconds minimumBatchDuration{10};
inline constexpr std::chrono::milliseconds minimumMeasurementDuration{200};
inline constexpr int minimumBatchCount = 5;

// Hands a result to the outside world, so that the work which produced it
// cannot be optimised away.
void keepResult(std::size_t result);

namespace detail {

using Clock = std::chrono::steady_clock;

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
    while (timeBatch(operation, repetitions) < minimumBatchDuration) {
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
    detail::Clock::duration best = detail::Clock::duration::max();
    detail::Clock::duration total{};
    for (int batch = 0; batch < minimumBatchCount || total < minimumMeasurementDuration; ++batch) {
        const detail::Clock::duration elapsed = detail::timeBatch(operation, repetitions);
        best = std::min(best, elapsed);
        total += elapsed;
    }
    return std::chrono::duration<double, std::nano>(best).count() / static_cast<double>(repetitions);
}

}  // namespace vexa::reading_benchmark
