#include "fuzz/reference/entities.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vexa::fuzz::reference {

namespace {

struct NamedEntity {
    std::string_view nameWithSemicolon;
    char produces;
};

// Tried in this order.
constexpr NamedEntity NamedEntities[] = {
    {"lt;", '<'}, {"amp;", '&'}, {"gt;", '>'}, {"apos;", '\''}, {"quot;", '"'},
};

// The ";" may stand at most this many characters after the digits start.
constexpr std::size_t SemicolonPlaces = 8;

constexpr long FirstSurrogate = 0xD800;
constexpr long LastSurrogate = 0xDFFF;
constexpr long LastScalarValue = 0x10FFFF;

// The white space that the standard number conversion skips, in the C locale.
bool conversionSkips(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    return 99;
}

// As the standard signed long conversion reads `digits` in `base`: white
// space, a sign, in base 16 an optional 0x, then digits up to the first
// other byte. The digits are few, so nothing overflows.
long convert(std::string_view digits, int base) {
    std::size_t at = 0;
    while (at < digits.size() && conversionSkips(digits[at])) {
        ++at;
    }
    bool negative = false;
    if (at < digits.size() && (digits[at] == '+' || digits[at] == '-')) {
        negative = digits[at] == '-';
        ++at;
    }
    // A 0x not followed by a digit reads as the digit 0, which gives 0 as well.
    if (base == 16 && at + 2 < digits.size() && digits[at] == '0' && (digits[at + 1] == 'x' || digits[at + 1] == 'X') &&
        digitValue(digits[at + 2]) < 16) {
        at += 2;
    }
    long value = 0;
    while (at < digits.size() && digitValue(digits[at]) < base) {
        value = value * base + digitValue(digits[at]);
        ++at;
    }
    return negative ? -value : value;
}

void appendUtf8(std::string& out, long v) {
    const auto u = static_cast<std::uint32_t>(v);
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

struct Decoded {
    std::string bytes;
    std::size_t next;
};

// The reference "&#..." at `p`, when it names a scalar value.
std::optional<Decoded> numericReference(std::string_view range, std::size_t p) {
    std::size_t digitsStart = p + 2;
    int base = 10;
    if (digitsStart < range.size() && range[digitsStart] == 'x') {
        digitsStart = p + 3;
        base = 16;
    }
    std::optional<std::size_t> semicolon;
    for (std::size_t k = 0; k < SemicolonPlaces; ++k) {
        const std::size_t at = digitsStart + k;
        if (at >= range.size() || range[at] == '\0') {
            break;
        }
        if (range[at] == ';') {
            semicolon = at;
            break;
        }
    }
    if (!semicolon) {
        return std::nullopt;
    }
    const long v = convert(range.substr(digitsStart, *semicolon - digitsStart), base);
    if (v <= 0 || (v >= FirstSurrogate && v <= LastSurrogate) || v > LastScalarValue) {
        return std::nullopt;
    }
    Decoded decoded{std::string(), *semicolon + 1};
    appendUtf8(decoded.bytes, v);
    return decoded;
}

std::optional<Decoded> namedReference(std::string_view range, std::size_t p) {
    for (const NamedEntity& entity : NamedEntities) {
        const std::size_t length = entity.nameWithSemicolon.size();
        if (p + length < range.size() && range.substr(p + 1, length) == entity.nameWithSemicolon) {
            return Decoded{std::string(1, entity.produces), p + length + 1};
        }
    }
    return std::nullopt;
}

}  // namespace

std::string decodeEntities(std::string_view range) {
    std::string out;
    std::size_t p = 0;
    while (p < range.size()) {
        if (range[p] != '&') {
            out += range[p];
            ++p;
            continue;
        }
        const bool numeric = p + 1 < range.size() && range[p + 1] == '#';
        const std::optional<Decoded> decoded = numeric ? numericReference(range, p) : namedReference(range, p);
        if (!decoded) {
            out += '&';
            ++p;
            continue;
        }
        out += decoded->bytes;
        p = decoded->next;
    }
    return out;
}

}  // namespace vexa::fuzz::reference
