// Plugin modules whose calls let an exception out, one source for every
// variant. THROWING_PLUGIN_CALL names the call that throws (the others
// succeed), THROWING_PLUGIN_VALUE what it throws:
//   call   1 the factory, 2 setParameter, 3 init, 4 run
//   value  1 a std::runtime_error, 2 an int (no class at all)
// Each call is recorded, as the other test plugins do, so a test in the same
// process sees which calls were made: "create;", "setParameter(N);",
// "init;", "run;".
#include "launcher/contracts/plugin_instance.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#if !defined(THROWING_PLUGIN_CALL) || !defined(THROWING_PLUGIN_VALUE)
#error "THROWING_PLUGIN_CALL and THROWING_PLUGIN_VALUE select the variant"
#endif

namespace {

constexpr int FactoryCall = 1;
constexpr int SetParameterCall = 2;
constexpr int InitCall = 3;
constexpr int RunCall = 4;
constexpr int ThrowsStandardError = 1;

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
        char call[32];
        std::snprintf(call, sizeof call, "setParameter(%d)", parameter);
        recordCall(call);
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

extern "C" __declspec(dllexport) void testPluginClearCalls() {
    AcquireSRWLockExclusive(&recordLock);
    if (record != nullptr) {
        record->clear();
    }
    ReleaseSRWLockExclusive(&recordLock);
}
