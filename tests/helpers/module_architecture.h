// The architecture a Windows module file is built for, read from its PE
// header rather than from anything the build says about it.
#pragma once

#include "tests/helpers/log_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexa::test {

namespace module_architecture_detail {

inline constexpr std::size_t HeaderOffsetField = 0x3C;
inline constexpr std::uint16_t MachineI386 = 0x014C;
inline constexpr std::uint16_t MachineAmd64 = 0x8664;

inline std::uint32_t littleEndian(const std::string& bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i > 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i - 1]);
    }
    return value;
}

}  // namespace module_architecture_detail

// "32-bit" or "64-bit" for an x86 or x86-64 module; empty for anything else
// (no file, no PE header, another machine).
inline std::string moduleArchitecture(const std::string& path) {
    using namespace module_architecture_detail;
    const std::string bytes = readFileBytes(path);
    if (bytes.size() < HeaderOffsetField + 4 || bytes.compare(0, 2, "MZ") != 0) {
        return {};
    }
    const std::size_t header = littleEndian(bytes, HeaderOffsetField, 4);
    const std::size_t machineField = header + 4;
    if (header > bytes.size() || bytes.size() - header < 6 || bytes.compare(header, 4, std::string("PE\0\0", 4)) != 0) {
        return {};
    }
    switch (littleEndian(bytes, machineField, 2)) {
        case MachineI386: return "32-bit";
        case MachineAmd64: return "64-bit";
        default: return {};
    }
}

}  // namespace vexa::test
