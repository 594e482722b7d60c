// Plugin modules for the launcher's tests, one source for every variant.
// The variant is chosen at build time (TEST_PLUGIN_VARIANT):
//   good                every call succeeds
//   init_fails          init answers false
//   run_fails           run answers false
//   null_factory        the factory makes no object
//   misnamed_factory    the factory is exported under another name
//
// Each module records what it receives, so that a test in the same process
// can check order and values through the exported testPluginCalls:
//   "attach;" when the module is loaded into the process, then per launch
//   "create;", "setParameter(N);", "init;", "run;" as they happen.
#include "launcher/contracts/plugin_instance.h"
#include "tests/test-plugins/call_record.h"

#include <windows.h>

#include <new>

#define TEST_PLUGIN_GOOD 1
#define TEST_PLUGIN_INIT_FAILS 2
#define TEST_PLUGIN_RUN_FAILS 3
#define TEST_PLUGIN_NULL_FACTORY 4
#define TEST_PLUGIN_MISNAMED_FACTORY 5

#if !defined(TEST_PLUGIN_VARIANT)
#error "TEST_PLUGIN_VARIANT selects the plugin variant"
#endif

namespace {

using vexa::test_plugin::recordCall;

class TestPlugin final : public PluginInstance {
public:
    bool init() override {
        recordCall("init");
        return TEST_PLUGIN_VARIANT != TEST_PLUGIN_INIT_FAILS;
    }
    bool run() override {
        recordCall("run");
        return TEST_PLUGIN_VARIANT != TEST_PLUGIN_RUN_FAILS;
    }
    void pluginOperation3() override { recordCall("pluginOperation3"); }
    void pluginOperation4() override { recordCall("pluginOperation4"); }
    bool setParameter(int parameter) override {
        vexa::test_plugin::recordSetParameter(parameter);
        return true;
    }
};

PluginInstance* createTestPlugin() {
    recordCall("create");
    if (TEST_PLUGIN_VARIANT == TEST_PLUGIN_NULL_FACTORY) {
        return nullptr;
    }
    // One new object per launch, never freed: the launcher's contract.
    return new (std::nothrow) TestPlugin;
}

}  // namespace

#if TEST_PLUGIN_VARIANT == TEST_PLUGIN_MISNAMED_FACTORY
// The spelling a careful author might "correct" the contract's name to.
extern "C" __declspec(dllexport) PluginInstance* createPluginInstance() {
    return createTestPlugin();
}
#else
extern "C" __declspec(dllexport) PluginInstance* createPlugintInstance() {
    return createTestPlugin();
}
#endif

// Copies the record so far, NUL-terminated and cut to `size` bytes, into
// `buffer`; answers the record's full length.
extern "C" __declspec(dllexport) int testPluginCalls(char* buffer, int size) {
    return vexa::test_plugin::copyRecord(buffer, size);
}

// Forgets the record, so that each test sees only its own launches.
extern "C" __declspec(dllexport) void testPluginClearCalls() {
    vexa::test_plugin::clearRecord();
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        recordCall("attach");
    }
    return TRUE;
}
