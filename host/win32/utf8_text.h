// The host's narrow texts, which are in the ANSI code page as the launch
// reads them, in UTF-8.
#pragma once

#include <string>

namespace vexa::host {

std::string ansiToUtf8(const std::string& text);

}  // namespace vexa::host
