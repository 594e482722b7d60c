#include "host/win32/install_directory_override.h"

#include "host/win32/host_leftovers.h"
#include "launcher/install_directory.h"
#include "owners/module_export.h"

#include <windows.h>

namespace vexa::host {

namespace {

// Volatile: should the process end before it cleans up, the key is gone
// with the user's session at the latest, and the next launch removes it
// sooner (host_leftovers.h).
LONG createVolatileKey(HKEY parent, const char* path, REGSAM access, RegistryKey& key, DWORD* disposition = nullptr) {
    return RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_VOLATILE, access, nullptr, key.receive(), disposition);
}

// A key is empty when it holds neither subkeys nor values.
void deleteKeyIfEmpty(HKEY parent, const char* path) {
    RegistryKey key;
    if (RegOpenKeyExA(parent, path, 0, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS) {
        return;
    }
    DWORD subkeys = 0;
    DWORD values = 0;
    if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS ||
        subkeys != 0 || values != 0) {
        return;
    }
    key.reset();
    // Fails, as it should, should another host have made its key meanwhile.
    RegDeleteKeyA(parent, path);
}

// The loader's notification of module loads (ntdll, documented, reached by
// name as its documentation asks).
constexpr ULONG ModuleLoaded = 1;
using ModuleEventHandler = void(__stdcall*)(ULONG reason, const void* data, void* context);
using RegisterModuleEvents = LONG(__stdcall*)(ULONG flags, ModuleEventHandler handler, void* context, void** cookie);
using UnregisterModuleEvents = LONG(__stdcall*)(void* cookie);

HMODULE loaderModule() {
    return GetModuleHandleA("ntdll.dll");
}

}  // namespace

InstallDirectoryOverride::~InstallDirectoryOverride() {
    undo();
}

long InstallDirectoryOverride::apply(const std::string& directory) {
    undo();
    keyPath_ = std::string(ScratchParentKey) + "\\" + ownScratchKeyName();
    RegistryKey parent;
    DWORD disposition = 0;
    LONG result = createVolatileKey(HKEY_CURRENT_USER, ScratchParentKey, KEY_CREATE_SUB_KEY, parent, &disposition);
    createdParent_ = result == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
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

void InstallDirectoryOverride::endAtNextModuleLoad() {
    if (!redirected_ || loadWatch_ != nullptr) {
        return;
    }
    const auto watch = moduleFunction<RegisterModuleEvents>(loaderModule(), "LdrRegisterDllNotification");
    if (watch == nullptr || watch(0, onModuleEvent, this, &loadWatch_) != 0) {
        loadWatch_ = nullptr;
    }
}

// Called under the loader lock, before the module's DllMain runs. It only
// swaps a handle of advapi32, which is loaded and initialised already.
void __stdcall InstallDirectoryOverride::onModuleEvent(unsigned long reason, const void* /*data*/, void* context) {
    if (reason == ModuleLoaded) {
        static_cast<InstallDirectoryOverride*>(context)->endRedirection();
    }
}

void InstallDirectoryOverride::endRedirection() {
    if (redirected_.exchange(false)) {
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    }
}

void InstallDirectoryOverride::stopWatchingLoads() {
    if (loadWatch_ == nullptr) {
        return;
    }
    const auto unwatch = moduleFunction<UnregisterModuleEvents>(loaderModule(), "LdrUnregisterDllNotification");
    if (unwatch != nullptr) {
        unwatch(loadWatch_);
    }
    loadWatch_ = nullptr;
}

void InstallDirectoryOverride::undo() {
    stopWatchingLoads();
    endRedirection();
    root_.reset();
    if (!keyPath_.empty()) {
        RegDeleteTreeA(HKEY_CURRENT_USER, keyPath_.c_str());
        keyPath_.clear();
    }
    if (createdParent_) {
        deleteKeyIfEmpty(HKEY_CURRENT_USER, ScratchParentKey);
        createdParent_ = false;
    }
}

}  // namespace vexa::host
