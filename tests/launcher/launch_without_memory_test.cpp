// runPlugin compiled into this program, whose global new refuses on demand:
// every allocation of a whole launch refused in turn. Nothing may unwind out
// of the export; the call answers false with the lines written before the
// refusal and then the closing line of the step that was under way, the
// register's when no launch had begun. The log library and the plugins
// allocate in modules of their own, which no refusal reaches.
#include "tests/helpers/selector_values.h"
#include "tests/helpers/test_rows.h"
#include "tests/launcher/launch_log_lines.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/xml/refusable_allocations.h"

#include "launcher/plugin_launcher.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using namespace vexa::test;
using vexa::support::RowName;
using vexa::support::operator<<;
using vexa::xml::test::AllocationPlan;

constexpr int PluginNumber = 4;

struct Launch {
    std::string name;
    std::string runMode;
    // Whether the plugin starts when nothing is refused.
    bool starts;
};

// The size of the log file at the first refusal: how many of its lines the
// launch had written by then. Read without allocating.
struct LogSizeAtRefusal {
    const char* path;
    unsigned long long bytes = 0;
};

void noteLogSize(void* context) {
    auto& note = *static_cast<LogSizeAtRefusal*>(context);
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (GetFileAttributesExA(note.path, GetFileExInfoStandard, &attributes)) {
        note.bytes = static_cast<unsigned long long>(attributes.nFileSizeHigh) << 32 | attributes.nFileSizeLow;
    }
}

std::size_t linesIn(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
        ++count;
    }
    return count;
}

// The closing line of the step that the first of the lines begins.
LogLine closingLineAfter(const std::vector<LogLine>& written) {
    if (written.empty()) {
        return registerLookupFailedLine();
    }
    if (written.front() == messageLine("loadInProc")) {
        return inProcessLaunchFailedLine();
    }
    return outOfProcessLaunchFailedLine();
}

class LaunchWithoutMemory : public ::testing::TestWithParam<Launch> {
protected:
    void SetUp() override {
        ASSERT_EQ(registry_.create(), ERROR_SUCCESS);
        ASSERT_TRUE(install_.create("vexa_launch_without_memory"));
        ASSERT_EQ(registry_.setInstallDirectory(install_.directory()), ERROR_SUCCESS);
        // Out of process the install has no runtime, so that launch fails
        // at the runtime's start, having made the pipe and the command line.
        ASSERT_TRUE(install_.writeRegister(
            registerDocument({{PluginNumber, inProgramFolder(GoodPlugin), {GetParam().runMode}}})));
    }

    // One launch with allocations from `firstRefused` on refused: whether
    // it started, and whether a refusal came at all.
    bool launch(std::size_t firstRefused, bool& refusedAny, LogSizeAtRefusal& note) {
        AllocationPlan plan(firstRefused);
        plan.observeRefusal(noteLogSize, &note);
        const bool started = runPlugin(PluginNumber, AnyModeValue, NoParameterValue);
        plan.finish();
        refusedAny = plan.refused();
        EXPECT_FALSE(plan.overflowed());
        return started;
    }

    ScratchRegistry registry_;
    ScratchInstall install_{failTheTest};
    LogCapture log_;
};

// Refused from the first allocation on, then from the second, and so on,
// until a launch makes fewer allocations than the number refused. The first
// launch of the process also creates the register instance, whose refusal
// makes the lookup fail as well; a later launch tries to create it again.
TEST_P(LaunchWithoutMemory, ClosesTheStepUnderWayAndAnswersFalse) {
    for (std::size_t refused = 1;; ++refused) {
        SCOPED_TRACE("allocations from number " + std::to_string(refused) + " on refused");
        ASSERT_TRUE(log_.start());
        LogSizeAtRefusal note{log_.path().c_str()};
        bool refusedAny = false;
        const bool started = launch(refused, refusedAny, note);
        if (!refusedAny) {
            EXPECT_GT(refused, 1u) << "the program's global new does not reach the launch";
            EXPECT_EQ(started, GetParam().starts);
            break;
        }
        EXPECT_FALSE(started);

        const std::vector<LogLine> lines = log_.lines();
        const std::size_t writtenBefore = linesIn(log_.contents().substr(0, static_cast<std::size_t>(note.bytes)));
        ASSERT_LE(writtenBefore, lines.size());
        std::vector<LogLine> expected(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(writtenBefore));
        expected.push_back(closingLineAfter(expected));
        EXPECT_EQ(lines, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(RunPlugin, LaunchWithoutMemory,
                         ::testing::Values(Launch{"InProcess", "InProcess", true},
                                           Launch{"OutOfProcessWithoutRuntime", "OutProcess", false}),
                         RowName{});

}  // namespace
