// The functions that the import and delay-import tables ask of each DLL,
// from their lists of thunks: by name (an RVA of a hint and the name) or by
// ordinal (the top bit set).
#include "host/modules/pe_link_reader.h"
#include "host/modules/pe_links.h"

namespace vexa::host {

namespace {

constexpr std::uint32_t ImportDirectory = 1;
constexpr std::size_t ImportDescriptorSize = 20;
constexpr std::size_t ImportNameTableField = 0;
constexpr std::size_t ImportNameField = 12;
constexpr std::size_t ImportAddressTableField = 16;

constexpr std::uint32_t DelayImportDirectory = 13;
constexpr std::size_t DelayDescriptorSize = 32;
constexpr std::size_t DelayAttributesField = 0;
constexpr std::size_t DelayNameField = 4;
constexpr std::size_t DelayNameTableField = 16;
// The descriptors of every linker since Visual C++ 7 hold RVAs; the older
// form holds virtual addresses.
constexpr std::uint32_t DelayRvaAttribute = 1;

constexpr std::size_t HintSize = 2;
constexpr std::uint64_t OrdinalFlag32 = 0x80000000ULL;
constexpr std::uint64_t OrdinalFlag64 = 0x8000000000000000ULL;
constexpr std::uint64_t OrdinalMask = 0xFFFF;
constexpr std::uint64_t NameAddressMask = 0x7FFFFFFF;

bool stop(PeLinks& links, std::string problem) {
    links.problem = std::move(problem);
    return false;
}

// The thunks from `address` up to the one that is zero.
bool readThunks(PeLinkReader& reader, std::uint64_t address, const char* table, PeImportedFunctions& functions,
                PeLinks& links) {
    if (address == 0) {
        return true;
    }
    const std::size_t width = reader.view().isPe32Plus() ? 8 : 4;
    const std::uint64_t ordinalFlag = width == 8 ? OrdinalFlag64 : OrdinalFlag32;
    const std::optional<PeFileSpan> thunks = reader.spanOf(address, 0);
    if (!thunks) {
        return stop(links, std::string("the ") + table + " of " + functions.module + " lies outside the file");
    }
    for (std::size_t at = 0;; at += width) {
        if (thunks->length - at < width) {
            return stop(links,
                        std::string("the ") + table + " of " + functions.module + " runs past the end of its section");
        }
        if (!reader.charge(width)) {
            return stop(links, std::string("the ") + table +
                                   "s share their entries over and over, as no linker "
                                   "lays them out; not read further");
        }
        const std::uint64_t thunk = reader.little(thunks->offset + at, width);
        if (thunk == 0) {
            return true;
        }
        if ((thunk & ordinalFlag) != 0) {
            functions.ordinals.push_back(static_cast<std::uint32_t>(thunk & OrdinalMask));
            continue;
        }
        std::string problem;
        std::optional<std::string> name =
            reader.name((thunk & NameAddressMask) + HintSize, "an imported function's name", problem);
        if (!name) {
            return stop(links, std::move(problem));
        }
        functions.names.push_back(std::move(*name));
    }
}

}  // namespace

bool readImportLinks(PeLinkReader& reader, PeLinks& links) {
    const auto directory = reader.view().directory(ImportDirectory);
    if (!directory || directory->first == 0) {
        return true;
    }
    const std::optional<PeFileSpan> table = reader.spanOf(directory->first, 0);
    if (!table) {
        return stop(links, "its import table lies outside the file");
    }
    for (std::size_t at = 0;; at += ImportDescriptorSize) {
        if (table->length - at < ImportDescriptorSize) {
            return stop(links, "its import table runs past the end of its section");
        }
        const std::size_t descriptor = table->offset + at;
        const std::uint32_t nameAddress = reader.u32(descriptor + ImportNameField);
        if (nameAddress == 0) {
            return true;
        }
        PeImportedFunctions functions;
        std::string problem;
        std::optional<std::string> module = reader.name(nameAddress, "an imported DLL's name", problem);
        if (!module) {
            return stop(links, std::move(problem));
        }
        functions.module = std::move(*module);
        // Without its own name table, the address table names the functions
        // until the loader overwrites it.
        const std::uint32_t nameTable = reader.u32(descriptor + ImportNameTableField);
        const std::uint32_t thunks = nameTable != 0 ? nameTable : reader.u32(descriptor + ImportAddressTableField);
        if (!readThunks(reader, thunks, "import name table", functions, links)) {
            return false;
        }
        links.imports.push_back(std::move(functions));
    }
}

bool readDelayImportLinks(PeLinkReader& reader, PeLinks& links) {
    const auto directory = reader.view().directory(DelayImportDirectory);
    if (!directory || directory->first == 0) {
        return true;
    }
    const std::optional<PeFileSpan> table = reader.spanOf(directory->first, 0);
    if (!table) {
        return stop(links, "its delay-import table lies outside the file");
    }
    for (std::size_t at = 0;; at += DelayDescriptorSize) {
        if (table->length - at < DelayDescriptorSize) {
            return stop(links, "its delay-import table runs past the end of its section");
        }
        const std::size_t descriptor = table->offset + at;
        const std::uint32_t nameAddress = reader.u32(descriptor + DelayNameField);
        if (nameAddress == 0) {
            return true;
        }
        if ((reader.u32(descriptor + DelayAttributesField) & DelayRvaAttribute) == 0) {
            return stop(links, "its delay-import table is of the old form that holds virtual addresses; not read");
        }
        PeImportedFunctions functions;
        std::string problem;
        std::optional<std::string> module = reader.name(nameAddress, "a delay-loaded DLL's name", problem);
        if (!module) {
            return stop(links, std::move(problem));
        }
        functions.module = std::move(*module);
        if (!readThunks(reader, reader.u32(descriptor + DelayNameTableField), "delay-import name table", functions,
                        links)) {
            return false;
        }
        links.delayImports.push_back(std::move(functions));
    }
}

}  // namespace vexa::host
