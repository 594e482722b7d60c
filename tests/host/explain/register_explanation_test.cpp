// The register explanation: for each kind of register it must name the
// reason that decides, and its answer must be the library lookup's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/explain/register_explanation.h"
#include "launcher/plugin_register.h"
#include "launcher/run_plugin_arguments.h"
#include "support/register_text.h"
#include "support/scratch_install.h"
#include "tests/helpers/test_failure.h"

namespace vexa::host {
namespace {

using namespace vexa::support;
// Writes register texts into a scratch install directory, reads them back through readRegister and
// checks what is told about them. One reading feeds both sides: chooseLaunch decides for a number
// and a selector and collects its reasons, and describeRegister tells about the register as a
// whole, while describeChoice words the outcome of a choice. Lines and columns in the expected
// messages count from 1 in the text as written, so they depend on the exact layout that
// registerOf, entry and plugin produce. A change to that layout moves the numbers in many cases at
// once.
constexpr int AnyMode = AnyRunMode;
constexpr int InOnly = InProcessOnly;
constexpr int OutOnly = OutOfProcessOnly;
// Unlike the other three, this selector skips the RunMode children altogether, so an entry without
// a usable mode still starts under it. Messages show its value as 5176.
constexpr int Force = ForcedInProcess;

// Joins the two flags of a LaunchChoice into one expectation. NotStarted stands for accepted being
// false, and inProcess is then not looked at.
enum class Outcome { NotStarted, InProcess, OutOfProcess };

// One lookup in one register. The selector is a plain int so that a case can pass a value that
// none of the named selectors has, such as 7.
struct ChoiceCase {
    const char* name;
    std::string registerText;
    int number;
    int selector;
    Outcome outcome;
    // Each must appear among the reasons.
    std::vector<std::string> reasons;
};

// Ends each reason with a newline, the last one too, so a one-line fragment cannot match across
// two reasons. An exact comparison has to include that final newline; no reasons give an empty
// string.
std::string allReasons(const LaunchChoice& choice) {
    std::string joined;
    for (const std::string& reason : choice.reasons) {
        joined += reason + "\n";
    }
    return joined;
}

class RegisterExplanationTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without its
    // directory.
    void SetUp() override { ASSERT_TRUE(scratch_.create("vexa_explanation")); }

protected:
    // Replaces the register on disk and reads it at once. Calling it again within a test is fine,
    // as a reading holds its own text and does not look at the file again.
    RegisterReading readingOf(const std::string& registerText) const {
        scratch_.writeRegister(registerText);
        return readRegister(scratch_.directory());
    }

    // Runs the cases one after another in the same directory, each overwriting the register of the
    // one before. Expected reasons are looked for as fragments, in any order, and further reasons
    // do not fail a case.
    void checkChoices(const std::vector<ChoiceCase>& cases) const {
        for (const ChoiceCase& c : cases) {
            SCOPED_TRACE(c.name);
            const RegisterReading reading = readingOf(c.registerText);
            const LaunchChoice choice = chooseLaunch(reading, c.number, c.selector);
            const std::string reasons = allReasons(choice);
            EXPECT_EQ(choice.accepted, c.outcome != Outcome::NotStarted) << reasons;
            // A refused choice has no run mode to compare, so inProcess counts only once the
            // choice is accepted.
            if (choice.accepted) {
                EXPECT_EQ(choice.inProcess, c.outcome == Outcome::InProcess) << reasons;
            }
            for (const std::string& expected : c.reasons) {
                EXPECT_NE(reasons.find(expected), std::string::npos) << "missing: " << expected << "\n" << reasons;
            }
        }
    }

    ScratchInstall scratch_{failTheTest};
};

// Covers the two halves of a choice, the run mode and the module path. A path counts as absolute
// only if it holds ":\"; all others get the install directory and a backslash in front. That is
// why the server path is expected with three backslashes in a row: the joining one and its own
// two.
TEST_F(RegisterExplanationTest, NamesTheEntryAndRunModeTheLookupTakes) {
    const std::string twoModes = registerOf(entry("1", "C:\\Tools\\Viewer.dll") +
                                            entry("2", "Plugins\\Report.dll", {"OutProcess", "InProcess"}));
    // Modes are tried in document order and the first that the selector accepts wins. For plugin
    // 2, selector 0 takes OutProcess, selector 1 passes it over and takes InProcess, and 7 accepts
    // neither. Plugin 1 has no OutProcess, so selector 2 finds nothing and the plugin is not
    // started.
    checkChoices({
        {"first acceptable mode",
         twoModes,
         2,
         AnyMode,
         Outcome::OutOfProcess,
         {"entry 2 (line 4, column 3) is the first with Num 2",
          "RunMode \"OutProcess\" (line 4, column 62) is accepted by selector any (0)"}},
        {"selector skips a mode",
         twoModes,
         2,
         InOnly,
         Outcome::InProcess,
         {"RunMode \"OutProcess\" (line 4, column 62) is passed over: selector in-process (1) accepts only InProcess",
          "RunMode \"InProcess\" (line 4, column 91) is accepted by selector in-process (1)"}},
        {"no mode for the selector",
         twoModes,
         1,
         OutOnly,
         Outcome::NotStarted,
         {"is passed over: selector out-of-process (2) accepts only OutProcess",
          "no RunMode after FullPath is accepted by selector out-of-process (2)"}},
        {"a drive path stands",
         twoModes,
         1,
         AnyMode,
         Outcome::InProcess,
         {"its FullPath \"C:\\Tools\\Viewer.dll\" holds \":\\\" and is used as it stands"}},
        {"a relative path is joined",
         twoModes,
         2,
         AnyMode,
         Outcome::OutOfProcess,
         {"its FullPath \"Plugins\\Report.dll\" is taken relative to the install directory: " + scratch_.directory() +
          "\\Plugins\\Report.dll"}},
        {"a server path is joined",
         registerOf(entry("1", "\\\\server\\share\\P.dll")),
         1,
         AnyMode,
         Outcome::InProcess,
         {"its FullPath \"\\\\server\\share\\P.dll\" is taken relative to the install directory: " +
          scratch_.directory() +
          "\\\\\\server\\share\\P.dll; a server path (\\\\server\\...) is joined as well, as only a FullPath that "
          "holds \":\\\" is used as it stands: name the module by a drive letter mapped to the share"}},
        {"forced reads no mode",
         twoModes,
         2,
         Force,
         Outcome::InProcess,
         {"selector forced-in-process (5176) reads no RunMode and runs it in-process"}},
        {"selector outside the table",
         twoModes,
         2,
         7,
         Outcome::NotStarted,
         {"is passed over: selector 7 accepts no run mode"}},
        {"no such number", twoModes, 3, AnyMode, Outcome::NotStarted, {"no entry has Num 3"}},
    });
}

TEST_F(RegisterExplanationTest, NamesWhatMakesTheLookupPassOverAnEntryOrMode) {
    // The order of the children matters: only a RunMode after FullPath counts, so the one valid
    // mode here comes too early. The two behind it fail because values compare exactly, letter
    // case and leading blank included. Only the forced selector can start this entry.
    const std::string modesBeforePath = registerOf(plugin(runMode("InProcess") + num("4") + fullPath("C:\\P.dll") +
                                                          runMode("inprocess") + runMode(" OutProcess")));
    // The first entry with the number lacks a FullPath and the second is complete. The lookup
    // still fails, as it does not go on to a later entry with the same number.
    const std::string duplicate = registerOf(plugin(num("3") + runMode("InProcess")) + entry("3", "C:\\Second.dll"));
    // Three entries that no ordinary number reaches: one without Num, one too large for an int,
    // and one without digits. The last counts as 0, so asking for plugin 0 starts Zero.dll while
    // asking for 5 finds nothing.
    const std::string oddNumbers = registerOf(plugin(fullPath("C:\\NoNum.dll") + runMode("InProcess")) +
                                              entry("99999999999", "C:\\Huge.dll") + entry("abc", "C:\\Zero.dll"));
    // The later cases settle what an entry is: a direct child of the root named Plugin. The root's
    // own name does not matter, even if it is Plugin itself, and a Plugin inside a Group is not
    // found.
    checkChoices({
        {"mode before FullPath is never seen",
         modesBeforePath,
         4,
         AnyMode,
         Outcome::NotStarted,
         {"RunMode \"InProcess\" (line 3, column 11) stands before FullPath and is never seen",
          "RunMode \"inprocess\" (line 3, column 80) is neither \"InProcess\" nor \"OutProcess\"",
          "RunMode \" OutProcess\" (line 3, column 108) is neither", "no RunMode after FullPath is accepted"}},
        {"forced needs no mode", modesBeforePath, 4, Force, Outcome::InProcess, {"reads no RunMode"}},
        {"the first of a number decides",
         duplicate,
         3,
         AnyMode,
         Outcome::NotStarted,
         {"entry 1 (line 3, column 3) is the first with Num 3",
          "entry 2 (line 4, column 3) has Num 3 as well and is never looked at", "it has no FullPath"}},
        {"a text without digits counts as 0",
         oddNumbers,
         0,
         AnyMode,
         Outcome::InProcess,
         {"entry 3 (line 5, column 3) is the first with Num 0"}},
        {"entries that match nothing",
         oddNumbers,
         5,
         AnyMode,
         Outcome::NotStarted,
         {"entry 1 (line 3, column 3) has no Num and never matches",
          "entry 2 (line 4, column 3): Num \"99999999999\" lies beyond the int range and matches no plugin number"}},
        {"no Plugin child",
         registerOf("  <Other/>\n"),
         1,
         AnyMode,
         Outcome::NotStarted,
         {"the root element has no Plugin child"}},
        {"a root named Plugin holds the entries",
         registerOf(entry("1", "C:\\A.dll"), "Plugin"),
         1,
         AnyMode,
         Outcome::InProcess,
         {"entry 1 (line 3, column 3) is the first with Num 1"}},
        {"an entry nested deeper is none",
         registerOf("  <Group>" + entry("1", "C:\\A.dll") + "</Group>\n"),
         1,
         AnyMode,
         Outcome::NotStarted,
         {"the root element has no Plugin child"}},
        {"not a document",
         "<PluginsRegisterList><Plugin>",
         1,
         AnyMode,
         Outcome::NotStarted,
         {"the register is not a valid document"}},
    });
}

TEST_F(RegisterExplanationTest, AMissingRegisterFailsEveryLookup) {
    scratch_.removeRegister();
    const RegisterReading reading = readRegister(scratch_.directory());
    EXPECT_FALSE(reading.opened);
    const LaunchChoice choice = chooseLaunch(reading, 1, AnyMode);
    EXPECT_FALSE(choice.accepted);
    // The search stops at the opening parenthesis, so the test does not depend on the wording of
    // the reason inside it.
    EXPECT_NE(describeRegister(reading).find("Register: " + scratch_.registerPath() + " cannot be opened ("),
              std::string::npos)
        << describeRegister(reading);
}

// The choice is made on the text the reading holds: a register rewritten
// after it was read changes nothing of what is told.
TEST_F(RegisterExplanationTest, TheChoiceIsMadeOnTheTextThatWasRead) {
    // The rewritten register still has a number 1 but changes both its module and its mode. A
    // choice that read the file again would be accepted too, so inProcess and modulePath are what
    // tell the two registers apart.
    const RegisterReading reading = readingOf(registerDocument({{1, "A.dll", {"InProcess"}}}));
    scratch_.writeRegister(registerDocument({{1, "B.dll", {"OutProcess"}}, {2, "C.dll", {"InProcess"}}}));
    const LaunchChoice choice = chooseLaunch(reading, 1, AnyMode);
    EXPECT_TRUE(choice.accepted);
    EXPECT_TRUE(choice.inProcess);
    EXPECT_EQ(choice.modulePath, reading.entries.at(0).modulePath);
    EXPECT_NE(allReasons(choice).find("RunMode \"InProcess\" (line"), std::string::npos) << allReasons(choice);
}

#if !defined(_WIN32)
// Natively a device stands in for every path that never ends; the Windows
// builds' program tests give a pipe and a device name.
TEST_F(RegisterExplanationTest, ARegisterThatIsADeviceIsNotRead) {
    // The path has to be free first, as create_symlink fails on a name that exists.
    scratch_.removeRegister();
    std::error_code error;
    // A read from /dev/zero never reaches an end, so reading this register to its end would hang
    // the test instead of failing it.
    std::filesystem::create_symlink("/dev/zero", scratch_.registerPath(), error);
    ASSERT_FALSE(error) << error.message();
    const RegisterReading reading = readRegister(scratch_.directory());
    EXPECT_FALSE(reading.opened);
    EXPECT_EQ(describeRegister(reading), "Install directory: " + scratch_.directory() +
                                             "\nRegister: " + scratch_.registerPath() +
                                             " is a device or pipe, not a file: explain reads nothing from it, as a "
                                             "read could wait forever or never end; keep the register in a file.\n");
    const LaunchChoice choice = chooseLaunch(reading, 1, AnyMode);
    EXPECT_FALSE(choice.accepted);
    // Compared whole, not by fragment: the device must be the only reason given.
    EXPECT_EQ(allReasons(choice), "the register is a device or pipe, not a file, which explain does not read\n");
    // Removes the link, not the device it points to. An error here is ignored.
    std::filesystem::remove(scratch_.registerPath(), error);
}
#endif

TEST_F(RegisterExplanationTest, ListsTheEntriesAsTheLookupSeesThem) {
    // Each entry brings its own oddities. Entry 1 has two modes. Entry 2 has a mode before its
    // FullPath, a Num of " 2x" that counts as 2, and a mode written with the character reference
    // &#x50;, which XML reads as P, so it is shown as "InProcess". Entry 3 repeats Num 1 and has
    // neither path nor mode. The Plugin in the Group is reported but not counted among the 3
    // entries.
    const std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<List>\n"
        "  <Plugin><Num>1</Num><FullPath>Plugins\\A.dll</FullPath><RunMode>OutProcess</RunMode>"
        "<RunMode>InProcess</RunMode></Plugin>\n"
        "  <Plugin><RunMode>InProcess</RunMode><Num> 2x</Num><FullPath>D:\\B.dll</FullPath>"
        "<RunMode>In&#x50;rocess</RunMode></Plugin>\n"
        "  <Plugin><Num>1</Num></Plugin>\n"
        "  <Group><Plugin/></Group>\n"
        "</List>\n";
    const RegisterReading reading = readingOf(text);
    const std::string& dir = scratch_.directory();
    // Compares the whole description, so wording, order, indentation and the byte count all
    // matter. The module path is shown already resolved: joined to the directory for entry 1, as
    // it stands for entry 2.
    EXPECT_EQ(
        describeRegister(reading),
        "Install directory: " + dir +
            "\n"
            "Register: " +
            scratch_.registerPath() + ", " + std::to_string(text.size()) +
            " bytes\n"
            "Root element: List (line 2, column 1)\n"
            "3 entries, the Plugin children of the root in document order:\n"
            "  entry 1 (line 3, column 3)\n"
            "    Num \"1\" = 1\n"
            "    FullPath \"Plugins\\A.dll\" -> module " +
            dir +
            "\\Plugins\\A.dll\n"
            "    RunMode \"OutProcess\" (line 3, column 57)\n"
            "    RunMode \"InProcess\" (line 3, column 86)\n"
            "  entry 2 (line 4, column 3)\n"
            "    Num \" 2x\" counts as 2, by its leading digits\n"
            "    FullPath \"D:\\B.dll\" -> module D:\\B.dll\n"
            "    RunMode \"InProcess\" (line 4, column 11): stands before FullPath, never seen\n"
            "    RunMode \"InProcess\" (line 4, column 82)\n"
            "  entry 3 (line 5, column 3)\n"
            "    Num \"1\" = 1\n"
            "    the same Num as entry 1 (line 3, column 3), which is the one used: this entry is never looked at\n"
            "    FullPath: none, so a lookup that comes to this entry fails\n"
            "    RunMode: none\n"
            "The Plugin element at line 6, column 10 is not a child of the root: not an entry.\n");
}

TEST_F(RegisterExplanationTest, AnInvalidRegisterShowsTheReadersErrorWithLineAndColumn) {
    const RegisterReading reading = readingOf("<List>\n  <Plugin>\n    <Num>1</Num>\n</List>\n");
    EXPECT_FALSE(reading.valid);
    const std::string description = describeRegister(reading);
    EXPECT_NE(description.find("It is not a valid document: End tag 'List' at offset 36 (line 4, column 2) does not "
                               "match start tag 'Plugin' at offset 9 (line 2, column 3).\nEvery lookup fails.\n"),
              std::string::npos)
        << description;
}

TEST_F(RegisterExplanationTest, TwoRootsAreShownWhereTheyStand) {
    const RegisterReading reading = readingOf("<List/>\n<!-- x -->\n  <Second></Second>\n");
    EXPECT_NE(describeRegister(reading).find("It is not a valid document: Root element has sibling.\n"
                                             "Top-level elements: List (line 1, column 1), Second (line 3, column 3)\n"
                                             "Every lookup fails.\n"),
              std::string::npos)
        << describeRegister(reading);
}

TEST_F(RegisterExplanationTest, ARegisterCutInsideItsRootFailsAndSaysWhy) {
    std::string body;
    for (int number = 1; number <= 200; ++number) {
        body += entry(std::to_string(number), "Plugins\\P" + std::to_string(number) + ".dll");
    }
    const std::string text = registerOf(body);
    // Without this the register might fit, and nothing below would test a cut.
    ASSERT_GT(text.size(), PluginRegister::RegisterBufferSize);
    const RegisterReading reading = readingOf(text);
    EXPECT_TRUE(reading.cut);
    // The reading holds one byte less than the buffer size, the 6999 of the messages.
    EXPECT_EQ(reading.text.size(), PluginRegister::RegisterBufferSize - 1);
    EXPECT_FALSE(reading.valid);
    // The whole file is judged apart from the cut text. Only together do the two results show that
    // the cut, and not the register's own markup, makes the lookup fail.
    EXPECT_EQ(reading.wholeFileValid, true);
    const std::string description = describeRegister(reading);
    // The fragments stop short of the line the cut reaches and of the elements open inside the
    // Plugin.
    for (const std::string expected :
         {"It is longer than 6999 bytes: the lookup reads only the first 6999, up to line ",
          "It is not a valid document: <PluginsRegisterList> (line 2, column 1), <Plugin> (line 74, column 3), ",
          " are never closed by their own end tags (the reader says: Root element has sibling).\n",
          "The whole file would be valid: the cut after byte 6999 leaves elements open, so every lookup "
          "fails whatever entries stand before it.\n"}) {
        EXPECT_NE(description.find(expected), std::string::npos) << expected << "\n" << description;
    }
    // Entry 1 stands well before the cut and still is not started.
    const LaunchChoice choice = chooseLaunch(reading, 1, AnyMode);
    EXPECT_FALSE(choice.accepted);
}

// The fragments in notSaid matter as much as those in said: they keep a second, misleading
// explanation from standing beside the right one.
struct MessageCase {
    const char* name;
    std::string registerText;
    std::vector<std::string> said;
    std::vector<std::string> notSaid;
};

// Gives each character two bytes, the zero byte after it for little endian and before it for big
// endian: "<" becomes 3C 00 or 00 3C. This holds for ASCII input only.
std::string utf16(const std::string& ascii, bool littleEndian, bool byteOrderMark) {
    std::string bytes = byteOrderMark ? (littleEndian ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (const char c : ascii) {
        // Built from a list of characters, as a string made from a C literal would end at the zero
        // byte.
        bytes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return bytes;
}

// Where the reader's own message names a consequence, or nothing at all,
// the explanation names the cause.
TEST_F(RegisterExplanationTest, NamesTheCauseWhereTheReadersMessageMisleads) {
    const std::string oneEntry = registerOf(entry("1", "A.dll"));
    // The NUL offsets follow from the encoding. UTF-16LE has its first zero byte at offset 3
    // behind a two-byte mark and at 1 without one; UTF-16BE without a mark begins with it, at 0. A
    // single NUL after ten ordinary bytes must not be taken for UTF-16. Unclosed elements are
    // named outermost first, and a file with two closed roots must not be called unclosed.
    const std::vector<MessageCase> cases = {
        {"a root never closed",
         "<R>\n  <Plugin>\n    <Num>1</Num>\n  </Plugin>\n",
         {"It is not a valid document: <R> (line 1, column 1) is never closed by its own end tag (the reader says: "
          "Root element has sibling).\n"},
         {"Top-level elements"}},
        {"an entry never closed inside a root never closed",
         "<R>\n  <Plugin>\n    <Num>1</Num>\n",
         {"<R> (line 1, column 1), <Plugin> (line 2, column 3) are never closed by their own end tags"},
         {}},
        {"two roots, each closed",
         "<A></A>\n<B></B>\n",
         {"Top-level elements: A (line 1, column 1), B (line 2, column 1)"},
         {"never closed"}},
        {"a mismatched end tag, which the reader names",
         "<R><A></R>",
         {"It is not a valid document: End tag 'R' at offset 7"},
         {"never closed"}},
        {"UTF-16LE with its byte order mark",
         utf16(oneEntry, true, true),
         {"It is saved as UTF-16LE: the lookup reads the register's bytes as narrow text, so the NUL byte at offset 3 "
          "ends it at once. Save it in the ANSI code page"},
         {"A NUL byte"}},
        {"UTF-16LE without one", utf16(oneEntry, true, false), {"It is saved as UTF-16LE", "at offset 1 ends it"}, {}},
        {"UTF-16BE with its byte order mark", utf16(oneEntry, false, true), {"It is saved as UTF-16BE"}, {}},
        {"UTF-16BE without one", utf16(oneEntry, false, false), {"It is saved as UTF-16BE", "at offset 0 ends it"}, {}},
        {"a NUL later on", oneEntry.substr(0, 10) + std::string(1, '\0'), {"A NUL byte at offset 10"}, {"UTF-16"}},
        {"an entry in lower case",
         "<List>\n  <plugin>\n    <Num>1</Num>\n  </plugin>\n  <PLUGIN/>\n</List>\n",
         {"<plugin> (line 2, column 3) is not an entry: element names compare case-sensitively, and only <Plugin> "
          "is one.\n",
          "<PLUGIN> (line 5, column 3) is not an entry", "No entries"},
         {}},
        {"children in the wrong case",
         "<List>\n  <Plugin>\n    <num>1</num>\n    <fullPath>A.dll</fullPath>\n    <Runmode>InProcess</Runmode>\n"
         "  </Plugin>\n</List>\n",
         {"    <num> (line 3, column 5) is never read: element names compare case-sensitively\n",
          "    <fullPath> (line 4, column 5) is never read", "    <Runmode> (line 5, column 5) is never read"},
         {}},
        {"the right names", oneEntry, {}, {"never read", "is not an entry"}},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string description = describeRegister(readingOf(c.registerText));
        for (const std::string& part : c.said) {
            EXPECT_NE(description.find(part), std::string::npos) << "missing: " << part << "\n" << description;
        }
        for (const std::string& part : c.notSaid) {
            EXPECT_EQ(description.find(part), std::string::npos) << "unexpected: " << part << "\n" << description;
        }
    }
}

// The values are passed to describeInstallDirectoryValue as plain arguments; nothing is read from
// the Windows registry. A null in said asks for an empty answer, which a search for a fragment
// could not express.
struct ValueCase {
    const char* directory;
    bool expandable;
    const char* said;  // null for nothing at all
};

TEST_F(RegisterExplanationTest, TheReasonsNameWhatLetterCaseAloneKeepsFromCounting) {
    // The near miss is added to the reason at the level where the lookup stopped. With no Plugin
    // child at all it goes with the root's reason; with an entry that has a num but no Num it goes
    // with that entry's.
    checkChoices({
        {"an entry in lower case",
         "<List>\n  <plugin>\n    <Num>1</Num>\n  </plugin>\n</List>\n",
         1,
         AnyMode,
         Outcome::NotStarted,
         {"the root element has no Plugin child: <plugin> (line 2, column 3) differs from <Plugin> in letter case "
          "only"}},
        {"a number in lower case",
         "<List>\n  <Plugin>\n    <num>1</num>\n    <FullPath>A.dll</FullPath>\n  </Plugin>\n</List>\n",
         1,
         AnyMode,
         Outcome::NotStarted,
         {"entry 1 (line 2, column 3) has no Num and never matches: <num> (line 3, column 5) differs in letter case "
          "only"}},
    });
}

TEST(InstallDirectoryValue, BlanksAtItsEndsAndAnUnexpandedTypeAreSaid) {
    // Only blanks at the ends are told, so "C:\My Suite" gives nothing. A tab counts as a blank
    // and is written as \t, since it could not be seen otherwise. The expandable type is mentioned
    // even when the value holds no percent sign; the %NAME% remark comes with the value that has
    // one.
    const std::vector<ValueCase> cases = {
        {"C:\\Suite", false, nullptr},
        {"C:\\My Suite", false, nullptr},
        {"C:\\Suite ", false,
         "The value \"C:\\Suite \" ends with a blank, which runPlugin keeps as part of the path.\n"},
        {" C:\\Suite", false, "The value \" C:\\Suite\" begins with a blank"},
        {"C:\\Suite\t", false, "The value \"C:\\Suite\\t\" ends with a blank"},
        {" C:\\Suite ", false, "begins and ends with a blank"},
        {"C:\\Suite", true, "The value is of type REG_EXPAND_SZ, which runPlugin uses as it stands, unexpanded.\n"},
        {"%ProgramFiles%\\Suite", true, "unexpanded: a %NAME% in it names a folder of that very name.\n"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.directory);
        const std::string said = describeInstallDirectoryValue(c.directory, c.expandable);
        if (c.said == nullptr) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
    }
}

TEST_F(RegisterExplanationTest, AnInstallDirectoryWithABlankAtItsEndIsShownQuoted) {
    const RegisterReading reading = readRegister(scratch_.directory() + " ");
    // rfind with position 0 can match only at the start, so this asks whether the description
    // begins with the quoted directory. The quotes make the blank visible; what follows about the
    // register is left open.
    EXPECT_EQ(describeRegister(reading).rfind("Install directory: \"" + scratch_.directory() + " \"\n", 0), 0u);
}

TEST_F(RegisterExplanationTest, ARegisterOfExactlyTheLimitIsReadWhole) {
    std::string text = registerOf(entry("1", "C:\\A.dll"));
    // Pads with blanks ahead of the root's start tag, where XML ignores them, up to exactly 6999
    // bytes. The subtraction is unsigned, so the unpadded text has to be shorter than that.
    text.insert(text.find("<Plugins"), PluginRegister::RegisterBufferSize - 1 - text.size(), ' ');
    ASSERT_EQ(text.size(), PluginRegister::RegisterBufferSize - 1);
    const RegisterReading reading = readingOf(text);
    // This is the last length that is read whole; a cut begins with the next byte.
    EXPECT_FALSE(reading.cut);
    EXPECT_TRUE(reading.valid) << reading.errorText;
    EXPECT_EQ(describeRegister(reading).find("longer than"), std::string::npos);
    EXPECT_TRUE(chooseLaunch(reading, 1, AnyMode).accepted);
}

TEST_F(RegisterExplanationTest, ANulByteEndsTheText) {
    // The text after the NUL opens an element and never closes it, so the reading can be valid
    // only if it stopped at the NUL. The byte is added as a counted string because a "\0" literal
    // would add nothing.
    const std::string text = registerOf(entry("1", "C:\\A.dll")) + std::string(1, '\0') + "<Trailing>";
    const RegisterReading reading = readingOf(text);
    ASSERT_TRUE(reading.nulOffset.has_value());
    EXPECT_EQ(*reading.nulOffset, text.find('\0'));
    EXPECT_TRUE(reading.valid) << reading.errorText;
    EXPECT_NE(describeRegister(reading).find("A NUL byte at offset " + std::to_string(text.find('\0')) +
                                             " (line 5, column 1) ends the text: the lookup sees nothing after it."),
              std::string::npos)
        << describeRegister(reading);
}

TEST_F(RegisterExplanationTest, DescribesTheOutcomeOfAChoice) {
    const RegisterReading reading =
        readingOf(registerOf(entry("1", "Plugins\\A.dll") + entry("2", "C:\\B.dll", {"OutProcess"})));
    const std::string& dir = scratch_.directory();
    // Passes the same number and selector to both calls: describeChoice takes them again beside
    // the choice, and its heading would not fit the reasons if they differed.
    const auto described = [&](int number, int selector) {
        return describeChoice(reading, number, selector, chooseLaunch(reading, number, selector));
    };
    // The full text of a started plugin: heading, reasons in the order they were found, then what
    // runPlugin does. Column 57 is where RunMode starts after a 34-character FullPath element at
    // column 23.
    EXPECT_EQ(described(1, AnyMode),
              "Plugin 1, selector any (0): starts in-process\n"
              "  - entry 1 (line 3, column 3) is the first with Num 1\n"
              "  - its FullPath \"Plugins\\A.dll\" is taken relative to the install directory: " +
                  dir +
                  "\\Plugins\\A.dll\n"
                  "  - RunMode \"InProcess\" (line 3, column 57) is accepted by selector any (0)\n"
                  "runPlugin loads " +
                  dir +
                  "\\Plugins\\A.dll into the calling process, calls its createPlugintInstance, "
                  "then setParameter (unless the parameter is 0), init and run.\n");
    // Out of process, the line names the runtime in the install directory and the plugin number,
    // not the path of B.dll.
    EXPECT_NE(described(2, AnyMode)
                  .find("runPlugin starts " + dir +
                        "\\VexaRunTime.exe 2 hidden and waits for its "
                        "4-byte result on \\\\.\\Pipe\\resultpipe.\n"),
              std::string::npos);
    // Selector 1 refuses the OutProcess entry that selector 0 has just started, so the same
    // register gives both endings.
    EXPECT_NE(described(2, InOnly).find("Plugin 2, selector in-process (1): not started\n"), std::string::npos);
    EXPECT_NE(described(2, InOnly).find("runPlugin logs that the register lookup failed and returns false.\n"),
              std::string::npos);
}

}  // namespace
}  // namespace vexa::host
