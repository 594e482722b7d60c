#include "launcher/in_process_launch.h"

#include "launcher/contracts/plugin_instance.h"
#include "launcher/log_lines.h"
#include "owners/module_export.h"

#include <windows.h>

namespace vexa {
namespace {

// The object is the module's: it is neither released nor kept here.
bool startPlugin(PluginInstance& plugin, int parameter) {
    if (parameter != NoParameter) {
        plugin.setParameter(parameter);
    }
    if (!plugin.init()) {
        log_line::error(log_line::PluginInitFailed);
        return false;
    }
    if (!plugin.run()) {
        log_line::error(log_line::PluginRunFailed);
        return false;
    }
    return true;
}

}  // namespace

bool loadInProc(const std::string& modulePath, int parameter) {
    log_line::message(log_line::InProcessLaunchStart);
    // Never freed: the plugin keeps running code of this module after we
    // return. A second launch only raises the module's load count.
    const HMODULE module = LoadLibraryExA(modulePath.c_str(), nullptr, OwnFolderSearchFlags);
    log_line::debug(log_line::ModuleLoadAttempt, modulePath.c_str());
    if (module == nullptr) {
        log_line::error(log_line::ModuleLoadFailed, modulePath.c_str());
        return false;
    }
    const auto createPlugin = moduleFunction<PluginFactory>(module, PluginFactoryName);
    if (createPlugin == nullptr) {
        log_line::error(log_line::FactoryMissing);
        return false;
    }
    PluginInstance* const plugin = createPlugin();
    if (plugin == nullptr) {
        log_line::error(log_line::PluginCreationFailed);
        return false;
    }
    return startPlugin(*plugin, parameter);
}

}  // namespace vexa
