// The exported entry: reads the install directory, then launches from it,
// asking the process-wide register instance.
#include "launcher/plugin_launcher.h"

#include "launcher/install_directory.h"
#include "launcher/registered_launch.h"

extern "C" bool __cdecl runPlugin(int pluginNumber, int selector, int parameter) {
    // A C export into the host's process: nothing may unwind out of it. The
    // launch closes each failed step with its line itself; what is left to
    // come here is an exception out of the log library's own call.
    try {
        vexa::InstallDirectory installDirectory;
        // A host without the product installed gets a quiet false.
        if (!vexa::readInstallDirectory(installDirectory)) {
            return false;
        }
        // The instance is created only now, once there is an install to ask.
        return vexa::launchFromInstallDirectory(installDirectory.data(), pluginNumber, selector, parameter,
                                                vexa::PluginRegister::instance());
    } catch (...) {
        return false;
    }
}
