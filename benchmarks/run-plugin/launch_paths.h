// The launches the benchmark times against each other. Each answers whether
// the plugin started, as runPlugin does.
#pragma once

#include "launcher/plugin_launcher.h"

#include <string>

namespace vexa::bench {

// The export's own declaration gives the type, so the two cannot drift apart.
using RunPluginFunction = decltype(&::runPlugin);

struct LaunchRequest {
    int pluginNumber = 0;
    int selector = 0;
    int parameter = 0;
    // The benchmark entry's FullPath text, as the register holds it.
    std::string registeredModulePath;
};

// The launcher's own launch: runPlugin with the request's arguments.
bool launchThroughLauncher(RunPluginFunction runPlugin, const LaunchRequest& request);

// What runPlugin's in-process launch costs without the register lookup: the
// launcher's registry read and register read, then the load, factory,
// setParameter, init and run of the in-process launch without its log
// lines. The register's bytes are read and not parsed; the module path is
// the registered one, resolved as the lookup resolves it.
bool launchByHand(const LaunchRequest& request);

// The same reads, then the launcher's in-process launch itself, with the two
// log lines it writes.
bool launchByHandWithLogLines(const LaunchRequest& request);

}  // namespace vexa::bench
