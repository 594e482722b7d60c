#pragma once

#include <cstdint>
#include <string>

namespace vexa::xml {

// A length that tells decodeEntities to run to the text's terminating zero byte.
inline constexpr std::int32_t UntilTerminatingZero = -1;

// Replaces the references "&lt;", "&amp;", "&gt;", "&apos;", "&quot;",
// "&#decimal;" and "&#xhex;" (at most 7 characters before the ";") in the
// first `length` bytes of `text`; a numeric reference becomes the UTF-8 form
// of its Unicode scalar value. Anything that is not such a reference, or names
// no scalar value, is copied as written, so the result is never longer than
// its input. Null text or a length below -1 gives the empty string.
std::string decodeEntities(const char* text, std::int32_t length);

}  // namespace vexa::xml
