#include "host/modules/pe_link_reader.h"

#include "host/modules/pe_links.h"

#include <algorithm>
#include <cstdio>

namespace vexa::host {

namespace {

// Longer names are no names a loader or a linker makes.
constexpr std::size_t NameLengthLimit = 4096;
// Work beyond the file's own size: what a real image's tables cost is about
// one read of each byte of them.
constexpr std::uint64_t BudgetAllowance = 65536;
constexpr std::uint64_t AddressLimit = 0xFFFFFFFF;

}  // namespace

PeLinkReader::PeLinkReader(const PeImageView& view)
    : view_(view), bytes_(view.fileBytes()), budget_(2 * std::uint64_t{bytes_.size()} + BudgetAllowance) {}

std::optional<PeFileSpan> PeLinkReader::spanOf(std::uint64_t address, std::uint64_t length) const {
    if (address > AddressLimit) {
        return std::nullopt;
    }
    const std::optional<PeFileSpan> found = view_.span(static_cast<std::uint32_t>(address));
    if (!found || found->length < length) {
        return std::nullopt;
    }
    return found;
}

std::uint64_t PeLinkReader::little(std::size_t offset, std::size_t length) const {
    look(offset, length);
    return readLittleEndian(bytes_, offset, length);
}

bool PeLinkReader::charge(std::uint64_t bytes) {
    if (bytes > budget_) {
        budget_ = 0;
        return false;
    }
    budget_ -= bytes;
    return true;
}

std::optional<std::string> PeLinkReader::name(std::uint64_t address, const char* what, std::string& problem) {
    const std::optional<PeFileSpan> where = spanOf(address, 1);
    if (!where) {
        problem = std::string(what) + " at RVA " + hex(address) + " lies outside the file";
        return std::nullopt;
    }
    const std::size_t length = std::min(where->length, NameLengthLimit + 1);
    const std::string_view scanned = bytes_.substr(where->offset, length);
    const std::size_t end = scanned.find('\0');
    look(where->offset, end == std::string_view::npos ? scanned.size() : end + 1);
    if (!charge(end == std::string_view::npos ? length : end + 1)) {
        problem = "its names overlap over and over, as no linker lays them out; not read further";
        return std::nullopt;
    }
    if (end == std::string_view::npos) {
        problem = std::string(what) + " at RVA " + hex(address) +
                  (length > NameLengthLimit ? " is longer than " + std::to_string(NameLengthLimit) + " bytes"
                                            : std::string(" runs past the end of its section"));
        return std::nullopt;
    }
    return std::string(scanned.substr(0, end));
}

std::string PeLinkReader::hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

PeLinks readPeLinks(const PeImageView& view) {
    PeLinks links;
    PeLinkReader reader(view);
    if (readExportLinks(reader, links) && readImportLinks(reader, links)) {
        readDelayImportLinks(reader, links);
    }
    links.bytesLookedAt = reader.bytesLookedAt();
    return links;
}

}  // namespace vexa::host
