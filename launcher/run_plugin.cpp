// The exported entry: the launch, asking the process-wide register instance.
#include "launcher/plugin_launcher.h"

#include "launcher/registered_launch.h"

extern "C" bool __cdecl runPlugin(int pluginNumber, int selector, int parameter) {
    return vexa::launchRegisteredPlugin(pluginNumber, selector, parameter, &vexa::PluginRegister::instance);
}
