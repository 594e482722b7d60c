// VexaHost --version: the host's own version and architecture, and the
// version resource of the library that a launch would load, so that a
// mismatched pair shows.
#include "host/exit_status.h"
#include "host/win32/file_version.h"
#include "host/win32/host_commands.h"
#include "host/win32/launcher_library.h"
#include "owners/unique_handle.h"

#include <vexa/version.h>

#include <string>

namespace vexa::host {

namespace {

constexpr unsigned int HostVersion[3] = {VEXA_VERSION_MAJOR, VEXA_VERSION_MINOR, VEXA_VERSION_PATCH};

bool isHostVersion(const FileVersion& version) {
    return version.numbers[0] == HostVersion[0] && version.numbers[1] == HostVersion[1] &&
           version.numbers[2] == HostVersion[2];
}

// Which compiler's names the library imports the maker's log and lock
// libraries under, which must be those of the compiler that built them.
std::string makerNamesLine(const std::string& names) {
    const char* const compiler = names == "msvc" ? "MSVC" : names == "gnu" ? "GCC" : nullptr;
    if (compiler == nullptr) {
        return "It imports the log and lock libraries under names it calls \"" + names + "\".\n";
    }
    return std::string("It imports the log and lock libraries under ") + compiler +
           "'s names (VEXA_MAKER_ABI=" + names + ").\n";
}

}  // namespace

int runVersionCommand(const ConsoleOutput& out, const ConsoleOutput& err) {
    out.write(std::string("VexaHost " VEXA_VERSION_TEXT " (") + HostArchitecture + ")\n");
    // Loaded as a launch loads it, so the file named is the one a launch uses.
    const LoadedModule library = loadLauncherLibrary();
    if (!library) {
        err.write(launcherLoadFailure(GetLastError()));
        return exit_status::SetupError;
    }
    const std::string path = modulePath(library.get());
    const std::optional<FileVersion> version = readFileVersion(path);
    if (!version) {
        err.write("VexaHost: " + path + " carries no version resource\n");
        return exit_status::SetupError;
    }
    out.write(std::string(LauncherLibraryName) + " " + versionText(*version) + " (" + path + ")\n");
    if (!version->makerLibraryNames.empty()) {
        out.write(makerNamesLine(version->makerLibraryNames));
    }
    if (!isHostVersion(*version)) {
        out.write("The library's version is not the host's: VexaHost " VEXA_VERSION_TEXT
                  " was built with another release.\n");
    }
    return exit_status::Started;
}

}  // namespace vexa::host
