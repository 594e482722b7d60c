// The host program's arguments: what each command line asks for, and the
// message for each that asks for nothing sensible.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "launcher/run_plugin_arguments.h"

namespace vexa::host {
namespace {

// One command line and the whole command it must give. The test compares each field after the
// arguments, so a row also fixes the defaults of what its command line leaves out.
struct AcceptedCase {
    const char* name;
    std::vector<std::string> arguments;
    HostAction action;
    // Empty when no number is given, which is distinct from a number of 0: "explain" alone leaves
    // it empty, "launch 7" gives 7.
    std::optional<int> pluginNumber;
    // A whole number is taken as it stands even when it matches no selector name: "launch -5 7 -1"
    // gives plugin -5, selector 7 and parameter -1.
    int selector;
    int parameter;
    std::optional<std::string> installDirectory;
    // The code page's number, whichever way it was named: "utf-8" gives 65001, "gbk" gives 936 and
    // "850" gives 850.
    std::optional<unsigned int> outputCodePage;
};

TEST(HostCommandLine, AcceptsEachCommandWithItsDefaults) {
    const std::vector<AcceptedCase> cases = {
        {"help", {"--help"}, HostAction::Help, {}, 0, 0, {}, {}},
        {"help word", {"help"}, HostAction::Help, {}, 0, 0, {}, {}},
        {"help wins over a command", {"launch", "1", "-h"}, HostAction::Help, {}, 0, 0, {}, {}},
        {"version", {"--version"}, HostAction::Version, {}, 0, 0, {}, {}},
        {"version word", {"version"}, HostAction::Version, {}, 0, 0, {}, {}},
        {"version wins over a command", {"explain", "3", "--version"}, HostAction::Version, {}, 0, 0, {}, {}},
        {"launch defaults", {"launch", "7"}, HostAction::Launch, 7, AnyRunMode, 0, {}, {}},
        {"launch by names",
         {"launch", "3", "out-of-process", "42"},
         HostAction::Launch,
         3,
         OutOfProcessOnly,
         42,
         {},
         {}},
        {"in-process", {"launch", "1", "in-process"}, HostAction::Launch, 1, InProcessOnly, 0, {}, {}},
        {"forced", {"launch", "1", "forced-in-process"}, HostAction::Launch, 1, ForcedInProcess, 0, {}, {}},
        {"selector as a number", {"launch", "-5", "7", "-1"}, HostAction::Launch, -5, 7, -1, {}, {}},
        {"int range ends",
         {"launch", "-2147483648", "2147483647", "+12"},
         HostAction::Launch,
         INT_MIN,
         INT_MAX,
         12,
         {},
         {}},
        {"explain the register", {"explain"}, HostAction::Explain, {}, 0, 0, {}, {}},
        {"explain a plugin",
         {"explain", "2", "in-process", "--install-dir", "C:\\Suite"},
         HostAction::Explain,
         2,
         InProcessOnly,
         0,
         std::string("C:\\Suite"),
         {}},
        {"launch with an install directory",
         {"launch", "3", "--install-dir", "\\\\server\\Suite"},
         HostAction::Launch,
         3,
         0,
         0,
         std::string("\\\\server\\Suite"),
         {}},
        {"the longest install directory",
         {"explain", "--install-dir", "C:/" + std::string(256, 'x')},
         HostAction::Explain,
         {},
         0,
         0,
         "C:/" + std::string(256, 'x'),
         {}},
        {"option with equals, first",
         {"--install-dir=C:\\A B", "explain", "4"},
         HostAction::Explain,
         4,
         0,
         0,
         std::string("C:\\A B"),
         {}},
        {"utf-8", {"launch", "1", "--encoding", "utf-8"}, HostAction::Launch, 1, 0, 0, {}, 65001u},
        {"gbk", {"explain", "--encoding=gbk"}, HostAction::Explain, {}, 0, 0, {}, 936u},
        {"code page number", {"explain", "--encoding", "850"}, HostAction::Explain, {}, 0, 0, {}, 850u},
        {"options ended", {"launch", "--", "1", "any", "-5"}, HostAction::Launch, 1, AnyRunMode, -5, {}, {}},
        {"options ended before the command",
         {"--install-dir", "C:\\S", "--", "explain", "2"},
         HostAction::Explain,
         2,
         0,
         0,
         std::string("C:\\S"),
         {}},
    };
    for (const AcceptedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedCommandLine parsed = parseCommandLine(c.arguments);
        ASSERT_TRUE(parsed.command.has_value()) << parsed.error;
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.command->action, c.action);
        EXPECT_EQ(parsed.command->pluginNumber, c.pluginNumber);
        EXPECT_EQ(parsed.command->selector, c.selector);
        EXPECT_EQ(parsed.command->parameter, c.parameter);
        EXPECT_EQ(parsed.command->installDirectory, c.installDirectory);
        EXPECT_EQ(parsed.command->outputCodePage, c.outputCodePage);
    }
}

// A command line that must give no command, with a part of the message that explains why.
struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    // Matched anywhere in the message, so a row can stop before wording it does not fix, as
    // "launch takes at most" does.
    const char* error;
};

TEST(HostCommandLine, RefusesWhatNamesNoCommandWithAReason) {
    const std::vector<RefusedCase> cases = {
        {"nothing", {}, "no command given"},
        {"unknown command", {"start", "1"}, "unknown command 'start'"},
        {"unknown option", {"launch", "1", "--fast"}, "unknown option '--fast'"},
        {"no number", {"launch"}, "launch needs a plugin number"},
        {"number with letters", {"launch", "12abc"}, "plugin number '12abc' is not a whole number in the int range"},
        {"number beyond int", {"launch", "2147483648"}, "plugin number '2147483648' is not a whole number"},
        {"sign alone", {"launch", "-"}, "plugin number '-' is not a whole number"},
        {"selector name in another case",
         {"launch", "1", "InProcess"},
         "selector 'InProcess' is neither any, in-process, out-of-process, forced-in-process nor a whole number"},
        {"bad parameter", {"launch", "1", "any", "x"}, "parameter 'x' is not a whole number in the int range"},
        {"too many for launch", {"launch", "1", "any", "0", "9"}, "launch takes at most"},
        {"too many for explain", {"explain", "1", "any", "0"}, "explain takes at most"},
        {"relative directory",
         {"explain", "--install-dir", "Suite"},
         "--install-dir 'Suite' is not an absolute path (C:\\... or \\\\server\\...): runPlugin refuses a relative install "
         "directory"},
        {"relative to the drive's root", {"launch", "1", "--install-dir=\\Suite"}, "is not an absolute path"},
        {"relative to a drive's directory", {"explain", "--install-dir", "C:Suite"}, "is not an absolute path"},
        {"a server alone", {"explain", "--install-dir", "\\\\\\x"}, "is not an absolute path"},
        {"longer than runPlugin reads",
         {"launch", "1", "--install-dir", "C:\\" + std::string(257, 'x')},
         "--install-dir is longer than 259 characters"},
        {"option without its value", {"explain", "--install-dir"}, "option '--install-dir' needs a value"},
        {"empty directory", {"explain", "--install-dir="}, "--install-dir needs a directory"},
        {"unknown encoding", {"launch", "1", "--encoding", "latin"}, "encoding 'latin' is neither utf-8, gbk nor"},
        {"code page zero", {"launch", "1", "--encoding=0"}, "encoding '0'"},
        {"a relative host folder", {"explain", "--host-folder", "bin"}, "--host-folder 'bin' is not an absolute path"},
        {"an empty host folder", {"explain", "1", "--host-folder="}, "--host-folder needs a directory"},
        {"a host folder for a launch",
         {"launch", "1", "--host-folder", "C:\\App"},
         "--host-folder is an option of explain: a launch runs in this program's own process"},
        {"an unknown format", {"explain", "--format", "xml"}, "format 'xml' is neither text nor json"},
        {"a format for a launch", {"launch", "1", "--format=json"}, "--format is an option of explain"},
        {"an option after the end of options", {"launch", "1", "--", "--help"}, "selector '--help' is neither"},
        {"a second end of options", {"explain", "--", "--"}, "plugin number '--' is not a whole number"},
        {"a trial load without a plugin", {"explain", "--load"}, "--load needs a plugin number"},
        {"a trial load of a launch", {"launch", "1", "--load"}, "--load belongs to explain"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedCommandLine parsed = parseCommandLine(c.arguments);
        EXPECT_FALSE(parsed.command.has_value());
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
}

struct ExplainOptionsCase {
    std::vector<std::string> arguments;
    std::optional<std::string> hostFolder;
    bool json;
};

TEST(HostCommandLine, ExplainTakesTheHostsFolderAndAFormat) {
    const std::vector<ExplainOptionsCase> cases = {
        {{"explain"}, {}, false},
        {{"explain", "--format", "json"}, {}, true},
        {{"explain", "1", "--format=text"}, {}, false},
        {{"explain", "--host-folder", "C:\\App"}, "C:\\App", false},
        {{"explain", "--host-folder=C:\\App\\\\", "--format", "json"}, "C:\\App", true},
        {{"explain", "--host-folder", "C:\\"}, "C:\\", false},
        {{"explain", "--host-folder", "\\\\server\\share\\"}, "\\\\server\\share", false},
    };
    for (const ExplainOptionsCase& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const ParsedCommandLine parsed = parseCommandLine(c.arguments);
        ASSERT_TRUE(parsed.command.has_value()) << parsed.error;
        EXPECT_EQ(parsed.command->hostFolder, c.hostFolder);
        EXPECT_EQ(parsed.command->json, c.json);
    }
}

// What runPlugin takes as an install directory, told apart from the
// parser's own test: a drive letter, ':' and a slash, or two slashes and a
// character that is none.
bool absoluteByModel(const std::string& directory) {
    const std::string slashes = "\\/";
    const auto slash = [&](std::size_t at) {
        return at < directory.size() && slashes.find(directory[at]) != std::string::npos;
    };
    const bool letter = !directory.empty() && std::isalpha(static_cast<unsigned char>(directory[0])) != 0;
    const bool drive = letter && directory.size() >= 3 && directory[1] == ':' && slash(2);
    const bool server = slash(0) && slash(1) && directory.size() >= 3 && !slash(2);
    return drive || server;
}

// Every directory of one, two or three characters from those that make up
// the absolute forms and their near misses (".", "x", "\\", "C:", "\\\\", ...),
// by both commands that take one.
TEST(HostCommandLine, ShortInstallDirectoriesAreAbsoluteExactlyWhenRunPluginTakesThem) {
    const std::string alphabet = "Cx.:\\/ ";
    std::vector<std::string> directories;
    for (const char a : alphabet) {
        directories.emplace_back(1, a);
        for (const char b : alphabet) {
            directories.push_back(std::string{a, b});
            for (const char c : alphabet) {
                directories.push_back(std::string{a, b, c});
            }
        }
    }
    for (const std::string& directory : directories) {
        SCOPED_TRACE("'" + directory + "'");
        for (const char* command : {"launch", "explain"}) {
            const ParsedCommandLine parsed = parseCommandLine({command, "1", "--install-dir", directory});
            EXPECT_EQ(parsed.command.has_value(), absoluteByModel(directory)) << command << ": " << parsed.error;
            if (!parsed.command) {
                EXPECT_NE(parsed.error.find("is not an absolute path"), std::string::npos) << parsed.error;
            }
        }
    }
}

TEST(HostCommandLine, TheTrialLoadIsAskedForByExplainAlone) {
    const struct {
        std::vector<std::string> arguments;
        bool trialLoad;
    } cases[] = {
        {{"explain", "1", "--load"}, true},
        {{"--load", "explain", "1", "in-process", "--install-dir", "C:\\Suite"}, true},
        {{"explain", "1"}, false},
        {{"launch", "1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        const ParsedCommandLine parsed = parseCommandLine(c.arguments);
        ASSERT_TRUE(parsed.command.has_value()) << parsed.error;
        EXPECT_EQ(parsed.command->trialLoad, c.trialLoad);
    }
}

TEST(HostCommandLine, UsageNamesEveryCommandSelectorAndOption) {
    const std::string usage = usageText("VexaHost");
    for (const char* word :
         {"VexaHost launch NUMBER [SELECTOR [PARAMETER]] [--install-dir DIR]",
          "VexaHost explain [NUMBER [SELECTOR]] [--install-dir DIR] [--host-folder DIR] [--format json] [--load]",
          "VexaHost --version", "VexaHost --help", "any", "in-process", "out-of-process", "forced-in-process", "5176",
          "--encoding", "VEXA_LOG_FILE", "Exit status", "4 the plugin raised an exception"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace vexa::host
