#include "host/win32/machine_files.h"

#include "host/modules/pe_image.h"
#include "host/win32/launcher_library.h"
#include "owners/unique_file.h"
#include "owners/unique_handle.h"

#include <windows.h>

#include <cstdio>

namespace vexa::host {

namespace {

// Larger files are no modules worth reading whole for their headers.
constexpr std::size_t ModuleSizeLimit = std::size_t{256} << 20;

constexpr const char* KnownDllsKey = "System\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs";

std::optional<std::string> readModuleFile(const std::string& path) {
    const UniqueFile file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const std::size_t count = std::fread(chunk, 1, sizeof chunk, file.get());
        if (count == 0) {
            break;
        }
        if (bytes.size() + count > ModuleSizeLimit) {
            return std::nullopt;
        }
        bytes.append(chunk, count);
    }
    return bytes;
}

bool isFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string systemFolder() {
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(folder, length);
}

// The names the system maps from its own copies, whatever the folders hold.
std::vector<std::string> knownDlls() {
    std::vector<std::string> names;
    RegistryKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KnownDllsKey, 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD index = 0;; ++index) {
        char valueName[256];
        DWORD nameLength = sizeof valueName;
        BYTE data[MAX_PATH] = {};
        DWORD dataLength = sizeof data - 1;
        DWORD type = REG_NONE;
        const LONG read = RegEnumValueA(key.get(), index, valueName, &nameLength, nullptr, &type, data, &dataLength);
        if (read == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (read == ERROR_SUCCESS && type == REG_SZ) {
            names.emplace_back(reinterpret_cast<const char*>(data));
        }
    }
    return names;
}

bool runs64BitPrograms() {
    if (sizeof(void*) == 8) {
        return true;
    }
    BOOL underWow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &underWow64) && underWow64;
}

}  // namespace

FileAccess machineFileAccess() {
    return FileAccess{readModuleFile, isFile};
}

LaunchSetting machineLaunchSetting() {
    LaunchSetting setting;
    setting.libraryMachine = sizeof(void*) == 8 ? pe_machine::Amd64 : pe_machine::I386;
    setting.hostFolder = hostFolder();
    setting.systemFolder = systemFolder();
    setting.knownDlls = knownDlls();
    setting.ansiCodePage = GetACP();
    setting.runs64BitPrograms = runs64BitPrograms();
    return setting;
}

}  // namespace vexa::host
