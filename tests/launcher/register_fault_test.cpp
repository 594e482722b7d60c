// Register files that are odd or change under the launcher, end to end
// through runPlugin: sizes around the read's limit, NUL and random bytes,
// and a register that another thread keeps rewriting while launches run.
// Every launch either starts the plugin with its lines or fails with the
// register line alone.
#include "tests/helpers/abandonable_task.h"
#include "tests/helpers/selector_values.h"
#include "tests/helpers/starting_gate.h"
#include "tests/helpers/test_rows.h"
#include "tests/launcher/launch_log_lines.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/test_runtime_control.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vexa::test;
using vexa::support::RowName;
using vexa::support::operator<<;

constexpr int PluginNumber = 7;
// The launcher reads at most this many bytes of the register.
constexpr std::size_t RegisterReadLimit = 6999;
const std::string RootEndTag = "</PluginsRegisterList>";

// The lines of a launch of the good plugin that did or did not get past the lookup.
std::vector<LogLine> launchLines(bool started) {
    return started ? inProcessLaunchLines(inProgramFolder(GoodPlugin))
                   : std::vector<LogLine>{registerLookupFailedLine()};
}

// The register of the good plugin, its last byte the root end tag's '>'.
std::string goodRegister() {
    std::string document = registerDocument({{PluginNumber, inProgramFolder(GoodPlugin), {"InProcess"}}});
    document.erase(document.find_last_not_of('\n') + 1);
    return document;
}

// The same register, exactly `size` bytes long: blanks before the root end
// tag, so that the document only ends at its last byte.
std::string goodRegisterOfSize(std::size_t size) {
    std::string document = goodRegister();
    document.insert(document.size() - RootEndTag.size(), size - document.size(), ' ');
    return document;
}

// Markup that breaks any document it is read into.
std::string brokenTail(std::size_t size) {
    return std::string(size, '<');
}

// --- Register sizes and bytes ---

struct RegisterBytesCase {
    const char* name;
    std::string (*bytes)();
    bool started;
};

class RegisterBytes : public LauncherTest, public ::testing::WithParamInterface<RegisterBytesCase> {};

TEST_P(RegisterBytes, DecideTheLaunchAndItsLines) {
    const RegisterBytesCase& row = GetParam();
    ASSERT_TRUE(install_.writeFile(RegisterFileName, row.bytes()));

    EXPECT_EQ(runPlugin(PluginNumber, AnyModeValue, NoParameterValue), row.started);
    EXPECT_EQ(log_.lines(), launchLines(row.started));
    EXPECT_EQ(launchCalls(GoodPlugin), row.started ? "create;init;run;" : "");
}

constexpr std::size_t MegabyteRegisterSize = 1000000;
// Any fixed seed: the engine's output is the same on every platform.
constexpr std::mt19937::result_type RandomBytesSeed = 20240607;

std::string randomBytes() {
    std::mt19937 engine(RandomBytesSeed);
    std::string bytes(RegisterReadLimit, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(engine() & 0xFF);
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    RunPlugin, RegisterBytes,
    ::testing::Values(
        RegisterBytesCase{"Empty", [] { return std::string(); }, false},
        RegisterBytesCase{"ValidOf6999Bytes", [] { return goodRegisterOfSize(RegisterReadLimit); }, true},
        // The root end tag's '>' is byte 7000, which is not read.
        RegisterBytesCase{"DocumentEndingAtByte7000", [] { return goodRegisterOfSize(RegisterReadLimit + 1); }, false},
        RegisterBytesCase{"Of1000000BytesValidInTheFirst6999",
                          [] {
                              return goodRegisterOfSize(RegisterReadLimit) +
                                     brokenTail(MegabyteRegisterSize - RegisterReadLimit);
                          },
                          true},
        RegisterBytesCase{"Of1000000BytesEndingAtTheLast", [] { return goodRegisterOfSize(MegabyteRegisterSize); },
                          false},
        RegisterBytesCase{"NulAfterTheDocument", [] { return goodRegister() + '\0' + brokenTail(100); }, true},
        RegisterBytesCase{"NulBeforeTheRootEndTag",
                          [] {
                              std::string bytes = goodRegister();
                              return bytes.insert(bytes.size() - RootEndTag.size(), 1, '\0');
                          },
                          false},
        RegisterBytesCase{"RandomBytes", randomBytes, false}),
    RowName{});

// --- A register rewritten while launches run ---

// Replaces the register's bytes; the platform's error code, or ERROR_SUCCESS.
using RegisterReplacement = DWORD (*)(const std::string& installDirectory, const std::string& bytes);

DWORD writeWholeFile(const std::string& path, const std::string& bytes, DWORD shareMode) {
    const vexa::UniqueHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, shareMode, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return GetLastError();
    }
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        return GetLastError();
    }
    return written == bytes.size() ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

std::string registerPathIn(const std::string& installDirectory) {
    return installDirectory + "\\" + RegisterFileName;
}

// Shared as the C library's fopen shares, which the launcher's read uses:
// neither keeps the other out, and a launch may read the file empty
// (truncated, not yet written) or whole.
constexpr DWORD ShareLikeFopen = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD ShareNothing = 0;

DWORD rewriteInPlace(const std::string& installDirectory, const std::string& bytes) {
    return writeWholeFile(registerPathIn(installDirectory), bytes, ShareLikeFopen);
}

// While it writes, the launcher's fopen fails with a sharing violation, and
// the rewrite fails with one while a launch has the file open.
DWORD rewriteInPlaceExclusively(const std::string& installDirectory, const std::string& bytes) {
    return writeWholeFile(registerPathIn(installDirectory), bytes, ShareNothing);
}

// Written beside it, then moved over it: a launch reads the old or the new
// file whole, but the move is refused (access denied) while a launch has the
// register open, since fopen does not share the file for deletion.
DWORD replaceByMove(const std::string& installDirectory, const std::string& bytes) {
    const std::string next = registerPathIn(installDirectory) + ".next";
    const DWORD written = writeWholeFile(next, bytes, ShareNothing);
    if (written != ERROR_SUCCESS) {
        return written;
    }
    return MoveFileExA(next.c_str(), registerPathIn(installDirectory).c_str(), MOVEFILE_REPLACE_EXISTING)
               ? ERROR_SUCCESS
               : GetLastError();
}

struct RewriteCase {
    const char* name;
    RegisterReplacement replace;
};

// Each side goes on until the other has done its least: the launches run
// all along the rewrites, and both versions are written while they run.
constexpr int LeastLaunches = 300;
constexpr int LeastWritesOfEachVersion = 100;

// What the two threads share; kept alive by both, so that an abandoned one
// never outlives it.
struct RaceState {
    StartingGate gate{2};
    std::atomic<bool> writerHasDoneItsLeast{false};
    std::atomic<bool> launchesEnded{false};
    // Set when the test gives up, so that an abandoned thread stops.
    std::atomic<bool> givenUp{false};
};

struct WriterTally {
    int validWrites = 0;
    int brokenWrites = 0;
    // Failed replacements by the platform's error code.
    std::map<DWORD, int> failures;
};

std::ostream& operator<<(std::ostream& stream, const WriterTally& tally) {
    stream << tally.validWrites << " valid and " << tally.brokenWrites << " broken registers written";
    for (const auto& [error, count] : tally.failures) {
        stream << ", " << count << " replacements failed with error " << error;
    }
    return stream;
}

class RewrittenRegister : public LauncherTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(RewrittenRegister, EveryLaunchStartsOrFailsAtTheLookup) {
    const RegisterReplacement replace = GetParam().replace;
    const std::string valid = goodRegister();
    // The same register with its root end tag misspelt.
    const std::string broken = valid.substr(0, valid.size() - RootEndTag.size()) + "</PluginsRegisterLis>";
    ASSERT_EQ(replace(installDirectory(), valid), static_cast<DWORD>(ERROR_SUCCESS));
    const auto state = std::make_shared<RaceState>();

    AbandonableTask<WriterTally> writer([state, replace, directory = installDirectory(), valid, broken] {
        WriterTally tally;
        state->gate.arriveAndWait();
        while (!state->launchesEnded && !state->givenUp) {
            const bool writeValid = (tally.validWrites + tally.brokenWrites) % 2 == 0;
            const DWORD error = replace(directory, writeValid ? valid : broken);
            if (error != ERROR_SUCCESS) {
                ++tally.failures[error];
                continue;
            }
            ++(writeValid ? tally.validWrites : tally.brokenWrites);
            if (tally.validWrites >= LeastWritesOfEachVersion && tally.brokenWrites >= LeastWritesOfEachVersion) {
                state->writerHasDoneItsLeast = true;
            }
        }
        return tally;
    });
    AbandonableTask<std::vector<char>> launches([state, run = runPlugin_] {
        // char rather than bool: a result per launch, in order.
        std::vector<char> results;
        state->gate.arriveAndWait();
        while ((results.size() < static_cast<std::size_t>(LeastLaunches) || !state->writerHasDoneItsLeast) &&
               !state->givenUp) {
            results.push_back(static_cast<char>(run(PluginNumber, AnyModeValue, NoParameterValue)));
        }
        state->launchesEnded = true;
        return results;
    });

    const std::optional<std::vector<char>> results = launches.resultWithin(std::chrono::milliseconds(TestWaitBoundMs));
    state->launchesEnded = true;
    const std::optional<WriterTally> tally = writer.resultWithin(std::chrono::milliseconds(TestWaitBoundMs));
    state->givenUp = true;
    ASSERT_TRUE(results) << "the launches did not end within the bound";
    ASSERT_TRUE(tally) << "the writer did not end within the bound";

    std::vector<LogLine> expected;
    std::string expectedCalls;
    int started = 0;
    for (const char result : *results) {
        const std::vector<LogLine> lines = launchLines(result != 0);
        expected.insert(expected.end(), lines.begin(), lines.end());
        if (result != 0) {
            expectedCalls += "create;init;run;";
            ++started;
        }
    }
    std::cout << GetParam().name << ": " << started << " of " << results->size() << " launches started; " << *tally
              << std::endl;
    RecordProperty("launches", static_cast<int>(results->size()));
    RecordProperty("started", started);
    EXPECT_EQ(log_.lines(), expected);
    EXPECT_EQ(launchCalls(GoodPlugin), expectedCalls);
}

INSTANTIATE_TEST_SUITE_P(RunPlugin, RewrittenRegister,
                         ::testing::Values(RewriteCase{"InPlace", rewriteInPlace},
                                           RewriteCase{"InPlaceExclusively", rewriteInPlaceExclusively},
                                           RewriteCase{"ByMove", replaceByMove}),
                         RowName{});

}  // namespace
