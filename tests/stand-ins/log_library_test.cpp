// The log library stand-in: one whole line per call, in the order and with
// the bytes it was given, whoever writes at the same time.
#include "launcher/contracts/log.h"
#include "launcher/contracts/log_file.h"
#include "owners/unique_handle.h"
#include "stand-ins/log-library/log_file_lock.h"
#include "support/win32/temporary_folder.h"
#include "tests/helpers/log_file.h"
#include "tests/helpers/test_rows.h"
#include "tests/helpers/win32/current_directory.h"
#include "tests/helpers/win32/program_copy.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using vexa::LogFileVariable;
using vexa::support::operator<<;
// Set for the copies of this program that the process test starts.
constexpr const char* WriterVariable = "VEXA_LOG_TEST_WRITER";
// Set for the copy that holds the file's lock: the event it sets once it
// holds it, and the bytes it then appends without a line end.
constexpr const char* HolderVariable = "VEXA_LOG_TEST_LOCK_HOLDER";
constexpr const char* HolderBytesVariable = "VEXA_LOG_TEST_LOCK_HOLDER_BYTES";
// Names the event that lets the copies' threads write, all at once: a copy
// starts far more slowly than it writes its lines.
constexpr const char* GateVariable = "VEXA_LOG_TEST_GATE";
constexpr DWORD GateBoundMs = 60000;

// The concurrent tests expect this many per writer: 1600 lines from 8 threads, 800 from 4
// processes.
constexpr int LinesPerWriter = 200;
// Long enough that a line written in two pieces would show.
const std::string Filler(2000, 'x');

class LogLibrary : public ::testing::Test {
protected:
    // A name of its own for each test: the library keeps its file open, and
    // under Wine a deleted file keeps its name and its lines for as long as a
    // handle holds it.
    void SetUp() override {
        path_ = pathNamed("");
        ASSERT_FALSE(path_.empty());
        DeleteFileA(path_.c_str());
        SetEnvironmentVariableA(LogFileVariable, path_.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableA(LogFileVariable, nullptr);
        DeleteFileA(path_.c_str());
    }

    // Beside the test's own file, and removed when it is.
    static std::string pathNamed(const std::string& suffix) {
        const std::string folder = vexa::support::temporaryFolder();
        if (folder.empty()) {
            return {};
        }
        return folder + "vexa_log_library_test_" + std::to_string(GetCurrentProcessId()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix + ".log";
    }

    std::string contents() const { return vexa::test::readFileBytes(path_); }
    std::vector<std::string> lines() const { return vexa::test::splitLogLines(contents()); }

    std::string path_;
};

// What comes after the time, process, thread, level and caller values.
std::string messageOf(const std::string& line) {
    const vexa::test::LogFileLine parsed = vexa::test::parseLogLine(line);
    // A line that does not parse becomes a text that matches no expected message, so the
    // comparison fails and shows the line itself.
    return parsed.parsed ? parsed.message : "<no prefix: " + line + ">";
}

// Each writing process writes from this many threads at once, so that lines
// meet both within a process and between processes.
constexpr int ThreadsPerProcess = 3;

// Run by each thread, and by each started copy of the program. The two numbers in a line tell the
// checker who wrote it and in which position.
void writeLines(int writer) {
    for (int line = 0; line < LinesPerWriter; ++line) {
        Log::writeMessage(2048, 7, "writer %d line %d %s end", writer, line, Filler.c_str());
    }
}

// Every line whole, each writer's lines all there and in its own order.
void expectWholeLinesInWriterOrder(const std::vector<std::string>& written, int writerCount) {
    ASSERT_EQ(written.size(), static_cast<std::size_t>(writerCount * LinesPerWriter));
    // The next line number due from each writer. Writers may alternate freely: 0/0, 1/0, 0/1
    // (writer/line) passes, while 0/1 before 0/0 fails because 0 was due.
    std::vector<int> nextLine(writerCount, 0);
    for (const std::string& line : written) {
        int writer = -1;
        int number = -1;
        const std::string message = messageOf(line);
        // Only the start of the message is scanned, to learn whose line it is. The failure text is
        // cut to 80 characters because a line runs to over 2000.
        ASSERT_EQ(std::sscanf(message.c_str(), "writer %d line %d", &writer, &number), 2) << line.substr(0, 80);
        // Both bounds are asserted before the number is used as an index, since a garbled line
        // could yield any value.
        ASSERT_GE(writer, 0);
        ASSERT_LT(writer, writerCount);
        EXPECT_EQ(number, nextLine[writer]++);
        // The message is rebuilt in full and compared, so a piece of another line anywhere inside
        // the filler shows.
        EXPECT_EQ(message,
                  "writer " + std::to_string(writer) + " line " + std::to_string(number) + " " + Filler + " end");
    }
}

TEST_F(LogLibrary, EachOperationWritesOneLineWithItsLevelTheCallerValuesAndTheExpandedMessage) {
    Log::writeMessage(2048, 7, "loadInProc");
    Log::writeDebug(2048, 7, "LoadLibrary-%s", "C:\\Program Files\\P.dll");
    // The values -1 and 4294967295 show that the first is printed as signed and the second as
    // unsigned.
    Log::writeError(-1, 4294967295u, "code %d", -5);

    const std::string ids =
        " pid " + std::to_string(GetCurrentProcessId()) + " tid " + std::to_string(GetCurrentThreadId()) + " ";
    const std::vector<std::string> expected = {
        ids + "MESSAGE 2048/7 loadInProc",
        ids + "DEBUG 2048/7 LoadLibrary-C:\\Program Files\\P.dll",
        ids + "ERROR -1/4294967295 code -5",
    };
    const std::vector<std::string> written = lines();
    // Asserted before the loop, which indexes both vectors by the same number.
    ASSERT_EQ(written.size(), expected.size()) << contents();
    for (std::size_t index = 0; index < expected.size(); ++index) {
        // "YYYY-MM-DD HH:MM:SS.mmm" is 23 bytes.
        EXPECT_TRUE(
            std::regex_match(written[index].substr(0, 23), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")))
            << written[index];
        // The time is checked only for its form, but everything after it must match exactly, the
        // spaces around the ids included.
        EXPECT_EQ(written[index].substr(23), expected[index]);
    }
}

// A file that another writer left inside a line gets the line end before
// the next line, and only then: both bytes of the end are read, so a lone
// CR or LF inside a message is no end.
TEST_F(LogLibrary, AFileLeftInsideALineGetsTheLineEndBeforeTheNextLine) {
    struct Row {
        const char* name;
        std::string held;
        bool endsALine;
    };
    const Row rows[] = {
        {"one byte", "e", false},
        {"no end", "earlier", false},
        {"cut after its CR", "earlier\r", false},
        {"a CR inside", "earlier\rx", false},
        {"a bare LF", "earlier\n", false},
        {"a whole line", "earlier\r\n", true},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = pathNamed("_" + std::to_string(index++));
        ASSERT_FALSE(path.empty());
        {
            std::ofstream existing(path, std::ios::binary);
            existing << row.held;
        }
        SetEnvironmentVariableA(LogFileVariable, path.c_str());
        Log::writeMessage(2048, 7, "after");
        SetEnvironmentVariableA(LogFileVariable, nullptr);
        Log::writeMessage(2048, 7, "lets the file go");
        const std::string written = vexa::test::readFileBytes(path);
        DeleteFileA(path.c_str());

        const std::string start = row.endsALine ? row.held : row.held + "\r\n";
        ASSERT_EQ(written.compare(0, start.size(), start), 0) << ::testing::PrintToString(written);
        const std::vector<std::string> after = vexa::test::splitLogLines(written.substr(start.size()));
        ASSERT_EQ(after.size(), 1u) << ::testing::PrintToString(written);
        EXPECT_EQ(messageOf(after[0]), "after");
    }
}

TEST_F(LogLibrary, MessageBytesPassUnchangedAndAreAppendedToWhatTheFileHeld) {
    {
        // The inner block closes the stream, so the line is in the file before the library writes.
        // Binary mode keeps the line ending as spelled.
        std::ofstream existing(path_, std::ios::binary);
        existing << "earlier line\r\n";
    }
    // GBK for 解析配置文件失败, and bytes that no code page conversion keeps.
    const std::string gbk = "\xbd\xe2\xce\xf6\xc5\xe4\xd6\xc3\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc-loadOutProc";
    // Passed as an argument below, so its two percent signs must both come out: only the format
    // string is expanded. The GBK text is itself the format, which works because none of its bytes
    // is a percent sign.
    const std::string raw = "\x80\xff\x01 %%";
    Log::writeError(2048, 7, gbk.c_str());
    Log::writeError(2048, 7, "%s", raw.c_str());

    const std::vector<std::string> written = lines();
    ASSERT_EQ(written.size(), 3u) << contents();
    EXPECT_EQ(written[0], "earlier line");
    EXPECT_EQ(messageOf(written[1]), gbk);
    EXPECT_EQ(messageOf(written[2]), raw);
}

TEST_F(LogLibrary, AMessageFarLongerThanAnyLineBufferIsWrittenWhole) {
    // With the 12 characters of "LoadLibrary-" the message is 300012 bytes long.
    const std::string path(300000, 'p');
    Log::writeDebug(2048, 7, "LoadLibrary-%s", path.c_str());

    const std::vector<std::string> written = lines();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(messageOf(written[0]), "LoadLibrary-" + path);
}

TEST_F(LogLibrary, LinesOfConcurrentThreadsNeverInterleave) {
    constexpr int ThreadCount = 8;
    std::vector<std::thread> threads;
    threads.reserve(ThreadCount);
    for (int thread = 0; thread < ThreadCount; ++thread) {
        // The number is captured by value, since the loop changes it while the threads are already
        // running.
        threads.emplace_back([thread] { writeLines(thread); });
    }
    for (std::thread& thread : threads) {
        // Every writer has to be finished before the file is read and its lines are counted.
        thread.join();
    }
    expectWholeLinesInWriterOrder(lines(), ThreadCount);
}

// Opens on every way out of the test, so that no copy waits for it in vain.
class WritersGate {
public:
    WritersGate() : name_("vexa_log_library_test_gate_" + std::to_string(GetCurrentProcessId())) {
        event_.reset(CreateEventA(nullptr, TRUE, FALSE, name_.c_str()));
        SetEnvironmentVariableA(GateVariable, name_.c_str());
    }
    ~WritersGate() {
        SetEnvironmentVariableA(GateVariable, nullptr);
        open();
    }
    WritersGate(const WritersGate&) = delete;
    WritersGate& operator=(const WritersGate&) = delete;

    explicit operator bool() const { return static_cast<bool>(event_); }
    void open() const { SetEvent(event_.get()); }

private:
    std::string name_;
    vexa::UniqueHandle event_;
};

TEST_F(LogLibrary, LinesOfConcurrentProcessesAndTheirThreadsNeverInterleave) {
    constexpr int ProcessCount = 4;
    constexpr DWORD WritersBoundMs = 120000;
    const WritersGate gate;
    ASSERT_TRUE(gate);
    std::vector<vexa::UniqueHandle> writers;
    std::vector<HANDLE> processes;
    for (int writer = 0; writer < ProcessCount; ++writer) {
        // The copies inherit this environment, the log file and the gate included.
        vexa::UniqueHandle started =
            vexa::test::startProgramCopy("LogWriter.*", WriterVariable, std::to_string(writer));
        EXPECT_TRUE(started) << "writer " << writer << " did not start: error " << GetLastError();
        if (!started) {
            break;
        }
        processes.push_back(started.get());
        writers.push_back(std::move(started));
    }
    gate.open();

    // Every writer that started has ended before the test does, also when
    // one did not start or one outlasts the bound, so that none writes on
    // into the next test's log.
    const DWORD waited =
        WaitForMultipleObjects(static_cast<DWORD>(processes.size()), processes.data(), TRUE, WritersBoundMs);
    if (waited == WAIT_TIMEOUT) {
        for (HANDLE process : processes) {
            TerminateProcess(process, 1);
        }
        WaitForMultipleObjects(static_cast<DWORD>(processes.size()), processes.data(), TRUE, WritersBoundMs);
    }
    ASSERT_NE(waited, static_cast<DWORD>(WAIT_TIMEOUT));
    ASSERT_EQ(writers.size(), static_cast<std::size_t>(ProcessCount));
    for (HANDLE process : processes) {
        DWORD exitCode = 1;
        GetExitCodeProcess(process, &exitCode);
        EXPECT_EQ(exitCode, 0u);
    }
    expectWholeLinesInWriterOrder(lines(), ProcessCount * ThreadsPerProcess);
}

// Not a test of its own: the body of each process that the test above
// starts. Skipped in every other run.
TEST(LogWriter, WritesItsLinesWhenStartedAsAWriter) {
    char writer[16] = {};
    if (GetEnvironmentVariableA(WriterVariable, writer, sizeof writer) == 0) {
        GTEST_SKIP()
            << "runs only in the processes that LinesOfConcurrentProcessesAndTheirThreadsNeverInterleave starts";
    }
    char gateName[128] = {};
    ASSERT_NE(GetEnvironmentVariableA(GateVariable, gateName, sizeof gateName), 0u);
    const vexa::UniqueHandle gate(OpenEventA(SYNCHRONIZE, FALSE, gateName));
    ASSERT_TRUE(gate);
    const int process = std::atoi(writer);
    std::vector<std::thread> threads;
    threads.reserve(ThreadsPerProcess);
    for (int thread = 0; thread < ThreadsPerProcess; ++thread) {
        threads.emplace_back([&gate, process, thread] {
            WaitForSingleObject(gate.get(), GateBoundMs);
            writeLines(process * ThreadsPerProcess + thread);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// A copy of this program that holds the log file's lock, as a writer in the
// middle of its line does, until it is ended. Ends it on every way out.
class LockHolder {
public:
    // `unfinishedLine`: bytes the holder appends, without a line end, once
    // it holds the lock.
    explicit LockHolder(const std::string& unfinishedLine)
        : eventName_("vexa_log_library_test_holder_" + std::to_string(GetCurrentProcessId())) {
        holding_.reset(CreateEventA(nullptr, TRUE, FALSE, eventName_.c_str()));
        SetEnvironmentVariableA(HolderBytesVariable, unfinishedLine.c_str());
        process_ = vexa::test::startProgramCopy("LockHolderCopy.*", HolderVariable, eventName_);
        SetEnvironmentVariableA(HolderBytesVariable, nullptr);
    }
    ~LockHolder() { end(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // True once the copy holds the lock.
    bool awaitHolding() const {
        if (!holding_ || !process_) {
            return false;
        }
        const HANDLE events[] = {holding_.get(), process_.get()};
        return WaitForMultipleObjects(2, events, FALSE, GateBoundMs) == WAIT_OBJECT_0;
    }
    // Every thread of the copy stops where it is, the lock held.
    bool suspend() const {
        using SuspendFunction = LONG(NTAPI*)(HANDLE process);
        const auto suspendProcess = reinterpret_cast<SuspendFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtSuspendProcess")));
        return suspendProcess != nullptr && suspendProcess(process_.get()) == 0;
    }
    // Killed, as a writer can be in the middle of its line.
    void end() {
        if (process_) {
            TerminateProcess(process_.get(), 1);
            WaitForSingleObject(process_.get(), GateBoundMs);
            process_.reset();
        }
    }

private:
    std::string eventName_;
    vexa::UniqueHandle holding_;
    vexa::UniqueHandle process_;
};

// The body of the copy that LockHolder starts; skipped in every other run.
TEST(LockHolderCopy, HoldsTheLockUntilEnded) {
    char eventName[128] = {};
    if (GetEnvironmentVariableA(HolderVariable, eventName, sizeof eventName) == 0) {
        GTEST_SKIP() << "runs only in the process that LockHolder starts";
    }
    char path[MAX_PATH] = {};
    ASSERT_NE(GetEnvironmentVariableA(LogFileVariable, path, sizeof path), 0u);
    char unfinished[256] = {};
    GetEnvironmentVariableA(HolderBytesVariable, unfinished, sizeof unfinished);
    const vexa::UniqueHandle file(CreateFileA(path, FILE_READ_DATA | FILE_APPEND_DATA,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    const vexa::UniqueHandle lock(vexa::log_file_lock::open(file.get()));
    ASSERT_TRUE(lock);
    ASSERT_EQ(WaitForSingleObject(lock.get(), GateBoundMs), WAIT_OBJECT_0);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), unfinished, static_cast<DWORD>(std::strlen(unfinished)), &written, nullptr));
    const vexa::UniqueHandle holding(OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName));
    ASSERT_TRUE(holding);
    SetEvent(holding.get());
    // Until the test ends this process; never longer than the test may run.
    Sleep(10 * GateBoundMs);
}

// Lines written while another process holds the file's lock and is stopped
// there: each waits a bounded time, once, and none is lost or cut.
TEST_F(LogLibrary, AWriterStoppedWhileItHoldsTheLockHoldsUpNoOtherForEver) {
    constexpr int ThreadCount = 3;
    constexpr int LinesPerThread = 20;
    LockHolder holder("");
    ASSERT_TRUE(holder.awaitHolding());
    ASSERT_TRUE(holder.suspend());

    // The writers are waited for with a bound, so that a wait for ever shows
    // as a failure; the holder's end then lets them go.
    std::vector<std::thread> threads;
    threads.reserve(ThreadCount);
    const vexa::UniqueHandle written(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    for (int thread = 0; thread < ThreadCount; ++thread) {
        threads.emplace_back([thread] {
            for (int line = 0; line < LinesPerThread; ++line) {
                Log::writeMessage(2048, 7, "writer %d line %d %s end", thread, line, Filler.c_str());
            }
        });
    }
    std::thread watcher([&threads, &written] {
        for (std::thread& thread : threads) {
            thread.join();
        }
        SetEvent(written.get());
    });
    const DWORD waited = WaitForSingleObject(written.get(), GateBoundMs);
    holder.end();
    watcher.join();
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the writers waited for the stopped holder";

    const std::vector<std::string> all = lines();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(ThreadCount * LinesPerThread));
    std::vector<int> nextLine(ThreadCount, 0);
    for (const std::string& line : all) {
        int writer = -1;
        int number = -1;
        ASSERT_EQ(std::sscanf(messageOf(line).c_str(), "writer %d line %d", &writer, &number), 2) << line.substr(0, 80);
        ASSERT_GE(writer, 0);
        ASSERT_LT(writer, ThreadCount);
        EXPECT_EQ(number, nextLine[static_cast<std::size_t>(writer)]++);
        EXPECT_EQ(messageOf(line),
                  "writer " + std::to_string(writer) + " line " + std::to_string(number) + " " + Filler + " end");
    }
}

// A writer killed in the middle of its line leaves it without its end; the
// next writer's line stands on a line of its own, whole, after it.
TEST_F(LogLibrary, ALineCutByAKilledWriterDoesNotSwallowTheNextLine) {
    Log::writeMessage(2048, 7, "before");
    {
        LockHolder holder("2027-01-05 03:00:00.000 pid 1 tid 1 MESSAGE 2048/7 cut in the mid");
        ASSERT_TRUE(holder.awaitHolding());
        holder.end();
    }
    Log::writeMessage(2048, 7, "after");

    const std::vector<std::string> written = lines();
    ASSERT_EQ(written.size(), 3u) << contents();
    EXPECT_EQ(messageOf(written[0]), "before");
    EXPECT_EQ(messageOf(written[1]), "cut in the mid");
    EXPECT_EQ(messageOf(written[2]), "after");
}

TEST_F(LogLibrary, EachLineGoesToTheFileTheVariableNamesAtItsCallAndAFileLeftBehindIsLetGo) {
    const std::string other = pathNamed("_other");
    ASSERT_FALSE(other.empty());
    DeleteFileA(other.c_str());
    Log::writeMessage(2048, 7, "first");
    SetEnvironmentVariableA(LogFileVariable, other.c_str());
    Log::writeMessage(2048, 7, "second");
    SetEnvironmentVariableA(LogFileVariable, path_.c_str());
    Log::writeMessage(2048, 7, "third");
    SetEnvironmentVariableA(LogFileVariable, other.c_str());
    Log::writeMessage(2048, 7, "fourth");

    const std::vector<std::string> here = lines();
    ASSERT_EQ(here.size(), 2u) << contents();
    EXPECT_EQ(messageOf(here[0]), "first");
    EXPECT_EQ(messageOf(here[1]), "third");
    const std::vector<std::string> there = vexa::test::splitLogLines(vexa::test::readFileBytes(other));
    ASSERT_EQ(there.size(), 2u);
    EXPECT_EQ(messageOf(there[0]), "second");
    EXPECT_EQ(messageOf(there[1]), "fourth");

    // The library writes elsewhere now, so it must hold this file no more:
    // under Wine a deleted file that a handle still holds keeps its name.
    EXPECT_TRUE(DeleteFileA(path_.c_str()));
    EXPECT_EQ(GetFileAttributesA(path_.c_str()), INVALID_FILE_ATTRIBUTES);
    // And the file it holds can be deleted under it, as the host deletes its own.
    EXPECT_TRUE(DeleteFileA(other.c_str())) << GetLastError();
    SetEnvironmentVariableA(LogFileVariable, path_.c_str());
    Log::writeMessage(2048, 7, "fifth");
    EXPECT_EQ(GetFileAttributesA(other.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_EQ(lines().size(), 1u) << contents();
    EXPECT_EQ(messageOf(lines()[0]), "fifth");
}

// A relative name is taken in the current directory of each call, as a
// program that opened the file afresh for every line would take it.
TEST_F(LogLibrary, ARelativeNameIsTakenInTheCurrentDirectoryOfEachLine) {
    const std::string first = vexa::support::temporaryFolder();
    const std::string second = first + "vexa_log_library_test_" + std::to_string(GetCurrentProcessId()) + "_cwd";
    ASSERT_TRUE(CreateDirectoryA(second.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::string name = path_.substr(first.size());
    const std::string elsewhere = second + "\\" + name;
    DeleteFileA(elsewhere.c_str());
    SetEnvironmentVariableA(LogFileVariable, name.c_str());
    {
        const vexa::test::CurrentDirectory inFirst(first);
        ASSERT_TRUE(inFirst.isSet());
        Log::writeMessage(2048, 7, "first");
    }
    {
        const vexa::test::CurrentDirectory inSecond(second);
        ASSERT_TRUE(inSecond.isSet());
        Log::writeMessage(2048, 7, "second");
    }
    // Lets the file go, so that it and its folder can be removed.
    SetEnvironmentVariableA(LogFileVariable, nullptr);
    Log::writeMessage(2048, 7, "to the debugger");
    const std::vector<std::string> there = vexa::test::splitLogLines(vexa::test::readFileBytes(elsewhere));
    DeleteFileA(elsewhere.c_str());
    RemoveDirectoryA(second.c_str());

    const std::vector<std::string> here = lines();
    ASSERT_EQ(here.size(), 1u) << contents();
    EXPECT_EQ(messageOf(here[0]), "first");
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(messageOf(there[0]), "second");
}

// The name's bytes in the ANSI code page, whatever their count of UTF-16
// units: under code page 936 the two GBK characters of 日志 are four bytes
// and two units, and a name counted in units loses its last two bytes. Run
// under code page 936 by a test of its own (log_library_gbk_code_page).
TEST_F(LogLibrary, ANameInTheAnsiCodePageIsTakenWhole) {
    const std::string gbkName = "\xc8\xd5\xd6\xbe.txt";
    const std::string named = pathNamed("_") + gbkName;
    const std::string cut = named.substr(0, named.size() - 2);
    DeleteFileA(named.c_str());
    DeleteFileA(cut.c_str());
    SetEnvironmentVariableA(LogFileVariable, named.c_str());
    Log::writeMessage(2048, 7, "named in the ANSI code page");
    SetEnvironmentVariableA(LogFileVariable, nullptr);
    Log::writeMessage(2048, 7, "to the debugger");

    const std::vector<std::string> written = vexa::test::splitLogLines(vexa::test::readFileBytes(named));
    const bool cutExists = GetFileAttributesA(cut.c_str()) != INVALID_FILE_ATTRIBUTES;
    DeleteFileA(named.c_str());
    DeleteFileA(cut.c_str());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(messageOf(written[0]), "named in the ANSI code page");
    EXPECT_FALSE(cutExists);
}

// The variable read while another thread keeps changing its length: every
// read gives one of the values it had, never the empty text of an unset
// variable, also when it grew between the read of its size and the read of
// its text.
TEST(LogFileVariable, ReadWhileItGrowsGivesAValueItHad) {
    constexpr int Reads = 20000;
    const std::string shortValue = "C:\\a.log";
    const std::string longValue = "C:\\" + std::string(200, 'b') + ".log";
    SetEnvironmentVariableA(LogFileVariable, shortValue.c_str());
    std::atomic<bool> reading{true};
    std::thread changer([&] {
        while (reading.load()) {
            SetEnvironmentVariableA(LogFileVariable, longValue.c_str());
            SetEnvironmentVariableA(LogFileVariable, shortValue.c_str());
        }
    });
    int otherReads = 0;
    std::string other;
    for (int read = 0; read < Reads; ++read) {
        const std::string value = vexa::logFilePath();
        if (value != shortValue && value != longValue) {
            ++otherReads;
            other = value;
        }
    }
    reading.store(false);
    changer.join();
    SetEnvironmentVariableA(LogFileVariable, nullptr);
    EXPECT_EQ(otherReads, 0) << "for instance \"" << other << "\"";
}

// Makes the run of the test above under code page 936 fail when the code
// page it asks for is not the one the process got.
TEST(AnsiCodePage, IsTheOneTheRunAsksFor) {
    char asked[16] = {};
    if (GetEnvironmentVariableA("VEXA_TEST_ANSI_CODE_PAGE", asked, sizeof asked) == 0) {
        GTEST_SKIP() << "runs only where VEXA_TEST_ANSI_CODE_PAGE names the code page the run asks for";
    }
    EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(asked)));
}

TEST_F(LogLibrary, TheCallersLastErrorSurvivesLoggingAndAnUnwritableFileIsNoFailure) {
    SetEnvironmentVariableA(LogFileVariable, "Z:\\no such folder\\for the log\\test.log");
    // Set right before the logging call, because setting the environment variable may itself
    // change the last error.
    SetLastError(ERROR_PIPE_BUSY);
    Log::writeError(2048, 7, "%d", 231);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));

    SetEnvironmentVariableA(LogFileVariable, path_.c_str());
    // A different code from the one above, so an error left over from the first half cannot pass
    // for this one. This half covers a write that succeeds.
    SetLastError(ERROR_FILE_NOT_FOUND);
    Log::writeMessage(2048, 7, "after");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Only "after" is in the file: the message that could not be written is not kept and added
    // later.
    EXPECT_EQ(lines().size(), 1u);
}

class DebuggerTexts;
// The one that listens now, if any.
DebuggerTexts* listeningTexts = nullptr;

// The texts that this thread hands to OutputDebugStringA while the object
// lives, as a debugger would see them: OutputDebugStringA raises them as an
// exception first, which a vectored handler sees and lets pass.
class DebuggerTexts {
public:
    DebuggerTexts() : thread_(GetCurrentThreadId()) {
        listeningTexts = this;
        handler_ = AddVectoredExceptionHandler(1, catchText);
    }
    ~DebuggerTexts() {
        RemoveVectoredExceptionHandler(handler_);
        listeningTexts = nullptr;
    }
    DebuggerTexts(const DebuggerTexts&) = delete;
    DebuggerTexts& operator=(const DebuggerTexts&) = delete;

    const std::vector<std::string>& texts() const { return texts_; }

private:
    static LONG CALLBACK catchText(EXCEPTION_POINTERS* exception) {
        const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
        DebuggerTexts* const listening = listeningTexts;
        if (record.ExceptionCode == DBG_PRINTEXCEPTION_C && record.NumberParameters >= 2 && listening != nullptr &&
            GetCurrentThreadId() == listening->thread_) {
            const auto length = static_cast<std::size_t>(record.ExceptionInformation[0]);
            // The text's address, handed over as a number.
            const char* text = nullptr;
            std::memcpy(&text, &record.ExceptionInformation[1], sizeof text);
            // The length counts the terminating NUL.
            listening->texts_.emplace_back(text, length == 0 ? 0 : length - 1);
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }

    DWORD thread_;
    void* handler_ = nullptr;
    std::vector<std::string> texts_;
};

struct UnwritableName {
    std::string name;
    // Made in the temporary folder, from a name of this process's own.
    std::string (*make)(const std::string& scratchName);
};

std::string scratchName() {
    const std::string folder = vexa::support::temporaryFolder();
    return folder.empty() ? ""
                          : folder + "vexa_log_library_test_" + std::to_string(GetCurrentProcessId()) + "_unwritable";
}

class UnwritableLogFile : public LogLibrary, public ::testing::WithParamInterface<UnwritableName> {};

// Said once, with the name, however many lines follow; the lines go to the
// debugger as they do without the variable, so none is lost to it.
TEST_P(UnwritableLogFile, IsSaidOnceAndItsLinesGoToTheDebugger) {
    const std::string scratch = scratchName();
    ASSERT_FALSE(scratch.empty());
    const std::string name = GetParam().make(scratch);
    ASSERT_FALSE(name.empty());
    SetEnvironmentVariableA(LogFileVariable, name.c_str());
    std::vector<std::string> texts;
    {
        const DebuggerTexts debugger;
        for (int line = 0; line < 3; ++line) {
            Log::writeError(2048, 7, "line %d", line);
        }
        texts = debugger.texts();
    }
    RemoveDirectoryA(scratch.c_str());
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].rfind("VexaLog: the log file ", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find("cannot be written"), std::string::npos) << texts[0];
    for (int line = 0; line < 3; ++line) {
        const std::string& text = texts[static_cast<std::size_t>(line) + 1];
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(messageOf(text.substr(0, text.size() - 2)), "line " + std::to_string(line));
    }
}

std::string aFolder(const std::string& scratch) {
    return CreateDirectoryA(scratch.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS ? scratch : "";
}
std::string aMissingFolder(const std::string& scratch) {
    return scratch + "\\test.log";
}
std::string theNullDevice(const std::string&) {
    return "NUL";
}
std::string theConsole(const std::string&) {
    return "CON";
}

INSTANTIATE_TEST_SUITE_P(LogLibrary, UnwritableLogFile,
                         ::testing::Values(UnwritableName{"Folder", aFolder},
                                           UnwritableName{"InAMissingFolder", aMissingFolder},
                                           UnwritableName{"NullDevice", theNullDevice},
                                           UnwritableName{"Console", theConsole}),
                         vexa::support::RowName{});

// The lock that a stopped writer holds is the one of log_file_lock.h, which
// every kind of the stand-in takes, so the lines wait for it: past the bound
// that is said once, with the file's name, and the lines are written all
// the same. A stand-in that took a lock of its own would neither wait nor
// say anything.
TEST_F(LogLibrary, ALockHeldPastTheBoundIsSaidOnceAndTheLinesAreWrittenWithoutIt) {
    LockHolder holder("");
    ASSERT_TRUE(holder.awaitHolding());
    ASSERT_TRUE(holder.suspend());
    std::vector<std::string> texts;
    {
        const DebuggerTexts debugger;
        Log::writeMessage(2048, 7, "first");
        Log::writeMessage(2048, 7, "second");
        texts = debugger.texts();
    }
    holder.end();

    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0].rfind("VexaLog: another writer has held the lock of " + path_ + " for over ", 0), 0u)
        << texts[0];
    const std::vector<std::string> written = lines();
    ASSERT_EQ(written.size(), 2u) << contents();
    EXPECT_EQ(messageOf(written[0]), "first");
    EXPECT_EQ(messageOf(written[1]), "second");
}

// A lock found stuck is that file's: the first line of another file waits
// for that file's own lock and says so when it too is held past the bound,
// rather than trying it without waiting, writing without it unsaid.
TEST_F(LogLibrary, ALockFoundStuckIsForgottenWithItsFile) {
    const std::string other = pathNamed("_other");
    ASSERT_FALSE(other.empty());
    DeleteFileA(other.c_str());
    std::vector<std::string> texts;
    {
        const DebuggerTexts debugger;
        {
            LockHolder holder("");
            ASSERT_TRUE(holder.awaitHolding());
            ASSERT_TRUE(holder.suspend());
            Log::writeMessage(2048, 7, "first");
        }
        SetEnvironmentVariableA(LogFileVariable, other.c_str());
        LockHolder otherHolder("");
        ASSERT_TRUE(otherHolder.awaitHolding());
        ASSERT_TRUE(otherHolder.suspend());
        Log::writeMessage(2048, 7, "second");
        otherHolder.end();
        texts = debugger.texts();
    }
    const std::string otherContents = vexa::test::readFileBytes(other);
    SetEnvironmentVariableA(LogFileVariable, nullptr);
    Log::writeMessage(2048, 7, "lets the other file go");
    DeleteFileA(other.c_str());

    // Only the other file's notice is certain: under Wine a new file may
    // take the identity, and so the lock, of an earlier test's file, which
    // a stand-in may still know as stuck.
    const std::string otherNotice = "VexaLog: another writer has held the lock of " + other + " for over ";
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().rfind(otherNotice, 0), 0u) << ::testing::PrintToString(texts);
    const std::vector<std::string> written = vexa::test::splitLogLines(otherContents);
    ASSERT_EQ(written.size(), 1u) << otherContents;
    EXPECT_EQ(messageOf(written[0]), "second");
}

TEST_F(LogLibrary, WithoutTheVariableNothingGoesToAFile) {
    SetEnvironmentVariableA(LogFileVariable, nullptr);
    Log::writeError(2048, 7, "to the debugger");
    // SetUp deleted the file, so its absence shows that the call created none.
    EXPECT_EQ(GetFileAttributesA(path_.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(LogLibrary, ALineWithoutTheVariableLetsTheFileGo) {
    Log::writeMessage(2048, 7, "to the file");
    SetEnvironmentVariableA(LogFileVariable, nullptr);
    Log::writeMessage(2048, 7, "to the debugger");
    // Under Wine a deleted file that a handle still holds keeps its name.
    EXPECT_TRUE(DeleteFileA(path_.c_str()));
    EXPECT_EQ(GetFileAttributesA(path_.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
