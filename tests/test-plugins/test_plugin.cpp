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

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#define TEST_PLUGIN_GOOD 1
#define TEST_PLUGIN_INIT_FAILS 2
#define TEST_PLUGIN_RUN_FAILS 3
#define TEST_PLUGIN_NULL_FACTORY 4
#define TEST_PLUGIN_MISNAMED_FACTORY 5

#if !defined(TEST_PLUGIN_VARIANT)
#error "TEST_PLUGIN_VARIANT selects the plugin variant"
#endif

namespace {

// Launches may run on several threads at once.
SRWLOCK recordLock = SRWLOCK_INIT;
std::string* record = nullptr;

void recordCall(const char* call) {
    AcquireSRWLockExclusive(&recordLock);
    if (record == nullptr) {
        record = new (std::nothrow) std::string;
    }
    if (record != nullptr) {
        record->append(call).append(";");
    }
    ReleaseSRWLockExclusive(&recordLock);
}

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
        char call[32];
        std::snprintf(call, sizeof call, "setParameter(%d)", parameter);
        recordCall(call);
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
    AcquireSRWLockShared(&recordLock);
    const int length = record == nullptr ? 0 : static_cast<int>(record->size());
    if (buffer != nullptr && size > 0) {
        const int copied = length < size ? length : size - 1;
        if (copied > 0) {
            std::memcpy(buffer, record->data(), static_cast<std::size_t>(copied));
        }
        buffer[copied] = '\0';
    }
    ReleaseSRWLockShared(&recordLock);
    return length;
}

// Forgets the record, so that each test sees only its own launches.
extern "C" __declspec(dllexport) void testPluginClearCalls() {
    AcquireSRWLockExclusive(&recordLock);
    if (record != nullptr) {
        record->clear();
    }
    ReleaseSRWLockExclusive(&recordLock);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        recordCall("attach");
    }
    return TRUE;
}
