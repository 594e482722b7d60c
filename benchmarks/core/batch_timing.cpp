// Portable standard C++: this file includes no Windows header.
#include "benchmarks/core/batch_timing.h"

namespace vexa::bench {

namespace {

// Volatile: the compiler must assume someone reads it.
volatile std::size_t keptResult = 0;

// The conversion to a double keeps fractions of a microsecond, which an integer duration would
// drop.
double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void timeOneBatch(const TimedCall& call, const BatchPlan& plan, const std::function<long()>& workCount,
                  CallTiming& timing) {
    const long workBefore = workCount();
    long failed = 0;
    const Clock::time_point start = Clock::now();
    for (int repetition = 0; repetition < plan.callsPerBatch; ++repetition) {
        if (!call.call()) {
            ++failed;
        }
    }
    // The clock is read before the division and the push_back, so neither is timed. A batch of 500
    // µs with 200 calls stores 2.5. `callsPerBatch` must be above zero, as it is the divisor.
    timing.perCallMicroseconds.push_back(microsecondsSince(start) / plan.callsPerBatch);
    timing.failedCalls += failed;
    // The growth must match exactly: with 200 calls per batch, 199 and 201 both count the batch.
    if (workCount() - workBefore != plan.callsPerBatch) {
        ++timing.batchesWithMissingWork;
    }
}

}  // namespace

void keepResult(std::size_t result) {
    keptResult = keptResult + result;
}

bool warmUpEach(const std::vector<TimedCall>& calls, const std::string& kind, std::string& error) {
    for (const TimedCall& call : calls) {
        if (!call.call()) {
            error = "the warm-up call of " + kind + " " + call.label + " failed";
            return false;
        }
    }
    return true;
}

std::vector<CallTiming> timeInTurns(const std::vector<TimedCall>& calls, const BatchPlan& plan,
                                    const std::function<long()>& workCount) {
    // One slot per call exists before the first round, so results land by index whatever order the
    // round runs in.
    std::vector<CallTiming> timings(calls.size());
    for (int round = 0; round < plan.batches; ++round) {
        const bool reversed = round % 2 != 0;
        for (std::size_t turn = 0; turn < calls.size(); ++turn) {
            // With three calls an odd round runs 2, 1, 0, so no call always profits or suffers
            // from its place in the round.
            const std::size_t index = reversed ? calls.size() - 1 - turn : turn;
            timeOneBatch(calls[index], plan, workCount, timings[index]);
        }
    }
    return timings;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // For 1, 2, 4, 9 `middle` is 2, and the answer is (2 + 4) / 2 = 3.
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double smallest(const std::vector<double>& values) {
    // An empty range makes min_element return end(), which must not be dereferenced.
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

}  // namespace vexa::bench
