// Plugins whose factory is exported under a name the launcher never finds:
// without extern "C" (the C++ name), or, with MISNAMED_BY_STDCALL, declared
// __stdcall (the name decorated with its argument bytes).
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
