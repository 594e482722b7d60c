#include "interleaved_rounds.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>

namespace vexa::bench {
namespace {

// A fixed seed, so that every run sees the same orders.
constexpr std::uint32_t orderSeed = 19;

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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

std::vector<ParseTiming> timeInterleavedRounds(const std::vector<std::unique_ptr<BenchParser>>& parsers,
                                               const std::string& nulTerminatedText, const RoundPolicy& policy) {
    std::vector<ParseTiming> timings(parsers.size());
    for (std::size_t parser = 0; parser < parsers.size(); ++parser) {
        timings[parser].accepted = warmUp(*parsers[parser], nulTerminatedText, timings[parser].rejection);
    }
    std::vector<std::vector<double>> seconds(parsers.size());
    std::mt19937 random(orderSeed);
    int rounds = 0;
    double totalSeconds = 0;
    for (; rounds < policy.maximumRounds && (rounds < policy.minimumRounds || totalSeconds < policy.minimumSeconds);
         ++rounds) {
        for (const std::size_t parser : shuffledOrder(parsers.size(), random)) {
            if (!timings[parser].accepted) {
                continue;
            }
            bool accepted = false;
            seconds[parser].push_back(timeOneParse(*parsers[parser], nulTerminatedText, accepted));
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
            timings[parser].runs = rounds;
        }
    }
    return timings;
}

}  // namespace vexa::bench
