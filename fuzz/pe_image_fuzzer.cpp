// libFuzzer target: the module reader of explain, and the checks of the files
// a launch opens, on any module file's bytes.
//
// The reader must stay inside the file (the sanitizers see each read) and
// within a cost that the file bounds, and of what it gives:
// - every name it gives is bytes of the file, a NUL after them, no longer
//   than the longest name it reads, and the imported DLLs are each named
//   once in either letter case;
// - the bytes past the furthest one it looked at change nothing: they are
//   turned over and the file read again, which must give the same answer.
//
// The checks then see the bytes as the module of an in-process launch and as
// the runtime and the module of an out-of-process one, where the first few
// DLLs looked for in the module's folder are there and hold the same bytes;
// every DLL that a finding says the module or the runtime imports is one
// the file names, and the findings do not change with the bytes past those
// the reader looked at.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/modules/launch_files.h"
#include "host/modules/pe_image.h"

namespace {

using vexa::host::FileAccess;
using vexa::host::FileCheck;
using vexa::host::LaunchSetting;
using vexa::host::PeImage;

constexpr std::size_t LongestName = 4096;
constexpr std::size_t MostExportNames = 65536;
// DLLs of the module's folder that are there; the rest are nowhere.
constexpr int DllsThere = 3;

constexpr const char* InstallDirectory = "C:\\Install";
constexpr const char* PluginFolder = "C:\\Install\\Plugins\\";
constexpr const char* ModulePath = "C:\\Install\\Plugins\\P.dll";
constexpr const char* RuntimePath = "C:\\Install\\VexaRunTime.exe";

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isNamedInFile(std::string_view bytes, const std::string& name) {
    return name.size() <= LongestName &&
           bytes.find(std::string_view(name.c_str(), name.size() + 1)) != std::string::npos;
}

void checkNames(std::string_view bytes, const PeImage& image) {
    FUZZ_CHECK(image.bytesLookedAt <= bytes.size());
    FUZZ_CHECK(image.exportNames.size() <= MostExportNames);
    for (const std::string& name : image.exportNames) {
        FUZZ_CHECK(isNamedInFile(bytes, name));
    }
    std::set<std::string> imported;
    for (const std::string& name : image.importedModules) {
        FUZZ_CHECK(isNamedInFile(bytes, name));
        FUZZ_CHECK(imported.insert(lowered(name)).second);
    }
}

void checkSame(const PeImage& read, const PeImage& again) {
    FUZZ_CHECK(read.isImage == again.isImage);
    FUZZ_CHECK(read.machine == again.machine);
    FUZZ_CHECK(read.isDll == again.isDll);
    FUZZ_CHECK(read.exportNames == again.exportNames);
    FUZZ_CHECK(read.importedModules == again.importedModules);
    FUZZ_CHECK_SAME(read.problem, again.problem);
    FUZZ_CHECK(read.bytesLookedAt == again.bytesLookedAt);
}

// Every byte past `from` turned over: none keeps its value.
std::string turnedOverFrom(std::string bytes, std::size_t from) {
    for (std::size_t at = from; at < bytes.size(); ++at) {
        bytes[at] = static_cast<char>(~static_cast<unsigned char>(bytes[at]));
    }
    return bytes;
}

LaunchSetting setting(std::uint16_t libraryMachine) {
    LaunchSetting setting;
    setting.libraryMachine = libraryMachine;
    setting.hostFolder = "C:\\Host";
    setting.systemFolder = "C:\\Windows\\System32";
    setting.knownDlls = {"kernel32.dll", "ntdll.dll"};
    setting.ansiCodePage = 1252;
    return setting;
}

// The module, the runtime and the first DLLs asked for in the module's
// folder hold the bytes; nothing else is there.
struct Files {
    explicit Files(const std::string& bytes) : bytes_(bytes) {}

    FileAccess access() {
        return FileAccess{[this](const std::string& path) -> std::optional<std::string> {
                              if (path == ModulePath || path == RuntimePath || there_.count(path) != 0) {
                                  return bytes_;
                              }
                              return std::nullopt;
                          },
                          [this](const std::string& path) {
                              if (path == ModulePath || path == RuntimePath || there_.count(path) != 0) {
                                  return true;
                              }
                              if (path.rfind(PluginFolder, 0) != 0 || there_.size() >= DllsThere) {
                                  return false;
                              }
                              there_.insert(path);
                              return true;
                          }};
    }

private:
    const std::string& bytes_;
    std::set<std::string> there_;
};

std::vector<FileCheck> checksOf(const std::string& bytes, std::uint16_t machine) {
    std::vector<FileCheck> checks;
    for (const bool outOfProcess : {false, true}) {
        Files files(bytes);
        const FileAccess access = files.access();
        checks.push_back(
            outOfProcess ? vexa::host::checkOutOfProcessFiles(InstallDirectory, ModulePath, setting(machine), access)
                         : vexa::host::checkInProcessFiles(ModulePath, setting(machine), access));
    }
    return checks;
}

// "IMPORTER imports NAME, ..." names a DLL that the file names. Both names
// may hold any bytes, " imports " and ", " among them, so one of the ways
// to split the finding must give an importer of the launch's own or of the
// file, and a name of the file.
bool namesAnImportOfTheFile(std::string_view bytes, const std::string& finding) {
    constexpr std::string_view Imports = " imports ";
    for (std::size_t imports = finding.find(Imports); imports != std::string::npos;
         imports = finding.find(Imports, imports + 1)) {
        const std::string importer = finding.substr(0, imports);
        if (importer != "it" && importer != "VexaRunTime.exe" && !isNamedInFile(bytes, importer)) {
            continue;
        }
        const std::size_t from = imports + Imports.size();
        for (std::size_t comma = finding.find(", ", from); comma != std::string::npos;
             comma = finding.find(", ", comma + 1)) {
            if (isNamedInFile(bytes, finding.substr(from, comma - from))) {
                return true;
            }
        }
    }
    return false;
}

void checkFindings(std::string_view bytes, const FileCheck& check) {
    // The findings of the module's and the runtime's imports, told apart by
    // their start; those of a DLL's imports start with its name, which holds
    // any bytes, as the names in other findings may.
    constexpr std::string_view Importers[] = {"it imports ", "VexaRunTime.exe imports "};
    for (const std::string& finding : check.findings) {
        FUZZ_CHECK(!finding.empty());
        for (const std::string_view importer : Importers) {
            if (finding.rfind(importer, 0) == 0) {
                FUZZ_CHECK(namesAnImportOfTheFile(bytes, finding));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const PeImage image = vexa::host::readPeImage(bytes);
    checkNames(bytes, image);
    const std::string turned = turnedOverFrom(bytes, image.bytesLookedAt);
    checkSame(image, vexa::host::readPeImage(turned));

    const std::uint16_t machine = image.machine;
    const std::vector<FileCheck> checks = checksOf(bytes, machine);
    const std::vector<FileCheck> turnedChecks = checksOf(turned, machine);
    for (std::size_t index = 0; index < checks.size(); ++index) {
        checkFindings(bytes, checks[index]);
        FUZZ_CHECK(checks[index].passed == turnedChecks[index].passed);
        FUZZ_CHECK_SAME(vexa::host::describeFileCheck(checks[index]),
                        vexa::host::describeFileCheck(turnedChecks[index]));
    }
    return 0;
}
