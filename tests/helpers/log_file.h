// Reading back what the log library stand-in wrote: lines of the form
// "YYYY-MM-DD HH:MM:SS.mmm pid N tid N LEVEL S/F message" ending in CR LF.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vexa::test {

// The file's bytes; empty when it cannot be read.
inline std::string readFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The lines without their CR LF; a last line without one is kept as it stands.
inline std::vector<std::string> splitLogLines(const std::string& contents) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find("\r\n", start);
        if (end == std::string::npos) {
            end = contents.size();
        }
        lines.push_back(contents.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

struct LogFileLine {
    bool parsed = false;
    unsigned long threadId = 0;
    std::string level;
    std::string callerValues;
    std::string message;
};

// The message is whatever follows the eighth space, spaces included. A line
// with fewer fields is not parsed and keeps its whole text as the message.
inline LogFileLine parseLogLine(const std::string& text) {
    constexpr int MessageField = 8;
    std::size_t fieldStart[MessageField + 1] = {};
    std::size_t position = 0;
    for (int field = 1; field <= MessageField; ++field) {
        position = text.find(' ', position);
        if (position == std::string::npos) {
            LogFileLine unparsed;
            unparsed.message = text;
            return unparsed;
        }
        fieldStart[field] = ++position;
    }
    const auto field = [&](int index) {
        return text.substr(fieldStart[index], fieldStart[index + 1] - fieldStart[index] - 1);
    };
    LogFileLine line;
    line.parsed = true;
    line.threadId = std::strtoul(field(5).c_str(), nullptr, 10);
    line.level = field(6);
    line.callerValues = field(7);
    line.message = text.substr(fieldStart[MessageField]);
    return line;
}

}  // namespace vexa::test
