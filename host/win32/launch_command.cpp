#include "host/exit_status.h"
#include "host/selector_names.h"
#include "host/win32/exception_report.h"
#include "host/win32/host_commands.h"
#include "host/win32/host_leftovers.h"
#include "host/win32/install_directory_override.h"
#include "host/win32/launcher_library.h"
#include "host/win32/log_capture.h"
#include "launcher/contracts/log_file.h"
#include "launcher/install_directory.h"
#include "launcher/plugin_register.h"
#include "owners/module_export.h"
#include "owners/unique_handle.h"

#include <string>

namespace vexa::host {

namespace {

constexpr const char* RunPluginExportName = "runPlugin";
using RunPluginFunction = bool(__cdecl*)(int pluginNumber, int selector, int parameter);

constexpr UINT LogCodePage = 936;  // the launcher's log texts are GBK

bool reportInstallDirectory(const ConsoleOutput& out) {
    InstallDirectory directory;
    if (!readInstallDirectory(directory)) {
        out.write("Install directory: not set (" + missingInstallDirectoryReason() + ")\n");
        return false;
    }
    out.write(std::string("Install directory: ") + directory.data() + "\n");
    return true;
}

void reportLogLines(const LogCapture& capture, const ConsoleOutput& out) {
    const std::vector<std::string> lines = capture.newLines();
    const std::string where = capture.isTemporary() ? std::string() : " (" + capture.path() + ")";
    if (lines.empty()) {
        out.write("The call wrote no log line" + where + ".\n");
        const std::string reason = capture.isTemporary() ? std::string() : capture.whyNotWritable();
        if (!reason.empty()) {
            out.write(std::string(LogFileVariable) + " names " + capture.path() + ", which " + reason +
                      ": the log library of this package cannot write its lines there and tells only the debugger "
                      "(OutputDebugStringA).\n");
            return;
        }
        out.write(std::string("Only the log library of this package writes to the file named by ") + LogFileVariable +
                  "; with the maker's own log library the lines are where that library keeps them.\n");
        return;
    }
    out.write("Log lines of the call" + where + ":\n");
    for (const std::string& line : lines) {
        out.write("  ");
        out.write(line + "\n", LogCodePage);
    }
}

// Whether the lookup sends the plugin out of process. The redirection of
// HKEY_LOCAL_MACHINE holds for this process only, and the runtime is given
// only the plugin number: the maker's may read the machine's value in its
// own process and run a plugin of another install. (This package's runtime
// takes the folder it lies in, but a host cannot tell which one it starts.)
bool launchesOutOfProcess(const HostCommand& command) {
    std::string modulePath;
    bool inProcess = false;
    return PluginRegister().lookup(command.installDirectory->c_str(), *command.pluginNumber, command.selector,
                                   modulePath, inProcess) &&
           !inProcess;
}

}  // namespace

int runLaunchCommand(const HostCommand& command, const ConsoleOutput& out, const ConsoleOutput& err) {
    removeLeftoversOfEndedHosts();
    InstallDirectoryOverride installDirectoryOverride;
    if (command.installDirectory) {
        if (launchesOutOfProcess(command)) {
            err.write("VexaHost: launch --install-dir starts in-process plugins only: plugin " +
                      std::to_string(*command.pluginNumber) +
                      " would run out of process, and the runtime is told only the plugin number: the maker's "
                      "runtime may read the install directory from the machine's registry in its own process, "
                      "which --install-dir does not reach; name the directory in " +
                      installDirectoryValueName() + " to launch it\n");
            return exit_status::UsageError;
        }
        const long applied = installDirectoryOverride.apply(*command.installDirectory);
        if (applied != ERROR_SUCCESS) {
            err.write("VexaHost: cannot name the install directory for this process (error " + std::to_string(applied) +
                      ")\n");
            return exit_status::SetupError;
        }
    }
    const bool installDirectoryKnown = reportInstallDirectory(out);
    const LogCapture capture;
    const LoadedModule library = loadLauncherLibrary();
    if (!library) {
        err.write(launcherLoadFailure(GetLastError()));
        return exit_status::SetupError;
    }
    const auto runPlugin = moduleFunction<RunPluginFunction>(library.get(), RunPluginExportName);
    if (runPlugin == nullptr) {
        err.write(std::string("VexaHost: ") + LauncherLibraryName + " exports no " + RunPluginExportName + "\n");
        return exit_status::SetupError;
    }

    const int pluginNumber = *command.pluginNumber;
    installDirectoryOverride.endAtNextModuleLoad();
    // A plugin runs on this thread: what it raises and nobody handles would
    // end the host without a word.
    // The scratch key of --install-dir goes with it, as no destructor runs.
    endOnUnhandledException(
        GetStdHandle(STD_ERROR_HANDLE),
        "VexaHost: runPlugin ended on an exception that nobody handled: ", exit_status::PluginCrashed,
        [](void* override) { static_cast<InstallDirectoryOverride*>(override)->undo(); }, &installDirectoryOverride);
    const bool started = runPlugin(pluginNumber, command.selector, command.parameter);

    out.write("runPlugin(" + std::to_string(pluginNumber) + ", " + describeSelector(command.selector) + ", " +
              std::to_string(command.parameter) + ") returned " +
              (started ? "true: the plugin started\n" : "false: the plugin did not start\n"));
    reportLogLines(capture, out);
    if (!started && !installDirectoryKnown) {
        out.write("Without the install directory runPlugin fails before writing any log line.\n");
    }
    return started ? exit_status::Started : exit_status::NotStarted;
}

}  // namespace vexa::host
