// Plugin modules whose calls let an exception out, one source for every
// variant. THROWING_PLUGIN_CALL names the call that throws (the others
// succeed), THROWING_PLUGIN_VALUE what it throws:
//   call   1 the factory, 2 setParameter, 3 init, 4 run
//   value  1 a std::runtime_error, 2 an int (no class at all)
// Each call is recorded, as the other test plugins do, so a test in the same
// process sees which calls were made: "create;", "setParameter(N);",
// "init;", "run;".
#include "launcher/contracts/plugin_instance.h"
#include "tests/test-plugins/call_record.h"

#include <new>
#include <stdexcept>

#if !defined(THROWING_PLUGIN_CALL) || !defined(THROWING_PLUGIN_VALUE)
#error "THROWING_PLUGIN_CALL and THROWING_PLUGIN_VALUE select the variant"
#endif

namespace {

constexpr int FactoryCall = 1;
constexpr int SetParameterCall = 2;
constexpr int InitCall = 3;
constexpr int RunCall = 4;
constexpr int ThrowsStandardError = 1;

using vexa::test_plugin::recordCall;

void throwIfChosen(int call) {
    if (call != THROWING_PLUGIN_CALL) {
        return;
    }
    if (THROWING_PLUGIN_VALUE == ThrowsStandardError) {
        throw std::runtime_error("thrown by the plugin");
    }
    throw THROWING_PLUGIN_CALL;
}

class ThrowingPlugin final : public PluginInstance {
public:
    bool init() override {
        recordCall("init");
        throwIfChosen(InitCall);
        return true;
    }
    bool run() override {
        recordCall("run");
        throwIfChosen(RunCall);
        return true;
    }
    void pluginOperation3() override {}
    void pluginOperation4() override {}
    bool setParameter(int parameter) override {
        vexa::test_plugin::recordSetParameter(parameter);
        throwIfChosen(SetParameterCall);
        return true;
    }
};

}  // namespace

extern "C" __declspec(dllexport) PluginInstance* createPlugintInstance() {
    recordCall("create");
    throwIfChosen(FactoryCall);
    return new (std::nothrow) ThrowingPlugin;
}

// The record so far, as testPluginCalls of the other test plugins gives it.
extern "C" __declspec(dllexport) int testPluginCalls(char* buffer, int size) {
    return vexa::test_plugin::copyRecord(buffer, size);
}

extern "C" __declspec(dllexport) void testPluginClearCalls() {
    vexa::test_plugin::clearRecord();
}
