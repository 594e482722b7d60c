// The install directory the benchmark's launches read: a folder of its own
// in the temporary folder, holding only the register. Removed with the object.
#pragma once

#include <string>

namespace vexa::benchmark {

class ScratchInstall {
public:
    ScratchInstall() = default;
    ~ScratchInstall();

    ScratchInstall(const ScratchInstall&) = delete;
    ScratchInstall& operator=(const ScratchInstall&) = delete;

    // Makes the folder and writes `registerText` as its register. False,
    // with `error` set, when either fails.
    bool create(const std::string& registerText, std::string& error);

    // The folder, without a trailing backslash, as the registry names it.
    const std::string& directory() const { return directory_; }

private:
    std::string directory_;
    std::string registerPath_;
};

}  // namespace vexa::benchmark
