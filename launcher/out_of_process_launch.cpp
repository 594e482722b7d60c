#include "launcher/out_of_process_launch.h"

#include "launcher/log_lines.h"
#include "launcher/result_pipe.h"
#include "launcher/runtime_process.h"

#include <cstdint>
#include <optional>

namespace vexa {

bool loadOutProc(const char* installDirectory, int pluginNumber) {
    log_line::message(log_line::outOfProcessLaunchStart);
    if (installDirectory == nullptr) {
        return false;
    }
    // Created before the runtime starts, so that it finds the pipe waiting;
    // closed, after its client is disconnected, on every way out.
    ResultPipe pipe = ResultPipe::create();
    if (!pipe) {
        log_line::error(log_line::pipeCreationFailed);
        return false;
    }
    RuntimeStart runtime = startRuntime(installDirectory, pluginNumber);
    if (!runtime.process) {
        log_line::error(log_line::runtimeStartFailed, static_cast<int>(runtime.errorCode));
        return false;
    }
    // The process handle serves the wait alone: a runtime that ends without
    // connecting must not leave the launch waiting for ever.
    const bool connected = pipe.awaitClient(runtime.process.get(), runtime.processId);
    // The runtime runs on after the launch; nothing of it is kept.
    runtime.process.reset();
    if (!connected) {
        log_line::error(log_line::pipeConnectFailed);
        return false;
    }
    log_line::debug(log_line::resultReadStart);
    const std::optional<std::int32_t> result = pipe.readResult();
    if (!result) {
        log_line::error(log_line::resultReadFailed);
        return false;
    }
    log_line::message(log_line::resultReceived, static_cast<int>(*result));
    return *result != 0;
}

}  // namespace vexa
