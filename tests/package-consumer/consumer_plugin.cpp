// The consumer's plugin: it tells its host that it ran, and with which
// parameter, through the environment of the process it runs in.
#include <vexa/contracts/plugin_instance.h>

#include <windows.h>

#include <string>

namespace {

constexpr const char* RanVariable = "VEXA_CONSUMER_PLUGIN_RAN";

class ConsumerPlugin final : public PluginInstance {
public:
    bool init() override { return true; }
    bool run() override {
        const std::string parameter = std::to_string(parameter_);
        return SetEnvironmentVariableA(RanVariable, parameter.c_str()) != FALSE;
    }
    void pluginOperation3() override {}
    void pluginOperation4() override {}
    bool setParameter(int parameter) override {
        parameter_ = parameter;
        return true;
    }

private:
    int parameter_ = 0;
};

ConsumerPlugin plugin;

}  // namespace

extern "C" __declspec(dllexport) PluginInstance* createPlugintInstance() {
    return &plugin;
}
