// Plugins whose factory is exported under a name the launcher never finds:
// without extern "C" (the C++ name), or, with MISNAMED_BY_STDCALL, declared
// __stdcall (on 32-bit x86, the name decorated with its argument bytes;
// x86-64 ignores __stdcall, and that module exports the right name).
#include <vexa/contracts/plugin_instance.h>

#if defined(MISNAMED_BY_STDCALL)
extern "C" __declspec(dllexport) PluginInstance* __stdcall createPlugintInstance() {
    return nullptr;
}
#else
__declspec(dllexport) PluginInstance* createPlugintInstance() {
    return nullptr;
}
#endif
