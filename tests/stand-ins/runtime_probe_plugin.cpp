// A plugin for the runtime stand-in's tests: as the runtime's process ends,
// it logs whether USER32 was loaded in it. The windowed variant calls a
// window function, and so brings USER32 in itself, as every plugin with a
// window does; the window-keeping variant leaves two windows open, which
// answer only while their thread handles messages and go when asked to
// close, as a plugin's user closes them.
#include "launcher/contracts/log.h"
#include "launcher/contracts/plugin_instance.h"

#if defined(RUNTIME_PROBE_OPENS_WINDOWS)
#include "tests/stand-ins/runtime_probe_window.h"
#endif

#include <windows.h>

namespace {

constexpr long long LogSource = 2048;
constexpr unsigned int LogFlags = 7;

#if defined(RUNTIME_PROBE_OPENS_WINDOWS)
HINSTANCE probeModule = nullptr;

LRESULT CALLBACK probeWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == vexa::test::ProbeAskMessage) {
        return vexa::test::ProbeAnswer;
    }
    if (message == WM_DESTROY) {
        char title[64] = {};
        GetWindowTextA(window, title, sizeof title);
        Log::writeMessage(LogSource, LogFlags, "RuntimeProbe: window %s closed", title);
    }
    // WM_CLOSE destroys the window.
    return DefWindowProcA(window, message, wParam, lParam);
}

bool openWindows() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = probeWindowProcedure;
    windowClass.hInstance = probeModule;
    windowClass.lpszClassName = vexa::test::ProbeWindowClass;
    if (RegisterClassA(&windowClass) == 0) {
        return false;
    }
    for (const char* title : vexa::test::ProbeWindowTitles) {
        // Never shown: the runtime runs hidden, and no one looks at it.
        if (CreateWindowExA(0, vexa::test::ProbeWindowClass, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                            nullptr, probeModule, nullptr) == nullptr) {
            return false;
        }
    }
    return true;
}
#endif

class RuntimeProbePlugin final : public PluginInstance {
public:
    bool init() override { return true; }
    bool run() override {
#if defined(RUNTIME_PROBE_OPENS_WINDOWS)
        return openWindows();
#else
#if defined(RUNTIME_PROBE_USES_WINDOWS)
        GetSystemMetrics(SM_CXSCREEN);
#endif
        return true;
#endif
    }
    void pluginOperation3() override {}
    void pluginOperation4() override {}
    bool setParameter(int) override {
        return true;
    }
};

}  // namespace

extern "C" __declspec(dllexport) PluginInstance* createPlugintInstance() {
    static RuntimeProbePlugin plugin;
    return &plugin;
}

// The last word of the process: the runtime has done all it does by then.
// A non-null third argument means that the process is ending.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID processEnds) {
#if defined(RUNTIME_PROBE_OPENS_WINDOWS)
    if (reason == DLL_PROCESS_ATTACH) {
        probeModule = module;
    }
#else
    static_cast<void>(module);
#endif
    if (reason == DLL_PROCESS_DETACH && processEnds != nullptr) {
        Log::writeMessage(LogSource, LogFlags, "RuntimeProbe: USER32 %s as the process ends",
                          GetModuleHandleA("user32.dll") != nullptr ? "loaded" : "not loaded");
    }
    return TRUE;
}
