/*
 * Times a parser by repeating the same parse and keeping the fastest run. Both measuring loops
 * start with warmUp and then call timeOneParse until the policy is met. They differ on rejection:
 * timeParser stops at one, while bestSecondsOfAnyAnswer times it like any other answer.
 */
#include "timing.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace vexa::bench {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

double timeOneParse(BenchParser& parser, const std::string& nulTerminatedText, bool& accepted) {
    parser.prepare();
    const Clock::time_point start = Clock::now();
    accepted = parser.parse(nulTerminatedText);
    const Clock::time_point end = Clock::now();
    parser.release();
    return std::chrono::duration<double>(end - start).count();
}

bool warmUp(BenchParser& parser, const std::string& nulTerminatedText, std::string& rejection) {
    parser.prepare();
    const bool accepted = parser.parse(nulTerminatedText);
    if (!accepted) {
        rejection = parser.rejection();
    }
    parser.release();
    return accepted;
}

ParseTiming timeParser(BenchParser& parser, const std::string& nulTerminatedText, const RunPolicy& policy) {
    ParseTiming timing;
    if (!warmUp(parser, nulTerminatedText, timing.rejection)) {
        // Here seconds and runs are still 0, so check accepted before reading the time.
        return timing;
    }
    timing.accepted = true;
    // Any first run beats infinity; it stays only if maximumRuns is zero or less.
    timing.seconds = std::numeric_limits<double>::infinity();
    double totalSeconds = 0;
    // The maximum wins over both minimums. With 3 runs, 1 second and a maximum of 10, parses of
    // 0.3 s stop after the fourth, at 1.2 s.
    while (timing.runs < policy.maximumRuns &&
           (timing.runs < policy.minimumRuns || totalSeconds < policy.minimumSeconds)) {
        bool accepted = false;
        const double seconds = timeOneParse(parser, nulTerminatedText, accepted);
        ++timing.runs;
        totalSeconds += seconds;
        timing.seconds = std::min(timing.seconds, seconds);
        // A parser that accepted the text once and not again is broken.
        if (!accepted) {
            // The rejected run is already counted in runs and seconds.
            timing.accepted = false;
            timing.rejection = "rejected on a repeated run";
            return timing;
        }
    }
    return timing;
}

double bestSecondsOfAnyAnswer(BenchParser& parser, const std::string& nulTerminatedText, const RunPolicy& policy) {
    std::string rejection;
    // The verdict and reason are dropped, since a rejection is timed too.
    warmUp(parser, nulTerminatedText, rejection);
    double bestSeconds = std::numeric_limits<double>::infinity();
    double totalSeconds = 0;
    for (int runs = 0; runs < policy.maximumRuns && (runs < policy.minimumRuns || totalSeconds < policy.minimumSeconds);
         ++runs) {
        bool accepted = false;
        const double seconds = timeOneParse(parser, nulTerminatedText, accepted);
        totalSeconds += seconds;
        bestSeconds = std::min(bestSeconds, seconds);
    }
    return bestSeconds;
}

}  // namespace vexa::bench
