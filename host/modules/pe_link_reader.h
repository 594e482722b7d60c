// The bounded reads that the table readers of pe_links.h share. Offsets are
// summed in 64 bits, so that no field of a hostile file wraps them around
// into the file again.
#pragma once

#include "host/modules/pe_image_view.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::host {

class PeLinkReader {
public:
    explicit PeLinkReader(const PeImageView& view);

    const PeImageView& view() const { return view_; }

    // The span at `address`, when it holds at least `length` bytes.
    std::optional<PeFileSpan> spanOf(std::uint64_t address, std::uint64_t length) const;

    // `length` bytes (at most 8) at `offset`, little-endian; the caller has
    // made sure they are in the file.
    std::uint64_t little(std::size_t offset, std::size_t length) const;
    std::uint32_t u16(std::size_t offset) const { return static_cast<std::uint32_t>(little(offset, 2)); }
    std::uint32_t u32(std::size_t offset) const { return static_cast<std::uint32_t>(little(offset, 4)); }

    // Counts `bytes` of work against the budget; false once it is spent.
    bool charge(std::uint64_t bytes);

    // The NUL-terminated name at `address`; none, with `problem` set, when
    // it does not end inside what holds it or the budget is spent.
    std::optional<std::string> name(std::uint64_t address, const char* what, std::string& problem);

    static std::string hex(std::uint64_t value);

    // One past the furthest byte of the file read so far.
    std::size_t bytesLookedAt() const { return lookedAt_; }

private:
    void look(std::size_t offset, std::size_t length) const { lookedAt_ = std::max(lookedAt_, offset + length); }

    const PeImageView& view_;
    std::string_view bytes_;
    std::uint64_t budget_;
    mutable std::size_t lookedAt_ = 0;
};

}  // namespace vexa::host

namespace vexa::host {

struct PeLinks;

// Each reads its table into `links`; false, with links.problem set, when
// it stops early.
bool readExportLinks(PeLinkReader& reader, PeLinks& links);
bool readImportLinks(PeLinkReader& reader, PeLinks& links);
bool readDelayImportLinks(PeLinkReader& reader, PeLinks& links);

}  // namespace vexa::host
