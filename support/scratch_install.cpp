#include "support/scratch_install.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "launcher/plugin_register.h"
#include "launcher/register_format.h"
#include "owners/unique_file.h"

namespace vexa::support {

namespace {

// Bounds the names that create() tries, so that a folder where they all turn out taken ends in a
// report and not in an endless loop.
constexpr int CreationAttempts = 1000;

std::string inDirectory(const std::string& directory, const std::string& relativePath) {
    return register_format::installPath(directory, relativePath);
}

}  // namespace

// Used as a report, this leaves the failing step by exception, so the false that follows the
// report there is not reached.
void throwProblem(const std::string& problem) {
    throw std::runtime_error(problem);
}

ProblemReport keepProblemIn(std::string& problem) {
    return [&problem](const std::string& reported) { problem = reported; };
}

ScratchInstall::ScratchInstall(ProblemReport report) : report_(std::move(report)) {}

ScratchInstall::~ScratchInstall() {
    // Without a successful create() both paths are still empty and there is nothing to delete.
    if (directory_.empty()) {
        return;
    }
    removeRegister();
    // A destructor must not throw, so the removal takes the error_code overload and what cannot be
    // deleted stays.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(directory_), ignored);
}

bool ScratchInstall::create(const std::string& namePrefix) {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) {
        report_("no temporary directory: " + error.message());
        return false;
    }
    // No portable process id: the clock, and a retry while the name is
    // taken, keep parallel runs apart.
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The stamp grows by one with each attempt: prefix "a" and stamp 500 give a_500, then a_501.
    for (int attempt = 0; attempt < CreationAttempts; ++attempt, ++stamp) {
        const std::filesystem::path candidate = temporary / (namePrefix + "_" + std::to_string(stamp));
        // Creating and claiming the name are one step: the call returns true just for the run that
        // made the directory, and false without an error when the directory already exists.
        if (std::filesystem::create_directory(candidate, error)) {
            directory_ = candidate.string();
            registerPath_ = inDirectory(directory_, PluginRegister::RegisterFileName);
            return true;
        }
        // A real error, such as denied access, would most likely meet the next name too. It is
        // kept for the message below.
        if (error) {
            break;
        }
    }
    report_("no scratch directory under " + temporary.string() + (error ? ": " + error.message() : ""));
    return false;
}

bool ScratchInstall::writeRegister(const std::string& bytes) const {
    return writeBytes(registerPath_, bytes);
}

void ScratchInstall::removeRegister() const {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(registerPath_), ignored);
}

// Folders named in `relativePath` are not made here; createSubdirectory() comes first.
bool ScratchInstall::writeFile(const std::string& relativePath, const std::string& bytes) const {
    return writeBytes(inDirectory(directory_, relativePath), bytes);
}

bool ScratchInstall::createSubdirectory(const std::string& relativePath) const {
    const std::string path = inDirectory(directory_, relativePath);
    std::error_code error;
    if (std::filesystem::create_directory(std::filesystem::path(path), error)) {
        return true;
    }
    report_("cannot create " + path + (error ? ": " + error.message() : ": it exists"));
    return false;
}

bool ScratchInstall::writeBytes(const std::string& path, const std::string& bytes) const {
    // Binary mode keeps line ends as given, and an existing file is emptied.
    UniqueFile file = openFile(path.c_str(), "wb");
    if (!file) {
        report_("cannot create " + path);
        return false;
    }
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    // Buffered bytes may fail to reach the disk until the close, so its result counts as well as
    // the written size. The close stands first so that it happens after a short write too.
    if (!closeFile(file) || written != bytes.size()) {
        report_("cannot write " + path + " whole");
        return false;
    }
    return true;
}

}  // namespace vexa::support
