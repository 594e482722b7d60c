#include "host/win32/interrupt_exit.h"

#include "host/exit_status.h"

#include <windows.h>

namespace vexa::host {

namespace {

// Runs on a thread of its own while the command goes on, as the default
// handler does; what the command leaves behind the next launch removes
// (host_leftovers.h).
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    ExitProcess(static_cast<UINT>(exit_status::Interrupted));
}

}  // namespace

void exitWithOwnStatusOnInterrupt() {
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

}  // namespace vexa::host
