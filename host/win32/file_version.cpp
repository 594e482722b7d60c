#include "host/win32/file_version.h"

#include <windows.h>

#include <vector>

namespace vexa::host {

namespace {

// The string table that the build's version resources hold: U.S. English, Unicode.
constexpr const char* MakerLibraryNamesQuery = "\\StringFileInfo\\040904B0\\MakerLibraryNames";

std::string readMakerLibraryNames(const std::vector<char>& resource) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(resource.data(), MakerLibraryNamesQuery, &value, &length) || length == 0) {
        return {};
    }
    return std::string(static_cast<const char*>(value));
}

}  // namespace

std::optional<FileVersion> readFileVersion(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<char> resource(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, resource.data())) {
        return std::nullopt;
    }
    void* fixed = nullptr;
    UINT fixedSize = 0;
    if (!VerQueryValueA(resource.data(), "\\", &fixed, &fixedSize) || fixedSize < sizeof(VS_FIXEDFILEINFO)) {
        return std::nullopt;
    }
    const VS_FIXEDFILEINFO* const info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    if (info->dwSignature != VS_FFI_SIGNATURE) {
        return std::nullopt;
    }
    FileVersion version;
    version.numbers[0] = HIWORD(info->dwFileVersionMS);
    version.numbers[1] = LOWORD(info->dwFileVersionMS);
    version.numbers[2] = HIWORD(info->dwFileVersionLS);
    version.numbers[3] = LOWORD(info->dwFileVersionLS);
    version.makerLibraryNames = readMakerLibraryNames(resource);
    return version;
}

std::string versionText(const FileVersion& version) {
    std::string text = std::to_string(version.numbers[0]) + "." + std::to_string(version.numbers[1]) + "." +
                       std::to_string(version.numbers[2]);
    if (version.numbers[3] != 0) {
        text += "." + std::to_string(version.numbers[3]);
    }
    return text;
}

}  // namespace vexa::host
