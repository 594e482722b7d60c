// The product's install directory, as the setup recorded it in the registry.
#pragma once

#include <array>
#include <cstddef>

namespace vexa {

// 259 characters of the ANSI code page and the terminating NUL.
inline constexpr std::size_t InstallDirectoryBufferSize = 260;
using InstallDirectory = std::array<char, InstallDirectoryBufferSize>;

// The key under HKEY_LOCAL_MACHINE whose default value names the directory,
// read in the registry's 32-bit view by either build.
inline constexpr const char* InstallDirectoryKey = "Software\\VexaSetupPath";

// "C:\..." or a server path "\\server\..." (which includes the "\\?\"
// forms), with either slash between the parts. Every file the launch opens
// or runs is joined to the directory, so an empty or relative one would
// resolve against the current drive's root or the current directory, places
// where others may be able to plant the modules that would then run. Inline
// and portable, so that the host refuses exactly what the launcher refuses.
inline bool isAbsoluteDirectory(const char* text) {
    const auto isDriveLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    const bool drivePath = isDriveLetter(text[0]) && text[1] == ':' && isSeparator(text[2]);
    const bool serverPath = isSeparator(text[0]) && isSeparator(text[1]) && text[2] != '\0' && !isSeparator(text[2]);
    return drivePath || serverPath;
}

// Fills `directory` with the default value of InstallDirectoryKey. False,
// without a log line, when the key cannot be opened, when the value is
// absent, is not of a text type (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) or
// cannot be read into the buffer with its terminating NUL, and when its text
// is not an absolute path ("C:\..." or "\\server\..."): an empty or
// relative one would name files in the current drive's root or the current
// directory. On true the text is always NUL-terminated inside the buffer.
bool readInstallDirectory(InstallDirectory& directory);

// The same read, which also sets `valueType` to the value's registry type
// (REG_SZ, REG_EXPAND_SZ, ...) whenever the value was read, so that a
// caller who tells of the type needs no second read that another write
// could come between.
bool readInstallDirectory(InstallDirectory& directory, unsigned long& valueType);

}  // namespace vexa
