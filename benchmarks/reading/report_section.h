// A part of the report: its markdown, and what went wrong while measuring it.
#pragma once

#include <string>
#include <vector>

namespace vexa::reading_benchmark {

struct ReportSection {
    std::string markdown;
    // Each one makes the run fail; the markdown mentions them too.
    std::vector<std::string> problems;
};

}  // namespace vexa::reading_benchmark
