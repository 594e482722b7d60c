// The temporary folder that the tests' scratch files and directories go in.
#pragma once

#include <windows.h>

#include <string>

namespace vexa::test {

// With its trailing backslash; empty when the platform gives none that fits.
inline std::string temporaryFolder() {
    char folder[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(folder, length);
}

}  // namespace vexa::test
