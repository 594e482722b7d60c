// Internal to the reader: the document's copy of its text, made while the
// parse reads the caller's bytes, which are the same. The copy follows a
// little behind the parse, so that it reads bytes the parse has just brought
// into the cache: copying first and parsing the copy afterwards reads a large
// text from memory twice.
#pragma once

#include <cstdint>
#include <string>

#include "xml/byte_runs.h"

namespace vexa::xml::detail {

class TrailingCopy {
public:
    // Small enough that the bytes behind the parse are still in the cache,
    // large enough that the copying costs nothing per element.
    static constexpr std::int32_t ChunkBytes = 32 * 1024;

    // `copy` is empty and has room for `length` bytes, so appending never
    // allocates; the source's first `length` bytes are copied into it.
    TrailingCopy(std::string& copy, const char* source, std::int32_t length)
        : copy_(copy), source_(source), length_(length) {}
    // Nothing to copy: the parse reads the copy itself.
    explicit TrailingCopy(std::string& copy)
        : copy_(copy), source_(copy.c_str()), length_(static_cast<std::int32_t>(copy.size())), copied_(length_) {}
    TrailingCopy(const TrailingCopy&) = delete;
    TrailingCopy& operator=(const TrailingCopy&) = delete;
    // Completes the copy on every way out, an exhausted allocator's as well.
    ~TrailingCopy() { finish(); }

    // What the parse reads.
    const char* source() const { return source_; }
    std::int32_t length() const { return length_; }

    // The parse has read up to `position`.
    VEXA_XML_INLINE void catchUpTo(std::int32_t position) {
        if (position - copied_ >= ChunkBytes) {
            copyUpTo(position);
        }
    }

    void finish() { copyUpTo(length_); }

private:
    void copyUpTo(std::int32_t position) {
        copy_.append(source_ + copied_, static_cast<std::size_t>(position - copied_));
        copied_ = position;
    }

    std::string& copy_;
    const char* const source_;
    const std::int32_t length_;
    std::int32_t copied_ = 0;
};

}  // namespace vexa::xml::detail
