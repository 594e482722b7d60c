// The install directory in a 64-bit process: the product's 32-bit setup
// writes it into the registry's 32-bit view, and that is the view the
// library reads, whatever the 64-bit view holds. The values go into the real
// HKEY_LOCAL_MACHINE of the test prefix (a redirection to a key under
// HKEY_CURRENT_USER would not do: that hive has a single view).
#include "owners/unique_handle.h"
#include "tests/launcher/launch_log_lines.h"
#include "tests/launcher/launcher_test_support.h"
#include "support/test_rows.h"
#include "support/win32/machine_install_directory.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace vexa::test;
using vexa::support::RowName;
using vexa::support::operator<<;

constexpr int pluginNumber = 3;
constexpr int inProcessOnly = 1;
constexpr int noParameter = 0;

using vexa::support::MachineRegistryView;

constexpr MachineRegistryView view32 = vexa::support::machine32BitView;
constexpr MachineRegistryView view64 = vexa::support::machine64BitView;

// Which directory each view names: the install with the plugin's register,
// a directory without a register, or nothing at all.
enum class Names { nothing, install, emptyDirectory };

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
        clearBothViews();
        ASSERT_TRUE(install_.create("vexa_view_install"));
        ASSERT_TRUE(empty_.create("vexa_view_empty"));
        ASSERT_TRUE(install_.writeFile(registerFileName,
                                       registerDocument({{pluginNumber, inProgramFolder(goodPlugin), {"InProcess"}}})));
        ASSERT_TRUE(log_.start());
        runPlugin_ = launcherRunPlugin();
        ASSERT_NE(runPlugin_, nullptr);
    }
    void TearDown() override { clearBothViews(); }

    static void clearBothViews() {
        view32.remove();
        view64.remove();
    }

    std::string directory(Names names) const {
        return names == Names::install ? install_.directory() : empty_.directory();
    }
    void name(const MachineRegistryView& view, Names names) const {
        if (names != Names::nothing) {
            ASSERT_EQ(view.set(directory(names)), ERROR_SUCCESS);
        }
    }

    ScratchInstall install_{failTheTest};
    ScratchInstall empty_{failTheTest};
    LogCapture log_;
    RunPluginFunction runPlugin_ = nullptr;
};

TEST_P(RegistryViewOfTheInstallDirectory, DecidesWhichDirectoryIsRead) {
    const ViewCase& c = GetParam();
    name(view32, c.view32);
    name(view64, c.view64);
    // The prefix keeps the two views apart, as 64-bit Windows does: a value
    // written into one alone is not in the other.
    ASSERT_EQ(view32.holdsKey(), c.view32 != Names::nothing);
    ASSERT_EQ(view64.holdsKey(), c.view64 != Names::nothing);

    EXPECT_EQ(runPlugin_(pluginNumber, inProcessOnly, noParameter), c.started);

    if (c.started) {
        EXPECT_EQ(log_.lines(), inProcessLaunchLines(inProgramFolder(goodPlugin)));
    } else if (c.registerLineOnly) {
        EXPECT_EQ(log_.lines(), std::vector<LogLine>{registerLookupFailedLine()});
    } else {
        EXPECT_FALSE(log_.fileExists()) << log_.contents();
    }
}

INSTANTIATE_TEST_SUITE_P(
    RunPlugin, RegistryViewOfTheInstallDirectory,
    ::testing::Values(
        ViewCase{"Only32BitViewIsRead", Names::install, Names::nothing, true, false},
        ViewCase{"Only64BitViewIsNotRead", Names::nothing, Names::install, false, false},
        ViewCase{"The32BitViewWinsOverAnother64BitValue", Names::install, Names::emptyDirectory, true, false},
        ViewCase{"The64BitValueIsIgnoredWhenThe32BitOneNamesAnotherDirectory", Names::emptyDirectory, Names::install,
                 false, true}),
    RowName{});

}  // namespace
