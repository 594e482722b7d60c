/*
 * Carries out the explain command: it finds the install directory, reads and prints the register,
 * and, when a plugin number is given, prints which entry and run mode the lookup picks. For an
 * accepted choice it also checks the files involved and, on request, tries loading them. The
 * choice is printed only after these checks, because its first line also carries their verdict.
 * The exit status follows the register's validity when no plugin is named, and otherwise whether
 * the launch would start.
 */
#include "host/exit_status.h"
#include "host/host_commands.h"
#include "host/launch_files.h"
#include "host/machine_files.h"
#include "host/pe_image.h"
#include "host/register_explanation.h"
#include "host/trial_load.h"
#include "launcher/contracts/runtime.h"
#include "launcher/install_directory.h"
#include "launcher/register_format.h"
#include "owners/unique_handle.h"

#include <algorithm>
#include <optional>
#include <string>

namespace vexa::host {

namespace {

// Whether the machine's value is of type REG_EXPAND_SZ, which runPlugin
// reads as it stands.
bool machineValueIsExpandable() {
    RegistryKey key;
    // KEY_WOW64_32KEY selects the 32-bit registry view whatever this program's own architecture,
    // so a 64-bit build looks at the same key as a 32-bit one.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, InstallDirectoryKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, key.receive()) !=
        ERROR_SUCCESS) {
        return false;
    }
    DWORD type = REG_NONE;
    // The null value name asks for the key's default value, and the null buffers ask for its type
    // alone. A failed query counts as not expandable, like a key that does not open.
    return RegQueryValueExA(key.get(), nullptr, nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
           type == REG_EXPAND_SZ;
}

// The lookup's verdict stands on the first line; where the files or the
// trial load say the launch fails, that line says so as well.
std::string withLaunchVerdict(std::string choiceText, bool starts) {
    if (!starts) {
        // Without a newline find gives npos, and the minimum turns that into the end of the text,
        // so the words are appended instead of insert throwing.
        choiceText.insert(std::min(choiceText.find('\n'), choiceText.size()), ", but the launch fails (see below)");
    }
    return choiceText;
}

// A trial in a child of this program, whose architecture is the library's;
// out of process the runtime's imports come first, so a runtime of another
// architecture needs the VexaHost of its own.
TrialLoad trialLoadOfChoice(const LaunchChoice& choice, const std::string& installDirectory) {
    if (choice.inProcess) {
        return trialLoad(choice.modulePath, {});
    }
    const std::string runtimePath = register_format::installPath(installDirectory, RuntimeExecutableName);
    const std::optional<std::string> runtime = machineFileAccess().read(runtimePath);
    // A runtime that cannot be read gives machine 0, and the message below then calls it not a
    // readable module.
    const std::uint16_t machine = runtime ? readPeImage(*runtime).machine : 0;
    const std::uint16_t own = machineLaunchSetting().libraryMachine;
    if (machine != own) {
        TrialLoad skipped;
        // A trial that was not made must not count against the launch, since runExplainCommand
        // takes a failed trial for a failed launch. The finding says that it was skipped and why.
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
    // With no plugin to look up, a register that parses is the whole success.
    if (!command.pluginNumber) {
        return reading.valid ? exit_status::Started : exit_status::NotStarted;
    }
    const LaunchChoice choice = chooseLaunch(reading, *command.pluginNumber, command.selector);
    const std::string choiceText = describeChoice(reading, *command.pluginNumber, command.selector, choice);
    // A refused choice has no launch to check, so neither files nor trial follow.
    if (!choice.accepted) {
        out.write("\n" + choiceText);
        return exit_status::NotStarted;
    }
    const LaunchSetting setting = machineLaunchSetting();
    const FileCheck files =
        choice.inProcess ? checkInProcessFiles(choice.modulePath, setting, machineFileAccess())
                         : checkOutOfProcessFiles(installDirectory, choice.modulePath, setting, machineFileAccess());
    // The trial is made even when the file check has failed, so that its findings are printed as
    // well.
    const std::optional<TrialLoad> trial =
        command.trialLoad ? std::optional<TrialLoad>(trialLoadOfChoice(choice, installDirectory)) : std::nullopt;
    // A trial that was not asked for leaves the verdict to the file check alone.
    const bool starts = files.passed && (!trial || trial->passed);
    out.write("\n" + withLaunchVerdict(choiceText, starts));
    out.write("\n" + describeFileCheck(files));
    if (trial) {
        out.write("\n" + describeTrialLoad(*trial));
    }
    return starts ? exit_status::Started : exit_status::NotStarted;
}

}  // namespace vexa::host
