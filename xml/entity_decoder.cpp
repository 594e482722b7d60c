#include "xml/entity_decoder.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vexa::xml {

namespace {

struct NamedEntity {
    std::string_view name;  // after the "&", with its ";"
    char character;
};

constexpr NamedEntity NamedEntities[] = {
    {"lt;", '<'}, {"amp;", '&'}, {"gt;", '>'}, {"apos;", '\''}, {"quot;", '"'},
};

// A numeric reference ends with a ";" after at most this many characters.
constexpr std::int32_t SemicolonSearchWidth = 8;

constexpr long MaxScalarValue = 0x10FFFF;
constexpr long FirstSurrogate = 0xD800;
constexpr long LastSurrogate = 0xDFFF;

bool isScalarValue(long value) {
    return value >= 1 && value <= MaxScalarValue && (value < FirstSurrogate || value > LastSurrogate);
}

void appendUtf8(std::string& out, long value) {
    const auto scalar = static_cast<std::uint32_t>(value);
    auto byte = [](std::uint32_t bits) { return static_cast<char>(static_cast<unsigned char>(bits)); };
    if (scalar < 0x80) {
        out += byte(scalar);
    } else if (scalar < 0x800) {
        out += byte(0xC0 | (scalar >> 6));
        out += byte(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        out += byte(0xE0 | (scalar >> 12));
        out += byte(0x80 | ((scalar >> 6) & 0x3F));
        out += byte(0x80 | (scalar & 0x3F));
    } else {
        out += byte(0xF0 | (scalar >> 18));
        out += byte(0x80 | ((scalar >> 12) & 0x3F));
        out += byte(0x80 | ((scalar >> 6) & 0x3F));
        out += byte(0x80 | (scalar & 0x3F));
    }
}

class EntityDecoder {
public:
    EntityDecoder(const char* text, std::int32_t length) : text_(text), length_(length) {
        out_.reserve(static_cast<std::size_t>(length));
    }

    std::string run() {
        std::int32_t position = 0;
        while (position < length_) {
            position = copyUpToAmpersand(position);
            if (position < length_) {
                position = decodeReference(position);
            }
        }
        return std::move(out_);
    }

private:
    std::int32_t copyUpToAmpersand(std::int32_t position) {
        const void* found = std::memchr(text_ + position, '&', static_cast<std::size_t>(length_ - position));
        const std::int32_t end =
            found != nullptr ? static_cast<std::int32_t>(static_cast<const char*>(found) - text_) : length_;
        out_.append(text_ + position, static_cast<std::size_t>(end - position));
        return end;
    }

    // `position` holds an "&"; returns where decoding goes on.
    std::int32_t decodeReference(std::int32_t position) {
        const std::int32_t next =
            position + 1 < length_ && text_[position + 1] == '#' ? decodeNumeric(position) : decodeNamed(position);
        if (next != 0) {
            return next;
        }
        // Not a reference: the "&" stands for itself and what follows is text.
        out_ += '&';
        return position + 1;
    }

    // 0 when no entity of the table starts here.
    std::int32_t decodeNamed(std::int32_t position) {
        for (const NamedEntity& entity : NamedEntities) {
            const auto length = static_cast<std::int32_t>(entity.name.size());
            if (position + length < length_ &&
                std::memcmp(text_ + position + 1, entity.name.data(), entity.name.size()) == 0) {
                out_ += entity.character;
                return position + length + 1;
            }
        }
        return 0;
    }

    // 0 when the reference is malformed or names no Unicode scalar value.
    std::int32_t decodeNumeric(std::int32_t position) {
        std::int32_t digits = position + 2;
        int base = 10;
        if (digits < length_ && text_[digits] == 'x') {
            ++digits;
            base = 16;
        }
        const std::int32_t semicolon = findSemicolon(digits);
        if (semicolon < 0) {
            return 0;
        }
        // The ";" stops the conversion, so it never reads past the range.
        const long value = std::strtol(text_ + digits, nullptr, base);
        if (!isScalarValue(value)) {
            return 0;
        }
        appendUtf8(out_, value);
        return semicolon + 1;
    }

    // -1 when no ";" lies within the search width inside the range.
    std::int32_t findSemicolon(std::int32_t from) const {
        for (std::int32_t i = from; i < from + SemicolonSearchWidth && i < length_; ++i) {
            if (text_[i] == ';') {
                return i;
            }
            if (text_[i] == '\0') {
                return -1;
            }
        }
        return -1;
    }

    const char* text_;
    std::int32_t length_;
    std::string out_;
};

}  // namespace

std::string decodeEntities(const char* text, std::int32_t length) {
    if (text == nullptr || length < UntilTerminatingZero) {
        return {};
    }
    if (length == UntilTerminatingZero) {
        const std::size_t terminated = std::strlen(text);
        // Offsets are signed 32-bit; a longer text is decoded up to that bound.
        length = terminated > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(terminated);
    }
    return EntityDecoder(text, length).run();
}

}  // namespace vexa::xml
