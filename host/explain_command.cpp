#include "host/exit_status.h"
#include "host/explain_findings.h"
#include "host/explain_json.h"
#include "host/host_commands.h"
#include "host/launch_files.h"
#include "host/machine_files.h"
#include "host/register_explanation.h"
#include "host/utf8_text.h"
#include "launcher/install_directory.h"

#include <string>
#include <vector>

namespace vexa::host {

namespace {

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

int runExplainCommand(const HostCommand& command, const ConsoleOutput& out, const ConsoleOutput& err) {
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
        starts = starts && plugins.back().starts();
        if (!command.json) {
            out.write("\n" + describePluginFindings(reading, plugins.back()));
        }
    }
    if (command.json) {
        out.write(explainJson(reading, plugins, starts, ansiToUtf8), CP_UTF8);
    }
    return starts ? exit_status::Started : exit_status::NotStarted;
}

}  // namespace vexa::host
