#include "benchmarks/xml-parse/parse_timing.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <numeric>
#include <random>

#include "benchmarks/core/batch_timing.h"
#include "benchmarks/xml-parse/allocation_meter.h"

namespace vexa::bench {
namespace {

// A fixed seed, so that every run sees the same orders.
constexpr std::uint32_t OrderSeed = 19;

// A new order for every round. In a fixed order each parser would always
// follow the same one, and a parse that is first to ask for a large block
// after another has freed many small ones pays glibc for merging them: on
// mime-types.xml a parse after libxml2's freed tree takes several times as
// long as the same parse after pugixml's, whichever parser it is.
std::vector<std::size_t> shuffledOrder(std::size_t count, std::mt19937& random) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Fisher-Yates with the generator's own output, which the standard fixes,
    // rather than a distribution, which it does not.
    for (std::size_t last = count; last > 1; --last) {
        std::swap(order[last - 1], order[random() % last]);
    }
    return order;
}

// Turn after turn, each taker that `policy` and `stillTimed` want more of
// runs for about TurnSeconds (at least once); `runOnce` runs it once and
// answers the seconds taken. Answers each taker's runs.
template <typename StillTimed, typename RunOnce>
std::vector<int> takeTurns(std::size_t takers, const RunPolicy& policy, StillTimed stillTimed, RunOnce runOnce) {
    std::vector<int> runs(takers, 0);
    std::vector<double> totalSeconds(takers, 0.0);
    auto wantsMore = [&](std::size_t taker) {
        return stillTimed(taker) && policy.wantsMore(runs[taker], totalSeconds[taker]);
    };
    for (bool anyWanted = true; anyWanted;) {
        anyWanted = false;
        for (std::size_t taker = 0; taker < takers; ++taker) {
            for (double turnSeconds = 0; wantsMore(taker) && turnSeconds < TurnSeconds;) {
                const double seconds = runOnce(taker);
                ++runs[taker];
                turnSeconds += seconds;
                totalSeconds[taker] += seconds;
            }
            anyWanted = anyWanted || wantsMore(taker);
        }
    }
    return runs;
}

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

std::vector<ParseTiming> timeParsersInTurns(const std::vector<std::unique_ptr<BenchParser>>& parsers,
                                            const std::string& nulTerminatedText, const RunPolicy& policy) {
    std::vector<ParseTiming> timings(parsers.size());
    for (std::size_t parser = 0; parser < parsers.size(); ++parser) {
        timings[parser].accepted = warmUp(*parsers[parser], nulTerminatedText, timings[parser].rejection);
        timings[parser].seconds = std::numeric_limits<double>::infinity();
    }
    const std::vector<int> runs = takeTurns(
        parsers.size(), policy, [&](std::size_t parser) { return timings[parser].accepted; },
        [&](std::size_t parser) {
            ParseTiming& timing = timings[parser];
            bool accepted = false;
            const double seconds = timeOneParse(*parsers[parser], nulTerminatedText, accepted);
            timing.seconds = std::min(timing.seconds, seconds);
            // A parser that accepted the text once and not again is broken.
            if (!accepted) {
                timing.accepted = false;
                timing.rejection = "rejected on a repeated run";
            }
            return seconds;
        });
    for (std::size_t parser = 0; parser < parsers.size(); ++parser) {
        timings[parser].runs = runs[parser];
    }
    return timings;
}

std::vector<double> bestSecondsOfAnyAnswer(BenchParser& parser, const std::vector<const std::string*>& texts,
                                           const RunPolicy& policy) {
    std::vector<double> bestSeconds(texts.size(), std::numeric_limits<double>::infinity());
    for (const std::string* text : texts) {
        std::string rejection;
        warmUp(parser, *text, rejection);
    }
    takeTurns(
        texts.size(), policy, [](std::size_t) { return true; },
        [&](std::size_t text) {
            bool accepted = false;
            const double seconds = timeOneParse(parser, *texts[text], accepted);
            bestSeconds[text] = std::min(bestSeconds[text], seconds);
            return seconds;
        });
    return bestSeconds;
}

std::vector<ParseTiming> timeInterleavedRounds(const std::vector<std::unique_ptr<BenchParser>>& parsers,
                                               const std::string& nulTerminatedText, const RunPolicy& rounds) {
    std::vector<ParseTiming> timings(parsers.size());
    for (std::size_t parser = 0; parser < parsers.size(); ++parser) {
        timings[parser].accepted = warmUp(*parsers[parser], nulTerminatedText, timings[parser].rejection);
    }
    std::vector<std::vector<double>> seconds(parsers.size());
    std::vector<std::vector<double>> faults(parsers.size());
    std::mt19937 random(OrderSeed);
    int round = 0;
    double totalSeconds = 0;
    for (; rounds.wantsMore(round, totalSeconds); ++round) {
        for (const std::size_t parser : shuffledOrder(parsers.size(), random)) {
            if (!timings[parser].accepted) {
                continue;
            }
            bool accepted = false;
            const std::int64_t faultsBefore = minorPageFaults();
            seconds[parser].push_back(timeOneParse(*parsers[parser], nulTerminatedText, accepted));
            faults[parser].push_back(static_cast<double>(minorPageFaults() - faultsBefore));
            totalSeconds += seconds[parser].back();
            // A parser that accepted the text once and not again is broken.
            if (!accepted) {
                timings[parser].accepted = false;
                timings[parser].rejection = "rejected on a repeated run";
            }
        }
    }
    for (std::size_t parser = 0; parser < parsers.size(); ++parser) {
        if (timings[parser].accepted) {
            timings[parser].seconds = median(seconds[parser]);
            timings[parser].minorFaults = median(faults[parser]);
            timings[parser].runs = round;
        }
    }
    return timings;
}

std::int64_t peakParseBytes(BenchParser& parser, const std::string& nulTerminatedText) {
    parser.prepare();
    startAllocationMeter();
    const bool accepted = parser.parse(nulTerminatedText);
    stopAllocationMeter();
    parser.release();
    return accepted ? meteredPeakBytes() : -1;
}

}  // namespace vexa::bench
