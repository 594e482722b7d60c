// A plugin module as Visual Studio builds one, compiled here by clang-cl in
// MSVC mode: its table of virtual functions is MSVC's, and it needs no C
// runtime. It answers every call with success, so a launch of it returns
// true only when the launcher called init and run through MSVC's table.
#include "launcher/contracts/plugin_instance.h"

namespace {

class MsvcPlugin final : public PluginInstance {
public:
    bool init() override { return true; }
    bool run() override { return true; }
    void pluginOperation3() override {}
    void pluginOperation4() override {}
    bool setParameter(int /*parameter*/) override { return true; }
};

// Initialised by the compiler: a DLL without a C runtime runs no static
// constructors.
MsvcPlugin plugin;

}  // namespace

extern "C" __declspec(dllexport) PluginInstance* createPlugintInstance() {
    return &plugin;
}
