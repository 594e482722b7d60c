#include "tests/launcher/test_runtime_control.h"

#include "tests/helpers/log_file.h"
#include "tests/launcher/launcher_test_support.h"

#include <tlhelp32.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace vexa::test {
namespace {

constexpr const char* ResultPipeName = "\\\\.\\Pipe\\resultpipe";

// An empty handle gives false at once, so a wait before start() does not use up the bound; a
// timeout and a failed wait also give false.
bool waitFor(const UniqueHandle& event) {
    return event && WaitForSingleObject(event.get(), TestWaitBoundMs) == WAIT_OBJECT_0;
}

// Compares full paths without regard to case. A path that does not fit MAX_PATH makes the query
// fail, which counts as no match.
bool hasImage(HANDLE process, const std::string& path) {
    char image[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    return QueryFullProcessImageNameA(process, 0, image, &length) && lstrcmpiA(image, path.c_str()) == 0;
}

std::uint64_t asNumber(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A process that names a parent's identifier is that parent's child only when
// it was created after `since`: an identifier can be reused once its process
// ended.
bool createdSince(HANDLE process, std::uint64_t since) {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    return GetProcessTimes(process, &created, &exited, &kernel, &user) && asNumber(created) >= since;
}

// The processes that `parent` started since `since` and that still run.
std::vector<UniqueHandle> childrenRunningSince(DWORD parent, std::uint64_t since) {
    std::vector<UniqueHandle> children;
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return children;
    }
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL found = Process32First(snapshot.get(), &entry); found; found = Process32Next(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID != parent) {
            continue;
        }
        UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                         entry.th32ProcessID));
        if (process && createdSince(process.get(), since) && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
            children.push_back(std::move(process));
        }
    }
    return children;
}

}  // namespace

std::uint64_t processTimeNow() {
    FILETIME time{};
    GetSystemTimeAsFileTime(&time);
    return asNumber(time);
}

int endProcessesStartedBy(DWORD parentProcessId, std::uint64_t since) {
    int ended = 0;
    for (const UniqueHandle& child : childrenRunningSince(parentProcessId, since)) {
        if (WaitForSingleObject(child.get(), TestWaitBoundMs) == WAIT_OBJECT_0) {
            continue;
        }
        TerminateProcess(child.get(), WAIT_TIMEOUT);
        WaitForSingleObject(child.get(), TestWaitBoundMs);
        ++ended;
    }
    return ended;
}

std::string builtTestRuntime() {
    return programFolder() + "\\test-runtime\\" + RuntimeFileName;
}

UniqueHandle squatResultPipe() {
    // Unlimited instances, so that a careless second create would join it
    // rather than fail.
    return UniqueHandle(CreateNamedPipeA(ResultPipeName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                         PIPE_UNLIMITED_INSTANCES, 4, 4, 0, nullptr));
}

UniqueHandle connectStranger() {
    return UniqueHandle(CreateFileA(ResultPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool strangerSendsOne(const UniqueHandle& stranger) {
    // The 32-bit number 1, lowest byte first. A write of fewer than these four bytes counts as
    // failure.
    const unsigned char one[] = {1, 0, 0, 0};
    DWORD written = 0;
    return WriteFile(stranger.get(), one, sizeof one, &written, nullptr) && written == sizeof one;
}

UniqueHandle openRuntimeStartedFrom(const std::string& directory) {
    const std::string path = directory + "\\" + RuntimeFileName;
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return UniqueHandle();
    }
    PROCESSENTRY32 entry{};
    // Process32First fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL found = Process32First(snapshot.get(), &entry); found; found = Process32Next(snapshot.get(), &entry)) {
        // Only this process's children: no other process is opened at all.
        if (entry.th32ParentProcessID != GetCurrentProcessId()) {
            continue;
        }
        // hasImage needs the query right; the other two let the caller end the process and wait
        // for it. A child that cannot be opened is passed over and the search goes on.
        UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                         entry.th32ProcessID));
        if (process && hasImage(process.get(), path)) {
            return process;
        }
    }
    return UniqueHandle();
}

TestRuntimeControl::~TestRuntimeControl() {
    if (recordPath_.empty()) {
        return;
    }
    // A runtime still waiting at the gate goes on and ends.
    openGate();
    // The runtimes run on after their launches by design; they must not run
    // on into the next test, where one still looking for the pipe would
    // connect to that test's pipe.
    EXPECT_EQ(endProcessesStartedBy(GetCurrentProcessId(), startedAt_), 0)
        << "processes that the test started were still running after the bound; they were ended";
    SetEnvironmentVariableA(test_runtime::RecordFileVariable, nullptr);
    SetEnvironmentVariableA(test_runtime::EventPrefixVariable, nullptr);
    DeleteFileA(recordPath_.c_str());
}

bool TestRuntimeControl::start() {
    startedAt_ = processTimeNow();
    static int serial = 0;
    const std::string name =
        "vexa_test_runtime_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
    recordPath_ = temporaryFolder() + name + ".txt";
    DeleteFileA(recordPath_.c_str());
    const std::string prefix = "Local\\" + name;
    started_.reset(CreateEventA(nullptr, TRUE, FALSE, (prefix + test_runtime::StartedEventSuffix).c_str()));
    gate_.reset(CreateEventA(nullptr, TRUE, FALSE, (prefix + test_runtime::GateEventSuffix).c_str()));
    sent_.reset(CreateEventA(nullptr, TRUE, FALSE, (prefix + test_runtime::SentEventSuffix).c_str()));
    return started_ && gate_ && sent_ &&
           SetEnvironmentVariableA(test_runtime::RecordFileVariable, recordPath_.c_str()) &&
           SetEnvironmentVariableA(test_runtime::EventPrefixVariable, prefix.c_str());
}

bool TestRuntimeControl::installInto(const std::string& directory, const std::string& fileName) {
    return CopyFileA(builtTestRuntime().c_str(), (directory + "\\" + fileName).c_str(), FALSE) != FALSE;
}

std::vector<RuntimeStartRecord> TestRuntimeControl::starts() const {
    std::vector<RuntimeStartRecord> records;
    const std::string contents = readFileBytes(recordPath_);
    std::size_t lineStart = 0;
    // Each record is a module path, a tab and a command line, ended by a newline. The split is at
    // the first tab, so later tabs stay in the command line; without a tab the whole line becomes
    // the command line. Text after the last newline is left out, so a half-written record is not
    // returned.
    for (std::size_t end = contents.find('\n'); end != std::string::npos; end = contents.find('\n', lineStart)) {
        const std::string line = contents.substr(lineStart, end - lineStart);
        const std::size_t tab = line.find('\t');
        records.push_back(tab == std::string::npos ? RuntimeStartRecord{"", line}
                                                   : RuntimeStartRecord{line.substr(0, tab), line.substr(tab + 1)});
        lineStart = end + 1;
    }
    return records;
}

bool TestRuntimeControl::waitUntilStarted() const {
    return waitFor(started_);
}

bool TestRuntimeControl::waitUntilSent() const {
    return waitFor(sent_);
}

void TestRuntimeControl::openGate() const {
    // The gate is empty when its creation failed, and the destructor comes through here in that
    // case too.
    if (gate_) {
        SetEvent(gate_.get());
    }
}

}  // namespace vexa::test
