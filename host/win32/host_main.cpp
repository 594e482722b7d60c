// VexaHost: a console host for VexaPluginLauncher.dll. It launches a plugin
// as a real host does, or explains what the register lookup would choose.
#include "host/command_guard.h"
#include "host/command_line.h"
#include "host/exit_status.h"
#include "host/win32/host_commands.h"
#include "host/win32/interrupt_exit.h"
#include "host/win32/trial_load.h"

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* ProgramName = "VexaHost";

using namespace vexa::host;

// The code page the output is asked for, when the system can convert it:
// a code page it cannot convert would leave the error that says so unsaid.
std::optional<UINT> usableCodePage(const ParsedCommandLine& parsed) {
    const std::optional<UINT> codePage = parsed.command ? parsed.command->outputCodePage : std::nullopt;
    return codePage && isUsableCodePage(*codePage) ? codePage : std::nullopt;
}

int runHost(const std::vector<std::string>& arguments) {
    if (isTrialLoadChild(arguments)) {
        return runTrialLoadChild(arguments);
    }
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    const std::optional<UINT> codePage = usableCodePage(parsed);
    const ConsoleOutput out(STD_OUTPUT_HANDLE, codePage);
    const ConsoleOutput err(STD_ERROR_HANDLE, codePage);

    std::string error = parsed.error;
    if (error.empty() && parsed.command->outputCodePage && !codePage) {
        error = "code page " + std::to_string(*parsed.command->outputCodePage) + " is not available here";
    }
    if (!error.empty()) {
        err.write(std::string(ProgramName) + ": " + error + "\nTry '" + ProgramName + " --help'.\n");
        return exit_status::UsageError;
    }
    switch (parsed.command->action) {
        case HostAction::Launch: return runLaunchCommand(*parsed.command, out, err);
        case HostAction::Explain: return runExplainCommand(*parsed.command, out, err);
        case HostAction::Version: return runVersionCommand(out, err);
        case HostAction::Help: break;
    }
    out.write(usageText(ProgramName));
    return exit_status::Started;
}

}  // namespace

int main(int argc, char** argv) {
    exitWithOwnStatusOnInterrupt();
    return runGuarded(
        [argc, argv] {
            return runHost(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)));
        },
        [](const std::string& reason) {
            // The stream of the system's own code page: the one asked for may be the fault.
            ConsoleOutput(STD_ERROR_HANDLE, std::nullopt)
                .write(std::string(ProgramName) + ": stopped, " + reason + "\n");
        });
}
