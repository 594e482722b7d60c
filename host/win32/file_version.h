// The version resource of a program or DLL, as Windows' version API reads it.
#pragma once

#include <optional>
#include <string>

namespace vexa::host {

struct FileVersion {
    // FILEVERSION of the fixed part: major, minor, patch, build.
    unsigned int numbers[4] = {};
    // The names under which the binary's build imports the maker's log and
    // lock libraries ("gnu" or "msvc"); empty when the resource does not say.
    std::string makerLibraryNames;
};

// Unset when the file cannot be read or carries no version resource.
std::optional<FileVersion> readFileVersion(const std::string& path);

// "1.2.3", with ".4" only when the build number is not 0.
std::string versionText(const FileVersion& version);

}  // namespace vexa::host
