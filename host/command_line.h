// What the host program is asked to do, read from its arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexa::host {

enum class HostAction { Help, Version, Launch, Explain };

struct HostCommand {
    HostAction action = HostAction::Help;
    // Launch: always set. Explain: set when a plugin is to be explained.
    std::optional<int> pluginNumber;
    int selector = 0;
    int parameter = 0;
    // The install directory to use instead of the registry's: explain reads
    // its register, launch names it for its own process.
    std::optional<std::string> installDirectory;
    // The code page of the output when it goes to a file or pipe rather
    // than a console; unset means the console's, or UTF-8 without a console.
    std::optional<unsigned int> outputCodePage;
    // Explain: the folder of the host that will load the library, in place
    // of this program's, without a trailing backslash.
    std::optional<std::string> hostFolder;
    // Explain: the findings as JSON (docs/host.md) rather than as text.
    bool json = false;
    // Explain: also load the module in a child process, as the launch would.
    bool trialLoad = false;
};

// Either a command or the reason the arguments make none.
struct ParsedCommandLine {
    std::optional<HostCommand> command;
    std::string error;
};

// `arguments` without the program name.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The --help text; `program` is the name the program was started under.
std::string usageText(const std::string& program);

}  // namespace vexa::host
