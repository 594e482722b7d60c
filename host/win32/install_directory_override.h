// The install directory that runPlugin reads, named for this process alone:
// HKEY_LOCAL_MACHINE of this process is redirected to a scratch key of the
// user's own that holds the value, so that trying a launch needs neither
// administrator rights nor a change to the machine's registry.
#pragma once

#include "owners/unique_handle.h"

#include <atomic>
#include <string>

namespace vexa::host {

class InstallDirectoryOverride {
public:
    InstallDirectoryOverride() = default;
    // Ends the redirection and deletes what apply created.
    ~InstallDirectoryOverride();
    InstallDirectoryOverride(const InstallDirectoryOverride&) = delete;
    InstallDirectoryOverride& operator=(const InstallDirectoryOverride&) = delete;

    // Writes `directory` where runPlugin looks for it and redirects
    // HKEY_LOCAL_MACHINE there. ERROR_SUCCESS or why not; on failure nothing
    // is left redirected or written.
    long apply(const std::string& directory);

    // Ends the redirection as soon as the process maps its next module.
    // runPlugin reads the install directory before anything else and then
    // loads no module until the plugin's, so the plugin's DllMain, factory,
    // init and run see the machine's registry. Without the loader's
    // notification the redirection lasts until the object goes.
    void endAtNextModuleLoad();

    // Ends the redirection and deletes the scratch key now, as the
    // destructor would: for a process that ends without unwinding.
    void undo();

private:
    static void __stdcall onModuleEvent(unsigned long reason, const void* data, void* context);
    void endRedirection();
    void stopWatchingLoads();

    std::string keyPath_;
    RegistryKey root_;
    // HKEY_CURRENT_USER\Software\VexaHost did not exist before apply: it is
    // ours to delete once empty. A key the user made is never deleted.
    bool createdParent_ = false;
    // Ended from the thread that loads a module.
    std::atomic<bool> redirected_{false};
    void* loadWatch_ = nullptr;
};

}  // namespace vexa::host
