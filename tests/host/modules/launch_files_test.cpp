// The checks of the files a launch would open, on an install of hand-made
// module files held in memory.
#include "host/modules/launch_files.h"

#include "tests/host/modules/findings_in_order.h"
#include "tests/host/modules/in_memory_files.h"
#include "tests/host/modules/pe_image_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vexa::host {
namespace {

using namespace test_images;

// Checks what the file checks say about a launch, without touching a disk: each install is a map
// from path to the bytes of a small built module. A case starts from a whole Install, changes one
// or two things in it, and runs the in-process or the out-of-process check through a FileAccess
// that also counts the reads. The findings are then compared by parts and in order. Further tests
// cover a very long chain of imports, a long list of missing ones, and the text about paths with
// bytes outside ASCII.
constexpr const char* ModulePath = "C:\\Install\\Plugins\\P.dll";

// Describes a module by its names and machine and lets buildImage make the bytes. By default it is
// a 64-bit DLL; the runtime passes false for dll to become a program.
std::string moduleFile(std::vector<std::string> exports, std::vector<std::string> imports,
                       std::uint16_t machine = pe_machine::Amd64, bool dll = true) {
    Layout layout;
    layout.machine = machine;
    // The header format follows the machine: 64-bit x86 modules use PE32+, 32-bit ones PE32.
    layout.pe32Plus = machine == pe_machine::Amd64;
    layout.dll = dll;
    layout.exports = std::move(exports);
    layout.imports = std::move(imports);
    return buildImage(layout).bytes;
}

// The install: a 64-bit plugin whose helper lies beside it and imports a DLL
// of the host's folder; a 32-bit runtime with its library beside it.
struct Install {
    // The keys are compared byte for byte, unlike file names on Windows, so a path must be asked
    // for in the very spelling used here. KERNEL32.dll and the api-ms-win DLL are in no folder,
    // and the whole install still has to pass. As built here, all modules are 64-bit, the runtime
    // included.
    InMemoryFiles files = {
        {ModulePath, moduleFile({"createPlugintInstance"},
                                {"KERNEL32.dll", "helper.dll", "msvcrt.dll", "api-ms-win-crt-runtime-l1-1-0.dll"})},
        {"C:\\Install\\Plugins\\helper.dll", moduleFile({"help"}, {"deep.dll", "KERNEL32.dll"})},
        {"C:\\Host\\deep.dll", moduleFile({}, {})},
        {"C:\\Windows\\System32\\msvcrt.dll", "system files are not read"},
        {"C:\\Install\\VexaRunTime.exe",
         moduleFile({}, {"VexaPluginLauncher.dll", "KERNEL32.dll"}, pe_machine::Amd64, false)},
        {"C:\\Install\\VexaPluginLauncher.dll", moduleFile({"runPlugin"}, {"VexaLog.dll"})},
        {"C:\\Install\\VexaLog.dll", moduleFile({}, {})},
    };
    // What the check is told about the machine rather than finds in the files. Cases change it to
    // play another host or system.
    LaunchSetting setting;

    Install() {
        setting.libraryMachine = pe_machine::Amd64;
        setting.hostFolder = "C:\\Host";
        setting.systemFolder = "C:\\Windows\\System32";
        // Lower case on purpose of the match: the modules import KERNEL32.dll, so the two must be
        // compared without regard to letter case.
        setting.knownDlls = {"kernel32.dll"};
        setting.ansiCodePage = 1252;
    }

    // The result refers to this object's map, so the Install must outlive it; a later change to
    // the map is seen through it.
    FileAccess access() const { return accessTo(files); }
};

// Ends each finding with a line end, so a part that itself ends in \n also proves that the finding
// stops there.
std::string joined(const FileCheck& check) {
    std::string text;
    for (const std::string& finding : check.findings) {
        text += finding + "\n";
    }
    return text;
}

struct FilesCase {
    const char* name;
    bool outOfProcess;
    // Applied to a fresh Install before the check; null leaves the install whole.
    std::function<void(Install&)> change;
    bool passed;
    std::vector<std::string> findings;  // parts of the findings, in the order the launch meets them
};

// In process the host's folder is searched after a module's own folder; out of process the install
// directory takes that place. Hence deep.dll, which lies only in C:\Host, is found in the first
// kind of launch and missing in the second unless a case adds it.
TEST(LaunchFiles, TheFilesALaunchOpensAreCheckedInTheLoadersOrder) {
    const std::string factoryMissing =
        "it does not export createPlugintInstance, so runPlugin logs that it cannot get its address";
    // Lists the folders in the order of the search, for a module that lies in the Plugins folder
    // and is loaded in process.
    const std::string nowhere =
        "which is in none of the places the load looks: its own folder C:\\Install\\Plugins, the host's folder "
        "C:\\Host, the system folder C:\\Windows\\System32 (never the current directory or PATH)";
    const auto exporting = [](const std::string& name) {
        // The name is captured by value because the change runs later, in the loop, when the
        // argument given to exporting is long gone. The module keeps a second export and loses its
        // imports, so the missing factory is the one thing wrong with it.
        return [name](Install& i) { i.files[ModulePath] = moduleFile({name, "other"}, {}); };
    };
    const std::vector<FilesCase> cases = {
        {"a whole install",
         false,
         nullptr,
         true,
         {"module C:\\Install\\Plugins\\P.dll: a 64-bit (x86-64) DLL", "it exports createPlugintInstance",
          "it imports helper.dll, found in its own folder", "helper.dll imports deep.dll, found in the host's folder"}},
        {"no module",
         false,
         [](Install& i) { i.files.erase(ModulePath); },
         false,
         {"module C:\\Install\\Plugins\\P.dll is not there (or cannot be read)"}},
        {"a text file",
         false,
         [](Install& i) { i.files[ModulePath] = "<html>"; },
         false,
         {"is not a Windows module: no executable header"}},
        {"a 32-bit module",
         false,
         [](Install& i) { i.files[ModulePath] = moduleFile({"createPlugintInstance"}, {}, pe_machine::I386); },
         false,
         {"module C:\\Install\\Plugins\\P.dll is 32-bit (x86), but the library is 64-bit (x86-64) and loads only "
          "modules of its own: the load fails with error 193"}},
        {"broken tables",
         false,
         [](Install& i) {
             BuiltImage image = buildImage(Layout{});
             // Offset 24 of a PE export directory holds the number of names. 0xFFFFFFFF is the
             // 4294967295 in the expected finding, far more than the file has room for.
             put32(image.bytes, image.exportTable + 24, 0xFFFFFFFF);
             i.files[ModulePath] = image.bytes;
         },
         false,
         {"but its tables are broken: its export table lists 4294967295 names"}},
        {"no exports", false, exporting("other"), false, {factoryMissing}},
        {"__stdcall",
         false,
         exporting("_createPlugintInstance@0"),
         false,
         {factoryMissing + "; it exports _createPlugintInstance@0 instead, the name that __stdcall decorates"}},
        {"MSVC C++",
         false,
         exporting("?createPlugintInstance@@YAPEAVPluginInstance@@XZ"),
         false,
         {"it exports ?createPlugintInstance@@YAPEAVPluginInstance@@XZ instead, a C++ name as MSVC decorates it"}},
        {"GCC C++",
         false,
         exporting("_Z21createPlugintInstancev"),
         false,
         {"it exports _Z21createPlugintInstancev instead, a C++ name as GCC mangles it"}},
        {"mended spelling",
         false,
         exporting("createPluginInstance"),
         false,
         {"it exports createPluginInstance instead, spelled without the contract's \"t\""}},
        {"letter case",
         false,
         exporting("CreatePlugintInstance"),
         false,
         {"it exports CreatePlugintInstance instead, not exactly createPlugintInstance"}},
        {"a missing helper",
         false,
         [](Install& i) { i.files.erase("C:\\Install\\Plugins\\helper.dll"); },
         false,
         {"it imports helper.dll, " + nowhere}},
        {"a helper's missing import",
         false,
         [](Install& i) { i.files.erase("C:\\Host\\deep.dll"); },
         false,
         {"helper.dll imports deep.dll, " + nowhere}},
        {"a 32-bit helper",
         false,
         [](Install& i) { i.files["C:\\Install\\Plugins\\helper.dll"] = moduleFile({}, {}, pe_machine::I386); },
         false,
         {"DLL C:\\Install\\Plugins\\helper.dll is 32-bit (x86), but the library is 64-bit (x86-64)"}},
        {"a helper that imports the module back",
         false,
         [](Install& i) {
             // The helper imports both the plugin and itself. The check has to treat modules it
             // has met as loaded, or it would go round in this circle without end.
             i.files["C:\\Install\\Plugins\\helper.dll"] = moduleFile({}, {"P.dll", "helper.dll"});
         },
         true,
         {"helper.dll imports P.dll, found in its own folder"}},
        // The loader compares module names in either letter case: the second
        // spelling is the DLL loaded already, not one to look for again.
        {"a DLL named in two letter cases by two modules",
         false,
         [](Install& i) {
             // The map holds these DLLs in lower case only, so a search for Deep.DLL or HELPER.dll
             // as spelled here would find nothing and the case would fail.
             i.files[ModulePath] = moduleFile({"createPlugintInstance"}, {"helper.dll", "Deep.DLL", "HELPER.dll"});
         },
         true,
         {"it imports helper.dll, found in its own folder", "helper.dll imports deep.dll, found in the host's folder"}},
        {"the helper in the system folder only",
         false,
         [](Install& i) {
             i.files.erase("C:\\Install\\Plugins\\helper.dll");
             // The content is no module at all. The case passes only if a DLL found in the system
             // folder is accepted without being read; its findings are left unchecked.
             i.files["C:\\Windows\\System32\\helper.dll"] = "not read";
         },
         true,
         {}},
        {"out of process, a DLL in the host's folder only",
         true,
         nullptr,
         false,
         {"helper.dll imports deep.dll, which is in none of the places the load looks: its own folder "
          "C:\\Install\\Plugins, the install directory C:\\Install, the system folder"}},
        {"out of process, whole",
         true,
         [](Install& i) { i.files["C:\\Install\\deep.dll"] = moduleFile({}, {}); },
         true,
         {"runtime C:\\Install\\VexaRunTime.exe: a 64-bit (x86-64) program",
          "VexaRunTime.exe imports VexaPluginLauncher.dll, found in the install directory",
          "VexaPluginLauncher.dll imports VexaLog.dll, found in the install directory",
          "it imports helper.dll, found in its own folder"}},
        {"out of process, a DLL that the runtime's library loaded already",
         true,
         [](Install& i) {
             // Needed for the case to pass, since helper.dll still imports deep.dll and the host's
             // folder does not count out of process.
             i.files["C:\\Install\\deep.dll"] = moduleFile({}, {});
             // VexaLog.dll comes in with the runtime's library before the plugin is loaded. The
             // read count in the loop below would show a second reading of it.
             i.files[ModulePath] = moduleFile({"createPlugintInstance"}, {"VexaLog.dll", "helper.dll"});
         },
         true,
         {"VexaPluginLauncher.dll imports VexaLog.dll, found in the install directory",
          "it imports helper.dll, found in its own folder"}},
        // The 32-bit host checks for a 64-bit runtime, which loads 64-bit modules.
        {"a 64-bit runtime checked by the 32-bit host",
         true,
         [](Install& i) {
             // Only the host's side becomes 32-bit. The modules have to be measured against the
             // runtime's own machine, or this 64-bit plugin would be refused.
             i.setting.libraryMachine = pe_machine::I386;
             i.files["C:\\Install\\deep.dll"] = moduleFile({}, {});
         },
         true,
         {"runtime C:\\Install\\VexaRunTime.exe: a 64-bit (x86-64) program",
          "module C:\\Install\\Plugins\\P.dll: a 64-bit (x86-64) DLL",
          "DLL C:\\Install\\Plugins\\helper.dll: a 64-bit (x86-64) DLL"}},
        {"a 64-bit runtime and a 32-bit module, checked by the 32-bit host",
         true,
         [](Install& i) {
             i.setting.libraryMachine = pe_machine::I386;
             // The plugin now matches the host's library but not the runtime that loads it, so the
             // check must fail and name the runtime.
             i.files[ModulePath] = moduleFile({"createPlugintInstance"}, {}, pe_machine::I386);
         },
         false,
         {"module C:\\Install\\Plugins\\P.dll is 32-bit (x86), but the runtime is 64-bit (x86-64) and loads only "
          "modules of its own"}},
        {"no runtime",
         true,
         [](Install& i) { i.files.erase("C:\\Install\\VexaRunTime.exe"); },
         false,
         {"runtime C:\\Install\\VexaRunTime.exe is not there"}},
        {"no library beside the runtime",
         true,
         [](Install& i) { i.files.erase("C:\\Install\\VexaPluginLauncher.dll"); },
         false,
         {"VexaRunTime.exe imports VexaPluginLauncher.dll, which is in none of the places the load looks: the install "
          "directory C:\\Install, the system folder C:\\Windows\\System32\n"}},
        {"a 32-bit runtime and a 64-bit module",
         true,
         [](Install& i) { i.files["C:\\Install\\VexaRunTime.exe"] = moduleFile({}, {}, pe_machine::I386, false); },
         false,
         {"module C:\\Install\\Plugins\\P.dll is 64-bit (x86-64), but the runtime is 32-bit (x86)"}},
        {"a 64-bit runtime on a system without 64-bit programs",
         true,
         [](Install& i) { i.setting.runs64BitPrograms = false; },
         false,
         {"VexaRunTime.exe is 64-bit (x86-64), which this system does not run: starting it fails"}},
        {"a runtime that is a DLL",
         true,
         [](Install& i) { i.files["C:\\Install\\VexaRunTime.exe"] = moduleFile({}, {}); },
         false,
         {"VexaRunTime.exe is 64-bit (x86-64) DLL, not a program"}},
    };
    for (const FilesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new install for each case, so that no change carries over to the next.
        Install install;
        // Calling an empty std::function would throw, so the cases without a change are skipped
        // here.
        if (c.change) {
            c.change(install);
        }
        // Each file is read at most once, however often it is imported.
        std::map<std::string, int> reads;
        FileAccess access = install.access();
        // The old function is copied into the lambda before the new one is assigned. Capturing
        // access by reference instead would make the lambda call itself.
        access.read = [&reads, read = access.read](const std::string& path) {
            ++reads[path];
            return read(path);
        };
        const FileCheck check = c.outOfProcess
                                    ? checkOutOfProcessFiles("C:\\Install", ModulePath, install.setting, access)
                                    : checkInProcessFiles(ModulePath, install.setting, access);
        EXPECT_EQ(check.passed, c.passed) << joined(check);
        // Counts readings, not checks of existence. A path that was asked for but is not there is
        // counted as well, so a missing file may not be tried twice either.
        for (const auto& [path, count] : reads) {
            EXPECT_EQ(count, 1) << path << "\n" << joined(check);
        }
        const std::string findings = joined(check);
        // Each part is searched for after the end of the one before it, so other findings may
        // stand between them but none of the expected ones may change places.
        expectInOrder(findings, c.findings);
    }
}

// Each DLL of the chain imports the next: the check goes to the end of it,
// however long, without running out of stack (a thread's 1 MB gives out
// after a few thousand levels of recursion, the 8 MB of Linux's main
// thread well before this length).
TEST(LaunchFiles, ALongChainOfImportsIsFollowedToItsEnd) {
    constexpr int ChainLength = 20000;
    const auto link = [](int index) { return "d" + std::to_string(index) + ".dll"; };
    Install install;
    install.files[ModulePath] = moduleFile({"createPlugintInstance"}, {link(0)});
    // Link 0 imports link 1, and so on up to link 19999, which imports nothing: there index + 1
    // equals ChainLength.
    for (int index = 0; index < ChainLength; ++index) {
        install.files["C:\\Install\\Plugins\\" + link(index)] =
            moduleFile({}, index + 1 < ChainLength ? std::vector<std::string>{link(index + 1)}
                                                   : std::vector<std::string>{});
    }
    const FileCheck check = checkInProcessFiles(ModulePath, install.setting, install.access());
    EXPECT_TRUE(check.passed);
    ASSERT_FALSE(check.findings.empty());
    // The last finding has to be about d19999.dll, which shows that the walk reached the end and
    // did not stop quietly at some depth.
    EXPECT_EQ(check.findings.back(), "DLL C:\\Install\\Plugins\\" + link(ChainLength - 1) + ": a 64-bit (x86-64) DLL");
}

// The launch fails at the first DLL that is nowhere: a table of ever new
// names is looked for up to a bound, and the rest only counted, so that
// its cost is not one search of three folders a name.
TEST(LaunchFiles, ImportsPastTheMissingOnesSaidAreCountedNotLookedFor) {
    // Has to equal the number of missing DLLs that the check describes one by one before it turns
    // to counting.
    constexpr int Said = 32;
    constexpr int Imports = 1000;
    std::vector<std::string> names;
    names.reserve(Imports);
    for (int index = 0; index < Imports; ++index) {
        names.push_back("gone" + std::to_string(index) + ".dll");
    }
    Install install;
    // None of the thousand names exists in any folder, so each one looked for costs the full
    // search.
    install.files[ModulePath] = moduleFile({"createPlugintInstance"}, names);
    int lookups = 0;
    FileAccess access = install.access();
    // Wraps the existence check in the same way as the reads above: the old function is copied
    // first, then called by its replacement.
    access.exists = [&lookups, exists = access.exists](const std::string& path) {
        ++lookups;
        return exists(path);
    };
    const FileCheck check = checkInProcessFiles(ModulePath, install.setting, access);
    EXPECT_FALSE(check.passed);
    const std::string findings = joined(check);
    // The names count from 0, so gone31.dll is the thirty-second and last one described, and
    // gone32.dll must not appear at all.
    EXPECT_NE(findings.find("it imports gone31.dll, which is in none of the places"), std::string::npos) << findings;
    EXPECT_EQ(findings.find("gone32.dll"), std::string::npos) << findings;
    ASSERT_FALSE(check.findings.empty());
    // With 1000 imports and 32 described, the line has to say "and 968 more imports".
    EXPECT_EQ(check.findings.back(),
              "and " + std::to_string(Imports - Said) + " more imports, not looked for after 32 DLLs that are nowhere");
    // Three folders for each DLL looked for.
    EXPECT_EQ(lookups, 3 * Said);
}

struct PathCase {
    const char* path;
    unsigned int codePage;
    const char* said;  // a part of what is said; null for nothing at all
    // Whether the text also remarks that the bytes look like UTF-8, a hint that the path was
    // written in another encoding than it will be read in.
    bool looksLikeUtf8;
};

TEST(LaunchFiles, APathWithBytesOutsideAsciiIsNamedWithItsCodePage) {
    // Bytes are counted from 1: "C:\Pl" takes five, so the first one outside ASCII is byte 6, and
    // after "C:\" it is byte 4. C3 BC is a whole UTF-8 character, while a lone FC is not, nor is
    // E6 8F, which lacks its third byte. Under code page 65001 the path is read as UTF-8 anyway,
    // so the hint is not expected.
    const std::vector<PathCase> cases = {
        {"C:\\Plugins\\P.dll", 1252, nullptr, false},
        {"C:\\Pl\xC3\xBCgins\\P.dll", 1252,
         "bytes outside ASCII (from byte 6): LoadLibraryExA reads it in the ANSI "
         "code page 1252",
         true},
        {"C:\\Pl\xC3\xBCgins\\P.dll", 65001, "code page 65001", false},
        {"C:\\Pl\xFCgins\\P.dll", 1252, "code page 1252", false},
        {"C:\\\xE6\x8F\x92\xE4\xBB\xB6.dll", 936, "code page 936", true},
        {"C:\\\xE6\x8F", 936, "from byte 4", false},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string said = describeNonAsciiPath(c.path, c.codePage);
        // A plain ASCII path must give no text at all. The case ends here, as the search below
        // cannot take a null pointer.
        if (c.said == nullptr) {
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // Compared in both directions: the hint must be there when expected and absent when not.
        EXPECT_EQ(said.find("look like UTF-8") != std::string::npos, c.looksLikeUtf8) << said;
    }
}

}  // namespace
}  // namespace vexa::host
