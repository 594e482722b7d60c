/*
 * Writes and deletes the default value of one machine-wide key in a chosen registry view, and
 * brings the key's earlier state back. The override reads that state in its constructor and writes
 * it back in its destructor. Two flags carry what was found from one to the other: whether the key
 * existed, and whether it had a default value. A failed read is stored as the error that blocks
 * each later write, the restoring one included.
 */
#include "support/win32/machine_install_directory.h"

#include "owners/unique_handle.h"

namespace vexa::support {

namespace {

// The default value of a key: the one RegQueryValueA reads.
constexpr const char* DefaultValue = nullptr;

LONG openKey(REGSAM view, REGSAM access, RegistryKey& key) {
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, MachineInstallDirectoryKey, 0, access | view, key.receive());
}

// Opens the key for writing its value, creating it when it is absent.
LONG createKey(REGSAM view, RegistryKey& key) {
    // An existing key is opened with its values intact, so callers need not know whether it was
    // there.
    return RegCreateKeyExA(HKEY_LOCAL_MACHINE, MachineInstallDirectoryKey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                           key.receive(), nullptr);
}

}  // namespace

LONG MachineRegistryView::set(const std::string& directory) const {
    RegistryKey key;
    const LONG created = createKey(flag, key);
    if (created != ERROR_SUCCESS) {
        return created;
    }
    // The size counts the terminator: "C:\Suite" has 8 characters and is stored as 9 bytes.
    return RegSetValueExA(key.get(), DefaultValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(directory.c_str()),
                          static_cast<DWORD>(directory.size()) + 1);
}

LONG MachineRegistryView::remove() const {
    const LONG deleted = RegDeleteKeyExA(HKEY_LOCAL_MACHINE, MachineInstallDirectoryKey, flag, 0);
    // An absent key is the state asked for, so removing twice succeeds.
    return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted;
}

bool MachineRegistryView::holdsKey() const {
    RegistryKey key;
    return openKey(flag, KEY_QUERY_VALUE, key) == ERROR_SUCCESS;
}

MachineInstallDirectoryOverride::MachineInstallDirectoryOverride(MachineRegistryView view) : view_(view) {
    error_ = remember();
}

MachineInstallDirectoryOverride::~MachineInstallDirectoryOverride() {
    // After a failed read the flags may still say that no key existed, and restoring from them
    // would delete a key that is there.
    if (error_ == ERROR_SUCCESS) {
        restore();
    }
}

LONG MachineInstallDirectoryOverride::set(const std::string& directory) const {
    return error_ == ERROR_SUCCESS ? view_.set(directory) : error_;
}

LONG MachineInstallDirectoryOverride::remove() const {
    return error_ == ERROR_SUCCESS ? view_.remove() : error_;
}

LONG MachineInstallDirectoryOverride::remember() {
    RegistryKey key;
    const LONG opened = openKey(view_.flag, KEY_QUERY_VALUE, key);
    if (opened == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    if (opened != ERROR_SUCCESS) {
        return opened;
    }
    keyExisted_ = true;
    DWORD size = 0;
    // Without a buffer the call gives just type and size.
    const LONG sized = RegQueryValueExA(key.get(), DefaultValue, nullptr, &valueType_, nullptr, &size);
    if (sized == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    if (sized != ERROR_SUCCESS) {
        return sized;
    }
    valueExisted_ = true;
    valueBytes_.resize(size);
    // A value that grew since the first read fails here with ERROR_MORE_DATA, which becomes the
    // stored error.
    const LONG read = RegQueryValueExA(key.get(), DefaultValue, nullptr, &valueType_, valueBytes_.data(), &size);
    // Another writer may have shortened the value between the two reads; only
    // the bytes of the second one are put back.
    valueBytes_.resize(size);
    return read;
}

void MachineInstallDirectoryOverride::restore() const {
    if (!keyExisted_) {
        view_.remove();
        return;
    }
    RegistryKey key;
    // Creates rather than opens, since the holder may have removed the key.
    const LONG created = createKey(view_.flag, key);
    if (created != ERROR_SUCCESS) {
        return;
    }
    if (!valueExisted_) {
        RegDeleteValueA(key.get(), DefaultValue);
        return;
    }
    // The bytes go back with their own type and length; no terminator is added.
    RegSetValueExA(key.get(), DefaultValue, 0, valueType_, valueBytes_.data(), static_cast<DWORD>(valueBytes_.size()));
}

}  // namespace vexa::support
