// Plugin modules whose load goes wrong where only the system can tell, one
// source for each (TRIAL_VARIANT):
//   refusing_dll_main   DllMain returns FALSE
//   crashing_dll_main   DllMain raises an access violation
//   missing_function    init calls a helper function that the helper laid
//                       beside it lacks
//   fictional_api_set   imports an API set that no system knows
//   delay_loaded        init calls a helper that is loaded at its first call
//   crashing_run        run raises an access violation
#include "launcher/contracts/plugin_instance.h"

#include <windows.h>

#define TRIAL_REFUSING_DLL_MAIN 1
#define TRIAL_CRASHING_DLL_MAIN 2
#define TRIAL_MISSING_FUNCTION 3
#define TRIAL_FICTIONAL_API_SET 4
#define TRIAL_DELAY_LOADED 5
#define TRIAL_CRASHING_RUN 6

#if !defined(TRIAL_VARIANT)
#error "TRIAL_VARIANT selects the module"
#endif

#if TRIAL_VARIANT == TRIAL_MISSING_FUNCTION || TRIAL_VARIANT == TRIAL_DELAY_LOADED
extern "C" __declspec(dllimport) int trialHelperPresent();
extern "C" __declspec(dllimport) int trialHelperAbsent();
#elif TRIAL_VARIANT == TRIAL_FICTIONAL_API_SET
extern "C" __declspec(dllimport) int fictionalApiSetFunction();
#endif

namespace {

#if TRIAL_VARIANT == TRIAL_CRASHING_DLL_MAIN || TRIAL_VARIANT == TRIAL_CRASHING_RUN
// Reached through a volatile pointer, so that no compiler sees the fault
// coming and leaves it out.
int* volatile nowhere = nullptr;
#endif

class TrialPlugin final : public PluginInstance {
public:
    bool init() override {
#if TRIAL_VARIANT == TRIAL_MISSING_FUNCTION || TRIAL_VARIANT == TRIAL_DELAY_LOADED
        return trialHelperPresent() + trialHelperAbsent() != 0;
#elif TRIAL_VARIANT == TRIAL_FICTIONAL_API_SET
        return fictionalApiSetFunction() != 0;
#else
        return true;
#endif
    }
    bool run() override {
#if TRIAL_VARIANT == TRIAL_CRASHING_RUN
        *nowhere = 1;
#endif
        return true;
    }
    void pluginOperation3() override {}
    void pluginOperation4() override {}
    bool setParameter(int) override {
        return true;
    }
};

TrialPlugin plugin;

}  // namespace

extern "C" __declspec(dllexport) PluginInstance* createPlugintInstance() {
    return &plugin;
}

// NOLINTNEXTLINE(misc-use-internal-linkage): the entry point the loader calls.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
#if TRIAL_VARIANT == TRIAL_REFUSING_DLL_MAIN
    return reason != DLL_PROCESS_ATTACH;
#elif TRIAL_VARIANT == TRIAL_CRASHING_DLL_MAIN
    if (reason == DLL_PROCESS_ATTACH) {
        *nowhere = 1;
    }
    return TRUE;
#else
    static_cast<void>(reason);
    return TRUE;
#endif
}
