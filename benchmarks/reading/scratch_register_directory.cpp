/*
 * Makes a uniquely named directory under the system's temporary directory, writes register files
 * for it and removes both on destruction. The constructor creates the directory first and derives
 * the register's path from it; writeRegister can then be called repeatedly, each call replacing
 * the file.
 */
#include "benchmarks/reading/scratch_register_directory.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "launcher/plugin_register.h"
#include "launcher/register_format.h"

namespace vexa::reading_benchmark {

namespace {

constexpr const char* directoryPrefix = "vexa_reading_benchmark_";
constexpr int creationAttempts = 100;

// No portable process id: the clock and a retry keep parallel runs apart.
std::string createUniqueDirectory() {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) {
        throw std::runtime_error("no temporary directory: " + error.message());
    }
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < creationAttempts; ++attempt, ++stamp) {
        const std::filesystem::path candidate = temporary / (directoryPrefix + std::to_string(stamp));
        // An existing directory gives false rather than an exception, so the loop moves on to the
        // next stamp: starting at 5000, it tries 5000 to 5099 before giving up.
        if (std::filesystem::create_directory(candidate, error)) {
            return candidate.string();
        }
    }
    throw std::runtime_error("no scratch directory under " + temporary.string());
}

}  // namespace

// The path is built from directory_, so that member must stay declared before registerPath_.
ScratchRegisterDirectory::ScratchRegisterDirectory()
    : directory_(createUniqueDirectory()),
      registerPath_(register_format::installPath(directory_, PluginRegister::registerFileName)) {}

ScratchRegisterDirectory::~ScratchRegisterDirectory() {
    // The error_code overloads report failure without throwing, which a destructor must not do.
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(registerPath_), error);
    std::filesystem::remove_all(std::filesystem::path(directory_), error);
}

void ScratchRegisterDirectory::writeRegister(const std::string& bytes) const {
    std::FILE* file = std::fopen(registerPath_.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot create " + registerPath_);
    }
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    // Buffered bytes may reach the disk only at fclose, so its result counts as much as fwrite's.
    // It is called before either is judged, so the file is closed on failure too.
    const bool closed = std::fclose(file) == 0;
    if (!closed || written != bytes.size()) {
        throw std::runtime_error("cannot write " + registerPath_);
    }
}

}  // namespace vexa::reading_benchmark
