// GreetingPlugin: a complete plugin module, as small as one can be, for
// plugin writers to start from.
//
// The launcher loads the module, asks its factory for the plugin object,
// hands over the host's parameter and calls init, then run. This plugin's
// whole work is one greeting in the log that names the process it runs in,
// so the log tells whether it ran in the host or in the product's runtime.
#include "launcher/contracts/log.h"
#include "launcher/contracts/plugin_instance.h"

#include <windows.h>

namespace {

constexpr long long LogSource = 2048;
constexpr unsigned int LogFlags = 7;

class GreetingPlugin final : public PluginInstance {
public:
    // Every launch asks the factory again and gets this same object, which
    // must not greet with the parameter of an earlier launch.
    void forgetParameter() {
        hasParameter_ = false;
        parameter_ = 0;
    }

    bool init() override { return true; }

    // Runs on the launching thread, which waits for it: a plugin with more to
    // do opens a window here and returns, and the window lives on.
    bool run() override {
        const unsigned long processId = GetCurrentProcessId();
        if (hasParameter_) {
            Log::writeMessage(LogSource, LogFlags, "GreetingPlugin: hello from process %lu, parameter %d", processId,
                              parameter_);
        } else {
            Log::writeMessage(LogSource, LogFlags, "GreetingPlugin: hello from process %lu, no parameter", processId);
        }
        return true;
    }

    // For the plugin's own hosts; the launcher never calls them, but they
    // keep their places in the interface.
    void pluginOperation3() override {}
    void pluginOperation4() override {}

    // Never called for a parameter of 0, so 0 cannot be told from none.
    bool setParameter(int parameter) override {
        parameter_ = parameter;
        hasParameter_ = true;
        return true;
    }

private:
    bool hasParameter_ = false;
    int parameter_ = 0;
};

}  // namespace

// Exported with C linkage under exactly this name, spelling included: it is
// the name the launcher looks for.
extern "C" __declspec(dllexport) PluginInstance* createPlugintInstance() {
    // One object for the life of the module, never deleted: the launcher
    // never destroys it and never unloads the module. Launches on several
    // threads at once would share it; a plugin that allows them makes an
    // object per launch instead.
    static GreetingPlugin plugin;
    plugin.forgetParameter();
    return &plugin;
}
