// Portable standard C++: this file includes no Windows header.
//
// The markdown of calls timed against each other: what was measured, one
// row per call, and the ratios between calls.
#pragma once

#include "benchmarks/core/batch_timing.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vexa::bench {

// Two calls by their index, compared as numerator / denominator.
struct TimingRatio {
    std::size_t numerator = 0;
    std::size_t denominator = 0;
};

struct LaunchReport {
    std::string title;
    // One bullet each, above the tables.
    std::vector<std::string> conditions;
    std::vector<TimedCall> calls;
    std::vector<CallTiming> timings;
    std::vector<TimingRatio> ratios;
    // The heading of the column that describes what each row times.
    std::string subject = "Launch";
};

std::string markdownOf(const LaunchReport& report);

}  // namespace vexa::bench
