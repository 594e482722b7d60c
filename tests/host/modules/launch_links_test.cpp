// The checks of how a launch's modules link: the factory handed on to
// another DLL, the DLLs loaded at their first call, the functions each
// import table asks for, and API sets, on an install of hand-made module
// files held in memory.
#include "host/modules/launch_files.h"

#include "tests/host/modules/findings_in_order.h"
#include "tests/host/modules/in_memory_files.h"
#include "tests/host/modules/pe_links_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vexa::host {
namespace {

using namespace test_images;

// The plugin sits one level below C:\Install, in a folder that is none of those set in Install's
// constructor. A case can so put a DLL beside the module without putting it anywhere LoadLibrary
// is said to look.
constexpr const char* ModulePath = "C:\\Install\\Plugins\\P.dll";
constexpr const char* HelperPath = "C:\\Install\\Plugins\\helper.dll";

// An export is a name and a forward target, and its place in the list gives its ordinal, counted
// from 1. An import is a DLL's name, the functions asked for by name, then those asked for by
// ordinal. The result is the whole file's bytes, to be stored under a path in Install::files.
std::string module(std::vector<std::pair<std::string, std::string>> exports, std::vector<PeImportedFunctions> imports,
                   std::vector<PeImportedFunctions> delayImports = {}) {
    LinkedLayout layout;
    layout.exports = std::move(exports);
    layout.imports = std::move(imports);
    layout.delayImports = std::move(delayImports);
    return buildLinkedImage(layout).bytes;
}

// The empty second half makes this a plain export; forwarding() puts a target there instead.
const std::pair<std::string, std::string> Factory{"createPlugintInstance", ""};

// A 64-bit plugin that asks its helper for "help" and ordinal 2, and the
// helper, which exports "help" and "more" as ordinals 1 and 2.
struct Install {
    InMemoryFiles files = {
        {ModulePath, module({Factory}, {{"KERNEL32.dll", {"GetLastError"}, {}}, {"helper.dll", {"help"}, {2}}})},
        {HelperPath, module({{"help", ""}, {"more", ""}}, {})},
    };
    LaunchSetting setting;
    // The lookup in the constructor is an exact match, so a key must be spelled as the checker
    // asks for it, ".dll" included.
    std::map<std::string, bool> apiSets = {{"api-ms-win-core-synch-l1-2-0.dll", true}};

    Install() {
        setting.libraryMachine = pe_machine::Amd64;
        // The folders all differ and hold no file at first, so a finding that names one shows
        // which place the search stopped at.
        setting.hostFolder = "C:\\Host";
        setting.systemFolder = "C:\\Windows\\System32";
        setting.windowsFolder = "C:\\Windows";
        setting.currentDirectory = "C:\\Work";
        setting.pathFolders = {"C:\\Tools", "C:\\More"};
        // The plugin imports KERNEL32.dll, yet the map holds no such file: it is listed as a known
        // DLL instead, in lower case.
        setting.knownDlls = {"kernel32.dll"};
        setting.ansiCodePage = 1252;
        setting.apiSetSource = "the test's schema";
        // The lambda holds `this`, so a copied Install would go on reading the original's apiSets;
        // the test builds each Install in place. A name absent from the map gives false, "not
        // known", and not an empty optional.
        setting.apiSetKnown = [this](const std::string& name) -> std::optional<bool> {
            const auto found = apiSets.find(name);
            return found == apiSets.end() ? false : found->second;
        };
    }

    FileAccess access() const { return accessTo(files); }
};

// Puts each finding on its own line and marks those whose index is in `failures`. With findings
// "a" and "b" and failures {1}, the text is "a", then "FAIL b". The mark is what lets a case
// expect a part to be a failure.
std::string joined(const FileCheck& check) {
    std::string text;
    for (std::size_t index = 0; index < check.findings.size(); ++index) {
        const bool fails = std::find(check.failures.begin(), check.failures.end(), index) != check.failures.end();
        text += (fails ? "FAIL " : "") + check.findings[index] + "\n";
    }
    return text;
}

struct LinksCase {
    const char* name;
    // Null leaves the install as its constructor made it, so the test looks before it calls.
    std::function<void(Install&)> change;
    bool passed;
    // Parts of the findings, in the order the launch meets them; "FAIL "
    // before a part that fails the launch.
    std::vector<std::string> findings;
    // Stays last with a default, so that the in-process cases can leave it out.
    bool outOfProcess = false;
};

// The plugin with its factory forwarded to `target`.
std::function<void(Install&)> forwarding(const std::string& target,
                                         const std::vector<PeImportedFunctions>& imports = {}) {
    // Captured by value, because the table keeps this function and calls it only later in the
    // loop, when the arguments it was built from are gone.
    return [target, imports](Install& i) {
        // Replaces the whole file, so the usual imports of KERNEL32.dll and helper.dll go too
        // unless `imports` names them again.
        i.files[ModulePath] = module({{"createPlugintInstance", target}}, imports);
    };
}

std::function<void(Install&)> delayLoading(const std::string& dll, std::vector<std::string> functions = {"late"}) {
    return [dll, functions](Install& i) {
        // helper.dll stays a static import, so it is loaded at launch before a delay import is
        // looked at. The case that delay-loads helper.dll itself rests on that.
        i.files[ModulePath] = module({Factory}, {{"helper.dll", {"help"}, {}}}, {{dll, functions, {}}});
    };
}

// Each case changes a fresh install, runs the check and compares the outcome and the findings. The
// cases keep two searches apart: a static import is found beside the module, while a forwarded
// factory or a delay import is searched for as LoadLibrary does, which passes over the module's
// own folder unless the DLL is already loaded.
TEST(LaunchLinks, EachLinkIsResolvedWithTheSearchTheLoaderUsesForIt) {
    const std::string late = "late.dll";
    const std::string other = "Other.dll";
    // Shared by two cases, late.dll nowhere and late.dll only beside the module, since both must
    // read the same. The places stand in search order. The low part of the exception code is the
    // Windows error: 0x7E is 126, module not found, and 0x7F is 127, procedure not found.
    const std::string lateNowhere =
        "FAIL P.dll delay-loads late.dll, which is in none of the places LoadLibrary looks: the host's folder C:\\Host, "
        "the system folder C:\\Windows\\System32, the Windows folder C:\\Windows, the current directory C:\\Work, "
        "the PATH folder C:\\Tools, the PATH folder C:\\More; its first call ends the process with exception "
        "0xC06D007E";
    const std::vector<LinksCase> cases = {
        {"whole", nullptr, true, {"it imports helper.dll, found in its own folder"}},
        {"a function the helper lacks",
         [](Install& i) {
             // There are still two exports, so ordinal 2 resolves (to "other") and only the name
             // "help" can fail.
             i.files[HelperPath] = module({{"more", ""}, {"other", ""}}, {});
         },
         false,
         {"FAIL it asks helper.dll for help, which it does not export: the load fails with error 127"}},
        {"an ordinal beyond the helper's",
         [](Install& i) {
             // One export means ordinal 1 is the last, so "help" resolves and ordinal 2 does not.
             i.files[HelperPath] = module({{"help", ""}}, {});
         },
         false,
         {"FAIL it asks helper.dll for ordinal 2, which it does not export"}},
        {"a DLL asked for more by a second importer",
         [](Install& i) {
             // helper.dll has by then been met through the plugin, which asks only for "help". The
             // failure on "absent" shows that each importer's requests are checked, even for a DLL
             // seen before.
             i.files["C:\\Install\\Plugins\\second.dll"] = module({}, {{"helper.dll", {"help", "absent"}, {}}});
             i.files[ModulePath] = module({Factory}, {{"helper.dll", {"help"}, {}}, {"second.dll", {}, {}}});
         },
         false,
         {"it imports helper.dll, found in its own folder", "it imports second.dll, found in its own folder",
          "FAIL second.dll asks helper.dll for absent, which it does not export"}},
        {"the factory forwarded to a DLL nowhere",
         forwarding("Other.realFactory"),
         false,
         {"FAIL createPlugintInstance is forwarded to Other.realFactory, so GetProcAddress loads Other.dll, which is "
          "in none of the places LoadLibrary looks: the host's folder C:\\Host",
          "; GetProcAddress fails with error 127"}},
        {"the factory forwarded to a DLL beside the module only, which that search passes over",
         [other](Install& i) {
             forwarding("Other.realFactory")(i);
             // The DLL does export realFactory, so its place is the only thing that can fail the
             // case.
             i.files["C:\\Install\\Plugins\\" + other] = module({{"realFactory", ""}}, {});
         },
         false,
         {"FAIL createPlugintInstance is forwarded to Other.realFactory, so GetProcAddress loads Other.dll, which is "
          "in none of the places"}},
        {"the factory forwarded to a DLL in the current directory",
         [other](Install& i) {
             forwarding("Other.realFactory")(i);
             i.files["C:\\Work\\" + other] = module({{"realFactory", ""}}, {});
         },
         true,
         {"createPlugintInstance is forwarded to Other.realFactory, so GetProcAddress loads Other.dll, found in the "
          "current directory C:\\Work",
          "DLL C:\\Work\\Other.dll: a 64-bit (x86-64) DLL"}},
        {"the factory forwarded to a DLL without that export",
         [other](Install& i) {
             forwarding("Other.realFactory")(i);
             // Found in the first place searched, but with "factory" in place of "realFactory", so
             // the failure comes from the export and not from the search.
             i.files["C:\\Host\\" + other] = module({{"factory", ""}}, {});
         },
         false,
         {"found in the host's folder C:\\Host",
          "FAIL it asks Other.dll for realFactory, which it does not export: GetProcAddress fails with error 127"}},
        {"the factory forwarded by ordinal to a DLL the module imports",
         forwarding("helper.#2", {{"helper.dll", {}, {}}}),
         true,
         {"it imports helper.dll, found in its own folder",
          "createPlugintInstance is forwarded to helper.#2, so GetProcAddress loads helper.dll, which the process "
          "has loaded already"}},
        {"the factory forwarded to a name of no DLL",
         forwarding("realFactory"),
         false,
         {"FAIL createPlugintInstance is forwarded to \"realFactory\", which names no DLL's export"}},
        {"a delay import nowhere", delayLoading(late), false, {lateNowhere}},
        {"a delay import beside the module only, which LoadLibrary passes over",
         [late](Install& i) {
             delayLoading(late)(i);
             i.files["C:\\Install\\Plugins\\" + late] = module({{"late", ""}}, {});
         },
         false,
         {lateNowhere}},
        {"a delay import on PATH",
         [late](Install& i) {
             delayLoading(late)(i);
             // C:\More is the second PATH folder, so the search has to go on past C:\Tools.
             i.files["C:\\More\\" + late] = module({{"late", ""}}, {});
         },
         true,
         {"P.dll delay-loads late.dll, found in the PATH folder C:\\More"}},
        {"a delay import without the function asked",
         [late](Install& i) {
             delayLoading(late)(i);
             i.files["C:\\Host\\" + late] = module({{"early", ""}}, {});
         },
         false,
         {"FAIL P.dll asks late.dll for late, which it does not export: its first call ends the process with "
          "exception 0xC06D007E (or 0xC06D007F for a missing function)"}},
        {"a delay import that a static import loaded",
         delayLoading("helper.dll", {"more"}),
         true,
         {"it imports helper.dll, found in its own folder",
          "P.dll delay-loads helper.dll, which the process has loaded already"}},
        {"a delay import of the helper's",
         [late](Install& i) {
             // Both exports are kept, so the plugin's own requests still resolve and only the
             // helper's delay import fails. Its function list is empty: the DLL itself is what is
             // missing.
             i.files[HelperPath] = module({{"help", ""}, {"more", ""}}, {}, {{late, {}, {}}});
         },
         false,
         {"FAIL helper.dll delay-loads late.dll, which is in none of the places"}},
        {"an API set the system does not know",
         [](Install& i) {
             i.files[ModulePath] = module({Factory}, {{"api-ms-win-core-fictional-l1-1-0.dll", {"f"}, {}}});
         },
         false,
         {"FAIL it imports api-ms-win-core-fictional-l1-1-0.dll, an API set that this system does not know (so says "
          "the test's schema): the load fails with error 126"}},
        {"an API set the system knows",
         [](Install& i) {
             // No file stands for the API set and "f" is not looked up: being known is enough to
             // pass.
             i.files[ModulePath] = module({Factory}, {{"api-ms-win-core-synch-l1-2-0.dll", {"f"}, {}}});
         },
         true,
         {}},
        {"API sets on a system that cannot be asked",
         [](Install& i) {
             // An empty function means that nobody can answer. The same name that fails when the
             // answer is false must then pass.
             i.setting.apiSetKnown = nullptr;
             i.files[ModulePath] = module({Factory}, {{"api-ms-win-core-fictional-l1-1-0.dll", {"f"}, {}}});
         },
         true,
         {}},
        {"a delay-loaded API set the system does not know",
         delayLoading("ext-ms-win-fictional-l1-1-0.dll"),
         false,
         {"FAIL P.dll imports ext-ms-win-fictional-l1-1-0.dll, an API set that this system does not know (so says "
          "the test's schema): its first call ends the process"}},
        {"the Visual C++ runtime in the system folder only",
         [](Install& i) {
             // These bytes are no module file, so the case would not pass if the checker tried to
             // parse them.
             i.files["C:\\Windows\\System32\\VCRUNTIME140.dll"] = "not read";
             i.files[ModulePath] = module({Factory}, {{"VCRUNTIME140.dll", {"memcpy"}, {}}});
         },
         true,
         {"it imports VCRUNTIME140.dll, found in the system folder only: there on this machine, but only on machines "
          "with the Visual C++ runtime installed"}},
        {"out of process, a delay import in the install directory",
         [late](Install& i) {
             delayLoading(late)(i);
             // One folder above the plugin, beside VexaRunTime.exe. Out of process, the install
             // directory is a place of the search; the in-process list above does not have it.
             i.files["C:\\Install\\" + late] = module({{"late", ""}}, {});
             LinkedLayout runtime;
             runtime.imports = {{"KERNEL32.dll", {}, {}}};
             // Built here and not through module(), which returns the bytes alone, because the
             // next step needs the header's offset.
             LinkedImage image = buildLinkedImage(runtime);
             // The characteristics are the last two bytes of the file header, right before the
             // optional header. Writing the whole word also clears the DLL flag, 0x2000.
             put16(image.bytes, image.optionalHeader - 2, 0x0002);  // a program, not a DLL
             i.files["C:\\Install\\VexaRunTime.exe"] = image.bytes;
         },
         true,
         {"P.dll delay-loads late.dll, found in the install directory C:\\Install"},
         true},
    };
    for (const LinksCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that no change to files or settings reaches the next one.
        Install install;
        if (c.change) {
            c.change(install);
        }
        const FileCheck check =
            c.outOfProcess ? checkOutOfProcessFiles("C:\\Install", ModulePath, install.setting, install.access())
                           : checkInProcessFiles(ModulePath, install.setting, install.access());
        const std::string findings = joined(check);
        EXPECT_EQ(check.passed, c.passed) << findings;
        // Ties the two results together: a check passes exactly when it lists no failure.
        EXPECT_EQ(check.passed, check.failures.empty()) << findings;
        expectInOrder(findings, c.findings);
    }
}

}  // namespace
}  // namespace vexa::host
