// The log library stand-in: one whole line per call, in the order and with
// the bytes it was given, whoever writes at the same time.
#include "launcher/contracts/log.h"
#include "launcher/contracts/log_file.h"
#include "owners/unique_handle.h"
#include "support/win32/temporary_folder.h"
#include "tests/helpers/log_file.h"
#include "tests/helpers/win32/current_directory.h"
#include "tests/helpers/win32/program_copy.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using vexa::LogFileVariable;
// Set for the copies of this program that the process test starts.
constexpr const char* WriterVariable = "VEXA_LOG_TEST_WRITER";
// Names the event that lets the copies' threads write, all at once: a copy
// starts far more slowly than it writes its lines.
constexpr const char* GateVariable = "VEXA_LOG_TEST_GATE";
constexpr DWORD GateBoundMs = 60000;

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
    return parsed.parsed ? parsed.message : "<no prefix: " + line + ">";
}

// Each writing process writes from this many threads at once, so that lines
// meet both within a process and between processes.
constexpr int ThreadsPerProcess = 3;

void writeLines(int writer) {
    for (int line = 0; line < LinesPerWriter; ++line) {
        Log::writeMessage(2048, 7, "writer %d line %d %s end", writer, line, Filler.c_str());
    }
}

// Every line whole, each writer's lines all there and in its own order.
void expectWholeLinesInWriterOrder(const std::vector<std::string>& written, int writerCount) {
    ASSERT_EQ(written.size(), static_cast<std::size_t>(writerCount * LinesPerWriter));
    std::vector<int> nextLine(writerCount, 0);
    for (const std::string& line : written) {
        int writer = -1;
        int number = -1;
        const std::string message = messageOf(line);
        ASSERT_EQ(std::sscanf(message.c_str(), "writer %d line %d", &writer, &number), 2) << line.substr(0, 80);
        ASSERT_GE(writer, 0);
        ASSERT_LT(writer, writerCount);
        EXPECT_EQ(number, nextLine[writer]++);
        EXPECT_EQ(message,
                  "writer " + std::to_string(writer) + " line " + std::to_string(number) + " " + Filler + " end");
    }
}

TEST_F(LogLibrary, EachOperationWritesOneLineWithItsLevelTheCallerValuesAndTheExpandedMessage) {
    Log::writeMessage(2048, 7, "loadInProc");
    Log::writeDebug(2048, 7, "LoadLibrary-%s", "C:\\Program Files\\P.dll");
    Log::writeError(-1, 4294967295u, "code %d", -5);

    const std::string ids =
        " pid " + std::to_string(GetCurrentProcessId()) + " tid " + std::to_string(GetCurrentThreadId()) + " ";
    const std::vector<std::string> expected = {
        ids + "MESSAGE 2048/7 loadInProc",
        ids + "DEBUG 2048/7 LoadLibrary-C:\\Program Files\\P.dll",
        ids + "ERROR -1/4294967295 code -5",
    };
    const std::vector<std::string> written = lines();
    ASSERT_EQ(written.size(), expected.size()) << contents();
    for (std::size_t index = 0; index < expected.size(); ++index) {
        // "YYYY-MM-DD HH:MM:SS.mmm" is 23 bytes.
        EXPECT_TRUE(
            std::regex_match(written[index].substr(0, 23), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")))
            << written[index];
        EXPECT_EQ(written[index].substr(23), expected[index]);
    }
}

TEST_F(LogLibrary, MessageBytesPassUnchangedAndAreAppendedToWhatTheFileHeld) {
    {
        std::ofstream existing(path_, std::ios::binary);
        existing << "earlier line\r\n";
    }
    // GBK for 解析配置文件失败, and bytes that no code page conversion keeps.
    const std::string gbk = "\xbd\xe2\xce\xf6\xc5\xe4\xd6\xc3\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc-loadOutProc";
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
        threads.emplace_back([thread] { writeLines(thread); });
    }
    for (std::thread& thread : threads) {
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

TEST_F(LogLibrary, TheCallersLastErrorSurvivesLoggingAndAnUnwritableFileIsNoFailure) {
    SetEnvironmentVariableA(LogFileVariable, "Z:\\no such folder\\for the log\\test.log");
    SetLastError(ERROR_PIPE_BUSY);
    Log::writeError(2048, 7, "%d", 231);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));

    SetEnvironmentVariableA(LogFileVariable, path_.c_str());
    SetLastError(ERROR_FILE_NOT_FOUND);
    Log::writeMessage(2048, 7, "after");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(lines().size(), 1u);
}

TEST_F(LogLibrary, WithoutTheVariableNothingGoesToAFile) {
    SetEnvironmentVariableA(LogFileVariable, nullptr);
    Log::writeError(2048, 7, "to the debugger");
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
