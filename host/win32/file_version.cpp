#include "host/win32/file_version.h"

#include <windows.h>

#include <vector>

namespace vexa::host {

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
