#include "host/win32/log_capture.h"

#include "host/win32/host_leftovers.h"
#include "launcher/contracts/log_file.h"
#include "owners/unique_handle.h"

#include <algorithm>
#include <string>

namespace vexa::host {

namespace {

// Readers must not get in the way of the log library's writers. Only a
// file on a disk is read: a device or pipe named by the variable (CON, a
// pipe that never ends) could hold the host forever.
UniqueHandle openForReading(const std::string& path) {
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file && GetFileType(file.get()) != FILE_TYPE_DISK) {
        file.reset();
    }
    return file;
}

ULONGLONG fileSize(const std::string& path) {
    const UniqueHandle file = openForReading(path);
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size)) {
        return 0;
    }
    return static_cast<ULONGLONG>(size.QuadPart);
}

std::string temporaryLogPath() {
    const std::string folder = temporaryFolder();
    return (folder.empty() ? std::string(".\\") : folder) + HostLogPrefix + std::to_string(GetCurrentProcessId()) +
           HostLogSuffix;
}

}  // namespace

LogCapture::LogCapture() : path_(logFilePath()) {
    if (!path_.empty()) {
        startSize_ = fileSize(path_);
        return;
    }
    path_ = temporaryLogPath();
    DeleteFileA(path_.c_str());
    temporary_ = SetEnvironmentVariableA(LogFileVariable, path_.c_str()) != FALSE;
}

LogCapture::~LogCapture() {
    if (!temporary_) {
        return;
    }
    SetEnvironmentVariableA(LogFileVariable, nullptr);
    DeleteFileA(path_.c_str());
}

std::vector<std::string> LogCapture::newLines() const {
    const UniqueHandle file = openForReading(path_);
    if (!file) {
        return {};
    }
    LARGE_INTEGER start{};
    start.QuadPart = static_cast<LONGLONG>(startSize_);
    if (!SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN)) {
        return {};
    }
    // What the call wrote by now: writers that go on meanwhile do not keep
    // the read going.
    LARGE_INTEGER written{};
    if (!GetFileSizeEx(file.get(), &written) || written.QuadPart < start.QuadPart) {
        return {};
    }
    std::string contents;
    char chunk[4096];
    DWORD count = 0;
    auto left = static_cast<ULONGLONG>(written.QuadPart - start.QuadPart);
    while (left != 0 &&
           ReadFile(file.get(), chunk, static_cast<DWORD>(std::min<ULONGLONG>(left, sizeof chunk)), &count, nullptr) &&
           count != 0) {
        contents.append(chunk, count);
        left -= count;
    }
    std::vector<std::string> lines;
    std::size_t lineStart = 0;
    const std::size_t lineEndLength = std::char_traits<char>::length(LogLineEnd);
    for (std::size_t end = contents.find(LogLineEnd); end != std::string::npos;
         end = contents.find(LogLineEnd, lineStart)) {
        lines.push_back(contents.substr(lineStart, end - lineStart));
        lineStart = end + lineEndLength;
    }
    return lines;
}

std::string LogCapture::whyNotWritable() const {
    const DWORD attributes = GetFileAttributesA(path_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return "is a folder";
    }
    // Opened as the log library opens it, but never made: a missing file
    // here is one that the library could not make either.
    const UniqueHandle file(CreateFileA(path_.c_str(), FILE_APPEND_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return "does not exist and could not be made";
        }
        return "cannot be opened for writing (error " + std::to_string(error) + ")";
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        return "is a device, not a file on a disk";
    }
    return {};
}

}  // namespace vexa::host
