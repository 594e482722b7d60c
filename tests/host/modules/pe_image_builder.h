// Module files made by hand for the tests: a DOS header, a PE header, an
// optional header with 16 directories, and one section at RVA 0x1000 that
// holds the export table, its names, the import descriptors and their names.
#pragma once

#include "host/modules/pe_image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexa::host::test_images {

// Where the hand-made image keeps what the cases break.
struct BuiltImage {
    std::string bytes;
    std::size_t fileHeader = 0;
    std::size_t optionalHeader = 0;
    std::size_t sectionHeader = 0;
    std::size_t exportTable = 0;  // file offsets
    std::size_t exportNames = 0;
    std::size_t importTable = 0;
    std::uint32_t sectionAddress = 0;
    std::size_t sectionOffset = 0;
};

// With both lists empty the image still gets an export table that counts no names and an import
// table of one closing descriptor, so the defaults build a whole 64-bit DLL.
struct Layout {
    std::uint16_t machine = pe_machine::Amd64;
    bool pe32Plus = true;
    bool dll = true;
    std::vector<std::string> exports;
    std::vector<std::string> imports;
};

// Writes the value's low `size` bytes little-endian, so 0x20B as two bytes becomes 0B 02. A write
// past the end first grows the string with NULs, which some cases use to add tables behind a
// finished image. The value has 32 bits, so `size` must not exceed 4.
inline void put(std::string& bytes, std::size_t at, std::uint32_t value, std::size_t size) {
    if (bytes.size() < at + size) {
        bytes.resize(at + size, '\0');
    }
    for (std::size_t index = 0; index < size; ++index) {
        bytes[at + index] = static_cast<char>((value >> (8 * index)) & 0xFF);
    }
}
inline void put16(std::string& bytes, std::size_t at, std::uint32_t value) {
    put(bytes, at, value, 2);
}
inline void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    put(bytes, at, value, 4);
}

inline BuiltImage buildImage(const Layout& layout) {
    constexpr std::size_t PeHeader = 0x80;
    constexpr std::size_t HeadersSize = 0x200;
    constexpr std::uint32_t SectionAddress = 0x1000;
    BuiltImage image;
    std::string& b = image.bytes;
    b.assign(HeadersSize, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 0x3C, PeHeader);
    // The length is given because the signature holds two NULs, and a string made from the bare
    // literal would end at the first.
    b.replace(PeHeader, 4, std::string("PE\0\0", 4));
    image.fileHeader = PeHeader + 4;
    // PE32+ has wider fields ahead of the directories. With 16 entries of 8 bytes the optional
    // header takes 240 bytes, or 224 for PE32.
    const std::size_t directoriesAt = layout.pe32Plus ? 112 : 96;
    const std::size_t optionalSize = directoriesAt + std::size_t{16} * 8;
    put16(b, image.fileHeader + 0, layout.machine);
    put16(b, image.fileHeader + 2, 1);
    put16(b, image.fileHeader + 16, static_cast<std::uint32_t>(optionalSize));
    put16(b, image.fileHeader + 18, 0x0002 | (layout.dll ? 0x2000 : 0));
    image.optionalHeader = image.fileHeader + 20;
    put16(b, image.optionalHeader, layout.pe32Plus ? 0x20B : 0x10B);
    put32(b, image.optionalHeader + 60, HeadersSize);
    put32(b, image.optionalHeader + directoriesAt - 4, 16);
    // For PE32+ this is 0x98 + 240 = 0x188, and the 40-byte section header ends at 0x1B0, inside
    // the 0x200 bytes of headers.
    image.sectionHeader = image.optionalHeader + optionalSize;

    // The section's bytes, addressed by RVA from SectionAddress.
    std::string data;
    const auto rva = [&](std::size_t offsetInData) {
        return static_cast<std::uint32_t>(SectionAddress + offsetInData);
    };
    const std::size_t exportTable = 0;
    data.resize(40, '\0');
    const std::size_t names = data.size();
    data.resize(names + 4 * layout.exports.size(), '\0');
    for (std::size_t index = 0; index < layout.exports.size(); ++index) {
        // The slot is filled before the name is appended, while data.size() is still the offset
        // where the name will start. With two exports the first name lies at 40 + 8 = 48, RVA
        // 0x1030.
        put32(data, names + 4 * index, rva(data.size()));
        data += layout.exports[index];
        data += '\0';
    }
    put32(data, exportTable + 24, static_cast<std::uint32_t>(layout.exports.size()));
    put32(data, exportTable + 32, rva(names));
    const std::size_t imports = data.size();
    // One descriptor more than there are modules, left all zero, closes the table.
    data.resize(imports + 20 * (layout.imports.size() + 1), '\0');
    for (std::size_t index = 0; index < layout.imports.size(); ++index) {
        put32(data, imports + 20 * index + 12, rva(data.size()));
        put32(data, imports + 20 * index + 16, rva(imports));  // a first thunk, never followed
        data += layout.imports[index];
        data += '\0';
    }
    put32(b, image.optionalHeader + directoriesAt + 0, rva(exportTable));
    put32(b, image.optionalHeader + directoriesAt + 4, 40);
    put32(b, image.optionalHeader + directoriesAt + 8, rva(imports));
    put32(b, image.optionalHeader + directoriesAt + 12, static_cast<std::uint32_t>(20 * (layout.imports.size() + 1)));

    b.replace(image.sectionHeader, 8, std::string(".rdata\0\0", 8));
    // Both sizes are the exact byte count, with no padding to an alignment, so the section and the
    // file end together at the last byte written.
    put32(b, image.sectionHeader + 8, static_cast<std::uint32_t>(data.size()));
    put32(b, image.sectionHeader + 12, SectionAddress);
    put32(b, image.sectionHeader + 16, static_cast<std::uint32_t>(data.size()));
    put32(b, image.sectionHeader + 20, HeadersSize);
    image.sectionAddress = SectionAddress;
    image.sectionOffset = HeadersSize;
    image.exportTable = HeadersSize + exportTable;
    image.exportNames = HeadersSize + names;
    image.importTable = HeadersSize + imports;
    // The section is appended last, when `b` is still exactly HeadersSize long, so the offsets
    // recorded above hold.
    b += data;
    return image;
}

}  // namespace vexa::host::test_images
