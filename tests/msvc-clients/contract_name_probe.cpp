// Calls every member that crosses a DLL boundary between the launcher, the
// maker's log and lock libraries and a host, so that the names a compiler
// gives them can be read from the undefined symbols of this one object.
// Compiled by the table checks alone, never linked.
#include "launcher/contracts/lock.h"
#include "launcher/contracts/log.h"
#include "launcher/plugin_launcher.h"

void useEveryImportedMember(DebugPrint& print, const DebugPrint& other) {
    Log::writeMessage(0, 0, "");
    Log::writeDebug(0, 0, "");
    Log::writeError(0, 0, "");
    CLock lock;
    lock.lock();
    lock.unlock();
    print.setPrintFlag(print.getPrintFlag());
    print = other;
    runPlugin(0, 0, 0);
}
