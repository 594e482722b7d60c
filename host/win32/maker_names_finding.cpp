/*
 * Looks up the maker's library names in a library's version data and sets them against the exports
 * of the log and lock DLLs in the same folder. Without such names, or when the library cannot be
 * read as an image, the result is empty and the two DLLs are not opened.
 */
#include "host/win32/maker_names_finding.h"

#include "host/modules/maker_names.h"
#include "host/modules/pe_image.h"
#include "host/win32/file_version.h"
#include "host/win32/machine_files.h"

#include <optional>

namespace vexa::host {

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    // A bare file name gives ".", since an empty folder with "\\VexaLog.dll" appended would point
    // at the root of the drive.
    return separator == std::string::npos ? std::string(".") : path.substr(0, separator);
}

PeImage readModule(const FileAccess& files, const std::string& path) {
    const std::optional<std::string> bytes = files.read(path);
    return bytes ? readPeImage(*bytes) : PeImage{};
}

}  // namespace

std::string makerNamesFinding(const std::string& libraryPath) {
    const std::optional<FileVersion> version = readFileVersion(libraryPath);
    if (!version || version->makerLibraryNames.empty()) {
        return {};
    }
    const FileAccess files = machineFileAccess();
    const PeImage library = readModule(files, libraryPath);
    if (!library.isImage) {
        return {};
    }
    const std::string folder = folderOf(libraryPath);
    MakerNamesFacts facts;
    facts.libraryNames = version->makerLibraryNames;
    facts.machine = library.machine;
    facts.logExports = readModule(files, folder + "\\VexaLog.dll").exportNames;
    facts.lockExports = readModule(files, folder + "\\VexaLock.dll").exportNames;
    return describeMakerNamesMismatch(facts);
}

}  // namespace vexa::host
