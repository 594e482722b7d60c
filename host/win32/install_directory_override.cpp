#include "host/win32/install_directory_override.h"

#include "launcher/install_directory.h"

#include <windows.h>

namespace vexa::host {

namespace {

// Under HKEY_CURRENT_USER, which every user may write.
constexpr const char* ScratchParent = "Software\\VexaHost";

// Volatile: should the process end before it cleans up, the key is gone
// with the user's session at the latest.
LONG createVolatileKey(HKEY parent, const char* path, REGSAM access, RegistryKey& key) {
    return RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_VOLATILE, access, nullptr, key.receive(), nullptr);
}

}  // namespace

InstallDirectoryOverride::~InstallDirectoryOverride() {
    undo();
}

long InstallDirectoryOverride::apply(const std::string& directory) {
    undo();
    keyPath_ = std::string(ScratchParent) + "\\Override-" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(GetTickCount64());
    RegistryKey parent;
    LONG result = createVolatileKey(HKEY_CURRENT_USER, ScratchParent, KEY_CREATE_SUB_KEY, parent);
    if (result == ERROR_CHILD_MUST_BE_VOLATILE || result == ERROR_SUCCESS) {
        // A parent left by an older host may be non-volatile; the scratch key
        // is volatile either way.
        result = createVolatileKey(HKEY_CURRENT_USER, keyPath_.c_str(), KEY_ALL_ACCESS, root_);
    }
    RegistryKey value;
    if (result == ERROR_SUCCESS) {
        result = createVolatileKey(root_.get(), InstallDirectoryKey, KEY_SET_VALUE, value);
    }
    if (result == ERROR_SUCCESS) {
        // REG_SZ with its terminator, as the product's setup stores it.
        result = RegSetValueExA(value.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(directory.c_str()),
                                static_cast<DWORD>(directory.size()) + 1);
    }
    if (result == ERROR_SUCCESS) {
        result = RegOverridePredefKey(HKEY_LOCAL_MACHINE, root_.get());
        redirected_ = result == ERROR_SUCCESS;
    }
    if (result != ERROR_SUCCESS) {
        undo();
    }
    return result;
}

void InstallDirectoryOverride::undo() {
    if (redirected_) {
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        redirected_ = false;
    }
    root_.reset();
    if (!keyPath_.empty()) {
        RegDeleteTreeA(HKEY_CURRENT_USER, keyPath_.c_str());
        // Fails, as it should, while another host has its key there.
        RegDeleteKeyA(HKEY_CURRENT_USER, ScratchParent);
        keyPath_.clear();
    }
}

}  // namespace vexa::host
