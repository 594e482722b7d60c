#include "host/exit_status.h"
#include "host/explain/explain_findings.h"
#include "host/explain/explain_json.h"
#include "host/explain/register_explanation.h"
#include "host/modules/launch_files.h"
#include "host/modules/pe_image.h"
#include "host/win32/host_commands.h"
#include "host/win32/launcher_library.h"
#include "host/win32/machine_files.h"
#include "host/win32/maker_names_finding.h"
#include "host/win32/path_kind.h"
#include "host/win32/trial_load.h"
#include "host/win32/utf8_text.h"
#include "launcher/contracts/runtime.h"
#include "launcher/install_directory.h"
#include "launcher/register_format.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexa::host {

namespace {

// The lookup's verdict stands on the first line; where the files or the
// trial load say the launch fails, that line says so as well.
std::string withLaunchVerdict(std::string choiceText, bool starts) {
    if (!starts) {
        choiceText.insert(std::min(choiceText.find('\n'), choiceText.size()), ", but the launch fails (see below)");
    }
    return choiceText;
}

// A trial in a child of this program, whose architecture is the library's;
// out of process the runtime's imports come first, so a runtime of another
// architecture needs the VexaHost of its own, whose machine is `own`.
TrialFindings trialLoadOfChoice(const LaunchChoice& choice, const std::string& installDirectory, std::uint16_t own) {
    if (choice.inProcess) {
        return trialLoad(choice.modulePath, {});
    }
    const std::string runtimePath = register_format::installPath(installDirectory, RuntimeExecutableName);
    const std::optional<std::string> runtime = machineFileAccess().read(runtimePath);
    const std::uint16_t machine = runtime ? readPeImage(*runtime).machine : 0;
    if (machine != own) {
        TrialFindings skipped;
        skipped.passed = true;
        skipped.findings.push_back(std::string("not tried: ") + RuntimeExecutableName + " is " +
                                   (runtime ? describeMachine(machine) : std::string("not a readable module")) +
                                   ", and a trial needs a VexaHost of the runtime's architecture (" +
                                   describeMachine(own) + " here)");
        return skipped;
    }
    return trialLoad(choice.modulePath, runtimePath);
}

}  // namespace

int runExplainCommand(const HostCommand& command, const ConsoleOutput& out, const ConsoleOutput& err) {
    // Text before the JSON document would make it unreadable.
    (command.json ? err : out).write(makerNamesFinding(launcherLibraryPath()));
    std::string installDirectory;
    if (command.installDirectory) {
        installDirectory = *command.installDirectory;
    } else {
        InstallDirectory fromRegistry;
        unsigned long valueType = REG_NONE;
        if (!readInstallDirectory(fromRegistry, valueType)) {
            err.write("VexaHost: the install directory is not set: " + missingInstallDirectoryReason() +
                      " (name one with --install-dir)\n");
            return exit_status::SetupError;
        }
        installDirectory = fromRegistry.data();
        if (!command.json) {
            out.write("From " + installDirectoryValueName() + ":\n");
            out.write(describeInstallDirectoryValue(installDirectory, valueType == REG_EXPAND_SZ));
        }
    }
    LaunchSetting setting = machineLaunchSetting();
    if (command.hostFolder) {
        if (!isFolder(*command.hostFolder)) {
            err.write("VexaHost: --host-folder " + *command.hostFolder + " is not a folder\n");
            return exit_status::UsageError;
        }
        setting.hostFolder = *command.hostFolder;
    }

    const RegisterReading reading = readRegister(installDirectory);
    if (!command.json) {
        out.write(describeRegister(reading));
    }
    // Without a number, every plugin of a valid register; a register that
    // is not valid starts none.
    const std::vector<int> numbers = command.pluginNumber ? std::vector<int>{*command.pluginNumber}
                                     : reading.valid      ? pluginNumbers(reading)
                                                          : std::vector<int>{};
    bool starts = command.pluginNumber || reading.valid;
    std::vector<PluginFindings> plugins;
    for (const int number : numbers) {
        plugins.push_back(explainPlugin(reading, number, command.selector, setting, machineFileAccess()));
        PluginFindings& findings = plugins.back();
        if (command.trialLoad && findings.choice.accepted) {
            findings.trial = trialLoadOfChoice(findings.choice, installDirectory, setting.libraryMachine);
        }
        const bool pluginStarts = findings.starts();
        starts = starts && pluginStarts;
        if (command.json) {
            continue;
        }
        const std::string text = describePluginFindings(reading, findings);
        out.write("\n" + (findings.choice.accepted ? withLaunchVerdict(text, pluginStarts) : text));
        if (findings.trial) {
            out.write("\n" + describeTrialLoad(*findings.trial));
        }
    }
    if (command.json) {
        out.write(explainJson(reading, plugins, starts, ansiToUtf8), CP_UTF8);
    }
    return starts ? exit_status::Started : exit_status::NotStarted;
}

}  // namespace vexa::host
