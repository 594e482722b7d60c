// The install directory in a 64-bit process: the product's 32-bit setup
// writes it into the registry's 32-bit view, and that is the view the
// library reads, whatever the 64-bit view holds. The values go into the real
// HKEY_LOCAL_MACHINE of the test prefix (a redirection to a key under
// HKEY_CURRENT_USER would not do: that hive has a single view).
#include "owners/unique_handle.h"
#include "support/win32/machine_install_directory.h"
#include "tests/helpers/selector_values.h"
#include "tests/helpers/test_rows.h"
#include "tests/launcher/launch_log_lines.h"
#include "tests/launcher/launcher_test_support.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace vexa::test;
using vexa::support::RowName;
using vexa::support::operator<<;

constexpr int PluginNumber = 3;

using vexa::support::MachineInstallDirectoryOverride;
using vexa::support::MachineRegistryView;

constexpr MachineRegistryView View32 = vexa::support::Machine32BitView;
constexpr MachineRegistryView View64 = vexa::support::Machine64BitView;

// Which directory each view names: the install with the plugin's register,
// a directory without a register, or nothing at all.
enum class Names { Nothing, Install, EmptyDirectory };

struct ViewCase {
    const char* name;
    Names view32;
    Names view64;
    bool started;
    // Only when the 32-bit view names a directory does the call get past the
    // registry read; then the register decides.
    bool registerLineOnly;
};

class RegistryViewOfTheInstallDirectory : public ::testing::TestWithParam<ViewCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(machine32_) << machine32_.error();
        ASSERT_TRUE(machine64_) << machine64_.error();
        ASSERT_EQ(machine32_.remove(), ERROR_SUCCESS);
        ASSERT_EQ(machine64_.remove(), ERROR_SUCCESS);
        ASSERT_TRUE(install_.create("vexa_view_install"));
        ASSERT_TRUE(empty_.create("vexa_view_empty"));
        ASSERT_TRUE(install_.writeFile(RegisterFileName,
                                       registerDocument({{PluginNumber, inProgramFolder(GoodPlugin), {"InProcess"}}})));
        ASSERT_TRUE(log_.start());
        runPlugin_ = launcherRunPlugin();
        ASSERT_NE(runPlugin_, nullptr);
    }

    std::string directory(Names names) const {
        return names == Names::Install ? install_.directory() : empty_.directory();
    }
    void name(const MachineInstallDirectoryOverride& view, Names names) const {
        if (names != Names::Nothing) {
            ASSERT_EQ(view.set(directory(names)), ERROR_SUCCESS);
        }
    }

    // Whatever the test prefix held in either view is put back when the
    // test ends, as the host's tests and the benchmarks have it.
    const MachineInstallDirectoryOverride machine32_{View32};
    const MachineInstallDirectoryOverride machine64_{View64};
    ScratchInstall install_{failTheTest};
    ScratchInstall empty_{failTheTest};
    LogCapture log_;
    RunPluginFunction runPlugin_ = nullptr;
};

TEST_P(RegistryViewOfTheInstallDirectory, DecidesWhichDirectoryIsRead) {
    const ViewCase& c = GetParam();
    name(machine32_, c.view32);
    name(machine64_, c.view64);
    // The prefix keeps the two views apart, as 64-bit Windows does: a value
    // written into one alone is not in the other.
    ASSERT_EQ(View32.holdsKey(), c.view32 != Names::Nothing);
    ASSERT_EQ(View64.holdsKey(), c.view64 != Names::Nothing);

    EXPECT_EQ(runPlugin_(PluginNumber, InProcessOnlyValue, NoParameterValue), c.started);

    if (c.started) {
        EXPECT_EQ(log_.lines(), inProcessLaunchLines(inProgramFolder(GoodPlugin)));
    } else if (c.registerLineOnly) {
        EXPECT_EQ(log_.lines(), std::vector<LogLine>{registerLookupFailedLine()});
    } else {
        EXPECT_FALSE(log_.fileExists()) << log_.contents();
    }
}

INSTANTIATE_TEST_SUITE_P(RunPlugin, RegistryViewOfTheInstallDirectory,
                         ::testing::Values(ViewCase{"Only32BitViewIsRead", Names::Install, Names::Nothing, true, false},
                                           ViewCase{"Only64BitViewIsNotRead", Names::Nothing, Names::Install, false,
                                                    false},
                                           ViewCase{"The32BitViewWinsOverAnother64BitValue", Names::Install,
                                                    Names::EmptyDirectory, true, false},
                                           ViewCase{"The64BitValueIsIgnoredWhenThe32BitOneNamesAnotherDirectory",
                                                    Names::EmptyDirectory, Names::Install, false, true}),
                         RowName{});

}  // namespace
