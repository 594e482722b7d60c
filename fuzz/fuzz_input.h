// How the fuzz targets read libFuzzer's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace vexa::fuzz {

// The bytes as a C string sees them: up to the first NUL, or all of them.
inline std::size_t lengthUpToFirstNul(const std::uint8_t* data, std::size_t size) {
    const void* nul = std::memchr(data, '\0', size);
    return nul != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data) : size;
}

inline std::string textUpToFirstNul(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), lengthUpToFirstNul(data, size));
}

// Two bytes as a little-endian number, for choices that should reach past 255.
inline std::uint32_t twoBytesAt(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    const std::uint32_t low = offset < size ? data[offset] : 0;
    const std::uint32_t high = offset + 1 < size ? data[offset + 1] : 0;
    return low | (high << 8);
}

}  // namespace vexa::fuzz
