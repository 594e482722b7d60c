// The export table's forwarders and ordinals. An export whose address lies
// inside the export directory is no code but the name of another DLL's
// export, which GetProcAddress loads and looks up in turn.
#include "host/modules/pe_link_reader.h"
#include "host/modules/pe_links.h"

namespace vexa::host {

namespace {

constexpr std::uint32_t ExportDirectory = 0;
constexpr std::size_t ExportTableSize = 40;
constexpr std::size_t OrdinalBaseField = 16;
constexpr std::size_t FunctionCountField = 20;
constexpr std::size_t NameCountField = 24;
constexpr std::size_t FunctionsField = 28;
constexpr std::size_t NamesField = 32;
constexpr std::size_t NameOrdinalsField = 36;
constexpr std::size_t AddressSize = 4;
constexpr std::size_t NameOrdinalSize = 2;

bool stop(PeLinks& links, std::string problem) {
    links.problem = std::move(problem);
    return false;
}

}  // namespace

bool readExportLinks(PeLinkReader& reader, PeLinks& links) {
    const auto directory = reader.view().directory(ExportDirectory);
    if (!directory || directory->first == 0) {
        return true;
    }
    const std::uint64_t tableStart = directory->first;
    const std::uint64_t tableEnd = tableStart + directory->second;
    const std::optional<PeFileSpan> table = reader.spanOf(tableStart, ExportTableSize);
    if (!table) {
        return stop(links, "its export table at RVA " + PeLinkReader::hex(tableStart) + " lies outside the file");
    }
    const std::uint32_t functionCount = reader.u32(table->offset + FunctionCountField);
    const std::uint32_t nameCount = reader.u32(table->offset + NameCountField);
    const std::uint32_t functionsAddress = reader.u32(table->offset + FunctionsField);
    const std::optional<PeFileSpan> functions =
        reader.spanOf(functionsAddress, std::uint64_t{functionCount} * AddressSize);
    if (functionCount != 0 && !functions) {
        return stop(links, "its export table lists " + std::to_string(functionCount) +
                               " addresses, more than the file holds at RVA " + PeLinkReader::hex(functionsAddress));
    }
    links.ordinalBase = reader.u32(table->offset + OrdinalBaseField);
    links.ordinalCount = functionCount;
    if (nameCount == 0 || functionCount == 0) {
        return true;
    }
    const std::optional<PeFileSpan> names =
        reader.spanOf(reader.u32(table->offset + NamesField), std::uint64_t{nameCount} * AddressSize);
    const std::optional<PeFileSpan> nameOrdinals =
        reader.spanOf(reader.u32(table->offset + NameOrdinalsField), std::uint64_t{nameCount} * NameOrdinalSize);
    if (!names || !nameOrdinals) {
        return stop(links, "its export table lists " + std::to_string(nameCount) + " names, more than the file holds");
    }
    for (std::uint32_t index = 0; index < nameCount; ++index) {
        const std::uint32_t slot = reader.u16(nameOrdinals->offset + std::size_t{index} * NameOrdinalSize);
        if (slot >= functionCount) {
            continue;  // a name of no address, which GetProcAddress never finds
        }
        const std::uint64_t address = reader.u32(functions->offset + std::size_t{slot} * AddressSize);
        if (address < tableStart || address >= tableEnd) {
            continue;
        }
        std::string problem;
        std::optional<std::string> name =
            reader.name(reader.u32(names->offset + std::size_t{index} * AddressSize), "an export name", problem);
        std::optional<std::string> target = name ? reader.name(address, "a forwarder's target", problem) : std::nullopt;
        if (!target) {
            return stop(links, std::move(problem));
        }
        links.forwarders.push_back(PeForwarder{std::move(*name), std::move(*target)});
    }
    return true;
}

}  // namespace vexa::host
