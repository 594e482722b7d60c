// BenchmarkPlugin: a plugin module that does nothing, so that timing a
// launch of it times the launch alone.
#include "benchmarks/run-plugin/benchmark_plugin_exports.h"
#include "launcher/contracts/plugin_instance.h"

namespace {

// Plain counters: the benchmark launches on one thread, and a lock would
// only add to what it measures.
long runCount = 0;
int lastParameter = 0;

class BenchmarkPlugin final : public PluginInstance {
public:
    bool init() override { return true; }
    bool run() override {
        ++runCount;
        return true;
    }
    void pluginOperation3() override {}
    void pluginOperation4() override {}
    bool setParameter(int parameter) override {
        lastParameter = parameter;
        return true;
    }
};

// One object for the module's life: allocating one per launch would time
// the allocator too. The launcher never destroys it.
BenchmarkPlugin plugin;

}  // namespace

// The name the launcher looks for, spelling included.
extern "C" __declspec(dllexport) PluginInstance* createPlugintInstance() {
    return &plugin;
}

extern "C" __declspec(dllexport) long benchmarkPluginRunCount() {
    return runCount;
}

extern "C" __declspec(dllexport) int benchmarkPluginLastParameter() {
    return lastParameter;
}
