#include "launcher/registered_launch.h"

#include "launcher/answer_of.h"
#include "launcher/in_process_launch.h"
#include "launcher/log_lines.h"
#include "launcher/out_of_process_launch.h"

#include <string>

namespace vexa {
namespace {

bool lookUpPlugin(const PluginRegister* pluginRegister, const char* installDirectory, int pluginNumber, int selector,
                  std::string& modulePath, bool& inProcess) {
    // Without an instance there is nothing to ask; out of memory counts as
    // a register that could not be read.
    if (pluginRegister == nullptr) {
        return false;
    }
    return pluginRegister->lookup(installDirectory, pluginNumber, selector, modulePath, inProcess);
}

// A step that throws has failed like one that answered false: runPlugin is
// called from the host's code, which must never see an exception of ours,
// nor one of a plugin's that reached us (its setParameter's; the factory,
// init and run are each caught as their own failure).
template <typename Step>
bool stepSucceeded(Step step) noexcept {
    return answerOf(step, false);
}

// The closing line of a launch that did not start the plugin.
bool logUnlessStarted(bool started, const char* failureLine) {
    if (!started) {
        log_line::error(failureLine);
    }
    return started;
}

}  // namespace

bool launchFromInstallDirectory(const char* installDirectory, int pluginNumber, int selector, int parameter,
                                const PluginRegister* pluginRegister) {
    std::string modulePath;
    bool inProcess = false;
    if (!stepSucceeded([&] {
            return lookUpPlugin(pluginRegister, installDirectory, pluginNumber, selector, modulePath, inProcess);
        })) {
        log_line::error(log_line::RegisterLookupFailed);
        return false;
    }
    if (inProcess) {
        return logUnlessStarted(stepSucceeded([&] { return loadInProc(modulePath, parameter); }),
                                log_line::InProcessLaunchFailed);
    }
    return logUnlessStarted(stepSucceeded([&] { return loadOutProc(installDirectory, pluginNumber); }),
                            log_line::OutOfProcessLaunchFailed);
}

}  // namespace vexa
