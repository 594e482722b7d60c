// Property checks of the fuzz targets. libFuzzer keeps an input as a crash
// only when the process dies on it (a sanitizer report or an abort); a
// printed complaint alone would be lost among the runs, so a failed check
// names itself, and for a comparison both answers, and aborts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vexa::fuzz {

[[noreturn]] inline void failCheck(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

// Bytes outside printable ASCII as \xNN, so that a message shows them all.
inline std::string shown(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\' && c != '"') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
            out += escaped;
        }
    }
    return out + "\"";
}

inline std::string shown(std::int64_t value) {
    return std::to_string(value);
}

template <typename A, typename B>
void checkEqual(const A& actual, const B& expected, const char* what, const char* file, int line) {
    if (actual == expected) {
        return;
    }
    std::fprintf(stderr, "%s:%d: check failed: %s\n  reader: %s\n  model:  %s\n", file, line, what,
                 shown(actual).c_str(), shown(expected).c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace vexa::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::vexa::fuzz::failCheck(#condition, __FILE__, __LINE__))

// The reader's answer against the model's; both are printed when they differ.
#define FUZZ_CHECK_SAME(readerAnswer, modelAnswer) \
    ::vexa::fuzz::checkEqual((readerAnswer), (modelAnswer), #readerAnswer " == " #modelAnswer, __FILE__, __LINE__)
