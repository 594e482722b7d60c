// The install directory that runPlugin reads, named for this process alone:
// HKEY_LOCAL_MACHINE of this process is redirected to a scratch key of the
// user's own that holds the value, so that trying a launch needs neither
// administrator rights nor a change to the machine's registry.
#pragma once

#include "owners/unique_handle.h"

#include <string>

namespace vexa::host {

class InstallDirectoryOverride {
public:
    InstallDirectoryOverride() = default;
    // Ends the redirection and deletes the scratch key.
    ~InstallDirectoryOverride();
    InstallDirectoryOverride(const InstallDirectoryOverride&) = delete;
    InstallDirectoryOverride& operator=(const InstallDirectoryOverride&) = delete;

    // Writes `directory` where runPlugin looks for it and redirects
    // HKEY_LOCAL_MACHINE there. ERROR_SUCCESS or why not; on failure nothing
    // is left redirected or written.
    long apply(const std::string& directory);

private:
    void undo();

    std::string keyPath_;
    RegistryKey root_;
    bool redirected_ = false;
};

}  // namespace vexa::host
