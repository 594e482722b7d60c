// Internal to the reader: the byte rules that both of the tokenizer's
// machines apply (see node_tokenizer.h), kept in one place so that they
// cannot drift apart.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vexa::xml::detail {

// What ends a processing instruction, a comment and a CDATA section: a ">"
// that the terminator's other bytes precede.
inline constexpr std::string_view ProcessingInstructionEnd = "?>";
inline constexpr std::string_view CommentEnd = "-->";
inline constexpr std::string_view CdataSectionEnd = "]]>";

// Bytes that may open a start tag: letters, "_", ":", and every byte from
// 0x61 up, so that any non-ASCII name is accepted whatever its encoding.
inline bool opensTagName(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x61;
}

// A set of byte values known when the reader is compiled: a rule tests one
// byte against it, and the scans of byte_runs.h search for its members.
template <unsigned char... Members>
struct ByteSet {
    static constexpr std::array<bool, 256> table() {
        std::array<bool, 256> members{};
        ((members[Members] = true), ...);
        return members;
    }
    static constexpr std::array<bool, 256> Contains = table();

    static constexpr bool contains(unsigned char c) { return ((c == Members) || ...); }
    static constexpr bool allBelow(unsigned char bound) { return ((Members < bound) && ...); }
};

// The bytes that end the name of a start tag, an end tag or a processing
// instruction (besides the end of the text): whitespace, "/" and ">". The
// byte goes on to the tag's body.
using TagNameEnds = ByteSet<' ', '\t', '\n', '\r', '/', '>'>;

inline bool endsTagName(unsigned char c) {
    return TagNameEnds::contains(c);
}

// A start tag is empty when the ">" that closes it follows a "/" that stands
// at the start of the tag's body or after whitespace or a quote. The bytes
// are those of the body, 0 where the body has none. Empty or not is as good
// as random in many documents, so the bytes that may stand before the "/"
// are one bit set, tested at once rather than with a branch per byte.
inline bool closesEmptyElement(unsigned char lastByte, unsigned char byteBeforeLast) {
    constexpr std::uint64_t MayPrecedeSlash =
        (std::uint64_t{1} << 0) | (std::uint64_t{1} << ' ') | (std::uint64_t{1} << '\t') | (std::uint64_t{1} << '\n') |
        (std::uint64_t{1} << '\r') | (std::uint64_t{1} << '\'') | (std::uint64_t{1} << '"');
    const bool precededWell = byteBeforeLast < 64 && ((MayPrecedeSlash >> (byteBeforeLast & 63)) & 1) != 0;
    return (lastByte == '/') & precededWell;
}

}  // namespace vexa::xml::detail
