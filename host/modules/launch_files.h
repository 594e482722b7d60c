// The files a launch would open, checked before anyone launches: the plugin
// module, its factory and the DLLs it imports, and for a launch out of
// process the runtime and the DLLs beside it. The checks see files only
// through FileAccess, so that they run on files of a test's own as well.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexa::host {

struct FileAccess {
    // The file's bytes; none when it is not a file that can be read.
    std::function<std::optional<std::string>(const std::string& path)> read;
    // Whether a file (not a folder) of that path is there.
    std::function<bool(const std::string& path)> exists;
    // Why a path that read refused is no file to read, for the finding
    // (such as "is a device or pipe, not a file"); empty, or unset, when
    // it is simply not there or unreadable.
    std::function<std::string(const std::string& path)> refusal = nullptr;
};

// Where and for what the launch would look, as the machine gives it.
struct LaunchSetting {
    // The machine of the library, which an in-process plugin shares.
    std::uint16_t libraryMachine = 0;
    // The folder of the program that loads the library (the host's), without
    // a trailing backslash.
    std::string hostFolder;
    // The system folder that a process of the library's machine sees.
    std::string systemFolder;
    // The system's known DLLs, which it maps from its own copies by name.
    std::vector<std::string> knownDlls;
    // The code page in which LoadLibraryExA reads a narrow path.
    unsigned int ansiCodePage = 0;
    // Whether the system runs 64-bit programs at all.
    bool runs64BitPrograms = true;
    // Where LoadLibrary with a bare name looks beyond the program's and the
    // system folder, as a delay import or a forwarder is loaded: empty
    // folders are left out.
    std::string windowsFolder;
    std::string currentDirectory;
    std::vector<std::string> pathFolders;
    // Whether the system knows an API set, by its name ending in ".dll";
    // none when it cannot be asked. Unset: API sets count as known.
    std::function<std::optional<bool>(const std::string& name)> apiSetKnown;
    // Where that answer comes from, as the findings name it.
    std::string apiSetSource;
};

struct FileCheck {
    bool passed = true;
    // For a person, one finding a line, in the order the launch meets them.
    std::vector<std::string> findings;
    // The positions in `findings` of those that fail the launch.
    std::vector<std::size_t> failures;
};

// The module that runPlugin loads into the host's process.
FileCheck checkInProcessFiles(const std::string& modulePath, const LaunchSetting& setting, const FileAccess& files);

// The runtime that runPlugin starts from the install directory, and the
// module that the runtime loads into its own process.
FileCheck checkOutOfProcessFiles(const std::string& installDirectory, const std::string& modulePath,
                                 const LaunchSetting& setting, const FileAccess& files);

// The findings as the host prints them, with what they mean for the launch.
std::string describeFileCheck(const FileCheck& check);

// How a path reaches LoadLibraryExA when it holds bytes outside ASCII; empty
// for a path of ASCII alone.
std::string describeNonAsciiPath(const std::string& path, unsigned int ansiCodePage);

}  // namespace vexa::host
