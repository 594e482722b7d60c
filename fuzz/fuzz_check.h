// Property checks of the fuzz targets. libFuzzer keeps an input as a crash
// only when the process dies on it (a sanitizer report or an abort); a
// printed complaint alone would be lost among the runs, so a failed check
// names itself and aborts.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace vexa::fuzz {

[[noreturn]] inline void failCheck(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace vexa::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::vexa::fuzz::failCheck(#condition, __FILE__, __LINE__))
