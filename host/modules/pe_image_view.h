// What the readers of a module's further tables (pe_links.h) need of the
// headers that pe_image.cpp has read: where an RVA lies in the file and
// where each data directory is; and the one way both read a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace vexa::host {

// Where the bytes an RVA names lie in the file, and how many of them there are.
struct PeFileSpan {
    std::size_t offset;
    std::size_t length;
};

// `length` bytes (at most 8) at `offset` of `bytes`, little-endian, as every
// field of the format is; the caller has made sure they are there.
inline std::uint64_t readLittleEndian(std::string_view bytes, std::size_t offset, std::size_t length) {
    std::uint64_t value = 0;
    for (std::size_t index = length; index > 0; --index) {
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + index - 1]);
    }
    return value;
}

class PeImageView {
public:
    PeImageView() = default;
    PeImageView(const PeImageView&) = delete;
    PeImageView& operator=(const PeImageView&) = delete;

    virtual std::string_view fileBytes() const = 0;
    // PE32+, whose thunks are 8 bytes wide, rather than PE32.
    virtual bool isPe32Plus() const = 0;
    // The data directory's address and size; none when the header has no such entry.
    virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> directory(std::uint32_t which) const = 0;
    // The file bytes from `address` to the end of what holds it; none when
    // the address lies in no part of the file.
    virtual std::optional<PeFileSpan> span(std::uint32_t address) const = 0;

protected:
    ~PeImageView() = default;
    PeImageView(PeImageView&&) = default;
    PeImageView& operator=(PeImageView&&) = default;
};

}  // namespace vexa::host
