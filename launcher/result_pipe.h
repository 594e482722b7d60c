// The named pipe over which the runtime process answers one launch.
#pragma once

#include "launcher/contracts/runtime.h"
#include "owners/unique_handle.h"

#include <windows.h>

#include <cstdint>
#include <optional>

namespace vexa {

// A single instance (see contracts/runtime.h for the name and the message).
inline constexpr DWORD ResultPipeInstances = 1;
inline constexpr DWORD ResultPipeBufferSize = ResultMessageSize;
// How long a client waits for a free instance when it asks for the default.
inline constexpr DWORD ResultPipeDefaultTimeoutMs = 20000;

// The server end: a connection is ended before the handle is closed.
struct ServerPipeTraits {
    using Handle = HANDLE;
    static bool isValid(HANDLE pipe) { return KernelHandleTraits::isValid(pipe); }
    static void close(HANDLE pipe) {
        DisconnectNamedPipe(pipe);
        KernelHandleTraits::close(pipe);
    }
};
using ServerPipe = UniqueResource<ServerPipeTraits>;

class ResultPipe {
public:
    // No pipe.
    ResultPipe() = default;

    // Empty when the pipe cannot be created, which is also the answer while
    // another launch, or any other server of any process, holds the name.
    static ResultPipe create();

    explicit operator bool() const { return static_cast<bool>(pipe_); }

    // Waits until `process` is the pipe's client, however long that takes;
    // a connection made before the call counts. Clients of any other process
    // are disconnected unheard. False once `process` has ended without
    // connecting, or when the wait itself fails.
    bool awaitClient(HANDLE process, DWORD processId);

    // One read of up to ResultMessageSize bytes from the connected client.
    // Bytes that do not arrive count as 0 (the high-order ones, since the
    // message is little-endian). Empty when the read fails, as it does when
    // the client closed its end without writing.
    std::optional<std::int32_t> readResult();

private:
    explicit ResultPipe(HANDLE pipe) : pipe_(pipe) {}

    bool isOnlyInstance() const;
    bool connectAnyClient(HANDLE process);
    bool clientIs(DWORD processId) const;

    ServerPipe pipe_;
};

}  // namespace vexa
