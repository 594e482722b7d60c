/*
 * Swaps the default value of one registry key under HKEY_LOCAL_MACHINE for the life of an object.
 * The constructor saves what is there and then writes the new directory; the destructor puts the
 * saved state back. Two flags recorded while saving, whether the key existed and whether it held a
 * value, choose the way back: delete the key, delete the value, or rewrite the saved bytes.
 */
#include "benchmarks/run-plugin/install_directory_override.h"

#include "launcher/install_directory.h"
#include "owners/unique_handle.h"

namespace vexa::benchmark {

namespace {

// The default value of a key: the one RegQueryValueA reads.
constexpr const char* defaultValue = nullptr;

}  // namespace

InstallDirectoryOverride::InstallDirectoryOverride(const std::string& directory) {
    error_ = remember();
    if (error_ != ERROR_SUCCESS) {
        return;
    }
    // Set before the write, so that the destructor also undoes a write that created the key and
    // then failed to store the value.
    remembered_ = true;
    error_ = set(directory);
}

InstallDirectoryOverride::~InstallDirectoryOverride() {
    if (remembered_) {
        restore();
    }
}

LONG InstallDirectoryOverride::remember() {
    RegistryKey key;
    const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, installDirectoryKey, 0, KEY_QUERY_VALUE, key.receive());
    // A missing key is a state to go back to and not an error: keyExisted_ stays false, and
    // restore then deletes the key.
    if (opened == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    if (opened != ERROR_SUCCESS) {
        return opened;
    }
    keyExisted_ = true;
    DWORD size = 0;
    const LONG sized = RegQueryValueExA(key.get(), defaultValue, nullptr, &valueType_, nullptr, &size);
    if (sized == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    if (sized != ERROR_SUCCESS) {
        return sized;
    }
    valueExisted_ = true;
    // Type and raw bytes are kept as stored, so restore writes them back without interpreting
    // them.
    valueBytes_.resize(size);
    return RegQueryValueExA(key.get(), defaultValue, nullptr, &valueType_, valueBytes_.data(), &size);
}

LONG InstallDirectoryOverride::set(const std::string& directory) const {
    RegistryKey key;
    const LONG created = RegCreateKeyExA(HKEY_LOCAL_MACHINE, installDirectoryKey, 0, nullptr, 0, KEY_SET_VALUE,
                                         nullptr, key.receive(), nullptr);
    if (created != ERROR_SUCCESS) {
        return created;
    }
    // With its terminator, as a setup stores it.
    return RegSetValueExA(key.get(), defaultValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(directory.c_str()),
                          static_cast<DWORD>(directory.size() + 1));
}

void InstallDirectoryOverride::restore() const {
    if (!keyExisted_) {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, installDirectoryKey);
        return;
    }
    RegistryKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, installDirectoryKey, 0, KEY_SET_VALUE, key.receive()) != ERROR_SUCCESS) {
        return;
    }
    if (!valueExisted_) {
        RegDeleteValueA(key.get(), defaultValue);
        return;
    }
    RegSetValueExA(key.get(), defaultValue, 0, valueType_, valueBytes_.data(), static_cast<DWORD>(valueBytes_.size()));
}

}  // namespace vexa::benchmark
