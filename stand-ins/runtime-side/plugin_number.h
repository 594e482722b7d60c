// How a runtime reads the plugin number the launcher started it with.
#pragma once

#include <cstdlib>
#include <cstring>

namespace vexa {

// The launcher's command line ends with the number: it is the text after the
// last blank, read as atoi would.
inline int pluginNumberFromCommandLine(const char* commandLine) {
    const char* const lastBlank = std::strrchr(commandLine, ' ');
    return static_cast<int>(std::strtol(lastBlank == nullptr ? commandLine : lastBlank + 1, nullptr, 10));
}

}  // namespace vexa
