// The machine's install directory value, HKEY_LOCAL_MACHINE\Software\VexaSetupPath,
// written for a test or a benchmark and put back as it was afterwards.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vexa::support {

// Spelled here anew rather than taken from the launcher, so that a wrong
// name there shows.
inline constexpr const char* MachineInstallDirectoryKey = "Software\\VexaSetupPath";

// One view of the registry: KEY_WOW64_32KEY, the view the product's 32-bit
// setup writes and the launcher reads in either build, or KEY_WOW64_64KEY.
struct MachineRegistryView {
    REGSAM flag;

    // The key's default value, REG_SZ with its terminator, as a setup stores it.
    LONG set(const std::string& directory) const;
    // The key and what it holds.
    LONG remove() const;
    bool holdsKey() const;
};

inline constexpr MachineRegistryView Machine32BitView{KEY_WOW64_32KEY};
inline constexpr MachineRegistryView Machine64BitView{KEY_WOW64_64KEY};

// Remembers the value of one view as it stands, type and bytes, and puts it
// back when the object goes; a key or value that was absent is removed then.
// In between the holder sets or removes the value as it likes.
class MachineInstallDirectoryOverride {
public:
    explicit MachineInstallDirectoryOverride(MachineRegistryView view = Machine32BitView);
    ~MachineInstallDirectoryOverride();
    MachineInstallDirectoryOverride(const MachineInstallDirectoryOverride&) = delete;
    MachineInstallDirectoryOverride& operator=(const MachineInstallDirectoryOverride&) = delete;

    // False when the value could not even be read; nothing is touched then,
    // and set() and remove() refuse with error().
    explicit operator bool() const { return error_ == ERROR_SUCCESS; }
    LONG error() const { return error_; }

    LONG set(const std::string& directory) const;
    LONG remove() const;

private:
    LONG remember();
    void restore() const;

    MachineRegistryView view_;
    bool keyExisted_ = false;
    bool valueExisted_ = false;
    DWORD valueType_ = REG_NONE;
    std::vector<BYTE> valueBytes_;
    LONG error_ = ERROR_SUCCESS;
};

}  // namespace vexa::support
