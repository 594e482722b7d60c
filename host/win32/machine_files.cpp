/*
 * Collects from the running process and from Windows what the checks of a launch's files ask about
 * this machine. machineFileAccess hands over functions that work on a path when they are called,
 * while machineLaunchSetting reads folders, registry, code page and PATH once, so a later change
 * of directory or environment does not show in the setting. The API set question is passed on as a
 * function and is answered when asked. A folder that cannot be had becomes an empty string and an
 * unreadable registry key an empty list; neither is reported as an error.
 */
#include "host/win32/machine_files.h"

#include "host/explain/disk_file.h"
#include "host/modules/pe_image.h"
#include "host/win32/launcher_library.h"
#include "host/win32/machine_api_sets.h"
#include "host/win32/path_kind.h"
#include "owners/unique_handle.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vexa::host {

namespace {

// Larger files are no modules worth reading whole for their headers.
constexpr std::size_t ModuleSizeLimit = std::size_t{256} << 20;

constexpr const char* KnownDllsKey = "System\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs";

// As much as the loader maps: the file's size, read to its end. A module
// that is no file on a disk is refused before any read (disk_file.h).
std::optional<std::string> readModuleFile(const std::string& path) {
    const DiskFile opened = openDiskFile(path);
    // The size is checked before the buffer is allocated. A file of exactly 256 MiB (268435456
    // bytes) is still read, one byte more is not.
    if (!opened.file || opened.size > ModuleSizeLimit) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(opened.size), '\0');
    const std::size_t count = std::fread(&bytes[0], 1, bytes.size(), opened.file.get());
    // A read that ends early leaves just the bytes received, with no zero padding that could pass
    // for file contents.
    bytes.resize(count);
    return bytes;
}

std::string moduleFileRefusal(const std::string& path) {
    return openDiskFile(path).refusal;
}

std::string systemFolder() {
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    // On success the call returns the length without the NUL; if the buffer is too small it
    // returns the size needed. A result of MAX_PATH or more therefore means that no path was
    // written.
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
        // The call overwrites both lengths with what it returned, so they are set anew in each
        // round.
        DWORD nameLength = sizeof valueName;
        BYTE data[MAX_PATH] = {};
        // One zeroed byte is held back, because registry text may be stored without its NUL and is
        // read as a C string below.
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

std::string windowsFolder() {
    char folder[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(folder, length);
}

std::string currentDirectory() {
    // With no buffer the call returns the size including the NUL, then the length without it: 7
    // and 6 for C:\tmp. If the directory grew in between, the second result is not below the first
    // and the folder comes back empty.
    const DWORD size = GetCurrentDirectoryA(0, nullptr);
    std::string folder(size, '\0');
    const DWORD length = size == 0 ? 0 : GetCurrentDirectoryA(size, folder.data());
    folder.resize(length < size ? length : 0);
    return folder;
}

// The folders of PATH, in order, without the quotes that may enclose one.
std::vector<std::string> pathFolders() {
    std::vector<std::string> folders;
    const char* path = std::getenv("PATH");
    const std::string list = path == nullptr ? std::string() : std::string(path);
    for (std::size_t start = 0; start <= list.size();) {
        // Without a further semicolon, find gives npos and the end becomes the list's size, so the
        // last folder is taken too and the loop ends. "a;;b" gives a and b.
        const std::size_t end = std::min(list.find(';', start), list.size());
        std::string folder = list.substr(start, end - start);
        folder.erase(std::remove(folder.begin(), folder.end(), '"'), folder.end());
        if (!folder.empty()) {
            folders.push_back(std::move(folder));
        }
        start = end + 1;
    }
    return folders;
}

bool runs64BitPrograms() {
    if (sizeof(void*) == 8) {
        return true;
    }
    BOOL underWow64 = FALSE;
    // A 32-bit process under WOW64 proves a 64-bit Windows. If the query itself fails, the answer
    // is false.
    return IsWow64Process(GetCurrentProcess(), &underWow64) && underWow64;
}

}  // namespace

FileAccess machineFileAccess() {
    return FileAccess{readModuleFile, isFile, moduleFileRefusal};
}

LaunchSetting machineLaunchSetting() {
    LaunchSetting setting;
    setting.libraryMachine = sizeof(void*) == 8 ? pe_machine::Amd64 : pe_machine::I386;
    setting.hostFolder = hostFolder();
    setting.systemFolder = systemFolder();
    setting.knownDlls = knownDlls();
    setting.ansiCodePage = GetACP();
    setting.runs64BitPrograms = runs64BitPrograms();
    setting.windowsFolder = windowsFolder();
    setting.currentDirectory = currentDirectory();
    setting.pathFolders = pathFolders();
    setting.apiSetKnown = systemKnowsApiSet;
    setting.apiSetSource = ApiSetSource;
    return setting;
}

}  // namespace vexa::host
