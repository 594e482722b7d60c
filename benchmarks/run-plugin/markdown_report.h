// Portable standard C++: this file includes no Windows header.
//
// The benchmark's result as GitHub-flavoured markdown: what was measured,
// one row per launch, and the ratios between launches.
#pragma once

#include "benchmarks/run-plugin/batch_timing.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vexa::benchmark {

// Two launches by their index, compared as numerator / denominator.
struct TimingRatio {
    std::size_t numerator = 0;
    std::size_t denominator = 0;
};

struct ReportContents {
    std::string title;
    // One bullet each, above the tables.
    std::vector<std::string> conditions;
    std::vector<TimedLaunch> launches;
    std::vector<LaunchTiming> timings;
    std::vector<TimingRatio> ratios;
    // The heading of the column that describes what each row times.
    std::string subject = "Launch";
};

std::string markdownReport(const ReportContents& contents);

}  // namespace vexa::benchmark
