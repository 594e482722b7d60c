// A stand-in for the product's runtime executable, for the launcher's tests:
// it records how it was started and answers over the result pipe in the way
// its plugin number selects.
#include "owners/unique_handle.h"
#include "stand-ins/runtime-side/plugin_number.h"
#include "stand-ins/runtime-side/result_pipe_client.h"
#include "tests/test-runtime/test_runtime_behaviour.h"

#include <windows.h>

#include <string>

namespace {

using namespace vexa::test_runtime;
using vexa::UniqueHandle;

std::string environmentVariable(const char* name) {
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(value, length);
}

void recordStart(const char* commandLine) {
    const std::string path = environmentVariable(RecordFileVariable);
    if (path.empty()) {
        return;
    }
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    const std::string line = std::string(module) + "\t" + commandLine + "\n";
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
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
        const std::string prefix = environmentVariable(EventPrefixVariable);
        if (prefix.empty()) {
            return;
        }
        started_.reset(open(prefix + StartedEventSuffix));
        gate_.reset(open(prefix + GateEventSuffix));
        sent_.reset(open(prefix + SentEventSuffix));
    }
    void started() const { signal(started_); }
    void sent() const { signal(sent_); }
    void waitForGate() const {
        if (gate_) {
            WaitForSingleObject(gate_.get(), WaitBoundMs);
        }
    }

private:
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

// What the runtime does for one plugin number, in the order it does it.
struct Behaviour {
    bool connects = true;
    DWORD delayBeforeConnectingMs = 0;
    bool waitsForGateBeforeConnecting = false;
    bool waitsForGateBeforeWriting = false;
    // Written in one piece; none at all closes the pipe without writing.
    std::string bytes;
    bool waitsForGateAfterSending = false;
};

Behaviour behaviourFor(int number) {
    Behaviour behaviour;
    behaviour.bytes = vexa::resultMessage(1);
    switch (number) {
        case WritesTwoBytes: behaviour.bytes = "\xFF\xFF"; break;
        case ClosesWithoutWriting: behaviour.bytes.clear(); break;
        case ExitsWithoutConnecting: behaviour.connects = false; break;
        case ConnectsLate: behaviour.delayBeforeConnectingMs = LateConnectDelayMs; break;
        case WaitsForGateThenSendsOne: behaviour.waitsForGateBeforeConnecting = true; break;
        case WaitsForGateThenSendsZero:
            behaviour.waitsForGateBeforeConnecting = true;
            behaviour.bytes = vexa::resultMessage(0);
            break;
        case SendsOneThenWaitsForGate: behaviour.waitsForGateAfterSending = true; break;
        case ConnectsThenWaitsForGate: behaviour.waitsForGateBeforeWriting = true; break;
        default: behaviour.bytes = vexa::resultMessage(number); break;
    }
    return behaviour;
}

int answer(const Behaviour& behaviour, const TestEvents& events) {
    if (!behaviour.connects) {
        return 0;
    }
    if (behaviour.delayBeforeConnectingMs != 0) {
        Sleep(behaviour.delayBeforeConnectingMs);
    }
    if (behaviour.waitsForGateBeforeConnecting) {
        events.waitForGate();
    }
    const UniqueHandle pipe = vexa::connectToResultPipe(WaitBoundMs);
    if (!pipe) {
        return 1;
    }
    if (behaviour.waitsForGateBeforeWriting) {
        events.waitForGate();
    }
    if (behaviour.bytes.empty()) {
        return 0;
    }
    if (!vexa::writeMessage(pipe, behaviour.bytes)) {
        return 1;
    }
    events.sent();
    if (behaviour.waitsForGateAfterSending) {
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
    return answer(behaviourFor(vexa::pluginNumberFromCommandLine(commandLine)), events);
}
