// Explain's findings as JSON: the schema's members with their types, read
// back by the JSON library's own parser, and texts that are not ASCII; and
// the plugin numbers explained when none is asked for.
#include "host/explain/explain_json.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa::host {
namespace {

using Json = nlohmann::json;

// Fills RegisterReading and PluginFindings by hand, so no register file or DLL is needed, hands
// them to explainJson and compares what the parser reads back. Comparing parsed documents leaves
// member order and spacing free, while a missing, extra or mistyped member still fails. The
// conversion passed to explainJson returns its text unchanged, so the paths must already be in the
// form the host holds after toUtf8. The last test leaves JSON aside and checks the list that
// pluginNumbers draws from a reading.
std::string same(const std::string& text) {
    return text;
}

// Holds two entries: a full one whose resolved path the caller picks, and one with nothing but a
// position, which must come out with null number, null modulePath and an empty runModes.
RegisterReading oneEntryRegister(const std::string& modulePath) {
    RegisterReading reading;
    reading.installDirectory = "C:\\Suite";
    reading.registerPath = "C:\\Suite\\PluginsRegisterList.xml";
    reading.opened = true;
    reading.valid = true;
    RegisterEntry entry;
    entry.position = {3, 5};
    entry.numberText = "1";
    entry.number = 1;
    entry.modulePathText = "P.dll";
    entry.modulePath = modulePath;
    // Only this child's text reaches the expected document, as the string "InProcess" in runModes;
    // its position has no member there.
    entry.runModes.push_back(RunModeChild{"InProcess", {5, 9}, 0, false});
    reading.entries.push_back(entry);
    RegisterEntry numberless;
    numberless.position = {8, 5};
    reading.entries.push_back(numberless);
    return reading;
}

// A plugin whose choice is accepted but whose files fail, so it does not start. The selector is
// left at its default, expected as 0, and trial stays unset, which gives a null trialLoad.
PluginFindings failingPlugin(const std::string& modulePath) {
    PluginFindings plugin;
    plugin.number = 1;
    plugin.choice.accepted = true;
    plugin.choice.inProcess = true;
    plugin.choice.modulePath = modulePath;
    plugin.choice.reasons = {"entry 1 (line 3, column 5) is the first with Num 1"};
    FileCheck files;
    files.passed = false;
    files.findings = {"module " + modulePath + ": a 64-bit (x86-64) DLL", "it imports helper.dll, which is nowhere"};
    // Indexes into findings, counted from 0: {1} marks the helper.dll line with "fails": true and
    // leaves the module line false.
    files.failures = {1};
    plugin.files = files;
    return plugin;
}

TEST(ExplainJson, TheDocumentHoldsEveryMemberOfTheSchema) {
    const std::string path = "C:\\Suite\\P.dll";
    // A refused choice has no run mode, module or file check, so the document must show these as
    // null rather than leave them out.
    PluginFindings refused;
    refused.number = 9;
    refused.selector = 2;
    refused.choice.reasons = {"no entry has Num 9"};
    // The third argument becomes the document's outer "starts"; each plugin's own "starts" comes
    // from its findings.
    const std::string text = explainJson(oneEntryRegister(path), {failingPlugin(path), refused}, false, same);
    const Json expected = Json::parse(R"({
      "schema": 1,
      "installDirectory": "C:\\Suite",
      "register": {
        "path": "C:\\Suite\\PluginsRegisterList.xml", "opened": true, "valid": true, "error": null,
        "entries": [
          {"line": 3, "column": 5, "number": 1, "modulePath": "C:\\Suite\\P.dll", "runModes": ["InProcess"]},
          {"line": 8, "column": 5, "number": null, "modulePath": null, "runModes": []}
        ]
      },
      "plugins": [
        {"number": 1, "selector": 0, "accepted": true, "runMode": "in-process", "modulePath": "C:\\Suite\\P.dll",
         "reasons": ["entry 1 (line 3, column 5) is the first with Num 1"],
         "files": {"passed": false, "findings": [
           {"text": "module C:\\Suite\\P.dll: a 64-bit (x86-64) DLL", "fails": false},
           {"text": "it imports helper.dll, which is nowhere", "fails": true}]},
         "trialLoad": null, "starts": false},
        {"number": 9, "selector": 2, "accepted": false, "runMode": null, "modulePath": null,
         "reasons": ["no entry has Num 9"], "files": null, "trialLoad": null, "starts": false}
      ],
      "starts": false
    })");
    EXPECT_EQ(Json::parse(text), expected) << text;
}

// The trial load's answer is the plugin's too: files that pass and a trial
// that fails make a plugin that does not start.
TEST(ExplainJson, ATrialLoadIsInThePluginsMembersAndItsVerdict) {
    const std::string path = "C:\\Suite\\P.dll";
    PluginFindings plugin = failingPlugin(path);
    // With failed files the plugin would not start whatever the trial says, so they must pass
    // before the trial can decide the verdict.
    plugin.files->passed = true;
    plugin.files->failures.clear();
    for (const bool trialPasses : {true, false}) {
        SCOPED_TRACE(trialPasses);
        plugin.trial = TrialFindings{trialPasses, {"LoadLibraryExA: error 1114, a DllMain that returned FALSE"}};
        const Json document = Json::parse(explainJson(oneEntryRegister(path), {plugin}, plugin.starts(), same));
        // The trial's findings are plain strings, unlike those of the file check, which are
        // objects with "text" and "fails".
        const Json expectedTrial =
            Json::parse(std::string(R"({"passed": )") + (trialPasses ? "true" : "false") +
                        R"(, "findings": ["LoadLibraryExA: error 1114, a DllMain that returned FALSE"]})");
        EXPECT_EQ(document["plugins"][0]["trialLoad"], expectedTrial);
        EXPECT_EQ(document["plugins"][0]["starts"], trialPasses);
        EXPECT_EQ(document["starts"], trialPasses);
    }
}

struct TextCase {
    const char* name;
    std::string path;      // as the host holds it, after toUtf8
    std::string readBack;  // the path the parser reads back
};

TEST(ExplainJson, TextsOutsideAsciiAreEscapedAndBadBytesReplaced) {
    // The control character's literal is split because a hex escape takes in every hex digit after
    // it: unsplit, the b of b.dll would join \x01. In the second case the lone byte FC becomes EF
    // BF BD, which is U+FFFD in UTF-8, and the letters around it stay.
    const std::vector<TextCase> cases = {
        {"UTF-8 text", "C:\\\xE6\x8F\x92\xE4\xBB\xB6\\P.dll", "C:\\\xE6\x8F\x92\xE4\xBB\xB6\\P.dll"},
        {"a byte that is no UTF-8", "C:\\Pl\xFCgins\\P.dll", "C:\\Pl\xEF\xBF\xBDgins\\P.dll"},
        {"a control character",
         std::string("C:\\a\x01"
                     "b.dll"),
         std::string("C:\\a\x01"
                     "b.dll")},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = explainJson(oneEntryRegister(c.path), {failingPlugin(c.path)}, false, same);
        for (const char byte : text) {
            // Checked on the raw text, since the parser would accept unescaped UTF-8 as well and
            // hide a missing escape. Newlines may stand between members.
            ASSERT_TRUE(static_cast<unsigned char>(byte) < 0x80 && (byte >= 0x20 || byte == '\n')) << text;
        }
        const Json document = Json::parse(text);
        EXPECT_EQ(document["plugins"][0]["modulePath"], c.readBack);
        EXPECT_EQ(document["register"]["entries"][0]["modulePath"], c.readBack);
    }
}

TEST(ExplainJson, AnUnreadableRegisterGivesItsErrorAndNoPlugins) {
    RegisterReading reading;
    reading.installDirectory = "C:\\Nowhere";
    // A failed opening turns "error" from null into this text, while opened keeps its default of
    // false.
    reading.openError = "cannot open C:\\Nowhere\\PluginsRegisterList.xml: error 3";
    const Json document = Json::parse(explainJson(reading, {}, false, same));
    EXPECT_EQ(document["register"]["opened"], false);
    EXPECT_EQ(document["register"]["error"], reading.openError);
    EXPECT_TRUE(document["plugins"].empty());
    EXPECT_EQ(document["starts"], false);
}

// The numbers that explain without a number goes through: each once, in the
// order of the first entry that has it; an entry without one is reached by none.
TEST(ExplainFindings, EveryPluginNumberIsExplainedOnceInTheRegistersOrder) {
    RegisterReading reading;
    for (const std::optional<int> number : {std::optional<int>(4), std::optional<int>(), std::optional<int>(2),
                                            std::optional<int>(4), std::optional<int>(-7), std::optional<int>(2)}) {
        RegisterEntry entry;
        entry.number = number;
        reading.entries.push_back(entry);
    }
    // From 4, none, 2, 4, -7, 2 the second 4 and the second 2 drop out, and a negative number
    // counts like any other.
    EXPECT_EQ(pluginNumbers(reading), (std::vector<int>{4, 2, -7}));
    EXPECT_TRUE(pluginNumbers(RegisterReading{}).empty());
}

}  // namespace
}  // namespace vexa::host
