// Internal to the reader: finding the end of a run of bytes that the
// tokenizer's current state cannot leave. Most of a document lies in such
// runs (text, attribute values, comments), so they are crossed sixteen bytes
// at a time where the processor offers SSE2, and one byte at a time through a
// table everywhere else; both give the same offset.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "xml/token_rules.h"

// VEXA_XML_BYTEWISE_SCANS keeps the byte-by-byte path where SSE2 is there too,
// so that a build of its own tests it.
#if !defined(VEXA_XML_BYTEWISE_SCANS) && \
    (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define VEXA_XML_BYTE_RUNS_SSE2 1
#include <emmintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif
#endif

// The parse's per-token steps are small functions that the compiler would
// not always inline into the loop over the tokens; each call there costs as
// much as the step itself.
#if defined(_MSC_VER)
#define VEXA_XML_INLINE __forceinline
#elif defined(__GNUC__) || defined(__clang__)
#define VEXA_XML_INLINE inline __attribute__((always_inline))
#else
#define VEXA_XML_INLINE inline
#endif

namespace vexa::xml::detail {

#if defined(VEXA_XML_BYTE_RUNS_SSE2)

inline int lowestSetBit(unsigned mask) {
#if defined(_MSC_VER)
    unsigned long index = 0;
    _BitScanForward(&index, mask);
    return static_cast<int>(index);
#else
    return __builtin_ctz(mask);
#endif
}

// Each byte of the block that is a member becomes 0xFF, every other 0.
template <unsigned char First, unsigned char... Rest>
inline __m128i matchAny(__m128i block) {
    const __m128i first = _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(First)));
    if constexpr (sizeof...(Rest) == 0) {
        return first;
    } else {
        return _mm_or_si128(first, matchAny<Rest...>(block));
    }
}

// As matchAny, for a list of bytes that a rule names.
template <unsigned char... Members>
inline __m128i matchAnyOf(ByteSet<Members...> /*members*/, __m128i block) {
    return matchAny<Members...>(block);
}

#endif

// The first offset in [position, end) whose byte `stops` the run, or `end`.
// With Inverted, the run consists of the set's members and any other byte
// stops it. Only bytes below `end` are read.
template <bool Inverted, unsigned char... Members>
inline std::int32_t findRunEnd(const unsigned char* text, std::int32_t position, std::int32_t end) {
#if defined(VEXA_XML_BYTE_RUNS_SSE2)
    constexpr int BlockSize = 16;
    while (end - position >= BlockSize) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + position));
        unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(matchAny<Members...>(block)));
        if constexpr (Inverted) {
            stops ^= 0xFFFFu;
        }
        if (stops != 0) {
            return position + lowestSetBit(stops);
        }
        position += BlockSize;
    }
#endif
    constexpr const std::array<bool, 256>& MemberTable = ByteSet<Members...>::Contains;
    while (position < end && MemberTable[text[position]] == Inverted) {
        ++position;
    }
    return position;
}

// The first byte at or after `position` that is one of Stops, or `end`.
template <unsigned char... Stops>
inline std::int32_t findFirstOf(const unsigned char* text, std::int32_t position, std::int32_t end) {
    return findRunEnd<false, Stops...>(text, position, end);
}

// As findFirstOf, for a list of bytes that a rule names.
template <unsigned char... Stops>
inline std::int32_t findFirstOf(ByteSet<Stops...> /*stops*/, const unsigned char* text, std::int32_t position,
                                std::int32_t end) {
    return findRunEnd<false, Stops...>(text, position, end);
}

// The first byte at or after `position` that is none of Members, or `end`.
template <unsigned char... Members>
inline std::int32_t skipRunOf(const unsigned char* text, std::int32_t position, std::int32_t end) {
    return findRunEnd<true, Members...>(text, position, end);
}

// The end of a tag name from `position` on: the first of TagNameEnds, or
// `end`. Every such byte lies below "?", and names are mostly letters, which
// lie above: the first byte below "?" usually ends the name, and one test
// finds it. Where a digit, "-", "." or ":" comes first, the block is searched
// for the bytes themselves. findShortStartTag relies on the same bound.
static_assert(TagNameEnds::allBelow('?'), "the block scans take a byte below '?' for a possible end of a name");

VEXA_XML_INLINE std::int32_t findNameEnd(const unsigned char* text, std::int32_t position, std::int32_t end) {
#if defined(VEXA_XML_BYTE_RUNS_SSE2)
    constexpr int BlockSize = 16;
    if (end - position >= BlockSize) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + position));
        const __m128i lowest = _mm_min_epu8(block, _mm_set1_epi8('>'));
        const auto low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(lowest, block)));
        if (low != 0) {
            const std::int32_t first = position + lowestSetBit(low);
            if (endsTagName(text[first])) {
                return first;
            }
            const auto ends = static_cast<unsigned>(_mm_movemask_epi8(matchAnyOf(TagNameEnds{}, block)));
            if (ends != 0) {
                return position + lowestSetBit(ends);
            }
        }
        position += BlockSize;
    }
#endif
    return findFirstOf(TagNameEnds{}, text, position, end);
}

#if defined(VEXA_XML_BYTE_RUNS_SSE2)

// The bits of a block's bytes that lie inside double-quote pairs, given the
// bits of its double quotes: each quote flips the bits from its own on, so
// an opening quote is inside and a closing one outside.
inline unsigned insideDoubleQuotes(unsigned doubleQuotes) {
    unsigned inside = doubleQuotes;
    inside ^= inside << 1;
    inside ^= inside << 2;
    inside ^= inside << 4;
    inside ^= inside << 8;
    return inside & 0xFFFFu;
}

#endif

// A start tag read from one block of its bytes.
struct ShortStartTag {
    std::int32_t afterName;  // the byte that ends the name
    std::int32_t close;      // the ">" that closes the tag
};

// For a start tag whose name goes on at `position`: the end of its name and
// the ">" that closes it, when both lie within the sixteen bytes from
// `position` on, the first byte there below "?" ends the name, and no single
// quote stands outside double-quote pairs before that ">". False otherwise,
// and without SSE2; the caller then takes the general steps. Most start tags
// are that short, and one block decides them at once where the steps would
// load and classify the same bytes twice, each step waiting for the one
// before. Only bytes below `end` are read.
VEXA_XML_INLINE bool findShortStartTag(const unsigned char* text, std::int32_t position, std::int32_t end,
                                       ShortStartTag& found) {
#if defined(VEXA_XML_BYTE_RUNS_SSE2)
    constexpr int BlockSize = 16;
    if (end - position < BlockSize) {
        return false;
    }
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + position));
    // Every byte that ends a name lies below "?", and so do the quotes; the
    // name's bytes before the first such byte are none of them.
    const __m128i lowest = _mm_min_epu8(block, _mm_set1_epi8('>'));
    const auto low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(lowest, block)));
    if (low == 0) {
        return false;
    }
    const unsigned afterNameBit = low & (0u - low);
    const std::int32_t afterName = position + lowestSetBit(low);
    const auto closes = static_cast<unsigned>(_mm_movemask_epi8(matchAny<'>'>(block)));
    unsigned closeBit = closes & afterNameBit;
    // A tag without a body needs no look at quotes.
    if (closeBit == 0) {
        if (!endsTagName(text[afterName])) {
            return false;
        }
        const unsigned inside = insideDoubleQuotes(static_cast<unsigned>(_mm_movemask_epi8(matchAny<'"'>(block))));
        const unsigned tagCloses = closes & ~inside;
        closeBit = tagCloses & (0u - tagCloses);
        const auto singleQuotes = static_cast<unsigned>(_mm_movemask_epi8(matchAny<'\''>(block)));
        if (closeBit == 0 || (singleQuotes & ~inside & (closeBit - 1)) != 0) {
            return false;
        }
    }
    found = ShortStartTag{afterName, position + lowestSetBit(closeBit)};
    return true;
#else
    (void)text;
    (void)position;
    (void)end;
    (void)found;
    return false;
#endif
}

// The ">" that closes a start tag whose body, from `position` on, quotes
// with double quotes only: the first ">" outside double-quote pairs. -1 when
// a single quote stands outside those pairs before it (it would open a value
// of its own), when the text ends first, or without SSE2; the caller then
// follows the quotes one by one. Each block is decided without a branch per
// quote: a prefix XOR of its double quotes marks the bytes inside values.
inline std::int32_t findTagCloseAmongDoubleQuotes(const unsigned char* text, std::int32_t position, std::int32_t end) {
#if defined(VEXA_XML_BYTE_RUNS_SSE2)
    constexpr int BlockSize = 16;
    unsigned insideAtStart = 0;  // all ones while a value is open across blocks
    while (end - position >= BlockSize) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + position));
        const auto closes = static_cast<unsigned>(_mm_movemask_epi8(matchAny<'>'>(block)));
        const auto singleQuotes = static_cast<unsigned>(_mm_movemask_epi8(matchAny<'\''>(block)));
        const unsigned inside =
            insideDoubleQuotes(static_cast<unsigned>(_mm_movemask_epi8(matchAny<'"'>(block)))) ^ insideAtStart;
        const unsigned tagCloses = closes & ~inside;
        const unsigned before = tagCloses != 0 ? (tagCloses & (0u - tagCloses)) - 1 : 0xFFFFu;
        if ((singleQuotes & ~inside & before) != 0) {
            return -1;
        }
        if (tagCloses != 0) {
            return position + lowestSetBit(tagCloses);
        }
        insideAtStart = (inside >> 15) != 0 ? 0xFFFFu : 0u;
        position += BlockSize;
    }
#else
    (void)text;
    (void)position;
    (void)end;
#endif
    return -1;
}

// Whether `length` bytes at `a` and at `b` are the same. `readable` bytes
// from `b` on may be read, and at least as many from `a`.
inline bool sameBytes(const unsigned char* a, const unsigned char* b, std::int32_t length, std::int32_t readable) {
#if defined(VEXA_XML_BYTE_RUNS_SSE2)
    constexpr std::int32_t BlockSize = 16;
    if (length <= BlockSize && readable >= BlockSize) {
        const __m128i equal = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
        const unsigned wanted = (1u << length) - 1;
        return (static_cast<unsigned>(_mm_movemask_epi8(equal)) & wanted) == wanted;
    }
#else
    (void)readable;
#endif
    return std::memcmp(a, b, static_cast<std::size_t>(length)) == 0;
}

}  // namespace vexa::xml::detail
