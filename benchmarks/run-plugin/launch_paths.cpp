#include "benchmarks/run-plugin/launch_paths.h"

#include "launcher/contracts/plugin_instance.h"
#include "launcher/in_process_launch.h"
#include "launcher/install_directory.h"
#include "launcher/plugin_register.h"
#include "launcher/register_format.h"
#include "owners/module_export.h"

#include <windows.h>

namespace vexa::bench {

namespace {

// The launcher's own reads, compiled into this program: the floor reads the
// registry and the register exactly as runPlugin does, and stops where the
// lookup would parse. False when either cannot be read.
bool readAsTheLauncher(InstallDirectory& installDirectory) {
    if (!readInstallDirectory(installDirectory)) {
        return false;
    }
    PluginRegister::RegisterBuffer registerBytes;
    return PluginRegister::readRegister(installDirectory.data(), registerBytes);
}

std::string modulePathOf(const InstallDirectory& installDirectory, const LaunchRequest& request) {
    return register_format::resolveModulePath(installDirectory.data(), request.registeredModulePath);
}

// This must stay a copy of the launcher's loadInProc: that one writes its two
// log lines on every launch, and this floor is the launch without them. It
// takes the same steps in the same order and leaves out only the lines
// (and the error lines of failures, which a timed call never meets).
bool loadAndStartSilently(const std::string& modulePath, int parameter) {
    // Never freed, as the launch never frees it: the module is loaded from
    // the first launch on, so this only raises its load count.
    const HMODULE module = LoadLibraryA(modulePath.c_str());
    if (module == nullptr) {
        return false;
    }
    const auto createPlugin = moduleFunction<PluginFactory>(module, PluginFactoryName);
    if (createPlugin == nullptr) {
        return false;
    }
    PluginInstance* const plugin = createPlugin();
    if (plugin == nullptr) {
        return false;
    }
    if (parameter != NoParameter) {
        plugin->setParameter(parameter);
    }
    return plugin->init() && plugin->run();
}

}  // namespace

bool launchThroughLauncher(RunPluginFunction runPlugin, const LaunchRequest& request) {
    return runPlugin(request.pluginNumber, request.selector, request.parameter);
}

bool launchByHand(const LaunchRequest& request) {
    InstallDirectory installDirectory;
    if (!readAsTheLauncher(installDirectory)) {
        return false;
    }
    return loadAndStartSilently(modulePathOf(installDirectory, request), request.parameter);
}

bool launchByHandWithLogLines(const LaunchRequest& request) {
    InstallDirectory installDirectory;
    if (!readAsTheLauncher(installDirectory)) {
        return false;
    }
    return loadInProc(modulePathOf(installDirectory, request), request.parameter);
}

}  // namespace vexa::bench
