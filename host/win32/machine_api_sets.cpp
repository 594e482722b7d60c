#include "host/win32/machine_api_sets.h"

#include <windows.h>

namespace vexa::host {

std::optional<bool> systemKnowsApiSet(const std::string& name) {
    // A set of a DLL the process has loaded resolves without loading anything.
    if (GetModuleHandleA(name.c_str()) != nullptr) {
        return true;
    }
    // Its host DLL is a system DLL, which the search of the system folder
    // alone reaches; no file of the install is looked at.
    const HMODULE host = LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (host != nullptr) {
        FreeLibrary(host);
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_MOD_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) {
        return false;
    }
    return std::nullopt;
}

}  // namespace vexa::host
