// The DLL that a forwarded factory names, with the plugin object itself.
#include "launcher/contracts/plugin_instance.h"

namespace {

class TargetPlugin final : public PluginInstance {
public:
    bool init() override { return true; }
    bool run() override { return true; }
    void pluginOperation3() override {}
    void pluginOperation4() override {}
    bool setParameter(int) override { return true; }
};

TargetPlugin plugin;

}  // namespace

extern "C" __declspec(dllexport) PluginInstance* realFactory() {
    return &plugin;
}
