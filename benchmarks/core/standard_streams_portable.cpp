// Portable standard C++: this file includes no Windows header.
//
// The standard streams where they take UTF-8 bytes as they are.
#include "benchmarks/core/results.h"

#include <cstdio>

namespace vexa::bench {

namespace {

void writeTo(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

void writeToStandardOutput(const std::string& text) {
    writeTo(stdout, text);
}

void writeToStandardError(const std::string& text) {
    writeTo(stderr, text);
}

}  // namespace vexa::bench
