// A scratch install directory under the temporary directory, holding the
// register file the benchmark writes. The register's path is exactly the
// string the lookup builds (directory, backslash, file name); natively the
// backslash is part of a file name, so that file lies beside the directory
// rather than in it, and both go when the object does.
//
// The tests' scratch directory reports through the test framework, which a
// benchmark does not link; this one throws instead.
#pragma once

#include <string>

namespace vexa::reading_benchmark {

class ScratchRegisterDirectory {
public:
    // Throws std::runtime_error when no directory can be made.
    ScratchRegisterDirectory();
    ~ScratchRegisterDirectory();
    ScratchRegisterDirectory(const ScratchRegisterDirectory&) = delete;
    ScratchRegisterDirectory& operator=(const ScratchRegisterDirectory&) = delete;

    const std::string& directory() const { return directory_; }
    const std::string& registerPath() const { return registerPath_; }

    // Replaces the register; throws std::runtime_error when it cannot be written whole.
    void writeRegister(const std::string& bytes) const;

private:
    std::string directory_;
    std::string registerPath_;
};

}  // namespace vexa::reading_benchmark
