#include "launcher/result_pipe.h"

#include <cstring>

namespace vexa {
namespace {

// One overlapped operation on the pipe. The platform writes into the
// OVERLAPPED record until the operation ends, so a pending one is cancelled
// and waited for before the record goes, on every way out.
class PipeOperation {
public:
    explicit PipeOperation(HANDLE pipe) : pipe_(pipe), completed_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        overlapped_.hEvent = completed_.get();
    }
    ~PipeOperation() {
        if (pending_) {
            cancel();
        }
    }
    PipeOperation(const PipeOperation&) = delete;
    PipeOperation& operator=(const PipeOperation&) = delete;

    explicit operator bool() const { return static_cast<bool>(completed_); }
    OVERLAPPED* record() { return &overlapped_; }
    HANDLE completionEvent() const { return completed_.get(); }

    // The call that started the operation answered ERROR_IO_PENDING: the
    // record and the event stay in use until finish.
    void markPending() { pending_ = true; }

    // Waits for the pending operation to end; true when it succeeded.
    bool finish(DWORD& transferred) {
        pending_ = false;
        return GetOverlappedResult(pipe_, &overlapped_, &transferred, TRUE) != FALSE;
    }
    bool finish() {
        DWORD transferred = 0;
        return finish(transferred);
    }

    // True when the operation had succeeded before the cancel took hold.
    bool cancel() {
        CancelIoEx(pipe_, &overlapped_);
        return finish();
    }

private:
    HANDLE pipe_;
    UniqueHandle completed_;
    OVERLAPPED overlapped_{};
    bool pending_ = false;
};

bool hasEnded(HANDLE process) {
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

std::int32_t fromLittleEndian(const unsigned char (&bytes)[ResultMessageSize]) {
    std::uint32_t value = 0;
    for (DWORD index = ResultMessageSize; index-- > 0;) {
        value = value << 8 | bytes[index];
    }
    std::int32_t result = 0;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

}  // namespace

ResultPipe ResultPipe::create() {
    // Overlapped, so that the connect wait can also watch the runtime
    // process; the client cannot tell. Remote clients are refused outright,
    // and so is a name that another process took first: its server would
    // hear the runtime's result instead of this launch.
    ResultPipe pipe(CreateNamedPipeA(ResultPipeName,
                                     PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                     ResultPipeInstances, ResultPipeBufferSize, ResultPipeBufferSize,
                                     ResultPipeDefaultTimeoutMs, nullptr));
    // Some platforms (Wine among them) let the create succeed as a further
    // instance of a name that is already taken, flag or not; the count of
    // instances tells.
    if (pipe && !pipe.isOnlyInstance()) {
        return ResultPipe();
    }
    return pipe;
}

bool ResultPipe::isOnlyInstance() const {
    DWORD instances = 0;
    return GetNamedPipeHandleStateA(pipe_.get(), nullptr, &instances, nullptr, nullptr, nullptr, 0) && instances == 1;
}

bool ResultPipe::awaitClient(HANDLE process, DWORD processId) {
    for (;;) {
        if (!connectAnyClient(process)) {
            return false;
        }
        if (clientIs(processId)) {
            return true;
        }
        // Any local program can open the pipe by its name; only the process
        // that this launch started may decide the result.
        DisconnectNamedPipe(pipe_.get());
        // While the stranger held the only instance the process could not
        // have connected, so once it has ended it never will.
        if (hasEnded(process)) {
            return false;
        }
    }
}

// True when some client is connected, before or during the wait; false when
// `process` ended first or the wait failed.
bool ResultPipe::connectAnyClient(HANDLE process) {
    PipeOperation connect(pipe_.get());
    if (!connect) {
        return false;
    }
    if (ConnectNamedPipe(pipe_.get(), connect.record())) {
        return true;
    }
    const DWORD error = GetLastError();
    // ERROR_NO_DATA: the client connected and already closed its end; what
    // it wrote is still in the pipe, so it counts as connected as well.
    if (error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA) {
        return true;
    }
    if (error != ERROR_IO_PENDING) {
        return false;
    }
    connect.markPending();
    // The connection first: when both are signalled, the client came before
    // its process ended.
    const HANDLE events[] = {connect.completionEvent(), process};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
        return connect.finish();
    }
    // A connection that came at the last moment still counts.
    return connect.cancel();
}

bool ResultPipe::clientIs(DWORD processId) const {
    ULONG clientId = 0;
    return GetNamedPipeClientProcessId(pipe_.get(), &clientId) && clientId == processId;
}

std::optional<std::int32_t> ResultPipe::readResult() {
    PipeOperation read(pipe_.get());
    if (!read) {
        return std::nullopt;
    }
    unsigned char bytes[ResultMessageSize] = {};
    DWORD received = 0;
    if (!ReadFile(pipe_.get(), bytes, ResultMessageSize, &received, read.record())) {
        if (GetLastError() != ERROR_IO_PENDING) {
            return std::nullopt;
        }
        read.markPending();
        if (!read.finish(received)) {
            return std::nullopt;
        }
    }
    return fromLittleEndian(bytes);
}

}  // namespace vexa
