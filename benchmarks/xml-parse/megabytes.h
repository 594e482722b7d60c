// A megabyte here is 10^6 bytes, in the options and in the report alike.
#pragma once

#include <cstddef>

namespace vexa::bench {

inline constexpr double bytesPerMegabyte = 1e6;

inline double megabytes(std::size_t bytes) {
    return static_cast<double>(bytes) / bytesPerMegabyte;
}

}  // namespace vexa::bench
