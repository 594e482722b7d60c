#include "host/modules/launch_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "host/modules/pe_image.h"
#include "launcher/contracts/plugin_instance.h"
#include "launcher/contracts/runtime.h"
#include "launcher/register_format.h"

namespace vexa::host {

namespace {

constexpr unsigned int Utf8CodePage = 65001;
// The launch fails at the first imported DLL that is nowhere; past this many
// the check looks for no more, so that a table of ever new names costs no
// more than these lookups and these lines.
constexpr std::size_t MissingDllsLookedFor = 32;

std::string folderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// Names that the system resolves through its API sets, with no file of
// that name anywhere.
bool isApiSetName(const std::string& lowerName) {
    return lowerName.rfind("api-ms-", 0) == 0 || lowerName.rfind("ext-ms-", 0) == 0;
}

// The runtime DLLs of Visual C++ that the redistributable lays into the
// system folder: there on machines that have it installed, and on no other.
bool isRedistributableRuntime(const std::string& lowerName) {
    return lowerName.rfind("msvcp140", 0) == 0 || lowerName.rfind("vcruntime140", 0) == 0 ||
           lowerName.rfind("ucrtbase", 0) == 0;
}

// The name of a file without its folder.
std::string baseName(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// What a DLL gives GetProcAddress and the loader: its export names and the
// range of its ordinals.
struct ExportTable {
    std::set<std::string> names;
    std::uint32_t ordinalBase = 0;
    std::uint32_t ordinalCount = 0;

    explicit ExportTable(const PeImage& image)
        : names(image.exportNames.begin(), image.exportNames.end()), ordinalBase(image.links.ordinalBase),
          ordinalCount(image.links.ordinalCount) {}

    bool hasOrdinal(std::uint32_t ordinal) const {
        return ordinal >= ordinalBase && std::uint64_t{ordinal} - ordinalBase < ordinalCount;
    }
};

// The functions of each DLL in the import table; none asked when the tables
// behind the list did not read.
std::vector<PeImportedFunctions> importsOf(const PeImage& image) {
    if (image.links.imports.size() == image.importedModules.size()) {
        return image.links.imports;
    }
    std::vector<PeImportedFunctions> imports;
    for (const std::string& name : image.importedModules) {
        imports.push_back(PeImportedFunctions{name, {}, {}});
    }
    return imports;
}

// A place the loader looks for an imported DLL, in its order.
struct SearchFolder {
    std::string description;  // "its own folder", ...
    std::string folder;
};

// Where the loader looks, and what is worth saying about where it does not.
struct ImportSearch {
    std::vector<SearchFolder> folders;
    std::string elsewhere;
};

// Why an export that is not the factory's name was probably meant to be it.
std::string nearMissReason(const std::string& name) {
    const std::string lower = lowerCase(name);
    const std::string factory = lowerCase(PluginFactoryName);
    // The contract's name has an odd "t"; a careful author may have mended it.
    const std::string mended = "createplugininstance";
    if (lower.find(factory) == std::string::npos && lower.find(mended) == std::string::npos) {
        return {};
    }
    if (name[0] == '?') {
        return "a C++ name as MSVC decorates it: declare the factory extern \"C\"";
    }
    if (name.rfind("_Z", 0) == 0) {
        return "a C++ name as GCC mangles it: declare the factory extern \"C\"";
    }
    if (name.find('@') != std::string::npos) {
        return "the name that __stdcall decorates: declare the factory extern \"C\" without __stdcall (or name it "
               "in a .def file)";
    }
    if (lower.find(factory) == std::string::npos) {
        return std::string("spelled without the contract's \"t\": the launcher asks for ") + PluginFactoryName +
               " exactly";
    }
    return std::string("not exactly ") + PluginFactoryName + ": names compare exactly and case-sensitively";
}

class FileChecker {
public:
    FileChecker(const LaunchSetting& setting, const FileAccess& files, std::string loader, FileCheck& check)
        : setting_(setting), files_(files), loader_(std::move(loader)), check_(check) {
        for (const std::string& known : setting.knownDlls) {
            knownDlls_.insert(lowerCase(known));
        }
    }

    // Reads the module at `path` as a PE image of `machine`, the machine of
    // the checker's loader, which loads it; false, with the finding said,
    // when it cannot be loaded as one. A machine of 0 takes any.
    bool readModule(const std::string& path, const std::string& what, std::uint16_t machine, PeImage& image) {
        readPaths_.insert(lowerCase(path));
        const std::optional<std::string> bytes = files_.read(path);
        if (!bytes) {
            const std::string refused = files_.refusal ? files_.refusal(path) : std::string();
            return fail(what + " " + path + " " + (refused.empty() ? "is not there (or cannot be read)" : refused));
        }
        image = readPeImage(*bytes);
        if (!image.isImage) {
            return fail(what + " " + path + " is not a Windows module: " + image.problem);
        }
        const std::string kind = image.isDll ? "DLL" : "program";
        if (machine != 0 && image.machine != machine) {
            return fail(what + " " + path + " is " + describeMachine(image.machine) + ", but " + loader_ + " is " +
                        describeMachine(machine) + " and loads only modules of its own: the load fails with error 193");
        }
        const std::string& problem = image.problem.empty() ? image.links.problem : image.problem;
        if (!problem.empty()) {
            return fail(what + " " + path + " is " + describeMachine(image.machine) +
                        ", but its tables are broken: " + problem);
        }
        say(what + " " + path + ": a " + describeMachine(image.machine) + " " + kind);
        exports_.emplace(lowerCase(baseName(path)), ExportTable(image));
        for (const PeImportedFunctions& delayed : image.links.delayImports) {
            delayImports_.push_back({baseName(path), delayed});
        }
        return true;
    }

    void checkFactory(const PeImage& image) {
        const auto& names = image.exportNames;
        if (std::find(names.begin(), names.end(), PluginFactoryName) != names.end()) {
            say(std::string("it exports ") + PluginFactoryName);
            return;
        }
        std::string missing = std::string("it does not export ") + PluginFactoryName +
                              ", so runPlugin logs that it cannot get its address";
        bool nearMiss = false;
        for (const std::string& name : names) {
            const std::string reason = nearMissReason(name);
            if (!reason.empty()) {
                missing += std::string(nearMiss ? "; " : "; it exports ") + name + " instead, " + reason;
                nearMiss = true;
            }
        }
        fail(missing);
    }

    // Each DLL the module imports, found where the loader looks, and those
    // found outside the system folders checked in turn, depth first. The
    // DLLs whose imports are not yet done wait on a list of the checker's
    // own, not on the call stack: a chain of a few thousand DLLs, each
    // importing the next, would exhaust a thread's stack of 1 MB.
    void checkImports(const PeImage& image, std::uint16_t machine, const ImportSearch& search,
                      const std::string& importer) {
        struct Importer {
            std::string name;
            std::vector<PeImportedFunctions> imports;
            std::size_t next;
        };
        std::vector<Importer> pending{{importer, importsOf(image), 0}};
        while (!pending.empty()) {
            Importer& top = pending.back();
            if (top.next == top.imports.size()) {
                pending.pop_back();
                continue;
            }
            const PeImportedFunctions asked = top.imports[top.next++];
            if (missingDlls_ >= MissingDllsLookedFor) {
                ++notLookedFor_;
                continue;
            }
            PeImage found;
            const bool follow = checkImport(asked.module, machine, search, top.name, found);
            checkFunctions(top.name, asked, "the load fails with error 127");
            if (follow) {
                pending.push_back({asked.module, importsOf(found), 0});
            }
        }
        if (notLookedFor_ != 0) {
            say("and " + std::to_string(notLookedFor_) + " more imports, not looked for after " +
                std::to_string(MissingDllsLookedFor) + " DLLs that are nowhere");
            notLookedFor_ = 0;
        }
    }

    // The DLLs that the modules read so far load at the first call of one
    // of their functions, with LoadLibrary's own search: by then the
    // static imports are all loaded, and a DLL of one of their names is
    // taken as it is.
    void checkDelayImports(std::uint16_t machine, const ImportSearch& search) {
        // By position and by copy: a delay-loaded DLL that is read adds its
        // own delay imports to the list.
        for (std::size_t index = 0; index < delayImports_.size(); ++index) {
            const auto [importer, asked] = delayImports_[index];
            const std::string what = importer + " delay-loads " + asked.module;
            const std::string outcome =
                "its first call ends the process with exception 0xC06D007E (or 0xC06D007F for a missing function)";
            if (!locateLater(importer, asked.module, machine, search, what, outcome)) {
                continue;
            }
            checkFunctions(importer, asked, outcome);
        }
    }

    // The factory, when the module hands it on to another DLL's export:
    // GetProcAddress loads that DLL with the process's own search, not the
    // module's, and looks the name up there.
    void checkForwardedFactory(const PeImage& image, std::uint16_t machine, const ImportSearch& search) {
        const auto& forwarders = image.links.forwarders;
        const auto forwarder = std::find_if(forwarders.begin(), forwarders.end(),
                                            [](const PeForwarder& f) { return f.exportName == PluginFactoryName; });
        if (forwarder == forwarders.end()) {
            return;
        }
        const std::size_t dot = forwarder->target.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == forwarder->target.size()) {
            fail(std::string(PluginFactoryName) + " is forwarded to \"" + forwarder->target +
                 "\", which names no DLL's export: GetProcAddress fails with error 127");
            return;
        }
        PeImportedFunctions asked{forwarder->target.substr(0, dot) + ".dll", {}, {}};
        const std::string function = forwarder->target.substr(dot + 1);
        if (function[0] == '#') {
            asked.ordinals.push_back(static_cast<std::uint32_t>(std::strtoul(function.c_str() + 1, nullptr, 10)));
        } else {
            asked.names.push_back(function);
        }
        const std::string what = std::string(PluginFactoryName) + " is forwarded to " + forwarder->target + ", so " +
                                 "GetProcAddress loads " + asked.module;
        const std::string outcome = "GetProcAddress fails with error 127";
        if (locateLater("it", asked.module, machine, search, what, outcome)) {
            checkFunctions("it", asked, outcome);
        }
    }

private:
    void say(std::string finding) { check_.findings.push_back(std::move(finding)); }

    bool fail(std::string finding) {
        check_.passed = false;
        check_.failures.push_back(check_.findings.size());
        say(std::move(finding));
        return false;
    }

    // The functions `importer` asks of a DLL whose exports were read: each
    // must be among them, or the loader stops with `outcome`.
    void checkFunctions(const std::string& importer, const PeImportedFunctions& asked, const std::string& outcome) {
        const auto table = exports_.find(lowerCase(asked.module));
        if (table == exports_.end()) {
            return;
        }
        std::string missing;
        for (const std::string& name : asked.names) {
            if (table->second.names.count(name) == 0) {
                missing += (missing.empty() ? "" : ", ") + name;
            }
        }
        for (const std::uint32_t ordinal : asked.ordinals) {
            if (!table->second.hasOrdinal(ordinal)) {
                missing += (missing.empty() ? "ordinal " : ", ordinal ") + std::to_string(ordinal);
            }
        }
        if (!missing.empty()) {
            fail(importer + " asks " + asked.module + " for " + missing + ", which it does not export: " + outcome);
        }
    }

    // Whether the system knows an API set, with where the answer comes from;
    // true when the machine cannot be asked.
    bool checkApiSet(const std::string& importer, const std::string& name, const std::string& outcome) {
        if (!setting_.apiSetKnown) {
            return true;
        }
        const std::optional<bool> known = setting_.apiSetKnown(name);
        if (!known || *known) {
            return true;
        }
        return fail(importer + " imports " + name + ", an API set that this system does not know (so says " +
                    setting_.apiSetSource + "): " + outcome);
    }

    void noteRedistributable(const std::string& importer, const std::string& name) {
        if (isRedistributableRuntime(lowerCase(name))) {
            say(importer + " imports " + name +
                ", found in the system folder only: there on this machine, but only on "
                "machines with the Visual C++ runtime installed (its redistributable, or the DLL beside the module)");
        }
    }

    // A DLL loaded after the module, by LoadLibrary's search of the
    // process: true, with its exports read where they can be, when it is
    // found; false, with `what` and `outcome` said, when it is not.
    bool locateLater(const std::string& importer, const std::string& name, std::uint16_t machine,
                     const ImportSearch& search, const std::string& what, const std::string& outcome) {
        const std::string lower = lowerCase(name);
        if (visited_.count(lower) != 0 || exports_.count(lower) != 0) {
            say(what + ", which the process has loaded already");
            return true;
        }
        if (knownDlls_.count(lower) != 0) {
            return true;
        }
        if (isApiSetName(lower)) {
            return checkApiSet(importer, name, outcome);
        }
        visited_.insert(lower);
        for (const SearchFolder& place : search.folders) {
            if (place.folder.empty()) {
                continue;
            }
            const std::string path = register_format::installPath(place.folder, name);
            if (!files_.exists(path)) {
                continue;
            }
            say(what + ", found in " + place.description + " " + place.folder);
            if (place.folder == setting_.systemFolder) {
                noteRedistributable(importer, name);
                return true;
            }
            PeImage image;
            return readModule(path, "DLL", machine, image);
        }
        return fail(what + ", which is in none of the places LoadLibrary looks: " + describePlaces(search) + "; " +
                    outcome);
    }

    static std::string describePlaces(const ImportSearch& search) {
        std::string places;
        for (const SearchFolder& place : search.folders) {
            if (!place.folder.empty()) {
                places += (places.empty() ? "" : ", ") + place.description + " " + place.folder;
            }
        }
        return places + search.elsewhere;
    }

    // One import of `importer`; true, with `image` read, when it is a DLL of
    // the module's own whose imports are to be checked in turn.
    bool checkImport(const std::string& name, std::uint16_t machine, const ImportSearch& search,
                     const std::string& importer, PeImage& image) {
        const std::string lower = lowerCase(name);
        if (!visited_.insert(lower).second) {
            return false;
        }
        if (isApiSetName(lower)) {
            checkApiSet(importer, name, "the load fails with error 126");
            return false;
        }
        if (knownDlls_.count(lower) != 0) {
            return false;
        }
        for (const SearchFolder& place : search.folders) {
            const std::string path = register_format::installPath(place.folder, name);
            if (!files_.exists(path)) {
                continue;
            }
            if (place.folder == setting_.systemFolder) {
                noteRedistributable(importer, name);
                return false;
            }
            // One of the module's own: it must load as well, with what it imports.
            say(importer + " imports " + name + ", found in " + place.description);
            if (readPaths_.count(lowerCase(path)) != 0) {
                return false;  // the module itself, imported back
            }
            return readModule(path, "DLL", machine, image);
        }
        ++missingDlls_;
        return fail(importer + " imports " + name +
                    ", which is in none of the places the load looks: " + describePlaces(search));
    }

    const LaunchSetting& setting_;
    const FileAccess& files_;
    // The process that loads the modules, as the findings name it.
    std::string loader_;
    FileCheck& check_;
    // Each DLL is loaded once into the process, whoever imports it: the
    // runtime's own imports are there already when it loads the module.
    std::set<std::string> visited_;
    // The files read so far, lowered: none is read twice.
    std::set<std::string> readPaths_;
    // Lowered once, as every import is compared with them.
    std::set<std::string> knownDlls_;
    // The exports of each DLL read, by its lowered file name.
    std::map<std::string, ExportTable> exports_;
    // The delay imports of the modules read, with the file name of each importer.
    std::vector<std::pair<std::string, PeImportedFunctions>> delayImports_;
    std::size_t missingDlls_ = 0;
    std::size_t notLookedFor_ = 0;
};

// Where LoadLibrary with a bare name looks, in the order of the system's
// safe search: the program's folder, the system folders, the current
// directory and PATH. `programFolder` is the host's, or the runtime's.
ImportSearch processSearch(const SearchFolder& programFolder, const LaunchSetting& setting) {
    ImportSearch search{{programFolder,
                         {"the system folder", setting.systemFolder},
                         {"the Windows folder", setting.windowsFolder},
                         {"the current directory", setting.currentDirectory}},
                        {}};
    for (const std::string& folder : setting.pathFolders) {
        search.folders.push_back({"the PATH folder", folder});
    }
    return search;
}

// The plugin module, loaded by `checker`'s process, of `machine`, whose
// program lies in `programFolder`.
void checkModule(const std::string& modulePath, std::uint16_t machine, const SearchFolder& programFolder,
                 const LaunchSetting& setting, FileChecker& checker, FileCheck& check) {
    const std::string nonAscii = describeNonAsciiPath(modulePath, setting.ansiCodePage);
    if (!nonAscii.empty()) {
        check.findings.push_back(nonAscii);
    }
    PeImage image;
    if (!checker.readModule(modulePath, "module", machine, image)) {
        return;
    }
    checker.checkFactory(image);
    // LoadLibraryExA with LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR and
    // LOAD_LIBRARY_SEARCH_DEFAULT_DIRS, in its order.
    const ImportSearch search{{
                                  {"its own folder", folderOf(modulePath)},
                                  programFolder,
                                  {"the system folder", setting.systemFolder},
                              },
                              " (never the current directory or PATH)"};
    checker.checkImports(image, machine, search, "it");
    const ImportSearch later = processSearch(programFolder, setting);
    checker.checkForwardedFactory(image, machine, later);
    checker.checkDelayImports(machine, later);
}

}  // namespace

FileCheck checkInProcessFiles(const std::string& modulePath, const LaunchSetting& setting, const FileAccess& files) {
    FileCheck check;
    FileChecker checker(setting, files, "the library", check);
    checkModule(modulePath, setting.libraryMachine, {"the host's folder", setting.hostFolder}, setting, checker, check);
    return check;
}

FileCheck checkOutOfProcessFiles(const std::string& installDirectory, const std::string& modulePath,
                                 const LaunchSetting& setting, const FileAccess& files) {
    FileCheck check;
    const std::string runtimePath = register_format::installPath(installDirectory, RuntimeExecutableName);
    FileChecker checker(setting, files, "the runtime", check);
    PeImage runtime;
    if (!checker.readModule(runtimePath, "runtime", 0, runtime)) {
        return check;
    }
    const bool runnable =
        runtime.machine == pe_machine::I386 || (runtime.machine == pe_machine::Amd64 && setting.runs64BitPrograms);
    if (!runnable || runtime.isDll) {
        check.passed = false;
        check.findings.push_back(std::string(RuntimeExecutableName) + " is " + describeMachine(runtime.machine) +
                                 (runtime.isDll ? " DLL, not a program" : ", which this system does not run") +
                                 ": starting it fails");
        return check;
    }
    // A program's imports come from its own folder first; the runtime is the
    // program here, so its folder is the install directory.
    const SearchFolder runtimeFolder{"the install directory", installDirectory};
    // The system would look on in the current directory and PATH as well,
    // places that hold the DLLs of an install only by chance.
    const ImportSearch search{{runtimeFolder, {"the system folder", setting.systemFolder}}, {}};
    checker.checkImports(runtime, runtime.machine, search, RuntimeExecutableName);
    // The runtime loads the module into its own process, of its machine.
    checkModule(modulePath, runtime.machine, runtimeFolder, setting, checker, check);
    return check;
}

std::string describeFileCheck(const FileCheck& check) {
    std::string out = "The files the launch opens:\n";
    for (const std::string& finding : check.findings) {
        out += "  - " + finding + "\n";
    }
    out += check.passed ? "They are all there as the launch needs them; init and run are the plugin's own.\n"
                        : "So the launch fails although the lookup chooses it: runPlugin returns false.\n";
    return out;
}

std::string describeNonAsciiPath(const std::string& path, unsigned int ansiCodePage) {
    const auto first =
        std::find_if(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (first == path.end()) {
        return {};
    }
    // Whether every byte outside ASCII belongs to a well-formed UTF-8 sequence.
    bool utf8 = true;
    for (std::size_t at = 0; at < path.size() && utf8;) {
        const auto byte = static_cast<unsigned char>(path[at]);
        const std::size_t length = byte < 0x80           ? 1
                                   : (byte >> 5) == 0x6  ? 2
                                   : (byte >> 4) == 0xE  ? 3
                                   : (byte >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || at + length > path.size()) {
            utf8 = false;
            break;
        }
        for (std::size_t next = 1; next < length; ++next) {
            utf8 = utf8 && (static_cast<unsigned char>(path[at + next]) >> 6) == 0x2;
        }
        at += length;
    }
    std::string text = "the module path holds bytes outside ASCII (from byte " +
                       std::to_string(first - path.begin() + 1) + "): LoadLibraryExA reads it in the ANSI code page " +
                       std::to_string(ansiCodePage);
    if (utf8 && ansiCodePage != Utf8CodePage) {
        text +=
            "; they look like UTF-8, which in that code page names another file: write the register's path in "
            "code page " +
            std::to_string(ansiCodePage);
    }
    return text;
}

}  // namespace vexa::host
