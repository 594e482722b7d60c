// The plugin register lookup: which entry of PluginsRegisterList.xml a plugin
// number finds, how its module path is resolved against the install directory,
// how the selector picks the run mode, which registers are refused, and the
// two child readers the lookup is built on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "launcher/plugin_register.h"
#include "launcher/run_plugin_arguments.h"
#include "support/register_text.h"
#include "support/scratch_install.h"
#include "tests/helpers/test_failure.h"
#include "xml/xml_document.h"

namespace vexa {
namespace {

// The in-process flag as the caller sees it after a lookup. A bool has no
// spare value to mark "never written", so the lookup is run twice, once with
// the flag preset to false and once preset to true: a flag that keeps both
// presets was left alone.
enum class Mode { Untouched, InProcess, OutProcess, Inconsistent };

// Google Test prints a compared value through an operator<< found in the value's own namespace, so
// a failed comparison of modes shows these words instead of raw bytes or a number.
std::ostream& operator<<(std::ostream& os, Mode mode) {
    switch (mode) {
        case Mode::Untouched: return os << "untouched";
        case Mode::InProcess: return os << "in-process";
        case Mode::OutProcess: return os << "out-of-process";
        // Reached when the flag came back as true from false and as false from true, that is, when
        // the result depended on what the caller had stored in it.
        case Mode::Inconsistent: return os << "inconsistent (flag inverted)";
    }
    // The switch has no default, so a value outside the four enumerators lands here and the
    // function still returns the stream.
    return os << "?";
}

// Two runs of one lookup folded into a single answer. After a failed lookup modulePath is whatever
// the first run left in it, so it may be shown in a message but is not compared.
struct LookupResult {
    bool found = false;
    std::string modulePath;
    Mode mode = Mode::Untouched;
};

using support::entry;
using support::fullPath;
using support::num;
using support::plugin;
using support::registerOf;
using support::runMode;
using support::tag;

// A scratch install directory per test.
class PluginRegisterTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // scratch directory.
    void SetUp() override { ASSERT_TRUE(scratch_.create("vexa_register")); }

protected:
    void writeRegister(const std::string& bytes) { scratch_.writeRegister(bytes); }
    void removeRegister() { scratch_.removeRegister(); }

    // Runs the lookup twice with opposite presets and derives the mode from what became of both
    // flags. The directory is passed on as given, null included, which is how the
    // missing-directory case gets through. Being static, it needs nothing of the fixture and can
    // be pointed at a directory other than the scratch one.
    static LookupResult lookupAt(const char* directory, int number, int selector) {
        const PluginRegister pluginRegister{};
        bool fromFalse = false;
        bool fromTrue = true;
        std::string pathA;
        // A stale text must be replaced, not extended.
        std::string pathB = "stale";
        // Both calls take the same directory, number and selector; only the presets of the two
        // outputs differ, so a difference in the answers can only come from those presets or from
        // state kept between calls.
        const bool foundA = pluginRegister.lookup(directory, number, selector, pathA, fromFalse);
        const bool foundB = pluginRegister.lookup(directory, number, selector, pathB, fromTrue);
        EXPECT_EQ(foundA, foundB) << "the same lookup gave two answers";
        LookupResult r;
        r.found = foundA;
        r.modulePath = pathA;
        // The paths are compared only when both runs succeeded. After a failure that leaves the
        // outputs alone they still hold their presets, an empty text and "stale", and would differ
        // for no fault of the lookup.
        if (foundA && foundB) {
            EXPECT_EQ(pathB, pathA) << "module path not replaced";
        }
        // Reading the pair (fromFalse, fromTrue): (false, true) kept both presets, (true, true)
        // was set to true, (false, false) was set to false, and (true, false) swapped them.
        if (!fromFalse && fromTrue) {
            r.mode = Mode::Untouched;
        } else if (fromFalse && fromTrue) {
            r.mode = Mode::InProcess;
        } else if (!fromFalse && !fromTrue) {
            r.mode = Mode::OutProcess;
        } else {
            r.mode = Mode::Inconsistent;
        }
        return r;
    }

    // The register is written before each lookup, so a case depends on its own bytes and not on
    // what the case before it left on disk.
    LookupResult lookupIn(const std::string& registerBytes, int number, int selector) {
        writeRegister(registerBytes);
        return lookupAt(installDirectory_.c_str(), number, selector);
    }

    // "{dir}" at the start of an expected path stands for the install directory.
    std::string expand(const std::string& expected) const {
        // compare() limits itself to the characters that are there, so an expected path shorter
        // than the five characters of the marker simply does not match. With the marker,
        // "{dir}\P.dll" becomes the install directory followed by "\P.dll".
        const std::string marker = "{dir}";
        if (expected.compare(0, marker.size(), marker) == 0) {
            return installDirectory_ + expected.substr(marker.size());
        }
        // Without the marker the expected path is taken literally, as for drive paths that the
        // lookup must hand back unchanged.
        return expected;
    }

    // One row of a lookup table. The register text is an owned string because rows build it by
    // concatenation; the names and paths are literals that outlive the table.
    struct Case {
        const char* name;
        std::string registerText;
        int number;
        int selector;
        const char* modulePath;  // null: the lookup must fail and leave the flag alone
        Mode mode;
    };

    // A null path means the lookup must fail, and then the mode argument is ignored in favour of
    // Untouched. Callers may therefore pass the mode they would expect on success together with a
    // null path.
    void expectLookup(const LookupResult& r, const char* modulePath, Mode mode) const {
        if (modulePath == nullptr) {
            EXPECT_FALSE(r.found) << "module path " << r.modulePath;
            EXPECT_EQ(r.mode, Mode::Untouched);
            return;
        }
        EXPECT_TRUE(r.found);
        // Path and mode are checked only after a success, so a lookup that fails unexpectedly is
        // reported once and not also as a wrong path and a wrong mode.
        if (r.found) {
            EXPECT_EQ(r.modulePath, expand(modulePath));
            EXPECT_EQ(r.mode, mode);
        }
    }

    // The trace puts the row's name into each failure message, since all rows report from the same
    // lines of expectLookup. The checks are non-fatal, so a failing row does not stop the later
    // ones.
    void checkCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const LookupResult r = lookupIn(c.registerText, c.number, c.selector);
            expectLookup(r, c.modulePath, c.mode);
        }
    }

    // Must stay declared before installDirectory_: members are initialised in declaration order,
    // and the reference below is bound by a call on this object.
    support::ScratchInstall scratch_{support::failTheTest};
    // Bound while the fixture is constructed, before SetUp has created the directory, so it is
    // meant to be read from the test bodies and the helpers they call, not from a constructor.
    const std::string& installDirectory_ = scratch_.directory();
};

constexpr int AnyMode = AnyRunMode;
constexpr int InOnly = InProcessOnly;
constexpr int OutOnly = OutOfProcessOnly;
constexpr int Force = ForcedInProcess;

// ---------------------------------------------------------------------------
// The lookup.

TEST_F(PluginRegisterTest, TwoEntryRegisterAnswersEachLookup) {
    // Plugin 2 lists OutProcess first and InProcess second, so "any" and "in only" must give
    // different answers from the same entry. Plugin 1 has a drive path and a single mode, which
    // covers the unchanged path and the refused selector.
    const std::string text = registerOf(entry("1", "C:\\Tools\\Viewer.dll", {"InProcess"}) +
                                        entry("2", "Plugins\\Report.dll", {"OutProcess", "InProcess"}));
    checkCases({
        {"plugin 2, any mode: its first run mode", text, 2, AnyMode, "{dir}\\Plugins\\Report.dll", Mode::OutProcess},
        {"plugin 2, in-process only: its second run mode", text, 2, InOnly, "{dir}\\Plugins\\Report.dll",
         Mode::InProcess},
        {"plugin 2, out-of-process only", text, 2, OutOnly, "{dir}\\Plugins\\Report.dll", Mode::OutProcess},
        {"plugin 2, forced in-process", text, 2, Force, "{dir}\\Plugins\\Report.dll", Mode::InProcess},
        {"plugin 3 is not registered", text, 3, AnyMode, nullptr, Mode::Untouched},
        {"plugin 1 has no OutProcess", text, 1, OutOnly, nullptr, Mode::Untouched},
        {"plugin 1, drive path kept", text, 1, AnyMode, "C:\\Tools\\Viewer.dll", Mode::InProcess},
        {"plugin 1, forced in-process", text, 1, Force, "C:\\Tools\\Viewer.dll", Mode::InProcess},
    });
}

// Each row varies only the list of run modes and the selector; number and path stay fixed, so a
// wrong answer points at the choice of mode.
TEST_F(PluginRegisterTest, SelectorPicksTheFirstAcceptedRunMode) {
    struct SelectorCase {
        const char* name;
        std::vector<std::string> modes;
        int selector;
        Mode expected;  // Untouched: the lookup fails
    };
    // Modes are listed in document order. For {"Remote", "OutProcess"} with AnyMode the unknown
    // text is passed over and OutProcess wins; with unknown texts alone nothing is left to accept
    // and the lookup fails. The rows with an unsupported selector register both modes, so the
    // refusal there can come only from the selector, even for the neighbours 5175 and 5177.
    const SelectorCase cases[] = {
        {"out,in / any", {"OutProcess", "InProcess"}, AnyMode, Mode::OutProcess},
        {"in,out / any", {"InProcess", "OutProcess"}, AnyMode, Mode::InProcess},
        {"out,in / in only", {"OutProcess", "InProcess"}, InOnly, Mode::InProcess},
        {"in,out / out only", {"InProcess", "OutProcess"}, OutOnly, Mode::OutProcess},
        {"out,out / in only", {"OutProcess", "OutProcess"}, InOnly, Mode::Untouched},
        {"in / out only", {"InProcess"}, OutOnly, Mode::Untouched},
        {"unknown text passed over / any", {"Remote", "OutProcess"}, AnyMode, Mode::OutProcess},
        {"only unknown texts / any", {"Remote", ""}, AnyMode, Mode::Untouched},
        {"no run mode / any", {}, AnyMode, Mode::Untouched},
        {"no run mode / in only", {}, InOnly, Mode::Untouched},
        {"no run mode / forced", {}, Force, Mode::InProcess},
        {"out only registered / forced", {"OutProcess"}, Force, Mode::InProcess},
        {"selector 3", {"InProcess", "OutProcess"}, 3, Mode::Untouched},
        {"selector -1", {"InProcess", "OutProcess"}, -1, Mode::Untouched},
        {"selector 5175", {"InProcess", "OutProcess"}, 5175, Mode::Untouched},
        {"selector 5177", {"InProcess", "OutProcess"}, 5177, Mode::Untouched},
    };
    for (const SelectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LookupResult r = lookupIn(registerOf(entry("9", "C:\\P.dll", c.modes)), 9, c.selector);
        // Untouched doubles as the mark for a failing lookup and is translated into the null path
        // that expectLookup understands.
        expectLookup(r, c.expected == Mode::Untouched ? nullptr : "C:\\P.dll", c.expected);
    }
}

// The run-mode search continues after the FullPath child, so where the
// children stand decides what is seen.
TEST_F(PluginRegisterTest, OnlyRunModesAfterTheFirstFullPathCount) {
    // Both modes stand ahead of the path, so the selectors that need a RunMode find none. The
    // forced lookup does not search for one and still succeeds.
    const std::string before =
        registerOf(plugin(num("4") + runMode("InProcess") + runMode("OutProcess") + fullPath("C:\\P.dll")));
    // OutProcess is already behind the search when FullPath has been found. "Any" therefore yields
    // InProcess although OutProcess comes first in the entry, and "out only" fails.
    const std::string around =
        registerOf(plugin(num("4") + runMode("OutProcess") + fullPath("C:\\P.dll") + runMode("InProcess")));
    // FullPath first: a RunMode between it and Num is after FullPath.
    const std::string pathFirst =
        registerOf(plugin(fullPath("C:\\P.dll") + runMode("OutProcess") + num("4") + runMode("InProcess")));
    // The second FullPath does not end the run-mode search: "in only" reaches the InProcess behind
    // Second.dll, yet the path remains First.dll.
    const std::string twoPaths = registerOf(plugin(num("4") + fullPath("C:\\First.dll") + runMode("OutProcess") +
                                                   fullPath("C:\\Second.dll") + runMode("InProcess")));
    // The rows with FullPath ahead of Num work because the path reader starts again from the first
    // child instead of continuing after Num.
    checkCases({
        {"all before FullPath, any", before, 4, AnyMode, nullptr, Mode::Untouched},
        {"all before FullPath, in only", before, 4, InOnly, nullptr, Mode::Untouched},
        {"all before FullPath, out only", before, 4, OutOnly, nullptr, Mode::Untouched},
        {"all before FullPath, forced", before, 4, Force, "C:\\P.dll", Mode::InProcess},
        {"one before, one after, any", around, 4, AnyMode, "C:\\P.dll", Mode::InProcess},
        {"one before, one after, out only", around, 4, OutOnly, nullptr, Mode::Untouched},
        {"FullPath before Num, any", pathFirst, 4, AnyMode, "C:\\P.dll", Mode::OutProcess},
        {"FullPath before Num, in only", pathFirst, 4, InOnly, "C:\\P.dll", Mode::InProcess},
        {"second FullPath ignored, any", twoPaths, 4, AnyMode, "C:\\First.dll", Mode::OutProcess},
        {"second FullPath ignored, in only", twoPaths, 4, InOnly, "C:\\First.dll", Mode::InProcess},
    });
}

TEST_F(PluginRegisterTest, RunModeTextMustMatchExactly) {
    // Differences in letter case, surrounding white space, an inner blank, a missing ending and an
    // extra letter. The text is neither trimmed nor case-folded, so none of them names a run mode.
    const char* const nearMisses[] = {"inprocess",  "INPROCESS",     "Inprocess",   " InProcess",
                                      "InProcess ", "\nInProcess\n", "\tInProcess", "In Process",
                                      "InProcessX", "InProc",        "outprocess",  "OutProcess\r\n"};
    for (const char* text : nearMisses) {
        SCOPED_TRACE(std::string("RunMode \"") + text + "\"");
        // The forced selector is left out because it succeeds without any RunMode and would say
        // nothing about the comparison.
        for (int selector : {AnyMode, InOnly, OutOnly}) {
            SCOPED_TRACE("selector " + std::to_string(selector));
            expectLookup(lookupIn(registerOf(entry("1", "C:\\P.dll", {text})), 1, selector), nullptr, Mode::Untouched);
        }
        // A near miss is passed over, not the end of the search.
        expectLookup(lookupIn(registerOf(entry("1", "C:\\P.dll", {text, "OutProcess"})), 1, AnyMode), "C:\\P.dll",
                     Mode::OutProcess);
    }
    // The comparison is made on the decoded text.
    expectLookup(lookupIn(registerOf(entry("1", "C:\\P.dll", {"&#73;nProcess"})), 1, InOnly), "C:\\P.dll",
                 Mode::InProcess);
}

// The conversion skips leading white space, takes an optional sign and reads digits up to the
// first other character; without digits the value is 0. So "12abc" gives 12, "4 2" gives 4, and "-
// 3" gives 0 because a digit must follow the sign directly.
TEST_F(PluginRegisterTest, NumTextIsConvertedLikeAtoi) {
    struct NumCase {
        const char* name;
        std::string numChildren;  // whatever stands before FullPath
        int number;
        bool matches;
    };
    // A Num that is present but holds no digits counts as 0, whereas an entry with no Num at all
    // matches nothing, not even 0. The long runs of leading zeros show that the value decides
    // about the range, not the number of digits.
    const NumCase cases[] = {
        {"plain", num("42"), 42, true},
        {"plain, other number", num("42"), 41, false},
        {"zero", num("0"), 0, true},
        {"leading zeros", num("007"), 7, true},
        {"plus sign", num("+7"), 7, true},
        {"minus sign", num("-3"), -3, true},
        {"digits then letters", num("12abc"), 12, true},
        {"leading blanks", num("   42"), 42, true},
        {"leading line breaks and tab", num("\r\n\t42\r\n"), 42, true},
        {"trailing blank", num("42 "), 42, true},
        {"blank inside the digits", num("4 2"), 4, true},
        {"no digits", num("abc"), 0, true},
        {"no digits is not 1", num("abc"), 1, false},
        {"sign alone", num("-"), 0, true},
        {"blank after sign", num("- 3"), 0, true},
        {"empty content", num(""), 0, true},
        {"empty element tag", "<Num/>", 0, true},
        {"character reference", num("&#52;2"), 42, true},
        {"comment inside", num("4<!--x-->2"), 42, true},
        {"attribute on Num", "<Num base=\"16\">10</Num>", 10, true},
        {"int max", num("2147483647"), INT_MAX, true},
        {"int min", num("-2147483648"), INT_MIN, true},
        {"int max with leading zeros", num("00000000002147483647"), INT_MAX, true},
        {"-1 with leading zeros", num("-0000000000001"), -1, true},
        {"only the first Num counts", num("7") + num("8"), 8, false},
        {"the first Num matches", num("7") + num("8"), 7, true},
        {"no Num, looking for 0", "", 0, false},
        {"lower-case num", tag("num", "0"), 0, false},
        {"Number is not Num", tag("Number", "5"), 5, false},
        {"Nu is not Num", tag("Nu", "5"), 5, false},
    };
    for (const NumCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The single entry has a valid path and run mode, so whether the lookup succeeds depends
        // on the Num children alone.
        const std::string text = registerOf(plugin(c.numChildren + fullPath("Hit.dll") + runMode("InProcess")));
        expectLookup(lookupIn(text, c.number, AnyMode), c.matches ? "{dir}\\Hit.dll" : nullptr, Mode::InProcess);
    }
}

// An out-of-range Num must not stand for any number, in particular not for a
// wrapped, truncated or saturated value; the search goes on past it.
TEST_F(PluginRegisterTest, NumBeyondIntRangeMatchesNoPluginNumber) {
    // Each text is paired with the plugin numbers that a careless conversion could turn it into.
    struct RangeCase {
        const char* text;
        std::vector<int> numbers;
    };
    // Besides 0 and the two limits the lists hold the value left by keeping the low 32 bits:
    // 4294967297 is 2^32 + 1 and would become 1, and 99999999999 minus 23 times 2^32 is
    // 1215752191. The last row shows that leading white space and trailing letters do not get
    // round the range check.
    const RangeCase cases[] = {
        {"2147483648", {0, INT_MAX, INT_MIN, 1}},
        {"-2147483649", {0, INT_MAX, INT_MIN, -1}},
        {"4294967296", {0, INT_MAX, INT_MIN}},
        {"4294967297", {0, 1, INT_MAX, INT_MIN}},
        {"99999999999", {0, INT_MAX, INT_MIN, 1215752191}},
        {"-99999999999", {0, INT_MAX, INT_MIN, -1215752191}},
        {"12345678901234567890", {0, INT_MAX, INT_MIN, -350287150}},
        {" \n 2147483648abc", {0, INT_MAX, INT_MIN}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string("Num \"") + c.text + "\"");
        for (int number : c.numbers) {
            SCOPED_TRACE("plugin " + std::to_string(number));
            // The out-of-range entry comes first and the asked number second. Had the first one
            // matched, Bad.dll would be returned; had it ended the search, nothing would be found.
            // Only skipping it gives Good.dll.
            const std::string text = registerOf(entry(c.text, "Bad.dll") + entry(std::to_string(number), "Good.dll"));
            expectLookup(lookupIn(text, number, AnyMode), "{dir}\\Good.dll", Mode::InProcess);
        }
    }
}

// Once an entry's Num matches, the search is over: if that entry turns out to be unusable the
// lookup fails and does not fall back to a later entry with the same number.
TEST_F(PluginRegisterTest, FirstEntryWithTheNumberDecidesAlone) {
    // The first entry 5 lacks a path. Second.dll would satisfy the lookup, so returning it would
    // show a fallback that must not happen.
    const std::string noPathFirst = registerOf(plugin(num("5") + runMode("InProcess")) + entry("5", "C:\\Second.dll"));
    // The same rule for run modes: the in-process request is refused by the first entry although
    // the second one would accept it.
    const std::string outOnlyFirst =
        registerOf(entry("5", "C:\\First.dll", {"OutProcess"}) + entry("5", "C:\\Second.dll", {"InProcess"}));
    const std::string bothGood = registerOf(entry("5", "First.dll") + entry("5", "Second.dll"));
    // An entry without Num must not pass for number 0. The second entry's "x" does convert to 0,
    // so looking for 0 has to skip NoNum.dll and return Zero.dll.
    const std::string noNumFirst =
        registerOf(plugin(fullPath("NoNum.dll") + runMode("InProcess")) + entry("x", "Zero.dll"));
    checkCases({
        {"first has no FullPath", noPathFirst, 5, AnyMode, nullptr, Mode::Untouched},
        {"first has no FullPath, forced", noPathFirst, 5, Force, nullptr, Mode::Untouched},
        {"first has no accepted RunMode", outOnlyFirst, 5, InOnly, nullptr, Mode::Untouched},
        {"first is used", bothGood, 5, AnyMode, "{dir}\\First.dll", Mode::InProcess},
        {"entry without Num skipped for 0", noNumFirst, 0, AnyMode, "{dir}\\Zero.dll", Mode::InProcess},
        {"only entry has no Num", registerOf(plugin(fullPath("NoNum.dll") + runMode("InProcess"))), 0, AnyMode, nullptr,
         Mode::Untouched},
        {"later entries are found", registerOf(entry("1", "A.dll") + entry("2", "B.dll") + entry("3", "C.dll")), 3,
         AnyMode, "{dir}\\C.dll", Mode::InProcess},
    });
}

// A path containing a colon followed directly by a backslash, at any position, is returned
// unchanged. Any other text is appended to the install directory after one backslash, without
// trimming or normalising.
TEST_F(PluginRegisterTest, FullPathIsResolvedAgainstTheInstallDirectory) {
    struct PathCase {
        const char* name;
        std::string pathXml;  // the FullPath element as written
        const char* expected;
    };
    // "D:/x.dll" and "C:P.dll" lack the colon-backslash pair and are prefixed like relative names.
    // A network path is prefixed too, giving three backslashes in a row: the separator plus its
    // own two. An empty FullPath still succeeds and yields the directory with a trailing
    // backslash. References are decoded before the test, so "C&#58;\P.dll" counts as a drive path.
    const PathCase cases[] = {
        {"drive path kept", fullPath("D:\\Plugins\\P.dll"), "D:\\Plugins\\P.dll"},
        {"colon-backslash anywhere", fullPath("Plugins\\x:\\y.dll"), "Plugins\\x:\\y.dll"},
        {"blanks kept around a drive path", fullPath(" C:\\P.dll "), " C:\\P.dll "},
        {"relative", fullPath("Plugins\\Report.dll"), "{dir}\\Plugins\\Report.dll"},
        {"bare file name", fullPath("P.dll"), "{dir}\\P.dll"},
        {"forward slash after the colon", fullPath("D:/x.dll"), "{dir}\\D:/x.dll"},
        {"drive without backslash", fullPath("C:P.dll"), "{dir}\\C:P.dll"},
        {"network path", fullPath("\\\\server\\share\\p.dll"), "{dir}\\\\\\server\\share\\p.dll"},
        {"leading blank kept", fullPath(" P.dll"), "{dir}\\ P.dll"},
        {"empty content", fullPath(""), "{dir}\\"},
        {"empty element tag", "<FullPath/>", "{dir}\\"},
        {"entity decoded", fullPath("Tools&amp;More\\P.dll"), "{dir}\\Tools&More\\P.dll"},
        {"reference makes the drive colon", fullPath("C&#58;\\P.dll"), "C:\\P.dll"},
        {"ANSI bytes pass through", fullPath("\xB2\xE5\xBC\xFE\\P.dll"), "{dir}\\\xB2\xE5\xBC\xFE\\P.dll"},
        {"line break kept as read", fullPath("A\r\nB.dll"), "{dir}\\A\r\nB.dll"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = registerOf(plugin(num("1") + c.pathXml + runMode("InProcess")));
        expectLookup(lookupIn(text, 1, AnyMode), c.expected, Mode::InProcess);
    }
}

// Entries are the direct children of the root named exactly Plugin, with case respected. The
// root's own name does not matter, and nesting at any other depth hides an entry.
TEST_F(PluginRegisterTest, OnlyPluginChildrenOfTheRootAreEntries) {
    const std::string one = entry("1", "C:\\One.dll");
    // In the row with a Plugin inside an entry, number 2 exists only one level too deep: the outer
    // entry is 1 and does not match, and its children are not searched for entries. The lower-case
    // fullpath row uses Force so that a missing run mode cannot be the reason for the failure.
    checkCases({
        {"root of another name", registerOf(one, "Plugins"), 1, AnyMode, "C:\\One.dll", Mode::InProcess},
        {"root of a one-letter name", registerOf(one, "r"), 1, AnyMode, "C:\\One.dll", Mode::InProcess},
        {"other children of the root ignored", registerOf("<Version>3</Version><Num>1</Num>" + one + "<Other/>"), 1,
         AnyMode, "C:\\One.dll", Mode::InProcess},
        {"Plugin with an attribute",
         registerOf("<Plugin id=\"a\">" + num("1") + fullPath("C:\\One.dll") + runMode("InProcess") + "</Plugin>"), 1,
         AnyMode, "C:\\One.dll", Mode::InProcess},
        {"nested below another child", registerOf("<Group>" + one + "</Group>"), 1, AnyMode, nullptr, Mode::Untouched},
        {"nested entry before a direct one",
         registerOf("<Group>" + entry("1", "C:\\Nested.dll") + "</Group>" + entry("1", "C:\\Direct.dll")), 1, AnyMode,
         "C:\\Direct.dll", Mode::InProcess},
        {"root named Plugin is no entry",
         "<Plugin>" + num("1") + fullPath("C:\\Root.dll") + runMode("InProcess") + "</Plugin>", 1, AnyMode, nullptr,
         Mode::Untouched},
        {"children of a root named Plugin are entries", registerOf(one, "Plugin"), 1, AnyMode, "C:\\One.dll",
         Mode::InProcess},
        {"Plugin nested in an entry", registerOf(plugin(num("1") + entry("2", "C:\\Inner.dll"))), 2, AnyMode, nullptr,
         Mode::Untouched},
        {"Plugins is not Plugin",
         registerOf("<Plugins>" + num("1") + fullPath("C:\\One.dll") + runMode("InProcess") + "</Plugins>"), 1, AnyMode,
         nullptr, Mode::Untouched},
        {"lower-case plugin",
         registerOf("<plugin>" + num("1") + fullPath("C:\\One.dll") + runMode("InProcess") + "</plugin>"), 1, AnyMode,
         nullptr, Mode::Untouched},
        {"lower-case fullpath", registerOf(plugin(num("1") + tag("fullpath", "C:\\One.dll") + runMode("InProcess"))), 1,
         Force, nullptr, Mode::Untouched},
        {"lower-case runmode", registerOf(plugin(num("1") + fullPath("C:\\One.dll") + tag("runmode", "InProcess"))), 1,
         AnyMode, nullptr, Mode::Untouched},
    });
}

// The whole text has to parse before any entry is used, so an error behind a complete and matching
// entry still makes the lookup fail.
TEST_F(PluginRegisterTest, RegisterMustBeOneValidDocument) {
    const std::string one = entry("1", "C:\\One.dll");
    // The first row is the control: the same entry inside a proper root is found, so the rows
    // reusing it fail because of the document around it. The empty root is asked for 0, the number
    // a conversion without digits would give.
    checkCases({
        {"valid, for comparison", "<R>" + one + "</R>", 1, AnyMode, "C:\\One.dll", Mode::InProcess},
        {"empty file", "", 1, AnyMode, nullptr, Mode::Untouched},
        {"white space only", " \r\n\t", 1, AnyMode, nullptr, Mode::Untouched},
        {"comment only", "<!-- no plugins -->", 1, AnyMode, nullptr, Mode::Untouched},
        {"root not closed", "<R>" + one, 1, AnyMode, nullptr, Mode::Untouched},
        {"stray end tag", "<R>" + one + "</X></R>", 1, AnyMode, nullptr, Mode::Untouched},
        {"entry not closed", "<R><Plugin>" + num("1") + fullPath("C:\\One.dll") + runMode("InProcess") + "</R>", 1,
         AnyMode, nullptr, Mode::Untouched},
        {"second root after", "<R>" + one + "</R><Extra/>", 1, AnyMode, nullptr, Mode::Untouched},
        {"second root before", "<Extra/><R>" + one + "</R>", 1, AnyMode, nullptr, Mode::Untouched},
        {"entries as top-level elements", one + entry("2", "C:\\Two.dll"), 1, AnyMode, nullptr, Mode::Untouched},
        {"root without Plugin children", "<R><Other/></R>", 1, AnyMode, nullptr, Mode::Untouched},
        {"empty root", "<R/>", 0, AnyMode, nullptr, Mode::Untouched},
    });
}

TEST_F(PluginRegisterTest, MissingRegisterOrInstallDirectoryFails) {
    {
        SCOPED_TRACE("no register file");
        // Makes sure no register is there, whatever the scratch directory contains after its
        // creation.
        removeRegister();
        expectLookup(lookupAt(installDirectory_.c_str(), 1, AnyMode), nullptr, Mode::Untouched);
    }
    {
        SCOPED_TRACE("install directory that does not exist");
        // A valid register stays in the scratch directory, so success here would mean that the
        // lookup had read from somewhere other than the directory it was given.
        writeRegister(registerOf(entry("1", "C:\\One.dll")));
        const std::string elsewhere = installDirectory_ + "_missing";
        // Force is the least demanding selector, which leaves the unreachable file as the reason
        // for the failure.
        expectLookup(lookupAt(elsewhere.c_str(), 1, Force), nullptr, Mode::Untouched);
    }
    {
        SCOPED_TRACE("no install directory");
        // The register is present again, so the refusal is due to the null directory and not to a
        // missing file.
        writeRegister(registerOf(entry("1", "C:\\One.dll")));
        expectLookup(lookupAt(nullptr, 1, Force), nullptr, Mode::Untouched);
    }
}

// Only the first RegisterBufferSize - 1 bytes of the file are parsed.
TEST_F(PluginRegisterTest, RegisterIsCutAfterItsBufferSize) {
    // One byte of the buffer is reserved for the terminating NUL, which leaves this many for the
    // file's content.
    const std::size_t limit = PluginRegister::RegisterBufferSize - 1;
    // The entry stands at the very end, so that one byte too few read breaks it.
    const auto paddedTo = [](std::size_t size) {
        const std::string head = "<R>";
        const std::string tail = entry("1", "C:\\One.dll") + "</R>";
        // Blanks fill the gap so that the total is exactly `size`. The size must be at least that
        // of head and tail together, because the subtraction is unsigned and would wrap to a huge
        // count.
        return head + std::string(size - head.size() - tail.size(), ' ') + tail;
    };
    // The complete entry lies well within the limit, but the root's end tag follows only after
    // three times the limit in blanks. The cut leaves the root open, and the document is refused
    // although its entry was read.
    std::string entryFirst = "<R>" + entry("1", "C:\\One.dll");
    entryFirst += std::string(3 * limit, ' ') + "</R>";
    // With limit + 1 bytes just the final ">" of the root's end tag is lost, which is enough to
    // refuse the document. In the row before it, the extra bytes would make the document invalid
    // if even a part of them reached the parser.
    checkCases({
        {"exactly the limit", paddedTo(limit), 1, AnyMode, "C:\\One.dll", Mode::InProcess},
        {"bytes beyond the limit are not read", paddedTo(limit) + "<Extra/>garbage<", 1, AnyMode, "C:\\One.dll",
         Mode::InProcess},
        {"root end tag's last byte beyond the limit", paddedTo(limit + 1), 1, AnyMode, nullptr, Mode::Untouched},
        {"root ends far beyond the limit", entryFirst, 1, Force, nullptr, Mode::Untouched},
    });
}

TEST_F(PluginRegisterTest, NulByteEndsTheText) {
    // Built with an explicit length, since a string made from the literal "\0" alone would be
    // empty.
    const std::string nul(1, '\0');
    const std::string document = registerOf(entry("1", "C:\\One.dll"));
    // The second row is the counterpart of the first: without the NUL the same trailing bytes are
    // parsed and spoil the document. In the third row the NUL hides the root's end tag, leaving an
    // unclosed root.
    checkCases({
        {"garbage after a NUL", document + nul + "<Extra/>garbage</R>", 1, AnyMode, "C:\\One.dll", Mode::InProcess},
        {"the same garbage without the NUL", document + "<Extra/>garbage</R>", 1, AnyMode, nullptr, Mode::Untouched},
        {"NUL before the root end tag", "<R>" + entry("1", "C:\\One.dll") + nul + "</R>", 1, Force, nullptr,
         Mode::Untouched},
    });
}

// The file is read as bytes: no newline translation, no end-of-file byte.
TEST_F(PluginRegisterTest, RegisterBytesAreReadUntranslated) {
    // Reading in text mode on Windows would turn CR LF into LF and could take Ctrl-Z as the end of
    // the file. The first row would then lose a byte of its path and the second its entry. Ctrl-Z
    // is placed inside a comment and so has no bearing on the entry.
    checkCases({
        {"CR LF inside a path",
         "<R>\r\n" + plugin(num("1") + fullPath("Sub\r\nDir\\P.dll") + runMode("InProcess")) + "</R>\r\n", 1, AnyMode,
         "{dir}\\Sub\r\nDir\\P.dll", Mode::InProcess},
        {"Ctrl-Z before the entries", "<R><!-- \x1A -->" + entry("1", "C:\\One.dll") + "</R>", 1, AnyMode,
         "C:\\One.dll", Mode::InProcess},
    });
}

// ---------------------------------------------------------------------------
// Reading the register file apart from the lookup of its text.

// The text the buffer holds: up to its first NUL, which the buffer must have.
std::string textOf(const PluginRegister::RegisterBuffer& buffer) {
    const auto nul = std::find(buffer.begin(), buffer.end(), '\0');
    // Non-fatal: when no NUL is found the function still returns, with the whole buffer as its
    // text, and the test is marked as failed.
    EXPECT_NE(nul, buffer.end()) << "no terminating NUL in the buffer";
    return std::string(buffer.begin(), nul);
}

// Bytes that show where a cut falls: "0123456789" repeated.
std::string countingBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The digit is the position modulo 10, so 12 bytes read "012345678901", and a text cut one
        // byte early or late ends in a different digit.
        bytes[i] = static_cast<char>('0' + i % 10);
    }
    return bytes;
}

// Reads the file directly, without parsing, so the limit and the NUL rule can be checked on
// contents that are not XML at all.
TEST_F(PluginRegisterTest, ReadRegisterTakesAtMostTheBufferLessOneAndStopsAtNul) {
    const std::size_t limit = PluginRegister::RegisterBufferSize - 1;
    struct ReadCase {
        const char* name;
        std::string file;
        std::string text;
    };
    // Texts with an embedded NUL are given with their full length, 8 and 5 bytes, because a plain
    // literal would be cut at the NUL before it got into the file. In the last but one row the NUL
    // itself falls beyond the limit, so the terminator has to come from the reader.
    const ReadCase cases[] = {
        {"empty file", "", ""},
        {"short file", "<R/>", "<R/>"},
        {"exactly the limit", countingBytes(limit), countingBytes(limit)},
        {"one byte more", countingBytes(limit + 1), countingBytes(limit)},
        {"far more", countingBytes(5 * limit), countingBytes(limit)},
        {"NUL inside", std::string("<R>\0</R>", 8), "<R>"},
        {"NUL first", std::string("\0<R/>", 5), ""},
        {"NUL just past the limit", countingBytes(limit) + std::string(1, '\0'), countingBytes(limit)},
        {"CR LF and Ctrl-Z kept", "<R>\r\n\x1A</R>", "<R>\r\n\x1A</R>"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeRegister(c.file);
        PluginRegister::RegisterBuffer buffer;
        // What an earlier, longer read left must not show through.
        buffer.fill('x');
        // An empty file counts as a successful read that gives an empty text; failure is kept for
        // a register that cannot be read.
        ASSERT_TRUE(PluginRegister::readRegister(installDirectory_.c_str(), buffer));
        // With the buffer filled beforehand, "<R/>" comes back as four characters only if a NUL
        // was written right behind them; otherwise a run of x would follow.
        EXPECT_EQ(textOf(buffer), c.text);
    }
}

TEST_F(PluginRegisterTest, ReadRegisterFailsWithoutAFileToRead) {
    PluginRegister::RegisterBuffer buffer;
    {
        SCOPED_TRACE("no register file");
        removeRegister();
        EXPECT_FALSE(PluginRegister::readRegister(installDirectory_.c_str(), buffer));
    }
    {
        SCOPED_TRACE("install directory that does not exist");
        // The register exists in the scratch directory, so only the wrong directory can make this
        // read fail.
        writeRegister("<R/>");
        const std::string elsewhere = installDirectory_ + "_missing";
        EXPECT_FALSE(PluginRegister::readRegister(elsewhere.c_str(), buffer));
    }
    {
        // Some platforms open a directory for reading and then read nothing
        // from it; either way no register text comes of it.
        SCOPED_TRACE("a directory where the register should be");
        // The register file has to go first, since a directory is about to take its name.
        removeRegister();
        std::error_code ec;
        // create_directory returns true only when it made a new directory, so this also confirms
        // that the name was free.
        ASSERT_TRUE(std::filesystem::create_directory(scratch_.registerPath(), ec)) << ec.message();
        // If the read claims success it must have put a NUL at the very start; the filler would
        // otherwise show up as text.
        buffer.fill('x');
        if (PluginRegister::readRegister(installDirectory_.c_str(), buffer)) {
            EXPECT_EQ(textOf(buffer), "");
        }
        // Either outcome of the read must end in a failed lookup: an empty text has no root
        // element.
        expectLookup(lookupAt(installDirectory_.c_str(), 1, Force), nullptr, Mode::Untouched);
        // std::filesystem::remove also deletes an empty directory, and with an error code it
        // reports failure without throwing.
        std::filesystem::remove(scratch_.registerPath(), ec);
    }
}

// The path is the directory as given, a backslash and the file name, so a
// relative install directory is taken from the current directory. The
// register is written at exactly that path, so natively it is a file of the
// current directory whose name holds the backslash.
TEST(PluginRegisterReadTest, ReadRegisterFollowsARelativeInstallDirectory) {
    // The clock's tick count makes the name differ between runs, so a directory left behind by an
    // earlier run is unlikely to be met.
    const std::string relative =
        "vexa_relative_install_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    // Joined with a literal backslash and not with std::filesystem, to match byte for byte the
    // path that the reader puts together.
    const std::string registerPath = relative + "\\" + PluginRegister::RegisterFileName;
    std::error_code ec;
    std::filesystem::create_directory(relative, ec);
    // The error code is checked and not the return value, which is false without an error when the
    // directory already exists.
    ASSERT_FALSE(ec) << ec.message();
    const std::string file = registerOf(entry("1", "C:\\One.dll"));
    {
        // The stream lives in its own block so that it is flushed and closed before the file is
        // read back. Binary mode keeps the bytes as written.
        std::ofstream out(registerPath, std::ios::binary);
        out << file;
        ASSERT_TRUE(out.good()) << registerPath;
    }
    PluginRegister::RegisterBuffer buffer;
    // Non-fatal, so a failed read still gets to the removal below and leaves nothing in the
    // current directory.
    EXPECT_TRUE(PluginRegister::readRegister(relative.c_str(), buffer));
    EXPECT_EQ(textOf(buffer), file);
    // Removed on its own because, where a backslash is an ordinary character in names, this file
    // stands beside the directory and remove_all on the directory would not take it.
    std::filesystem::remove(registerPath, ec);
    std::filesystem::remove_all(relative, ec);
    // With file and directory gone the same relative path must fail, which ties the earlier
    // success to the file written here.
    EXPECT_FALSE(PluginRegister::readRegister(relative.c_str(), buffer));
}

// The lookup of a text needs no file: the same register answers alike.
TEST_F(PluginRegisterTest, LookupInTextAnswersLikeTheLookupOfTheFile) {
    const std::string text = registerOf(entry("1", "Sub\\One.dll", {"OutProcess", "InProcess"}));
    const PluginRegister pluginRegister{};
    std::string path;
    bool inProcess = false;
    // The directory passed here is used only as the prefix of a relative path and need not exist.
    // The stored "Sub\One.dll" therefore comes back as "D:\Elsewhere\Sub\One.dll".
    EXPECT_TRUE(pluginRegister.lookupInText(text.c_str(), "D:\\Elsewhere", 1, InOnly, path, inProcess));
    EXPECT_EQ(path, "D:\\Elsewhere\\Sub\\One.dll");
    EXPECT_TRUE(inProcess);

    // The same text now goes through the file, and the answers must differ only in the directory
    // put in front.
    writeRegister(text);
    expectLookup(lookupAt(installDirectory_.c_str(), 1, InOnly), "{dir}\\Sub\\One.dll", Mode::InProcess);
    expectLookup(lookupAt(installDirectory_.c_str(), 1, OutOnly), "{dir}\\Sub\\One.dll", Mode::OutProcess);

    path = "keep";
    // Preset to true because a lookup with AnyMode on this register would store false for its
    // first mode, OutProcess; a flag that was written in spite of the refusal would show.
    inProcess = true;
    // A null text and a null directory are each refused with the other argument valid, and neither
    // call may touch the outputs.
    EXPECT_FALSE(pluginRegister.lookupInText(nullptr, "D:\\Elsewhere", 1, AnyMode, path, inProcess));
    EXPECT_FALSE(pluginRegister.lookupInText(text.c_str(), nullptr, 1, AnyMode, path, inProcess));
    EXPECT_EQ(path, "keep");
    EXPECT_TRUE(inProcess);
}

// ---------------------------------------------------------------------------
// The child readers, on a document whose root is the current element.

// Parses `text` and makes its root element current without selecting a child.
void openRoot(xml::XmlDocument& doc, const std::string& text) {
    // The ASSERT macros return from the enclosing function, which must therefore return void. They
    // leave this helper but not the calling test, so the caller goes on after a failure here.
    ASSERT_TRUE(doc.parseText(text.c_str())) << text;
    // A null name accepts an element of any name, so the root is found whatever it is called.
    ASSERT_TRUE(doc.findElement(nullptr));
    ASSERT_NE(doc.currentIndex(), 0);
}

TEST(PluginRegisterReaderTest, MissingDocumentOrNameIsRefusedAtOnce) {
    xml::XmlDocument doc;
    openRoot(doc, "<P><Num>5</Num><FullPath>p.dll</FullPath></P>");
    // 77 is neither the 5 in the document nor the 0 that an unsuccessful search stores, so it
    // survives only if the reader returned before writing.
    int value = 77;
    EXPECT_FALSE(PluginRegister::readChildInt(nullptr, "Num", value));
    EXPECT_EQ(value, 77);
    EXPECT_FALSE(PluginRegister::readChildInt(&doc, nullptr, value));
    EXPECT_EQ(value, 77);
    // The document does contain both children, so each refusal is due to the null argument and not
    // to a search without a result.
    std::string text = "keep";
    EXPECT_FALSE(PluginRegister::readChildString(nullptr, "FullPath", text));
    EXPECT_EQ(text, "keep");
    EXPECT_FALSE(PluginRegister::readChildString(&doc, nullptr, text));
    EXPECT_EQ(text, "keep");
}

// The output is written even when the search fails: a missing child or a value outside the int
// range returns false and stores 0. This differs from a null document or name, which leaves the
// output alone.
TEST(PluginRegisterReaderTest, ReadChildIntConvertsTheFirstMatchingChild) {
    struct IntCase {
        const char* text;
        bool found;
        int value;
    };
    // "abc" and a missing Num both end with 0, so only the return value tells them apart.
    // 4294967297 is refused and must not come back as the wrapped value 1.
    const IntCase cases[] = {
        {"<P><Num>42</Num></P>", true, 42},
        {"<P><Num> \n-42x</Num></P>", true, -42},
        {"<P><Num>abc</Num></P>", true, 0},
        {"<P><Num/></P>", true, 0},
        {"<P><Num>7</Num><Num>8</Num></P>", true, 7},
        {"<P><Other>5</Other><Num>6</Num></P>", true, 6},
        {"<P><Other>5</Other></P>", false, 0},
        {"<P><Number>5</Number></P>", false, 0},
        {"<P/>", false, 0},
        {"<P><Num>2147483647</Num></P>", true, INT_MAX},
        {"<P><Num>-2147483648</Num></P>", true, INT_MIN},
        {"<P><Num>2147483648</Num></P>", false, 0},
        {"<P><Num>-2147483649</Num></P>", false, 0},
        {"<P><Num>4294967297</Num></P>", false, 0},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        xml::XmlDocument doc;
        openRoot(doc, c.text);
        // The preset matches no expected value, so the zeros in the failing rows prove that the
        // reader stored them.
        int value = 77;
        EXPECT_EQ(PluginRegister::readChildInt(&doc, "Num", value), c.found);
        EXPECT_EQ(value, c.value);
    }
}

// Unlike the integer reader, this one keeps the previous text when no child matches, so a caller
// can rely on its preset after a failure.
TEST(PluginRegisterReaderTest, ReadChildStringAssignsTextOrLeavesOutputAlone) {
    struct StringCase {
        const char* text;
        bool found;
        const char* value;
    };
    // An empty element tag counts as found and replaces the old text with an empty one. Decoding
    // keeps surrounding blanks, and in the last row Path and FullPathX show that part of a name or
    // a longer name does not match.
    const StringCase cases[] = {
        {"<P><FullPath>Plugins\\P.dll</FullPath></P>", true, "Plugins\\P.dll"},
        {"<P><FullPath> a&amp;b&lt;c </FullPath></P>", true, " a&b<c "},
        {"<P><FullPath/></P>", true, ""},
        {"<P><FullPath>first</FullPath><FullPath>second</FullPath></P>", true, "first"},
        {"<P><Path>x</Path><FullPathX>y</FullPathX></P>", false, "old"},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.text);
        xml::XmlDocument doc;
        openRoot(doc, c.text);
        std::string value = "old";
        EXPECT_EQ(PluginRegister::readChildString(&doc, "FullPath", value), c.found);
        EXPECT_EQ(value, c.value);
    }
}

// The readers search from the first child whatever is selected, and leave the
// child they found selected so that a following search continues after it.
TEST(PluginRegisterReaderTest, ReadersRewindAndLeaveTheFoundChildSelected) {
    xml::XmlDocument doc;
    openRoot(doc,
             "<P><Num>5</Num><FullPath>first.dll</FullPath><Num>6</Num><FullPath>second.dll</FullPath>"
             "<RunMode>Last</RunMode></P>");
    // Remembered so that the checks below can show that the readers move only the selected child
    // and never descend into it.
    const xml::ElementIndex root = doc.currentIndex();
    // Selects the last child on purpose. A reader that continued from here would find neither Num
    // nor FullPath and fail.
    ASSERT_TRUE(doc.findChildElement("RunMode"));

    int number = 0;
    ASSERT_TRUE(PluginRegister::readChildInt(&doc, "Num", number));
    EXPECT_EQ(number, 5);
    EXPECT_EQ(doc.currentIndex(), root);
    EXPECT_EQ(doc.childText(), "5");
    // The search goes on from the child the reader left selected, so it meets the second Num. Had
    // the selection been dropped, it would find the first one again.
    ASSERT_TRUE(doc.findChildElement("Num"));
    EXPECT_EQ(doc.childText(), "6");

    std::string path;
    // At this point the second Num is selected, with first.dll already behind it. Getting
    // first.dll and not second.dll shows that this reader rewinds as well.
    ASSERT_TRUE(PluginRegister::readChildString(&doc, "FullPath", path));
    EXPECT_EQ(path, "first.dll");
    EXPECT_EQ(doc.currentIndex(), root);
    EXPECT_EQ(doc.childText(), "first.dll");
    ASSERT_TRUE(doc.findChildElement("FullPath"));
    EXPECT_EQ(doc.childText(), "second.dll");

    // A failed search keeps the current element; the child is deselected by the rewind.
    EXPECT_FALSE(PluginRegister::readChildInt(&doc, "Missing", number));
    // The 5 read earlier has been replaced by 0, as with any search by this reader that finds no
    // child.
    EXPECT_EQ(number, 0);
    EXPECT_EQ(doc.currentIndex(), root);
    // A null name takes the next child of any name. After the rewind that is the first Num; if the
    // second FullPath were still selected, the RunMode child with "Last" would come instead.
    ASSERT_TRUE(doc.findChildElement(nullptr));
    EXPECT_EQ(doc.childText(), "5");
}

}  // namespace
}  // namespace vexa
