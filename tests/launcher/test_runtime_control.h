// Driving the test runtime (tests/test-runtime) from a test: copying it
// into an install directory, reading back how it was started, and the
// events through which it reports and waits.
#pragma once

#include "owners/unique_handle.h"
#include "tests/test-runtime/test_runtime_behaviour.h"

#include <windows.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vexa::test {

// Each bounded wait of a test lasts at most this long.
inline constexpr DWORD TestWaitBoundMs = 30000;

// The runtime's file name, in the build and in an install directory; spelled
// here anew, so that a wrong name in the launcher shows.
inline constexpr const char* RuntimeFileName = "VexaRunTime.exe";

// The test runtime as built, in the bin folder's test-runtime folder.
std::string builtTestRuntime();

// One start of the runtime as it recorded it.
struct RuntimeStartRecord {
    std::string modulePath;
    std::string commandLine;

    bool operator==(const RuntimeStartRecord& other) const {
        return modulePath == other.modulePath && commandLine == other.commandLine;
    }
};

inline std::ostream& operator<<(std::ostream& stream, const RuntimeStartRecord& record) {
    return stream << "{" << record.modulePath << " | " << record.commandLine << "}";
}

// A server of the result pipe's name that is not a launch: another program
// that took the name first. Empty when the name cannot be taken.
UniqueHandle squatResultPipe();

// A client of the result pipe in the test's own process: a stranger whose
// answer a launch must not hear. Empty when the pipe cannot be opened. The
// pipe's name is spelled here anew, not taken from the launcher, so that a
// wrong name there shows.
UniqueHandle connectStranger();
// The stranger's false answer: the result message 1, as a runtime that
// started its plugin would send it. False when it cannot be written, as
// once the pipe has disconnected the stranger.
bool strangerSendsOne(const UniqueHandle& stranger);

// The running runtime that this process started as `directory`\VexaRunTime.exe,
// opened so that a test can end it and wait for it; empty when there is none.
UniqueHandle openRuntimeStartedFrom(const std::string& directory);

// Now, as a FILETIME number, for endProcessesStartedBy.
std::uint64_t processTimeNow();

// Waits, within the bound, until every process that `parentProcessId` started
// since `since` (a processTimeNow value) has ended, and ends those that
// outlast it; answers how many had to be ended.
int endProcessesStartedBy(DWORD parentProcessId, std::uint64_t since);

// Points the runtimes started from now on, through the environment they
// inherit, at a fresh record file and at fresh events; both go with the
// object, which first opens the gate and waits, within the bound, until every
// process started since start() has ended. Several objects must not be alive
// at once.
class TestRuntimeControl {
public:
    TestRuntimeControl() = default;
    ~TestRuntimeControl();
    TestRuntimeControl(const TestRuntimeControl&) = delete;
    TestRuntimeControl& operator=(const TestRuntimeControl&) = delete;

    bool start();

    // Copies the built runtime to `directory`\VexaRunTime.exe, or under
    // another file name.
    static bool installInto(const std::string& directory, const std::string& fileName = RuntimeFileName);

    std::vector<RuntimeStartRecord> starts() const;

    // True once a runtime has recorded its start / has written its result,
    // within the bound.
    bool waitUntilStarted() const;
    bool waitUntilSent() const;
    // Lets the gated runtimes go on.
    void openGate() const;

private:
    std::string recordPath_;
    // When start() was called, as a FILETIME number.
    std::uint64_t startedAt_ = 0;
    UniqueHandle started_;
    UniqueHandle gate_;
    UniqueHandle sent_;
};

}  // namespace vexa::test
