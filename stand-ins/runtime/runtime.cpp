// A stand-in for the product's runtime, doing what the launcher expects of
// it: started hidden with a plugin number, it runs that plugin in its own
// process, answers the launch over the result pipe and then keeps the
// plugin's windows alive.
//
// It runs the plugin with the launch that runPlugin makes, compiled in
// rather than imported from the launcher DLL: each DLL that a process
// imports adds to its start, which an out-of-process launch waits for. With
// one launch on one thread it needs neither the lock library nor the
// library's process-wide register instance, and it takes the install
// directory from where it lies instead of the registry, so it imports only
// the log library besides KERNEL32 and the C runtime.
#include "launcher/log_lines.h"
#include "launcher/registered_launch.h"
#include "launcher/run_plugin_arguments.h"
#include "owners/module_export.h"
#include "owners/unique_handle.h"
#include "stand-ins/runtime-side/plugin_number.h"
#include "stand-ins/runtime-side/result_pipe_client.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The launch waits for its runtime without a bound; the runtime does not
// wait as patiently for a pipe that some other client keeps busy, so that it
// never lingers for a launch that cannot hear it any more.
constexpr DWORD ConnectBoundMs = 60000;

// A plugin with windows has loaded USER32; one without has not, and loading
// it only to find no window would cost the runtime's start more than the
// whole rest of it. So the window functions are looked up, never imported.
constexpr const char* WindowLibraryName = "user32.dll";

using EnumThreadWindowsFunction = BOOL(WINAPI*)(DWORD threadId, WNDENUMPROC callback, LPARAM context);
using GetMessageFunction = BOOL(WINAPI*)(LPMSG message, HWND window, UINT first, UINT last);
using TranslateMessageFunction = BOOL(WINAPI*)(const MSG* message);
using DispatchMessageFunction = LRESULT(WINAPI*)(const MSG* message);

struct WindowFunctions {
    EnumThreadWindowsFunction enumThreadWindows = nullptr;
    GetMessageFunction getMessage = nullptr;
    TranslateMessageFunction translateMessage = nullptr;
    DispatchMessageFunction dispatchMessage = nullptr;
};

// The pipe is closed again at once: the launch reads one message only.
bool sendResult(std::int32_t result) {
    const vexa::UniqueHandle pipe = vexa::connectToResultPipe(ConnectBoundMs);
    return pipe && vexa::writeMessage(pipe, vexa::resultMessage(result));
}

// False when the plugin left USER32 unloaded, and so no window either. The
// plugin keeps it loaded for as long as its windows live.
bool findWindowFunctions(WindowFunctions& functions) {
    const HMODULE windowLibrary = GetModuleHandleA(WindowLibraryName);
    if (windowLibrary == nullptr) {
        return false;
    }
    functions.enumThreadWindows = vexa::moduleFunction<EnumThreadWindowsFunction>(windowLibrary, "EnumThreadWindows");
    functions.getMessage = vexa::moduleFunction<GetMessageFunction>(windowLibrary, "GetMessageA");
    functions.translateMessage = vexa::moduleFunction<TranslateMessageFunction>(windowLibrary, "TranslateMessage");
    functions.dispatchMessage = vexa::moduleFunction<DispatchMessageFunction>(windowLibrary, "DispatchMessageA");
    return functions.enumThreadWindows != nullptr && functions.getMessage != nullptr &&
           functions.translateMessage != nullptr && functions.dispatchMessage != nullptr;
}

BOOL CALLBACK noteWindow(HWND, LPARAM found) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): EnumThreadWindows passes our pointer as its LPARAM.
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
}

bool threadOwnsWindow(const WindowFunctions& functions) {
    bool found = false;
    functions.enumThreadWindows(GetCurrentThreadId(), noteWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The plugin ran on this thread, so any window it left open belongs to this
// thread and lives only as long as the thread handles its messages. Windows
// close as a result of a message, so looking after each one is enough to see
// the last one go.
void pumpMessagesWhileWindowsRemain() {
    WindowFunctions functions;
    if (!findWindowFunctions(functions)) {
        return;
    }
    MSG message;
    while (threadOwnsWindow(functions)) {
        // 0 is WM_QUIT, -1 an error: either way the thread is done.
        if (functions.getMessage(&message, nullptr, 0, 0) <= 0) {
            return;
        }
        functions.translateMessage(&message);
        functions.dispatchMessage(&message);
    }
}

// Beyond the longest path the system can name.
constexpr std::size_t LongestModulePath = 32768;

// The install directory is the folder this runtime lies in: the launch
// started it from there, by the path it built from the directory it had
// read, whereas the registry read again could by now name another install.
// Empty when the system cannot say.
std::string installDirectoryOfThisRuntime() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        // Cut to fit: tried again with room to spare, up to the longest path.
        if (path.size() >= LongestModulePath) {
            return {};
        }
        path.resize(path.size() * 2);
    }
    const std::string::size_type separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const int number = vexa::pluginNumberFromCommandLine(GetCommandLineA());
    const std::string installDirectory = installDirectoryOfThisRuntime();
    // The runtime's one launch asks a register of its own.
    const vexa::PluginRegister pluginRegister{};
    // In this process, whatever run mode the register names: the launch that
    // started this runtime has already chosen it.
    const bool started = !installDirectory.empty() &&
                         vexa::launchFromInstallDirectory(installDirectory.c_str(), number, vexa::ForcedInProcess,
                                                          vexa::NoParameter, &pluginRegister);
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
