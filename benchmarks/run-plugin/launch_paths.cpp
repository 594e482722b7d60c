#include "benchmarks/run-plugin/launch_paths.h"

#include "launcher/contracts/plugin_instance.h"
#include "launcher/in_process_launch.h"
#include "launcher/install_directory.h"
#include "launcher/log_lines.h"
#include "launcher/plugin_register.h"
#include "launcher/register_format.h"
#include "owners/module_export.h"
#include "owners/unique_file.h"

#include <windows.h>

#include <array>
#include <cstdio>

namespace vexa::benchmark {

namespace {

enum class LogLines { none, asTheLaunch };

using RegisterBuffer = std::array<char, PluginRegister::registerBufferSize>;

// The lookup's read: a zero-filled buffer, the file opened in binary mode
// and read once, at most up to the buffer's last byte.
bool readRegisterBytes(const char* installDirectory) {
    RegisterBuffer buffer;
    buffer.fill('\0');
    const UniqueFile file(
        std::fopen(register_format::installPath(installDirectory, PluginRegister::registerFileName).c_str(), "rb"));
    if (!file) {
        return false;
    }
    return std::fread(buffer.data(), 1, buffer.size() - 1, file.get()) > 0;
}

bool startPlugin(PluginInstance& plugin, int parameter) {
    if (parameter != noParameter) {
        plugin.setParameter(parameter);
    }
    return plugin.init() && plugin.run();
}

bool loadAndStart(const std::string& modulePath, int parameter, LogLines logLines) {
    if (logLines == LogLines::asTheLaunch) {
        log_line::message(log_line::inProcessLaunchStart);
    }
    // Never freed, as the launch never frees it: the module is loaded from
    // the first launch on, so this only raises its load count.
    const HMODULE module = LoadLibraryA(modulePath.c_str());
    if (logLines == LogLines::asTheLaunch) {
        log_line::debug(log_line::moduleLoadAttempt, modulePath.c_str());
    }
    if (module == nullptr) {
        return false;
    }
    const auto createPlugin = moduleFunction<PluginFactory>(module, pluginFactoryName);
    if (createPlugin == nullptr) {
        return false;
    }
    PluginInstance* const plugin = createPlugin();
    return plugin != nullptr && startPlugin(*plugin, parameter);
}

bool launchWithoutLookup(const LaunchRequest& request, LogLines logLines) {
    InstallDirectory installDirectory;
    if (!readInstallDirectory(installDirectory)) {
        return false;
    }
    if (!readRegisterBytes(installDirectory.data())) {
        return false;
    }
    const std::string modulePath =
        register_format::resolveModulePath(installDirectory.data(), request.registeredModulePath);
    return loadAndStart(modulePath, request.parameter, logLines);
}

}  // namespace

bool launchThroughLauncher(RunPluginFunction runPlugin, const LaunchRequest& request) {
    return runPlugin(request.pluginNumber, request.selector, request.parameter);
}

bool launchByHand(const LaunchRequest& request) {
    return launchWithoutLookup(request, LogLines::none);
}

bool launchByHandWithLogLines(const LaunchRequest& request) {
    return launchWithoutLookup(request, LogLines::asTheLaunch);
}

}  // namespace vexa::benchmark
