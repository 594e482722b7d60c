// childText over every leaf element of each document of a corpus, against
// elementText(index) over the same leaves and against the parse.
#pragma once

#include <filesystem>

#include "benchmarks/core/results.h"

namespace vexa::bench {

// Every *.xml file directly in `directory`, by name. Throws
// std::runtime_error when the directory or a file cannot be read.
ReportSection corpusSection(const std::filesystem::path& directory);

}  // namespace vexa::bench
