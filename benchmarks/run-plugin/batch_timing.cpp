/*
 * Times a set of launches with the Windows performance counter, one batch at a time. timeInBatches
 * reads the tick scale once, then lets timeOneBatch add one per-call average to each launch's
 * timing in each round. The summaries median and smallest work on those averages, not on single
 * calls.
 */
#include "benchmarks/run-plugin/batch_timing.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>

namespace vexa::benchmark {

namespace {

constexpr double microsecondsPerSecond = 1e6;

// A frequency of 10000000 ticks per second gives 10 ticks per microsecond.
double ticksPerMicrosecond() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / microsecondsPerSecond;
}

long long now() {
    LARGE_INTEGER ticks{};
    QueryPerformanceCounter(&ticks);
    return ticks.QuadPart;
}

void timeOneBatch(const TimedLaunch& launch, const BatchPlan& plan, const std::function<long()>& runCount,
                  double tickScale, LaunchTiming& timing) {
    const long runsBefore = runCount();
    long failed = 0;
    const long long start = now();
    for (int call = 0; call < plan.callsPerBatch; ++call) {
        if (!launch.launch()) {
            ++failed;
        }
    }
    const long long elapsed = now() - start;
    // 20000 ticks at 10 per microsecond over 200 calls is 10 microseconds a call. Failed calls are
    // part of the average, and callsPerBatch must be above zero because it divides.
    timing.perCallMicroseconds.push_back(static_cast<double>(elapsed) / tickScale / plan.callsPerBatch);
    timing.failedCalls += failed;
    // Any difference counts, so a batch with too many runs is recorded as well.
    if (runCount() - runsBefore != plan.callsPerBatch) {
        ++timing.batchesWithMissingRuns;
    }
}

}  // namespace

std::vector<LaunchTiming> timeInBatches(const std::vector<TimedLaunch>& launches, const BatchPlan& plan,
                                        const std::function<long()>& runCount) {
    const double tickScale = ticksPerMicrosecond();
    std::vector<LaunchTiming> timings(launches.size());
    for (int round = 0; round < plan.batches; ++round) {
        const bool reversed = round % 2 != 0;
        for (std::size_t turn = 0; turn < launches.size(); ++turn) {
            // With three launches, even rounds go 0, 1, 2 and odd rounds 2, 1, 0.
            const std::size_t index = reversed ? launches.size() - 1 - turn : turn;
            timeOneBatch(launches[index], plan, runCount, tickScale, timings[index]);
        }
    }
    return timings;
}

// Takes a copy because it sorts. The values 4, 1, 3, 2 give 2.5, the mean of the middle two.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double smallest(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

}  // namespace vexa::benchmark
