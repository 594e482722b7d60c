// The current directory changed for a while, for tests of what a process
// finds through its current directory.
#pragma once

#include <windows.h>

#include <string>

namespace vexa::test {

// Makes `folder` the current directory for the life of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& folder) {
        char previous[MAX_PATH] = {};
        const DWORD length = GetCurrentDirectoryA(MAX_PATH, previous);
        if (length != 0 && length < MAX_PATH && SetCurrentDirectoryA(folder.c_str())) {
            previous_ = previous;
        }
    }
    ~CurrentDirectory() {
        if (!previous_.empty()) {
            SetCurrentDirectoryA(previous_.c_str());
        }
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

    bool isSet() const { return !previous_.empty(); }

private:
    std::string previous_;
};

}  // namespace vexa::test
