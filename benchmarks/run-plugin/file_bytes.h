// Portable standard C++: this file includes no Windows header.
//
// The scratch install's file write, which is the results writer's: kept
// under this name only for the scratch install, which moves to the support
// library with its own writer.
#pragma once

#include "benchmarks/core/results.h"

namespace vexa::benchmark {

using bench::writeFileBytes;

}  // namespace vexa::benchmark
