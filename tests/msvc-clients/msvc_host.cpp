// A host as Visual Studio builds one, compiled here by clang-cl in MSVC mode
// and linked through VexaPluginLauncher.lib without a C runtime. It checks
// what runPlugin and DebugPrint's three members answer, prints one line for
// each check, and exits 0 only when all hold. The install directory named in
// the registry holds this program's plugin as numbers 1 (in-process) and 2
// (out of process).
#include "launcher/plugin_launcher.h"

#include <windows.h>

namespace {

void print(const char* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, lstrlenA(text), &written, nullptr);
}

int failures = 0;

void check(bool holds, const char* what) {
    print(holds ? "ok: " : "FAILED: ");
    print(what);
    print("\n");
    failures += holds ? 0 : 1;
}

void checkDebugPrint() {
    DebugPrint first;
    first.setPrintFlag(true);
    check(first.getPrintFlag(), "setPrintFlag(true) then getPrintFlag() is true");
    first.setPrintFlag(false);
    check(!first.getPrintFlag(), "setPrintFlag(false) then getPrintFlag() is false");

    DebugPrint second;
    second.setPrintFlag(false);
    first.setPrintFlag(true);
    DebugPrint& assigned = (second = first);
    check(&assigned == &second, "operator= returns the object assigned to");
    check(second.getPrintFlag(), "operator= copies a true flag");
    first.setPrintFlag(false);
    second = first;
    check(!second.getPrintFlag(), "operator= copies a false flag");
}

void checkRunPlugin() {
    check(runPlugin(1, vexa::InProcessOnly, 42), "runPlugin(1, in-process, 42) is true");
    check(runPlugin(2, vexa::OutOfProcessOnly, vexa::NoParameter), "runPlugin(2, out of process) is true");
    check(!runPlugin(99, vexa::InProcessOnly, vexa::NoParameter), "runPlugin(99), not registered, is false");
}

}  // namespace

// The program's entry: there is no C runtime to call a main.
extern "C" void __cdecl hostEntry() {
    checkDebugPrint();
    checkRunPlugin();
    ExitProcess(failures == 0 ? 0 : 1);
}
