// A scratch install directory under the temporary directory, holding what a
// test or a benchmark writes into it: the register above all. The register's
// path is exactly the string the lookup builds (directory, backslash, file
// name); natively the backslash is part of a file name, so that file lies
// beside the directory rather than in it, and both go with the object (as far
// as modules still loaded from it let them).
//
// A test records a failure where a benchmark stops with an exception, so how
// a failed step is reported is the caller's choice, given at construction.
#pragma once

#include <functional>
#include <string>

namespace vexa::support {

// Told what went wrong, in a sentence that names the path.
using ProblemReport = std::function<void(const std::string& problem)>;

// The report of programs without a test framework: std::runtime_error.
[[noreturn]] void throwProblem(const std::string& problem);
// The report of callers that pass problems on themselves: the last one is
// kept in `problem`, which must outlive the report.
ProblemReport keepProblemIn(std::string& problem);

class ScratchInstall {
public:
    explicit ScratchInstall(ProblemReport report);
    ~ScratchInstall();
    ScratchInstall(const ScratchInstall&) = delete;
    ScratchInstall& operator=(const ScratchInstall&) = delete;

    // Makes a fresh directory whose name starts with `namePrefix`. Parallel
    // runs never share one.
    bool create(const std::string& namePrefix);

    // Without a trailing separator, as the registry names an install.
    const std::string& directory() const { return directory_; }
    const std::string& registerPath() const { return registerPath_; }

    // Replaces the register with exactly these bytes.
    bool writeRegister(const std::string& bytes) const;
    void removeRegister() const;
    // `relativePath` is taken below the directory with a backslash, as the
    // lookup joins paths.
    bool writeFile(const std::string& relativePath, const std::string& bytes) const;
    bool createSubdirectory(const std::string& relativePath) const;

private:
    bool writeBytes(const std::string& path, const std::string& bytes) const;

    ProblemReport report_;
    std::string directory_;
    std::string registerPath_;
};

}  // namespace vexa::support
