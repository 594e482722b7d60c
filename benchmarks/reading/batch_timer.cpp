#include "benchmarks/reading/batch_timer.h"

namespace vexa::reading_benchmark {

namespace {

// Volatile: the compiler must assume someone reads it.
volatile std::size_t keptResult = 0;

}  // namespace

void keepResult(std::size_t result) {
    keptResult = keptResult + result;
}

}  // namespace vexa::reading_benchmark
