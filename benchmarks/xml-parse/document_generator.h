// Large well-formed documents made from a fixed seed, so that nothing large is
// stored and every platform and run parses the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexa::bench {

// A megabyte here is 10^6 bytes: in the options, the generated sizes and the
// report alike.
inline constexpr double BytesPerMegabyte = 1e6;

inline double megabytes(std::size_t bytes) {
    return static_cast<double>(bytes) / BytesPerMegabyte;
}

struct GeneratedDocument {
    std::string text;
    std::int64_t elementCount = 0;
};

// About `targetBytes` long (a little more: the last section is finished). Every
// size has the same mix of sections, so time per MB compares across sizes,
// and a smaller document is a prefix of a larger one up to its closing tag.
GeneratedDocument generateDocument(std::size_t targetBytes);

}  // namespace vexa::bench
