#include "launcher/out_of_process_launch.h"

#include "launcher/log_lines.h"
#include "launcher/result_pipe.h"
#include "launcher/runtime_process.h"

#include <cstdint>
#include <optional>

namespace vexa {

bool loadOutProc(const char* installDirectory, int pluginNumber) {
    log_line::message(log_line::OutOfProcessLaunchStart);
    if (installDirectory == nullptr) {
        return false;
    }
    // Created before the runtime starts, so that it finds the pipe waiting;
    // closed, after its client is disconnected, on every way out.
    ResultPipe pipe = ResultPipe::create();
    if (!pipe) {
        log_line::error(log_line::PipeCreationFailed);
        return false;
    }
    RuntimeStart runtime = startRuntime(installDirectory, pluginNumber);
    if (!runtime.process) {
        log_line::error(log_line::RuntimeStartFailed, static_cast<int>(runtime.errorCode));
        return false;
    }
    // The process handle serves the wait alone: a runtime that ends without
    // connecting must not leave the launch waiting for ever.
    const bool connected = pipe.awaitClient(runtime.process.get(), runtime.processId);
    // The runtime runs on after the launch; nothing of it is kept.
    runtime.process.reset();
    if (!connected) {
        log_line::error(log_line::PipeConnectFailed);
        return false;
    }
    log_line::debug(log_line::ResultReadStart);
    const std::optional<std::int32_t> result = pipe.readResult();
    if (!result) {
        log_line::error(log_line::ResultReadFailed);
        return false;
    }
    log_line::message(log_line::ResultReceived, static_cast<int>(*result));
    return *result != 0;
}

}  // namespace vexa
