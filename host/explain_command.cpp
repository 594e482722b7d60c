#include "host/exit_status.h"
#include "host/host_commands.h"
#include "host/launch_files.h"
#include "host/machine_files.h"
#include "host/register_explanation.h"
#include "launcher/install_directory.h"

#include <string>

namespace vexa::host {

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
        out.write("From " + installDirectoryValueName() + ":\n");
        out.write(describeInstallDirectoryValue(installDirectory, valueType == REG_EXPAND_SZ));
    }

    const RegisterReading reading = readRegister(installDirectory);
    out.write(describeRegister(reading));
    if (!command.pluginNumber) {
        return reading.valid ? exit_status::Started : exit_status::NotStarted;
    }
    const LaunchChoice choice = chooseLaunch(reading, *command.pluginNumber, command.selector);
    out.write("\n" + describeChoice(reading, *command.pluginNumber, command.selector, choice));
    if (!choice.accepted) {
        return exit_status::NotStarted;
    }
    const LaunchSetting setting = machineLaunchSetting();
    const FileCheck files =
        choice.inProcess ? checkInProcessFiles(choice.modulePath, setting, machineFileAccess())
                         : checkOutOfProcessFiles(installDirectory, choice.modulePath, setting, machineFileAccess());
    out.write("\n" + describeFileCheck(files));
    return files.passed ? exit_status::Started : exit_status::NotStarted;
}

}  // namespace vexa::host
