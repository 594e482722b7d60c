// scanNode reads the common tokens in runs and leaves the rest to the general
// machine (detail::scanNodeStepwise). Both must agree on every byte of every
// input: kind, bounds, flags, name, the cursor and its name bounds, and the
// message of an error; the general machine that skips messages cuts them as
// well, without the message. These tests cut many texts with all and compare
// after every call: texts built from the constructs the runs cross, with
// runs of every length around the block size, every cut of such a text (a
// cut-off token goes back to the general machine), and bytes at random.

#include "xml/node_tokenizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using vexa::xml::NodeToken;
using vexa::xml::NodeType;
using vexa::xml::ScanCursor;

struct Scan {
    ScanCursor cursor{""};
    NodeToken token;
    NodeType kind = NodeType::EndOfText;
};

void expectSameScan(const Scan& fast, const Scan& stepwise, const std::string& text) {
    const auto where = [&] { return "at offset " + std::to_string(stepwise.token.start) + " of \"" + text + "\""; };
    ASSERT_EQ(fast.kind, stepwise.kind) << where();
    ASSERT_EQ(fast.token.kind, stepwise.token.kind) << where();
    ASSERT_EQ(fast.token.start, stepwise.token.start) << where();
    ASSERT_EQ(fast.token.length, stepwise.token.length) << where();
    ASSERT_EQ(fast.token.flags, stepwise.token.flags) << where();
    ASSERT_EQ(fast.token.name, stepwise.token.name) << where();
    ASSERT_EQ(fast.cursor.position, stepwise.cursor.position) << where();
    ASSERT_EQ(fast.cursor.nameStart, stepwise.cursor.nameStart) << where();
    ASSERT_EQ(fast.cursor.nameEnd, stepwise.cursor.nameEnd) << where();
}

// The stepwise machine that skips error messages cuts exactly as the one
// that composes them; only an Error token's message is missing. Tokens of
// the kinds that write no name keep whatever an earlier token left there,
// which differs once an earlier message was skipped.
void expectSameButMessage(Scan skipped, const Scan& stepwise, const std::string& text) {
    if (stepwise.kind == NodeType::Error) {
        ASSERT_EQ(skipped.token.name, "") << "at offset " << stepwise.token.start << " of \"" << text << "\"";
    }
    if (stepwise.kind != NodeType::ElementTag && stepwise.kind != NodeType::ProcessingInstruction) {
        skipped.token.name = stepwise.token.name;
    }
    expectSameScan(skipped, stepwise, text);
}

// Cuts the whole text with both, token by token, from the same start state.
void expectSameTokens(const std::string& text) {
    Scan fast;
    Scan stepwise;
    Scan skipped;
    fast.cursor = ScanCursor(text.c_str());
    stepwise.cursor = ScanCursor(text.c_str());
    skipped.cursor = ScanCursor(text.c_str());
    ASSERT_EQ(fast.cursor.textEnd, static_cast<std::int32_t>(text.size()));
    fast.token.name = stepwise.token.name = skipped.token.name = "(before the first token)";
    do {
        fast.kind = vexa::xml::scanNode(fast.cursor, fast.token);
        stepwise.kind = vexa::xml::detail::scanNodeStepwise(stepwise.cursor, stepwise.token);
        skipped.kind = vexa::xml::detail::scanNodeStepwise(skipped.cursor, skipped.token,
                                                           vexa::xml::detail::ErrorMessages::Skipped);
        expectSameScan(fast, stepwise, text);
        expectSameButMessage(skipped, stepwise, text);
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    } while (stepwise.kind != NodeType::EndOfText);
}

// Texts from the constructs that scanNode reads in runs, and from the ones
// that it must hand on, with run lengths from 0 to past two blocks.
class ConstructText {
public:
    explicit ConstructText(std::uint32_t seed) : random_(seed) {}

    std::string make(int constructs) {
        std::string text;
        for (int i = 0; i < constructs; ++i) {
            text += construct();
        }
        return text;
    }

private:
    std::string run(const char* alphabet) {
        const std::string bytes(alphabet);
        std::string out;
        const int length = static_cast<int>(random_() % 40);
        for (int i = 0; i < length; ++i) {
            out += bytes[random_() % bytes.size()];
        }
        return out;
    }

    std::string construct() {
        switch (random_() % 17) {
            case 0: return run("abc xyz&;.");
            case 1: return run(" \t\r\n");
            case 2: return "<" + run("abcdef") + run(" =\"'/ab>") + ">";
            case 3: return "<a" + run(" k") + "=\"" + run("v>'/ <") + "\"" + run(" /") + ">";
            case 4: return "<b" + run(" k") + "='" + run("v>\"/ <") + "'" + run(" /") + "/>";
            case 5: return "</" + run("abc") + run(" x/<") + ">";
            case 6: return "<!--" + run("-> x<!") + "-->";
            case 7: return "<![CDATA[" + run("]> x<") + "]]>";
            case 8: return "<?" + run("xml") + run(" ?>v=") + "?>";
            case 9: return "<!DOCTYPE d [" + run("<!-x>'\"") + "]>";
            case 10: return "<!" + run("EAN-[C>x");
            case 11: return "<" + run("1 =>/!?");
            case 12: return run("<>!?-/[]'\"");
            case 13: return ">" + run("ab>");
            case 14: return "<x/" + run("'\" /") + ">";
            case 15: return "<c k='" + run("v\">") + "' m=\"" + run("w'>") + "\"" + run(" /'\">") + ">";
            default: return "<?" + run("?>");
        }
    }

    std::mt19937 random_;
};

TEST(CommonTokens, ConstructTextsCutAsTheStepwiseMachineCutsThem) {
    for (std::uint32_t seed = 0; seed < 3000; ++seed) {
        ConstructText maker(seed);
        expectSameTokens(maker.make(1 + static_cast<int>(seed % 12)));
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(CommonTokens, EveryCutOfADocumentCutsAsTheStepwiseMachineCutsIt) {
    const std::string document =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ELEMENT r ANY>]>\n<!-- a comment -- with dashes -->\n"
        "<r k=\"v > w\" q='it''s'>\n  text &amp; more > after\n  <e/><e /><e a=\"1\"/><e a=x/>"
        "<![CDATA[ <not a tag> ]] ]]>\n  <q k='x\"y' m=\"z>w\" n='>'/><q m=\"a'b\" k='c>d'>"
        "<long-name-of-an-element-past-one-block attribute-one=\"value one\""
        " attribute-two='value two'>a text run that is longer than two blocks of sixteen bytes</long-name-of-an"
        "-element-past-one-block >\n  </ r>\n  <?pi with ? marks ?>\n</r>\n";
    for (std::size_t cut = 0; cut <= document.size(); ++cut) {
        expectSameTokens(document.substr(0, cut));
        if (HasFatalFailure()) {
            return;
        }
    }
}

// A start tag is decided at once when its name's end and its ">" lie in
// the block after its first two bytes. Each shape below is a start tag whose
// "#" stands for a run of filler bytes; as the run grows, the ">" and the
// quotes move from well inside that block over its edge, with the text
// ending at the tag, shortly after it, or far enough after it that the block
// may be read whole.
TEST(CommonTokens, StartTagsAroundTheBlockEdgeCutAsTheStepwiseMachineCutsThem) {
    const std::vector<std::string> shapes = {
        "<a#>",         "<a#/>",         "<a# />",       "<a #>",
        "<a #/>",       "<a/#>",         "<a b=\"#\">",  "<a b=\"#\"/>",
        "<a b='#'>",    "<a b='#'/>",    "<a b=\"#'\">", "<a b='#\"'>",
        "<a b=\"#>\">", "<a b='#>'>",    "<a b=\"x\"#>", "<a b=\"x\" c='#'>",
        "<a b=#/>",     "<a\t#>",        "<a\n#/>",      "<a\r#>",
        "<a1#>",        "<a:#/>",        "<a\"#>",       "<a<#>",
        "<a b=\"#",     "<a b='#",       "<a#",          "<a b=\"#\"",
        "<a#//>",       "<a b=\"#\"x/>",
    };
    const std::vector<std::string> tails = {"", "<b/>", std::string(20, 'x') + "<c/>"};
    for (const std::string& shape : shapes) {
        const std::size_t hole = shape.find('#');
        for (const char filler : {'n', ' '}) {
            for (std::size_t length = 0; length <= 20; ++length) {
                const std::string tag = shape.substr(0, hole) + std::string(length, filler) + shape.substr(hole + 1);
                for (const std::string& tail : tails) {
                    expectSameTokens(tag + tail);
                    if (HasFatalFailure()) {
                        return;
                    }
                }
            }
        }
    }
}

TEST(CommonTokens, RandomBytesCutAsTheStepwiseMachineCutsThem) {
    // Markup bytes weigh heavily, so that openings and terminators meet often.
    const std::string alphabet = "<<<>>>//!!?\?--[]]CD\"\"''== \t\n\rax\x80\xff";
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 80, 'a');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        expectSameTokens(text);
        if (HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace
