// VexaHost: a console host for VexaPluginLauncher.dll. It launches a plugin
// as a real host does, or explains what the register lookup would choose.
#include "host/command_line.h"
#include "host/exit_status.h"
#include "host/win32/console_output.h"
#include "host/win32/host_commands.h"

#include <string>
#include <vector>

namespace {

constexpr const char* ProgramName = "VexaHost";

}  // namespace

int main(int argc, char** argv) {
    using namespace vexa::host;
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    const std::optional<UINT> codePage = parsed.command ? parsed.command->outputCodePage : std::nullopt;
    const ConsoleOutput out(STD_OUTPUT_HANDLE, codePage);
    const ConsoleOutput err(STD_ERROR_HANDLE, codePage);

    std::string error = parsed.error;
    if (codePage && !isUsableCodePage(*codePage)) {
        error = "code page " + std::to_string(*codePage) + " is not available here";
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
