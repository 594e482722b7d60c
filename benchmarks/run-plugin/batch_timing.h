// Timing several launches against each other in one process: batches of
// calls, the launches taking turns batch by batch, so that a slow stretch
// of the machine falls on all of them alike.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vexa::benchmark {

struct BatchPlan {
    int batches = 20;
    int callsPerBatch = 200;
};

struct TimedLaunch {
    std::string label;
    std::string description;
    std::function<bool()> launch;
};

struct LaunchTiming {
    // Microseconds per call, one value per batch.
    std::vector<double> perCallMicroseconds;
    // Calls that answered false.
    long failedCalls = 0;
    // Batches after which the plugin had not run once per call.
    long batchesWithMissingRuns = 0;
};

// Runs `plan.batches` rounds; each round times one batch of every launch,
// in order in even rounds and in reverse in odd ones. `runCount` tells how
// often the plugin has run; it is read between batches, outside the timing.
// The timings come in the order of `launches`.
std::vector<LaunchTiming> timeInBatches(const std::vector<TimedLaunch>& launches, const BatchPlan& plan,
                                        const std::function<long()>& runCount);

double median(std::vector<double> values);
double smallest(const std::vector<double>& values);

}  // namespace vexa::benchmark
