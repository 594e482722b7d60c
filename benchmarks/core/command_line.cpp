// Portable standard C++: this file includes no Windows header.
#include "benchmarks/core/command_line.h"

#include "benchmarks/core/results.h"

#include <algorithm>
#include <cstddef>

namespace vexa::bench {

namespace {

// The help texts start in one column, two spaces past the longest option.
constexpr std::size_t HelpColumnGap = 2;
constexpr const char* HelpText = "this text";

// The pointer leads into `program.options`, so it holds only while that vector lives unchanged.
// Null means that no option has this name.
const CommandOption* findOption(const ProgramDescription& program, const std::string& name) {
    const auto found = std::find_if(program.options.begin(), program.options.end(),
                                    [&name](const CommandOption& option) { return option.name == name; });
    return found == program.options.end() ? nullptr : &*found;
}

std::string optionWithValue(const CommandOption& option) {
    return option.valueName.empty() ? option.name : option.name + " " + option.valueName;
}

// Works on a copy, so the program's own list never contains --help; the parser recognises it
// separately.
std::vector<CommandOption> optionsWithHelp(const ProgramDescription& program) {
    std::vector<CommandOption> options = program.options;
    options.push_back({HelpOption, "", HelpText});
    return options;
}

}  // namespace

std::optional<std::string> CommandLine::value(const std::string& name) const {
    const auto found = values_.find(name);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments,
                                            const ProgramDescription& program, std::string& error) {
    CommandLine commandLine;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // Checked before the lookup, as findOption does not know --help. Parsing goes on
        // afterwards, so an unknown argument later in the line still makes the whole parse fail.
        if (argument == HelpOption) {
            commandLine.flags_.insert(argument);
            continue;
        }
        const CommandOption* const option = findOption(program, argument);
        if (option == nullptr) {
            error = "unknown argument '" + argument + "'";
            return std::nullopt;
        }
        if (option->valueName.empty()) {
            commandLine.flags_.insert(argument);
            continue;
        }
        // Without this check the ++index below would read past the end when an option that takes a
        // value comes last.
        if (index + 1 == arguments.size()) {
            error = argument + " needs " + option->valueName;
            return std::nullopt;
        }
        // The next argument is taken as the value whatever it looks like: after --markdown, even
        // "--help" becomes the value and sets no flag. The increment keeps the loop from parsing
        // it again as an option.
        commandLine.values_[argument] = arguments[++index];
    }
    return commandLine;
}

std::string usageText(const ProgramDescription& program) {
    const std::vector<CommandOption> options = optionsWithHelp(program);
    std::string text = "Usage: " + program.name;
    std::size_t widest = 0;
    for (const CommandOption& option : options) {
        text += " [" + optionWithValue(option) + "]";
        // The width is gathered in the same pass that builds the usage line, because the column
        // below needs the widest option before its first row.
        widest = std::max(widest, optionWithValue(option).size());
    }
    text += "\n\n" + program.summary + "\n";
    for (const CommandOption& option : options) {
        const std::string shown = optionWithValue(option);
        // If "--markdown FILE" is the widest with 15 characters, "--help" gets 15 + 2 - 6 = 11
        // spaces. `widest` is at least `shown.size()`, so the unsigned subtraction cannot wrap.
        text += "  " + shown + std::string(widest + HelpColumnGap - shown.size(), ' ') + option.help + "\n";
    }
    return text;
}

std::optional<CommandLine> readCommandLine(int argc, char** argv, const ProgramDescription& program, int& exitCode) {
    // With `argc` 0 both ends are `argv` and the list is empty; with 3 it holds argv[1] and
    // argv[2].
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    std::string error;
    std::optional<CommandLine> commandLine = parseCommandLine(arguments, program, error);
    if (!commandLine) {
        writeToStandardError(program.name + ": " + error + "\n\n" + usageText(program));
        exitCode = exit_code::Usage;
        return std::nullopt;
    }
    if (commandLine->flag(HelpOption)) {
        writeToStandardOutput(usageText(program));
        exitCode = exit_code::Measured;
        return std::nullopt;
    }
    // `exitCode` is left untouched on this path; it is set only when nothing is returned.
    return commandLine;
}

}  // namespace vexa::bench
