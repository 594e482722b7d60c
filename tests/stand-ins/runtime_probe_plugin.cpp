// A plugin for the runtime stand-in's tests: as the runtime's process ends,
// it logs whether USER32 was loaded in it. The windowed variant calls a
// window function, and so brings USER32 in itself, as every plugin with a
// window does.
#include "launcher/contracts/log.h"
#include "launcher/contracts/plugin_instance.h"

#include <windows.h>

namespace {

class RuntimeProbePlugin final : public PluginInstance {
public:
    bool init() override { return true; }
    bool run() override {
#if defined(RUNTIME_PROBE_USES_WINDOWS)
        GetSystemMetrics(SM_CXSCREEN);
#endif
        return true;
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
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID processEnds) {
    if (reason == DLL_PROCESS_DETACH && processEnds != nullptr) {
        Log::writeMessage(2048, 7, "RuntimeProbe: USER32 %s as the process ends",
                          GetModuleHandleA("user32.dll") != nullptr ? "loaded" : "not loaded");
    }
    return TRUE;
}
