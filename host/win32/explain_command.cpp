#include "host/exit_status.h"
#include "host/explain/register_explanation.h"
#include "host/modules/launch_files.h"
#include "host/win32/host_commands.h"
#include "host/win32/machine_files.h"
#include "launcher/install_directory.h"
#include "owners/unique_handle.h"

#include <string>

namespace vexa::host {

namespace {

// Whether the machine's value is of type REG_EXPAND_SZ, which runPlugin
// reads as it stands.
bool machineValueIsExpandable() {
    RegistryKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, InstallDirectoryKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, key.receive()) !=
        ERROR_SUCCESS) {
        return false;
    }
    DWORD type = REG_NONE;
    return RegQueryValueExA(key.get(), nullptr, nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
           type == REG_EXPAND_SZ;
}

}  // namespace

int runExplainCommand(const HostCommand& command, const ConsoleOutput& out, const ConsoleOutput& err) {
    std::string installDirectory;
    if (command.installDirectory) {
        installDirectory = *command.installDirectory;
    } else {
        InstallDirectory fromRegistry;
        if (!readInstallDirectory(fromRegistry)) {
            err.write("VexaHost: the install directory is not set: " + missingInstallDirectoryReason() +
                      " (name one with --install-dir)\n");
            return exit_status::SetupError;
        }
        installDirectory = fromRegistry.data();
        out.write("From " + installDirectoryValueName() + ":\n");
        out.write(describeInstallDirectoryValue(installDirectory, machineValueIsExpandable()));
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
