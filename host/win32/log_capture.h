// The log lines that one call of the launcher writes, read back from the
// file that the log library of this package appends to (see
// launcher/contracts/log_file.h); the maker's own log library writes none.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vexa::host {

class LogCapture {
public:
    // Uses the file the log variable names, from its present end; without
    // one, points the variable at a fresh temporary file for the life of the
    // object. Processes started meanwhile inherit the variable, so the
    // runtime's lines land in the same file.
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& path() const { return path_; }
    // The file is the capture's own and goes with it.
    bool isTemporary() const { return temporary_; }
    // Whole lines written since the capture began, without their CR LF.
    std::vector<std::string> newLines() const;
    // Why the log library of this package cannot append to the named file
    // ("is a folder", ...), or empty when it can. That library then tells
    // only the debugger, so the host says it rather than blame the maker's.
    std::string whyNotWritable() const;

private:
    std::string path_;
    bool temporary_ = false;
    ULONGLONG startSize_ = 0;
};

}  // namespace vexa::host
