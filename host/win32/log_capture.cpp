#include "host/win32/log_capture.h"

#include "launcher/contracts/log_file.h"
#include "owners/unique_handle.h"

namespace vexa::host {

namespace {

// Readers must not get in the way of the log library's writers.
UniqueHandle openForReading(const std::string& path) {
    return UniqueHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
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
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(MAX_PATH + 1, folder);
    const std::string base = length == 0 || length > MAX_PATH ? std::string(".\\") : std::string(folder, length);
    return base + "VexaHost-" + std::to_string(GetCurrentProcessId()) + ".log";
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
    std::string contents;
    char chunk[4096];
    DWORD count = 0;
    while (ReadFile(file.get(), chunk, sizeof chunk, &count, nullptr) && count != 0) {
        contents.append(chunk, count);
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

}  // namespace vexa::host
