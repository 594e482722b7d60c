// A plugin whose factory lacks extern "C": exported under its C++ name,
// which the launcher never finds.
#include <vexa/contracts/plugin_instance.h>

__declspec(dllexport) PluginInstance* createPlugintInstance() {
    return nullptr;
}
