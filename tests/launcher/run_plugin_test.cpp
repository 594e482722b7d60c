// runPlugin as a host calls it, through LoadLibraryA and GetProcAddress: what
// it makes of the install directory in the registry, how the selector and
// the register's run modes choose the launch, and the exact GBK log lines of
// every way a launch ends.
#include "tests/helpers/selector_values.h"
#include "tests/helpers/test_rows.h"
#include "tests/helpers/win32/current_directory.h"
#include "tests/launcher/launch_log_lines.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/launcher/test_runtime_control.h"

#include <climits>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vexa::test;
using vexa::support::RowName;
using vexa::support::operator<<;

constexpr int PluginNumber = 7;

const std::string InProcessMode = "InProcess";
const std::string OutProcessMode = "OutProcess";

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class RunPlugin : public LauncherTest {
protected:
    void registerPlugin(const std::string& fullPath, const std::vector<std::string>& runModes) {
        writeRegister({{PluginNumber, fullPath, runModes}});
    }
    void registerGoodPlugin(const std::vector<std::string>& runModes = {InProcessMode}) {
        registerPlugin(inProgramFolder(GoodPlugin), runModes);
    }
};

// --- The install directory in the registry ---

// The bytes a row stores, made from the test's own install directory.
using ValueBytes = std::function<std::string(const std::string& installDirectory)>;

struct RegistryValue {
    std::string name;
    std::function<LONG(ScratchRegistry& registry, const std::string& installDirectory)> store;
};

RegistryValue storedAs(std::string name, DWORD type, ValueBytes bytes) {
    return {std::move(name),
            [type, bytes = std::move(bytes)](ScratchRegistry& registry, const std::string& installDirectory) {
                return registry.setInstallDirectoryValue(type, bytes(installDirectory));
            }};
}

RegistryValue storedText(std::string name, ValueBytes text) {
    return storedAs(std::move(name), REG_SZ, [text = std::move(text)](const std::string& installDirectory) {
        return text(installDirectory) + '\0';
    });
}

ValueBytes fixed(std::string bytes) {
    return [bytes = std::move(bytes)](const std::string&) { return bytes; };
}

std::string folderName(const std::string& path) {
    return path.substr(path.find_last_of('\\') + 1);
}
std::string parentFolder(const std::string& path) {
    return path.substr(0, path.find_last_of('\\'));
}

// `values`, then each length from `shortest` to `longest` stored twice: as
// REG_SZ with its terminator, and as exactly that many bytes without one.
// The texts are absolute paths, so that their length alone decides.
std::vector<RegistryValue> withValuesOfLengths(std::vector<RegistryValue> values, std::size_t shortest,
                                               std::size_t longest) {
    for (std::size_t length = shortest; length <= longest; ++length) {
        const std::string text = "C:\\" + std::string(length - 3, 'a');
        const std::string digits = std::to_string(length);
        values.push_back(storedText("Of" + digits + "Characters", fixed(text)));
        values.push_back(storedAs("Raw" + digits + "BytesWithoutTerminator", REG_SZ, fixed(text)));
    }
    return values;
}

// The buffer holds 259 characters and the NUL; the lengths around it.
constexpr std::size_t LongestAccepted = 259;
constexpr std::size_t ShortestAroundTheLimit = LongestAccepted - 4;
constexpr std::size_t LongestAroundTheLimit = LongestAccepted + 3;

// A value that names no absolute folder, or that is no text at all, is
// treated like a missing one: nothing is logged before the install directory
// is known, so a host without the product installed gets no log file. The
// current directory is the install directory's parent and the register lies
// in the install directory, so every relative form and every wrongly typed
// copy of its path below would find a working register if it were taken.
class RefusedInstallDirectory : public RunPlugin, public ::testing::WithParamInterface<RegistryValue> {};

TEST_P(RefusedInstallDirectory, GivesFalseWithoutAnyLogFile) {
    registerGoodPlugin();
    const CurrentDirectory besideTheInstall(parentFolder(installDirectory()));
    ASSERT_TRUE(besideTheInstall.isSet());
    ASSERT_EQ(installDirectory().compare(1, 2, ":\\"), 0) << installDirectory();
    ASSERT_EQ(GetParam().store(registry_, installDirectory()), ERROR_SUCCESS);

    EXPECT_FALSE(runPlugin(PluginNumber, AnyModeValue, NoParameterValue));
    EXPECT_FALSE(log_.fileExists()) << log_.contents();
    EXPECT_EQ(launchCalls(GoodPlugin), "");
}

// Each of these bytes read as text would spell "A", a folder in the current directory.
const std::string DwordSpellingA("\x41\0\0\0", 4);
const std::string QwordSpellingA("\x41\0\0\0\0\0\0\0", 8);

INSTANTIATE_TEST_SUITE_P(
    RunPlugin, RefusedInstallDirectory,
    ::testing::ValuesIn(withValuesOfLengths(
        {RegistryValue{"KeyAbsent",
                       [](ScratchRegistry& registry, const std::string&) { return registry.removeInstallDirectory(); }},
         RegistryValue{"DefaultValueAbsent", [](ScratchRegistry& registry,
                                                const std::string&) { return registry.removeInstallDirectoryValue(); }},
         storedAs("ZeroBytes", REG_SZ, fixed("")), storedText("Empty", fixed("")),
         storedText("Of1000Characters", fixed("C:\\" + std::string(997, 'a'))),
         // Relative forms, each naming the install directory from the current one.
         storedText("FolderName", folderName),
         storedText("DotFolderName", [](const std::string& path) { return ".\\" + folderName(path); }),
         storedText("DriveRelative", [](const std::string& path) { return path.substr(0, 2) + folderName(path); }),
         storedText("RootRelative", [](const std::string& path) { return path.substr(2); }),
         storedText("TwoBackslashesAlone", fixed("\\\\")),
         storedText("ThreeBackslashes", [](const std::string& path) { return "\\\\" + path.substr(2); }),
         // The install directory's path, in a type that is not text.
         storedAs("Binary", REG_BINARY, [](const std::string& path) { return path + '\0'; }),
         storedAs("NoType", REG_NONE, [](const std::string& path) { return path + '\0'; }),
         storedAs("DwordSpellingA", REG_DWORD, fixed(DwordSpellingA)),
         storedAs("QwordSpellingA", REG_QWORD, fixed(QwordSpellingA))},
        LongestAccepted + 1, LongestAroundTheLimit)),
    RowName{});

// The text types, and the absolute forms of a path, are taken as they are.
class InstallDirectoryOfTextType : public RunPlugin, public ::testing::WithParamInterface<RegistryValue> {};

TEST_P(InstallDirectoryOfTextType, LaunchesFromIt) {
    registerGoodPlugin();
    ASSERT_EQ(GetParam().store(registry_, installDirectory()), ERROR_SUCCESS);

    EXPECT_TRUE(runPlugin(PluginNumber, AnyModeValue, NoParameterValue));
    EXPECT_EQ(log_.lines(), inProcessLaunchLines(inProgramFolder(GoodPlugin)));
}

INSTANTIATE_TEST_SUITE_P(
    RunPlugin, InstallDirectoryOfTextType,
    ::testing::Values(storedText("Text", [](const std::string& path) { return path; }),
                      storedAs("TextWithoutTerminator", REG_SZ, [](const std::string& path) { return path; }),
                      // Handed over unexpanded; an absolute path needs no expansion.
                      storedAs("ExpandableText", REG_EXPAND_SZ, [](const std::string& path) { return path + '\0'; }),
                      // The first of the texts counts.
                      storedAs("MultipleTexts", REG_MULTI_SZ,
                               [](const std::string& path) { return path + '\0' + "C:\\elsewhere" + '\0' + '\0'; }),
                      storedText("ForwardSlashAfterTheDrive",
                                 [](const std::string& path) { return path.substr(0, 2) + "/" + path.substr(3); }),
                      storedText("ExtendedLengthPrefix", [](const std::string& path) { return "\\\\?\\" + path; })),
    RowName{});

// Absolute values that fit are taken, however odd: the lookup is reached,
// shown by its failure line, as no register lies where they point.
class AcceptedInstallDirectory : public RunPlugin, public ::testing::WithParamInterface<RegistryValue> {};

TEST_P(AcceptedInstallDirectory, ReachesTheRegisterLookup) {
    ASSERT_EQ(GetParam().store(registry_, installDirectory()), ERROR_SUCCESS);

    EXPECT_FALSE(runPlugin(PluginNumber, AnyModeValue, NoParameterValue));
    EXPECT_EQ(log_.lines(), std::vector<LogLine>{registerLookupFailedLine()});
}

// Up to 259, with or without a terminator: a raw 259 bytes leave the last
// byte of the buffer for the NUL. A server path is absolute as well.
INSTANTIATE_TEST_SUITE_P(RunPlugin, AcceptedInstallDirectory,
                         ::testing::ValuesIn(withValuesOfLengths({storedText("ServerPath",
                                                                             fixed("\\\\nosuchserver\\share"))},
                                                                 ShortestAroundTheLimit, LongestAccepted)),
                         RowName{});

// --- The register lookup ---

struct LookupFailure {
    const char* name;
    bool writeRegister;
    int number;
    int selector;
};

class FailedLookup : public RunPlugin, public ::testing::WithParamInterface<LookupFailure> {};

TEST_P(FailedLookup, LogsTheRegisterLineAlone) {
    const LookupFailure& failure = GetParam();
    if (failure.writeRegister) {
        registerGoodPlugin({InProcessMode, OutProcessMode});
    }

    EXPECT_FALSE(runPlugin(failure.number, failure.selector, NoParameterValue));
    EXPECT_EQ(log_.lines(), std::vector<LogLine>{registerLookupFailedLine()});
    EXPECT_EQ(launchCalls(GoodPlugin), "");
}

INSTANTIATE_TEST_SUITE_P(RunPlugin, FailedLookup,
                         ::testing::Values(LookupFailure{"RegisterFileMissing", false, PluginNumber, AnyModeValue},
                                           LookupFailure{"NumberNotRegistered", true, PluginNumber + 1, AnyModeValue},
                                           LookupFailure{"Selector3", true, PluginNumber, 3},
                                           LookupFailure{"SelectorMinus1", true, PluginNumber, -1},
                                           LookupFailure{"Selector5175", true, PluginNumber, 5175},
                                           LookupFailure{"Selector5177", true, PluginNumber, 5177}),
                         RowName{});

// --- Which launch the selector and the run modes choose ---

enum class Launch { InProcess, OutOfProcess, None };

struct SelectorCase {
    const char* name;
    std::vector<std::string> runModes;
    int selector;
    Launch expected;
};

class SelectorChoosesLaunch : public RunPlugin, public ::testing::WithParamInterface<SelectorCase> {};

TEST_P(SelectorChoosesLaunch, EndToEnd) {
    const SelectorCase& selectorCase = GetParam();
    registerGoodPlugin(selectorCase.runModes);
    ASSERT_TRUE(TestRuntimeControl::installInto(installDirectory()));
    constexpr int Parameter = 3;

    const bool started = runPlugin(PluginNumber, selectorCase.selector, Parameter);

    switch (selectorCase.expected) {
        case Launch::InProcess:
            EXPECT_TRUE(started);
            EXPECT_EQ(log_.lines(), inProcessLaunchLines(inProgramFolder(GoodPlugin)));
            EXPECT_EQ(launchCalls(GoodPlugin), "create;setParameter(3);init;run;");
            break;
        case Launch::OutOfProcess:
            // The test runtime answers with the plugin number; nothing of the
            // in-process launch may happen on the way.
            EXPECT_TRUE(started);
            EXPECT_EQ(log_.lines(), answeredLines(PluginNumber));
            EXPECT_EQ(launchCalls(GoodPlugin), "");
            break;
        case Launch::None:
            EXPECT_FALSE(started);
            EXPECT_EQ(log_.lines(), std::vector<LogLine>{registerLookupFailedLine()});
            EXPECT_EQ(launchCalls(GoodPlugin), "");
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    RunPlugin, SelectorChoosesLaunch,
    ::testing::Values(
        SelectorCase{"InOnly_Any", {InProcessMode}, AnyModeValue, Launch::InProcess},
        SelectorCase{"InOnly_InProcessOnly", {InProcessMode}, InProcessOnlyValue, Launch::InProcess},
        SelectorCase{"InOnly_OutProcessOnly", {InProcessMode}, OutOfProcessOnlyValue, Launch::None},
        SelectorCase{"InOnly_Force", {InProcessMode}, ForcedInProcessValue, Launch::InProcess},
        SelectorCase{"OutOnly_Any", {OutProcessMode}, AnyModeValue, Launch::OutOfProcess},
        SelectorCase{"OutOnly_InProcessOnly", {OutProcessMode}, InProcessOnlyValue, Launch::None},
        SelectorCase{"OutOnly_OutProcessOnly", {OutProcessMode}, OutOfProcessOnlyValue, Launch::OutOfProcess},
        SelectorCase{"OutOnly_Force", {OutProcessMode}, ForcedInProcessValue, Launch::InProcess},
        SelectorCase{"OutThenIn_Any", {OutProcessMode, InProcessMode}, AnyModeValue, Launch::OutOfProcess},
        SelectorCase{"OutThenIn_InProcessOnly", {OutProcessMode, InProcessMode}, InProcessOnlyValue, Launch::InProcess},
        SelectorCase{
            "OutThenIn_OutProcessOnly", {OutProcessMode, InProcessMode}, OutOfProcessOnlyValue, Launch::OutOfProcess},
        SelectorCase{"OutThenIn_Force", {OutProcessMode, InProcessMode}, ForcedInProcessValue, Launch::InProcess},
        SelectorCase{"InThenOut_Any", {InProcessMode, OutProcessMode}, AnyModeValue, Launch::InProcess},
        SelectorCase{"InThenOut_InProcessOnly", {InProcessMode, OutProcessMode}, InProcessOnlyValue, Launch::InProcess},
        SelectorCase{
            "InThenOut_OutProcessOnly", {InProcessMode, OutProcessMode}, OutOfProcessOnlyValue, Launch::OutOfProcess},
        SelectorCase{"InThenOut_Force", {InProcessMode, OutProcessMode}, ForcedInProcessValue, Launch::InProcess},
        // Forcing does not look at the run modes, so it needs none.
        SelectorCase{"NoRunMode_Any", {}, AnyModeValue, Launch::None},
        SelectorCase{"NoRunMode_Force", {}, ForcedInProcessValue, Launch::InProcess}),
    RowName{});

// --- How an in-process launch fails ---

// Paths are written with <bin> and <install> for the two folders, the
// failure text with <path> for the module path the launcher tried.
struct InProcessFailure {
    const char* name;
    const char* registeredPath;
    const char* triedPath;
    const char* failureText;
    const char* module;
    const char* expectedCalls;
    bool moduleStaysLoaded;
};

class FailedInProcessLaunch : public RunPlugin, public ::testing::WithParamInterface<InProcessFailure> {
protected:
    std::string resolved(const std::string& path) const {
        return replaceAll(replaceAll(path, "<bin>", programFolder()), "<install>", installDirectory());
    }
};

TEST_P(FailedInProcessLaunch, LogsItsCauseThenTheLaunchLine) {
    const InProcessFailure& failure = GetParam();
    registerPlugin(resolved(failure.registeredPath), {InProcessMode});
    const std::string triedPath = resolved(failure.triedPath);

    EXPECT_FALSE(runPlugin(PluginNumber, AnyModeValue, 9));

    std::vector<LogLine> expected = inProcessLaunchLines(triedPath);
    expected.push_back(errorLine(replaceAll(failure.failureText, "<path>", triedPath)));
    expected.push_back(inProcessLaunchFailedLine());
    EXPECT_EQ(log_.lines(), expected);
    EXPECT_EQ(launchCalls(failure.module), failure.expectedCalls);
    if (failure.moduleStaysLoaded) {
        // The plugin may have started threads of its own before failing.
        EXPECT_NE(GetModuleHandleA(failure.module), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RunPlugin, FailedInProcessLaunch,
    ::testing::Values(InProcessFailure{"ModuleFileMissing", "<install>\\NoSuchPlugin.dll",
                                       "<install>\\NoSuchPlugin.dll", "加载<path>失败", "NoSuchPlugin.dll", "", false},
                      // A bare name must not be left to the DLL search, which would find
                      // the good plugin beside this program.
                      InProcessFailure{"BareNameNotInInstallDirectory", GoodPlugin, "<install>\\TestPluginGood.dll",
                                       "加载<path>失败", GoodPlugin, "", false},
                      InProcessFailure{"FactoryMisnamed", "<bin>\\TestPluginMisnamedFactory.dll",
                                       "<bin>\\TestPluginMisnamedFactory.dll", "获得createPlugintInstance地址失败",
                                       MisnamedFactoryPlugin, "", true},
                      InProcessFailure{"FactoryReturnsNull", "<bin>\\TestPluginNullFactory.dll",
                                       "<bin>\\TestPluginNullFactory.dll", "创建插件对象失败", NullFactoryPlugin,
                                       "create;", true},
                      InProcessFailure{"InitFails", "<bin>\\TestPluginInitFails.dll", "<bin>\\TestPluginInitFails.dll",
                                       "pPlug->init()失败", InitFailsPlugin, "create;setParameter(9);init;", true},
                      InProcessFailure{"RunFails", "<bin>\\TestPluginRunFails.dll", "<bin>\\TestPluginRunFails.dll",
                                       "pPlug->run()失败", RunFailsPlugin, "create;setParameter(9);init;run;", true}),
    RowName{});

// --- Successful in-process launches ---

struct ParameterCase {
    const char* name;
    int parameter;
    const char* expectedCalls;
};

class ParameterReachesPlugin : public RunPlugin, public ::testing::WithParamInterface<ParameterCase> {};

TEST_P(ParameterReachesPlugin, BeforeInitUnlessZero) {
    registerGoodPlugin();

    EXPECT_TRUE(runPlugin(PluginNumber, AnyModeValue, GetParam().parameter));
    EXPECT_EQ(log_.lines(), inProcessLaunchLines(inProgramFolder(GoodPlugin)));
    EXPECT_EQ(launchCalls(GoodPlugin), GetParam().expectedCalls);
}

INSTANTIATE_TEST_SUITE_P(
    RunPlugin, ParameterReachesPlugin,
    ::testing::Values(ParameterCase{"Zero", 0, "create;init;run;"},
                      ParameterCase{"Five", 5, "create;setParameter(5);init;run;"},
                      ParameterCase{"MinusSeven", -7, "create;setParameter(-7);init;run;"},
                      ParameterCase{"IntMin", INT_MIN, "create;setParameter(-2147483648);init;run;"},
                      ParameterCase{"IntMax", INT_MAX, "create;setParameter(2147483647);init;run;"}),
    RowName{});

TEST_F(RunPlugin, TheSamePluginTwiceKeepsItsModuleLoadedAndMakesASecondObject) {
    registerGoodPlugin();

    EXPECT_TRUE(runPlugin(PluginNumber, AnyModeValue, NoParameterValue));
    EXPECT_TRUE(runPlugin(PluginNumber, AnyModeValue, NoParameterValue));

    const std::vector<LogLine> once = inProcessLaunchLines(inProgramFolder(GoodPlugin));
    std::vector<LogLine> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(log_.lines(), twice);
    // Unloaded in between, the module would have lost the first launch's
    // record and attached again.
    EXPECT_EQ(launchCalls(GoodPlugin), "create;init;run;create;init;run;");
}

TEST_F(RunPlugin, ARelativeFullPathIsFoundInTheInstallDirectory) {
    // A name of its own, so that neither the loader nor GetModuleHandleA can
    // take it for the good plugin loaded from the bin folder.
    const std::string copyName = "RelativeGoodPlugin.dll";
    ASSERT_TRUE(install_.createSubdirectory("Plugins"));
    const std::string copyPath = installDirectory() + "\\Plugins\\" + copyName;
    ASSERT_TRUE(CopyFileA(inProgramFolder(GoodPlugin).c_str(), copyPath.c_str(), TRUE));
    registerPlugin("Plugins\\" + copyName, {InProcessMode});

    EXPECT_TRUE(runPlugin(PluginNumber, AnyModeValue, NoParameterValue));
    EXPECT_EQ(log_.lines(), inProcessLaunchLines(copyPath));
    // Unloaded again below, so each run of this test loads the copy afresh.
    EXPECT_EQ(pluginCalls(copyName), "attach;create;init;run;");
    EXPECT_EQ(launchCalls(GoodPlugin), "");

    // The test plugin starts no threads, so the copy may be unloaded and its
    // file go with the scratch directory.
    if (const HMODULE copy = GetModuleHandleA(copyName.c_str())) {
        FreeLibrary(copy);
    }
}

// --- The bytes of the log texts ---

// The other tests build their expected lines through toGbk; these pin that
// route to bytes taken from iconv, so a wrong conversion cannot hide a wrong
// launcher text.
TEST(LogTextEncoding, UsesTheGbkBytesOfTheLauncherTexts) {
    EXPECT_EQ(toGbk("失败"), "\xCA\xA7\xB0\xDC");
    EXPECT_EQ(toGbk("解析配置文件失败"), "\xBD\xE2\xCE\xF6\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC");
    EXPECT_EQ(toGbk("pPlug->run()"), "pPlug->run()");
}

TEST_F(RunPlugin, WritesTheRegisterLineAsRawGbkBytes) {
    EXPECT_FALSE(runPlugin(PluginNumber, AnyModeValue, NoParameterValue));

    const LogLine expected{"ERROR", "2048/7",
                           "\xBD\xE2\xCE\xF6\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC-loadOutProc"};
    EXPECT_EQ(log_.lines(), std::vector<LogLine>{expected});
}

}  // namespace
