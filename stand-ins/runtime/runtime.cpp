// A stand-in for the product's runtime, doing what the launcher expects of
// it: started hidden with a plugin number, it runs that plugin in its own
// process, answers the launch over the result pipe and then keeps the
// plugin's windows alive.
#include "launcher/log_lines.h"
#include "launcher/plugin_launcher.h"
#include "launcher/run_selector.h"
#include "owners/unique_handle.h"
#include "stand-ins/runtime-side/plugin_number.h"
#include "stand-ins/runtime-side/result_pipe_client.h"

#include <windows.h>

#include <cstdint>

namespace {

// The launch waits for its runtime without a bound; the runtime does not
// wait as patiently for a pipe that some other client keeps busy, so that it
// never lingers for a launch that cannot hear it any more.
constexpr DWORD ConnectBoundMs = 60000;

// The pipe is closed again at once: the launch reads one message only.
bool sendResult(std::int32_t result) {
    const vexa::UniqueHandle pipe = vexa::connectToResultPipe(ConnectBoundMs);
    return pipe && vexa::writeMessage(pipe, vexa::resultMessage(result));
}

BOOL CALLBACK noteWindow(HWND, LPARAM found) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): EnumThreadWindows passes our pointer as its LPARAM.
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

bool threadOwnsWindow() {
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), noteWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The plugin ran on this thread, so any window it left open belongs to this
// thread and lives only as long as the thread handles its messages. Windows
// close as a result of a message, so looking after each one is enough to see
// the last one go.
void pumpMessagesWhileWindowsRemain() {
    MSG message;
    while (threadOwnsWindow()) {
        // 0 is WM_QUIT, -1 an error: either way the thread is done.
        if (GetMessageA(&message, nullptr, 0, 0) <= 0) {
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const int number = vexa::pluginNumberFromCommandLine(GetCommandLineA());
    // In this process, whatever run mode the register names: the launch that
    // started this runtime has already chosen it.
    const bool started = runPlugin(number, vexa::run_selector::ForceInProcess, 0);
    const std::int32_t result = started ? 1 : 0;
    vexa::log_line::message("VexaRunTime: plugin %d %s, sending %d", number, started ? "started" : "not started",
                            static_cast<int>(result));
    if (!sendResult(result)) {
        return 1;
    }
    if (started) {
        pumpMessagesWhileWindowsRemain();
    }
    return 0;
}
