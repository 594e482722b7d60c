// VexaHost: a console host for VexaPluginLauncher.dll. It launches a plugin
// as a real host does, or explains what the register lookup would choose.
#include "host/command_line.h"
#include "host/console_output.h"
#include "host/exit_status.h"
#include "host/host_commands.h"

#include <string>
#include <vector>

namespace {

constexpr const char* programName = "VexaHost";

}  // namespace

int main(int argc, char** argv) {
    using namespace vexa::host;
    // argc may be 0, when there is no program name to skip; both ends are then argv and the list
    // is empty.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    const std::optional<UINT> codePage = parsed.command ? parsed.command->outputCodePage : std::nullopt;
    // Both outputs are set up before any error is looked at, because the errors themselves are
    // written through `err`.
    const ConsoleOutput out(STD_OUTPUT_HANDLE, codePage);
    const ConsoleOutput err(STD_ERROR_HANDLE, codePage);

    std::string error = parsed.error;
    // An unavailable code page replaces an error from the parser, so only one message is printed.
    if (codePage && !isUsableCodePage(*codePage)) {
        error = "code page " + std::to_string(*codePage) + " is not available here";
    }
    if (!error.empty()) {
        err.write(std::string(programName) + ": " + error + "\nTry '" + programName + " --help'.\n");
        return exit_status::usageError;
    }
    // `command` is dereferenced unchecked from here on: an empty error has to mean that the parser
    // delivered a command.
    switch (parsed.command->action) {
    case HostAction::launch:
        return runLaunchCommand(*parsed.command, out, err);
    case HostAction::explain:
        return runExplainCommand(*parsed.command, out, err);
    case HostAction::version:
        return runVersionCommand(out, err);
    case HostAction::help:
        break;
    }
    out.write(usageText(programName));
    return exit_status::started;
}
