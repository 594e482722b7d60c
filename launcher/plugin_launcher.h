// The library's interface for hosts: VexaPluginLauncher.dll exports runPlugin
// and the three members of DebugPrint, and nothing else. Installed as
// <vexa/plugin_launcher.h>, beside the header it includes.
#pragma once

#include "run_plugin_arguments.h"

#if defined(VEXA_LAUNCHER_BUILD)
#define VEXA_LAUNCHER_API __declspec(dllexport)
#else
#define VEXA_LAUNCHER_API __declspec(dllimport)
#endif

// Starts the plugin registered under `pluginNumber` in the install
// directory's PluginsRegisterList.xml. `selector` names the run modes the
// host accepts (vexa::RunSelector: 0 any, 1 in-process only, 2 out-of-process
// only, 5176 in-process whatever the register says). `parameter` goes to the
// plugin object of an in-process launch; 0 (vexa::NoParameter) means none.
//
// True when the plugin started: in-process, its init and run both succeeded;
// out-of-process, the runtime process sent a non-zero result. Blocks until
// then. Every failure after the registry read is logged.
extern "C" VEXA_LAUNCHER_API bool __cdecl runPlugin(int pluginNumber, int selector, int parameter);

// One print flag kept for the host. The library itself never reads it. No
// constructor or destructor is exported: hosts create the object themselves,
// and its layout is that flag alone.
class DebugPrint {
public:
    VEXA_LAUNCHER_API void setPrintFlag(bool printFlag);
    VEXA_LAUNCHER_API bool getPrintFlag() const;
    VEXA_LAUNCHER_API DebugPrint& operator=(const DebugPrint& other);

private:
    bool printFlag_;
};
