// The machine's install directory, pointed at the benchmark's scratch
// install for the life of one object and put back as it was afterwards.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vexa::benchmark {

class InstallDirectoryOverride {
public:
    // Remembers the key as it stands, then sets its default value to
    // `directory`. When the key cannot even be read nothing is touched.
    explicit InstallDirectoryOverride(const std::string& directory);
    // Restores the remembered value, or removes what the override created.
    ~InstallDirectoryOverride();

    InstallDirectoryOverride(const InstallDirectoryOverride&) = delete;
    InstallDirectoryOverride& operator=(const InstallDirectoryOverride&) = delete;

    // Whether the value now names the scratch install.
    explicit operator bool() const { return error_ == ERROR_SUCCESS; }
    // The registry's answer when the override failed.
    LONG error() const { return error_; }

private:
    LONG remember();
    LONG set(const std::string& directory) const;
    void restore() const;

    bool remembered_ = false;
    bool keyExisted_ = false;
    bool valueExisted_ = false;
    DWORD valueType_ = REG_NONE;
    std::vector<BYTE> valueBytes_;
    LONG error_ = ERROR_SUCCESS;
};

}  // namespace vexa::benchmark
