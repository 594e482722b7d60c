// Portable standard C++: this file includes no Windows header.
//
// A benchmark program's command line: options that are flags or take one
// value, always with --help, and the usage text made from the same list.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexa::bench {

struct CommandOption {
    std::string name;
    // What the value stands for in the usage text; empty for a flag.
    std::string valueName;
    std::string help;
};

struct ProgramDescription {
    std::string name;
    // The lines of the usage text between the usage line and the options.
    std::string summary;
    std::vector<CommandOption> options;
};

// The options given; a later value of an option replaces an earlier one.
class CommandLine {
public:
    bool flag(const std::string& name) const { return flags_.count(name) != 0; }
    std::optional<std::string> value(const std::string& name) const;

private:
    friend std::optional<CommandLine> parseCommandLine(const std::vector<std::string>&, const ProgramDescription&,
                                                       std::string&);
    std::set<std::string> flags_;
    std::map<std::string, std::string> values_;
};

inline constexpr const char* HelpOption = "--help";
// Options that mean the same in every program that takes them: the file
// that tools/bench.sh gathers into the results, and the documents to read.
inline constexpr const char* MarkdownOption = "--markdown";
inline constexpr const char* CorpusOption = "--corpus";

// `arguments` without the program name. None, with `error` set, for an
// unknown option or one without its value.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments,
                                            const ProgramDescription& program, std::string& error);

std::string usageText(const ProgramDescription& program);

// The process's exit status, alike in every benchmark program.
namespace exit_code {
inline constexpr int Measured = 0;
// Something was not measured, went wrong while measuring, or the report
// could not be written.
inline constexpr int Problem = 1;
inline constexpr int Usage = 2;
}  // namespace exit_code

// The command line of `argc` and `argv`, or none when the program is done:
// after the usage text on the standard output for --help (`exitCode`
// measured), or after the error and the usage text on the standard error
// (`exitCode` usage).
std::optional<CommandLine> readCommandLine(int argc, char** argv, const ProgramDescription& program, int& exitCode);

}  // namespace vexa::bench
