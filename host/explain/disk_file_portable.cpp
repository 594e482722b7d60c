// For the native build: opening a FIFO for reading waits for a writer, so
// the kind is read from the path before the open, and again from what was
// opened against a swap in between.
#include "host/explain/disk_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vexa::host {

namespace {

constexpr const char* NotAFile = "is a device or pipe, not a file";

bool isRegular(const std::string& path, std::uint64_t& size) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) {
        return false;
    }
    size = std::filesystem::file_size(path, error);
    return !error;
}

}  // namespace

DiskFile openDiskFile(const std::string& path) {
    DiskFile opened;
    std::error_code error;
    const bool there = std::filesystem::exists(path, error);
    if (there && !isRegular(path, opened.size)) {
        opened.refusal = std::filesystem::is_directory(path, error) ? "is a folder, not a file" : NotAFile;
        return opened;
    }
    errno = 0;
    opened.file = openFile(path.c_str(), "rb");
    if (!opened.file) {
        opened.openError = errno != 0 ? std::strerror(errno) : "cannot be opened";
        return opened;
    }
    if (!isRegular(path, opened.size)) {
        opened.file.reset();
        opened.refusal = NotAFile;
    }
    return opened;
}

}  // namespace vexa::host
