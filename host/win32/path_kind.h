// What a path names on this machine, as the narrow Windows API sees it, in
// the ANSI code page, as the launch names its files.
#pragma once

#include <windows.h>

#include <string>

namespace vexa::host {

// A file, not a folder: what the loader can take for a DLL of that name.
inline bool isFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

inline bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace vexa::host
