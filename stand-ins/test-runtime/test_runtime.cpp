// A stand-in for the product's runtime executable, for the launcher's tests:
// it records how it was started and answers over the result pipe in the way
// its plugin number selects.
#include "stand-ins/test-runtime/test_runtime_behaviour.h"
#include "launcher/result_pipe.h"
#include "launcher/unique_handle.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace vexa::test_runtime;
using vexa::UniqueHandle;

// Gives an empty string both for an unset variable and for a value that does not fit. On success
// the length excludes the terminating NUL; when the buffer is too small it is the size needed, so
// anything from MAX_PATH up means that value holds no usable text.
std::string environmentVariable(const char* name) {
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(value, length);
}

// The contract: the plugin number is the text after the last blank.
int pluginNumber(const char* commandLine) {
    const char* const lastBlank = std::strrchr(commandLine, ' ');
    return static_cast<int>(std::strtol(lastBlank == nullptr ? commandLine : lastBlank + 1, nullptr, 10));
}

void recordStart(const char* commandLine) {
    const std::string path = environmentVariable(recordFileVariable);
    if (path.empty()) {
        return;
    }
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    const std::string line = std::string(module) + "\t" + commandLine + "\n";
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return;
    }
    SetFilePointer(file.get(), 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// The test's events; absent events are simply not used.
class TestEvents {
public:
    TestEvents() {
        const std::string prefix = environmentVariable(eventPrefixVariable);
        if (prefix.empty()) {
            return;
        }
        started_.reset(open(prefix + startedEventSuffix));
        gate_.reset(open(prefix + gateEventSuffix));
        sent_.reset(open(prefix + sentEventSuffix));
    }
    void started() const { signal(started_); }
    void sent() const { signal(sent_); }
    void waitForGate() const {
        if (gate_) {
            WaitForSingleObject(gate_.get(), waitBoundMs);
        }
    }

private:
    // Opens an existing event and never creates one, so the test must have made it before the
    // launch. SetEvent needs the modify right and the gate wait needs the synchronize right.
    static HANDLE open(const std::string& name) {
        return OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str());
    }
    static void signal(const UniqueHandle& event) {
        if (event) {
            SetEvent(event.get());
        }
    }
    UniqueHandle started_;
    UniqueHandle gate_;
    UniqueHandle sent_;
};

// A client waits for the pipe's only instance while another client holds
// it. A pipe that is gone means the launch is over: nobody waits for an
// answer any more.
UniqueHandle connectToResultPipe() {
    const ULONGLONG deadline = GetTickCount64() + waitBoundMs;
    while (GetTickCount64() < deadline) {
        UniqueHandle pipe(
            CreateFileA(vexa::resultPipeName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (pipe || GetLastError() != ERROR_PIPE_BUSY) {
            return pipe;
        }
        WaitNamedPipeA(vexa::resultPipeName, NMPWAIT_USE_DEFAULT_WAIT);
    }
    return UniqueHandle();
}

bool send(const UniqueHandle& pipe, const void* bytes, DWORD size) {
    DWORD written = 0;
    return WriteFile(pipe.get(), bytes, size, &written, nullptr) && written == size;
}

bool sendResult(const UniqueHandle& pipe, std::int32_t result) {
    const auto value = static_cast<std::uint32_t>(result);
    const unsigned char bytes[vexa::resultMessageSize] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return send(pipe, bytes, sizeof bytes);
}

int answer(int number, const TestEvents& events) {
    switch (number) {
    case exitsWithoutConnecting:
        return 0;
    case connectsLate:
        Sleep(lateConnectDelayMs);
        break;
    case waitsForGateThenSendsOne:
    case waitsForGateThenSendsZero:
        events.waitForGate();
        break;
    default:
        break;
    }
    const UniqueHandle pipe = connectToResultPipe();
    if (!pipe) {
        return 1;
    }
    bool sent = true;
    switch (number) {
    case closesWithoutWriting:
        return 0;
    case writesTwoBytes: {
        const unsigned char bytes[] = {0xFF, 0xFF};
        sent = send(pipe, bytes, sizeof bytes);
        break;
    }
    case connectsLate:
    case waitsForGateThenSendsOne:
    case sendsOneThenWaitsForGate:
        sent = sendResult(pipe, 1);
        break;
    case waitsForGateThenSendsZero:
        sent = sendResult(pipe, 0);
        break;
    default:
        sent = sendResult(pipe, number);
        break;
    }
    if (!sent) {
        return 1;
    }
    events.sent();
    if (number == sendsOneThenWaitsForGate) {
        events.waitForGate();
    }
    return 0;
}

}  // namespace

int main() {
    const char* const commandLine = GetCommandLineA();
    recordStart(commandLine);
    const TestEvents events;
    events.started();
    return answer(pluginNumber(commandLine), events);
}
