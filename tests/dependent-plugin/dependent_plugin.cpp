// DependentPlugin.dll: a plugin that imports helper.dll, a DLL of its own
// that lies beside it. Its run writes to the log which helper.dll the loader
// gave it, so a test reads in one file, in or out of process, both the
// launch's lines and the answer.
#include "launcher/contracts/log.h"
#include "launcher/contracts/plugin_instance.h"
#include "tests/dependent-plugin/helper.h"

namespace {

constexpr long long LogSource = 2048;
constexpr unsigned int LogFlags = 7;

class DependentPlugin final : public PluginInstance {
public:
    bool init() override { return true; }
    bool run() override {
        Log::writeMessage(LogSource, LogFlags, "DependentPlugin: helper.dll is the %s one", helperIdentity());
        return true;
    }
    void pluginOperation3() override {}
    void pluginOperation4() override {}
    bool setParameter(int) override { return true; }
};

}  // namespace

extern "C" __declspec(dllexport) PluginInstance* createPlugintInstance() {
    static DependentPlugin plugin;
    return &plugin;
}
