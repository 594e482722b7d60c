#include "launcher/install_directory.h"

#include "owners/unique_handle.h"

namespace vexa {
namespace {

// The types whose bytes the registry hands over as text. Any other value
// (a number, binary data, no type at all) would be read as whatever
// characters its bytes happen to spell.
bool holdsText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace

bool readInstallDirectory(InstallDirectory& directory) {
    unsigned long valueType = REG_NONE;
    return readInstallDirectory(directory, valueType);
}

bool readInstallDirectory(InstallDirectory& directory, unsigned long& valueType) {
    RegistryKey key;
    // The product's setup is a 32-bit program, so on 64-bit Windows the value
    // lives in the 32-bit view of the registry; a 64-bit build reads that view
    // too, and both builds find the same directory. 32-bit Windows ignores
    // the flag.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, InstallDirectoryKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, key.receive()) !=
        ERROR_SUCCESS) {
        return false;
    }
    directory.fill('\0');
    // One read gives the type together with the bytes, so that they cannot
    // come from two different writes of the value. For the text types the
    // bytes are those RegQueryValueA would give; a default value that is
    // absent fails here, where RegQueryValueA would give an empty text.
    DWORD type = REG_NONE;
    DWORD byteCount = static_cast<DWORD>(directory.size());
    if (RegQueryValueExA(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(directory.data()), &byteCount) !=
        ERROR_SUCCESS) {
        return false;
    }
    valueType = type;
    // The registry does not promise a terminator for a value stored without
    // one; a value that fills the whole buffer is as over-long as one that
    // does not fit.
    if (directory.back() != '\0') {
        return false;
    }
    return holdsText(type) && isAbsoluteDirectory(directory.data());
}

}  // namespace vexa
