// Writing and removing the machine's install directory value in one view of
// the registry, for tests that must set what the launcher itself reads.
#pragma once

#include "owners/unique_handle.h"

#include <windows.h>

#include <string>

namespace vexa::test {

constexpr const char* machineInstallDirectoryKey = "Software\\VexaSetupPath";

// `view` is KEY_WOW64_32KEY or KEY_WOW64_64KEY.
inline LONG setMachineInstallDirectory(REGSAM view, const std::string& directory) {
    RegistryKey key;
    const LONG created = RegCreateKeyExA(HKEY_LOCAL_MACHINE, machineInstallDirectoryKey, 0, nullptr, 0,
                                         KEY_SET_VALUE | view, nullptr, key.receive(), nullptr);
    if (created != ERROR_SUCCESS) {
        return created;
    }
    return RegSetValueExA(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(directory.c_str()),
                          static_cast<DWORD>(directory.size() + 1));
}

inline void removeMachineInstallDirectory(REGSAM view) {
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, machineInstallDirectoryKey, view, 0);
}

}  // namespace vexa::test
