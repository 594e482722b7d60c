// Texts kept in UTF-8 and handed to Windows in the encodings it asks for.
#pragma once

#include <optional>
#include <string>

namespace vexa::support {

// Empty when `utf8` is not valid UTF-8, so that a bad conversion is never
// taken for a text.
std::optional<std::wstring> utf16FromUtf8(const std::string& utf8);

}  // namespace vexa::support
