#include "launcher/in_process_launch.h"

#include "launcher/answer_of.h"
#include "launcher/contracts/plugin_instance.h"
#include "launcher/log_lines.h"
#include "owners/module_export.h"

#include <windows.h>

namespace vexa {
namespace {

// An exception out of a plugin's call (answerOf) is that call's failure,
// where the platform hands it to us: 64-bit Windows unwinds through every
// module's frames, while a 32-bit MinGW plugin's unwinder knows only its own
// module and ends the process before any frame of ours is reached, and a
// plugin of another compiler raises what no catch of ours takes.
//
// The object is the module's: it is neither released nor kept here. A
// setParameter that throws is no answer to ignore: the launch fails with
// the in-process launch's closing line, and init is not called.
bool startPlugin(PluginInstance& plugin, int parameter) {
    if (parameter != NoParameter) {
        plugin.setParameter(parameter);
    }
    if (!answerOf([&] { return plugin.init(); }, false)) {
        log_line::error(log_line::PluginInitFailed);
        return false;
    }
    if (!answerOf([&] { return plugin.run(); }, false)) {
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
    PluginInstance* const plugin = answerOf(createPlugin, static_cast<PluginInstance*>(nullptr));
    if (plugin == nullptr) {
        log_line::error(log_line::PluginCreationFailed);
        return false;
    }
    return startPlugin(*plugin, parameter);
}

}  // namespace vexa
