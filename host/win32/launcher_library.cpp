#include "host/win32/launcher_library.h"

#include "host/win32/host_commands.h"
#include "host/win32/maker_names_finding.h"
#include "owners/module_export.h"

#include <windows.h>

namespace vexa::host {

namespace {

// What LoadLibrary reports for a module of the other architecture, and for
// a file that is not there.
constexpr DWORD OtherArchitectureError = ERROR_BAD_EXE_FORMAT;
constexpr DWORD MissingModuleError = ERROR_MOD_NOT_FOUND;

}  // namespace

std::string modulePath(HMODULE module) {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(path, length);
}

std::string hostFolder() {
    const std::string program = modulePath(nullptr);
    const std::size_t separator = program.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : program.substr(0, separator);
}

std::string launcherLibraryPath() {
    const std::string folder = hostFolder();
    return folder.empty() ? std::string() : folder + "\\" + LauncherLibraryName;
}

LoadedModule loadLauncherLibrary() {
    const std::string path = launcherLibraryPath();
    if (path.empty()) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return LoadedModule();
    }
    return LoadedModule(LoadLibraryExA(path.c_str(), nullptr, OwnFolderSearchFlags));
}

std::string launcherLoadFailure(unsigned long error) {
    const std::string path = launcherLibraryPath();
    const std::string where = path.empty() ? std::string(LauncherLibraryName) : path;
    std::string cause;
    if (error == OtherArchitectureError) {
        cause = std::string(": not a ") + HostArchitecture + " DLL, as VexaHost is";
    } else if (error == MissingModuleError && !path.empty() &&
               GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        cause = ": there is no library beside VexaHost.exe";
    }
    const std::string failure = "VexaHost: cannot load " + where + " (error " + std::to_string(error) + cause +
                                "); it belongs beside VexaHost.exe, with VexaLog.dll and VexaLock.dll\n";
    // Windows fails the load with error 127 for a member missing from a DLL
    // it imports; Wine loads it and fails at the first call of the member,
    // inside the library's start. Either may be the other compiler's names.
    return path.empty() ? failure : failure + makerNamesFinding(path);
}

}  // namespace vexa::host
