// Portable standard C++: this file includes no Windows header.
//
// The standard streams where they take UTF-8 bytes as they are.
#include "benchmarks/core/results.h"

#include <cstdio>

namespace vexa::bench {

void writeToStandardStream(StandardStream stream, const std::string& text) {
    std::FILE* const file = stream == StandardStream::Output ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

}  // namespace vexa::bench
