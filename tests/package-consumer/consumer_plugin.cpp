// The consumer's plugin: it tells its host that it ran, with which parameter,
// and what its own DLL answered on a thread of the plugin's, through the
// environment of the process it runs in. The thread and the mutex are what
// make a module of MinGW's posix thread model need winpthread.
#include <vexa/contracts/plugin_instance.h>

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>

extern "C" __declspec(dllimport) int consumerHelperSquare(int value);

namespace {

constexpr const char* RanVariable = "VEXA_CONSUMER_PLUGIN_RAN";
constexpr const char* HelperVariable = "VEXA_CONSUMER_HELPER_ANSWER";

class ConsumerPlugin final : public PluginInstance {
public:
    bool init() override { return true; }
    bool run() override {
        std::thread worker([this] { askHelper(); });
        worker.join();
        const std::lock_guard<std::mutex> lock(mutex_);
        return SetEnvironmentVariableA(RanVariable, std::to_string(parameter_).c_str()) != FALSE &&
               SetEnvironmentVariableA(HelperVariable, std::to_string(answer_).c_str()) != FALSE;
    }
    void pluginOperation3() override {}
    void pluginOperation4() override {}
    bool setParameter(int parameter) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        parameter_ = parameter;
        return true;
    }

private:
    void askHelper() {
        const std::lock_guard<std::mutex> lock(mutex_);
        answer_ = consumerHelperSquare(parameter_);
    }

    std::mutex mutex_;
    int parameter_ = 0;
    int answer_ = 0;
};

ConsumerPlugin plugin;

}  // namespace

extern "C" __declspec(dllexport) PluginInstance* createPlugintInstance() {
    return &plugin;
}
