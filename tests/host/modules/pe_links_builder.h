// Module files made by hand for the tests of how modules link: exports that
// may be forwarders, import and delay-import tables whose thunks name their
// functions (by name or ordinal), all in one section at RVA 0x1000.
#pragma once

#include "host/modules/pe_image.h"
#include "tests/host/modules/pe_image_builder.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vexa::host::test_images {

// Where the delay-import directory's entry lies among the data directories.
inline constexpr std::size_t DelayDirectoryEntry = std::size_t{13} * 8;

struct LinkedLayout {
    std::uint16_t machine = pe_machine::Amd64;
    bool pe32Plus = true;
    // Each export's name and, for a forwarder, its target ("Other.function").
    std::vector<std::pair<std::string, std::string>> exports;
    // An export's ordinal is this base plus its index, so the first export has ordinal 1 by
    // default.
    std::uint32_t ordinalBase = 1;
    std::vector<PeImportedFunctions> imports;
    std::vector<PeImportedFunctions> delayImports;
};

// Where the built image keeps what the cases break, as file offsets.
struct LinkedImage {
    std::string bytes;
    std::size_t optionalHeader = 0;
    std::size_t directories = 0;
    std::size_t exportTable = 0;
    std::size_t importTable = 0;
    std::size_t delayTable = 0;
    std::size_t sectionOffset = 0;
    std::uint32_t sectionAddress = 0;
};

namespace linked_detail {

// The section's bytes, addressed by RVA from `base`.
struct Section {
    std::uint32_t base;
    std::string data;

    std::uint32_t rva(std::size_t offset) const { return static_cast<std::uint32_t>(base + offset); }
    // Returns an offset and not a pointer, because later appends may move the string's storage.
    // The bytes are zero, so fields left unfilled read as 0 and a spare entry closes a table.
    std::size_t reserve(std::size_t size) {
        const std::size_t at = data.size();
        data.resize(at + size, '\0');
        return at;
    }
    std::uint32_t text(const std::string& value) {
        const std::size_t at = data.size();
        data += value;
        data += '\0';
        return rva(at);
    }
    // A list of thunks for `functions`, ending in a zero thunk.
    std::uint32_t thunks(const PeImportedFunctions& functions, bool pe32Plus) {
        // The slots are reserved before the hints and names are appended, so the list stays in one
        // piece. Names fill the first slots and ordinals the next, and the extra slot stays zero.
        const std::size_t width = pe32Plus ? 8 : 4;
        const std::size_t list = reserve(width * (functions.names.size() + functions.ordinals.size() + 1));
        std::size_t slot = list;
        for (const std::string& name : functions.names) {
            // A thunk by name points at a 2-byte hint, here 0, with the name right behind it, so
            // nothing may be appended between the two. In PE32+ the upper half of the 8-byte thunk
            // stays zero.
            const std::size_t hint = reserve(2);
            text(name);
            put32(data, slot, rva(hint));
            slot += width;
        }
        for (const std::uint32_t ordinal : functions.ordinals) {
            // The top bit marks an import by ordinal: bit 63 in PE32+, written at slot + 4, and
            // bit 31 in PE32, written at the slot itself. In PE32 the two writes overlap, so the
            // ordinal must go in second; ordinal 7 then gives 0x80000007, where the other order
            // would wipe it out.
            put32(data, slot + width - 4, 0x80000000U);
            put16(data, slot, ordinal);
            slot += width;
        }
        return rva(list);
    }
};

}  // namespace linked_detail

inline LinkedImage buildLinkedImage(const LinkedLayout& layout) {
    Layout plain;
    plain.machine = layout.machine;
    plain.pe32Plus = layout.pe32Plus;
    // The plain builder lays out the headers and one section; this one
    // replaces the section's bytes and the directories.
    const BuiltImage headers = buildImage(plain);
    LinkedImage image;
    image.bytes = headers.bytes.substr(0, headers.sectionOffset);
    image.optionalHeader = headers.optionalHeader;
    image.directories = headers.optionalHeader + (layout.pe32Plus ? 112 : 96);
    image.sectionOffset = headers.sectionOffset;
    image.sectionAddress = headers.sectionAddress;
    linked_detail::Section section{headers.sectionAddress, {}};
    std::string& data = section.data;

    const std::size_t count = layout.exports.size();
    const std::size_t exportTable = section.reserve(40);
    const std::size_t functions = section.reserve(4 * count);
    const std::size_t names = section.reserve(4 * count);
    const std::size_t ordinals = section.reserve(2 * count);
    for (std::size_t index = 0; index < count; ++index) {
        const auto& [name, target] = layout.exports[index];
        put32(data, names + 4 * index, section.text(name));
        // The index without the base: it selects the entry of `functions` for this name.
        put16(data, ordinals + 2 * index, static_cast<std::uint32_t>(index));
        // An address inside the export directory's range marks a forwarder, so the target string
        // must lie there. Other exports get 0x8000 and up, beyond that range while the export data
        // stays under 0x7000 bytes.
        put32(data, functions + 4 * index,
              target.empty() ? 0x8000 + static_cast<std::uint32_t>(index) : section.text(target));
    }
    put32(data, exportTable + 16, layout.ordinalBase);
    put32(data, exportTable + 20, static_cast<std::uint32_t>(count));
    put32(data, exportTable + 24, static_cast<std::uint32_t>(count));
    put32(data, exportTable + 28, section.rva(functions));
    put32(data, exportTable + 32, section.rva(names));
    put32(data, exportTable + 36, section.rva(ordinals));
    // Measured here, after the names and targets and before the imports, so that the range takes
    // in every forwarder's target.
    const std::size_t exportSize = data.size() - exportTable;

    const std::size_t imports = section.reserve(20 * (layout.imports.size() + 1));
    for (std::size_t index = 0; index < layout.imports.size(); ++index) {
        put32(data, imports + 20 * index + 12, section.text(layout.imports[index].module));
        const std::uint32_t thunks = section.thunks(layout.imports[index], layout.pe32Plus);
        put32(data, imports + 20 * index + 0, thunks);
        // A second list of the same content: the lookup table at +0 and the address table at +16
        // agree, as in a file that no loader has bound.
        put32(data, imports + 20 * index + 16, section.thunks(layout.imports[index], layout.pe32Plus));
    }
    const std::size_t delays = section.reserve(32 * (layout.delayImports.size() + 1));
    for (std::size_t index = 0; index < layout.delayImports.size(); ++index) {
        // Bit 0 of the attributes says that the descriptor's addresses are RVAs.
        put32(data, delays + 32 * index + 0, 1);
        put32(data, delays + 32 * index + 4, section.text(layout.delayImports[index].module));
        put32(data, delays + 32 * index + 16, section.thunks(layout.delayImports[index], layout.pe32Plus));
    }

    std::string& b = image.bytes;
    put32(b, image.directories + 0, section.rva(exportTable));
    put32(b, image.directories + 4, static_cast<std::uint32_t>(exportSize));
    put32(b, image.directories + 8, section.rva(imports));
    put32(b, image.directories + 12, static_cast<std::uint32_t>(20 * (layout.imports.size() + 1)));
    // Otherwise the entry keeps the zeros of the plain builder, and the image has no delay-import
    // table.
    if (!layout.delayImports.empty()) {
        put32(b, image.directories + DelayDirectoryEntry, section.rva(delays));
        put32(b, image.directories + DelayDirectoryEntry + 4,
              static_cast<std::uint32_t>(32 * (layout.delayImports.size() + 1)));
    }
    // The plain builder wrote the sizes of its own section, which has been replaced.
    put32(b, headers.sectionHeader + 8, static_cast<std::uint32_t>(data.size()));
    put32(b, headers.sectionHeader + 16, static_cast<std::uint32_t>(data.size()));
    image.exportTable = image.sectionOffset + exportTable;
    image.importTable = image.sectionOffset + imports;
    image.delayTable = image.sectionOffset + delays;
    b += data;
    return image;
}

}  // namespace vexa::host::test_images
