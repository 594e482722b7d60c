#include "launcher/install_directory.h"

#include "launcher/unique_handle.h"

namespace vexa {

bool readInstallDirectory(InstallDirectory& directory) {
    RegistryKey key;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, installDirectoryKey, key.receive()) != ERROR_SUCCESS) {
        return false;
    }
    directory.fill('\0');
    LONG byteCount = static_cast<LONG>(directory.size());
    if (RegQueryValueA(key.get(), nullptr, directory.data(), &byteCount) != ERROR_SUCCESS) {
        return false;
    }
    // The registry does not promise a terminator for a value stored without
    // one; a value that fills the whole buffer is as over-long as one that
    // does not fit.
    return directory.back() == '\0';
}

}  // namespace vexa
