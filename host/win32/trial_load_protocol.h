// What the trial load's child process and explain agree on: the internal
// command that makes VexaHost.exe the child, and the report it writes, one
// record a line, its fields separated by tabs. The child writes each step
// before it takes it, so a report that ends in a step names the step that
// ended the child.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace vexa::host::trial_load {

// VexaHost.exe trial-load-child REPORT MODULE [RUNTIME]: loads MODULE as
// runPlugin does, in the process of RUNTIME's imports when one is named.
inline constexpr const char* ChildCommand = "trial-load-child";

// step <what>: about to load or look up <what>.
inline constexpr const char* Step = "step";
// load-failed <error>: LoadLibraryExA of the module failed.
inline constexpr const char* LoadFailed = "load-failed";
// loaded <path>: the module loaded from <path>.
inline constexpr const char* Loaded = "loaded";
// factory-missing <error> / factory-found.
inline constexpr const char* FactoryMissing = "factory-missing";
inline constexpr const char* FactoryFound = "factory-found";
// import-failed <importer> <dll> <error> [<path>]: the DLL, loaded as the
// loader loads it for its importer, failed; <path> when found as a file.
inline constexpr const char* ImportFailed = "import-failed";
// function-missing <importer> <dll> <function>: the DLL loads but lacks it.
inline constexpr const char* FunctionMissing = "function-missing";
// delay-found <dll> <path> / delay-missing <dll> <error>: where the
// delay-load helper's LoadLibraryA finds a delay-loaded DLL.
inline constexpr const char* DelayFound = "delay-found";
inline constexpr const char* DelayMissing = "delay-missing";
// crash <description>: an exception nobody handled ended the child.
inline constexpr const char* Crash = "crash";
// end: the child got through every step.
inline constexpr const char* End = "end";

// The child's exit status when an exception ended it.
inline constexpr unsigned int ChildCrashed = 0x7E57;

// The line of one record, its line end included. A field holds what a
// module's tables name, which may be any byte but NUL: each tab or line end
// of its own is written as a space, so that none splits the field or makes
// up a record that the child never wrote.
inline std::string recordLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t index = 0; index < fields.size(); ++index) {
        if (index != 0) {
            line += '\t';
        }
        for (const char c : fields[index]) {
            line += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
        }
    }
    return line + "\n";
}

// The records of a report, in order; a line without a field is none.
inline std::vector<std::vector<std::string>> reportRecords(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) {
            fields.push_back(field);
        }
        if (!fields.empty()) {
            records.push_back(fields);
        }
    }
    return records;
}

}  // namespace vexa::host::trial_load
