// How the parse recovers from end tags that close nothing or close several
// elements at once, and from elements that are never ended: every record,
// link, flag and message, worked out by hand for small documents, then
// compared with a plain model of the tree rules on many random documents,
// including stacks of open elements deep enough that a search through them
// is no longer a short walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/helpers/test_rows.h"
#include "tests/xml/expected_records.h"
#include "xml/node_tokenizer.h"
#include "xml/xml_document.h"

namespace vexa::xml {
namespace {

using support::RowName;
using support::operator<<;
using namespace test_records;

// ---------------------------------------------------------------------------
// The model: the tree rules followed literally over the tokenizer's tokens.
// The end tag's search walks the open elements from the innermost outward,
// and every implicit close walks the closed element's former children to give
// them their new parent. Record limits are not modelled: the documents here
// stay far below them.

struct ModelResult {
    std::vector<Expected> records;  // record 0 first
    std::string message;
    bool valid = false;
};

class TreeModel {
public:
    explicit TreeModel(const std::string& text) : text_(text) {}

    ModelResult run() {
        records_.assign(1, Expected{0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        if (text_.empty()) {
            return finish("Empty document");
        }
        ScanCursor cursor(text_.c_str());
        NodeToken token;
        for (;;) {
            const NodeType kind = scanNode(cursor, token);
            if (kind == NodeType::ElementTag) {
                startTag(token);
            } else if (kind == NodeType::ElementEndTag) {
                endTag(token, std::string(cursor.name()), cursor.nameStart);
            } else if (kind == NodeType::Error) {
                markError();
                keep(token.name);
            } else if (kind == NodeType::EndOfText) {
                closeAbove(0, nullptr);
                break;
            }
        }
        records_[0].total = static_cast<std::int32_t>(text_.size());
        if (records_.size() == 1) {
            return finish("No root element");
        }
        if (records_[1].next != 0) {
            return finish("Root element has sibling");
        }
        return finish(message_);
    }

private:
    struct Open {
        std::string name;
    };
    struct EndTagSeen {
        std::string name;
        std::int32_t slashOffset;
    };

    ModelResult finish(const std::string& message) {
        ModelResult result;
        result.records = records_;
        result.message = message;
        const Expected& document = records_[0];
        result.valid = (document.status & D) == 0 && document.child != 0 &&
                       records_[static_cast<std::size_t>(document.child)].next == 0;
        return result;
    }

    Expected& at(ElementIndex index) { return records_[static_cast<std::size_t>(index)]; }

    void keep(const std::string& message) {
        if (message_.empty()) {
            message_ = message;
        }
    }

    void markError() {
        at(0).status |= D;
        at(open_).status |= E;
    }

    void startTag(const NodeToken& token) {
        const auto c = static_cast<ElementIndex>(records_.size());
        Expected created{token.start,
                         token.length,
                         static_cast<std::uint32_t>(token.length),
                         0,
                         static_cast<std::uint32_t>(stack_.size()),
                         0,
                         open_,
                         0,
                         0,
                         c};
        Expected& parent = at(open_);
        if (parent.child == 0) {
            parent.child = c;
            created.status = F;
        } else {
            const ElementIndex first = parent.child;
            const ElementIndex last = at(first).prev;
            at(last).next = c;
            created.prev = last;
            at(first).prev = c;
        }
        records_.push_back(created);
        if ((token.flags & NodeToken::EmptyElement) == 0) {
            stack_.push_back(Open{token.name});
            open_ = c;
        }
    }

    static bool names(const std::string& startName, const std::string& endName) {
        const std::size_t n = endName.size();
        if (startName.size() < n || startName.compare(0, n, endName) != 0) {
            return false;
        }
        return startName.size() == n || std::string_view(" =/[]").find(startName[n]) != std::string_view::npos;
    }

    void endTag(const NodeToken& token, const std::string& name, std::int32_t nameStart) {
        ElementIndex element = open_;
        for (std::size_t depth = stack_.size(); depth > 0; --depth) {
            if (names(stack_[depth - 1].name, name)) {
                Expected& matched = at(element);
                matched.total = token.start + token.length - matched.start;
                matched.endTag = static_cast<std::uint32_t>(token.length);
                if (depth < stack_.size()) {
                    const EndTagSeen seen{name, nameStart - 1};
                    closeAbove(depth, &seen);
                }
                open_ = at(element).parent;
                stack_.pop_back();
                return;
            }
            element = at(element).parent;
        }
        markError();
        keep("No start tag for end tag '" + name + "' at offset " + std::to_string(token.start));
    }

    void closeAbove(std::size_t keptDepth, const EndTagSeen* endTag) {
        if (stack_.size() <= keptDepth) {
            return;
        }
        at(0).status |= D;
        while (stack_.size() > keptDepth) {
            const ElementIndex closed = open_;
            const ElementIndex parent = at(closed).parent;
            const ElementIndex formerFirst = at(closed).child;
            at(closed).endTag = 0;
            at(closed).total = static_cast<std::int32_t>(at(closed).startTag);
            at(closed).status |= I;
            at(closed).child = 0;
            if ((at(closed).status & E) != 0) {
                at(closed).status &= ~E;
                at(parent).status |= E;
            }
            if (formerFirst != 0) {
                at(closed).next = formerFirst;
                at(formerFirst).prev = closed;
                for (ElementIndex child = formerFirst; child != 0; child = at(child).next) {
                    at(child).parent = parent;
                }
            }
            open_ = parent;
            const std::string startName = stack_.back().name;
            stack_.pop_back();
            const std::string startOffset = std::to_string(at(closed).start);
            keep(endTag != nullptr ? "End tag '" + endTag->name + "' at offset " + std::to_string(endTag->slashOffset) +
                                         " does not match start tag '" + startName + "' at offset " + startOffset
                                   : "Element '" + startName + "' at offset " + startOffset + " not ended");
        }
    }

    const std::string& text_;
    std::vector<Expected> records_;
    std::vector<Open> stack_;
    ElementIndex open_ = 0;
    std::string message_;
};

ModelResult modelOf(const std::string& text) {
    return TreeModel(text).run();
}

void expectParseLike(const std::string& text, const std::string& message, bool valid,
                     const std::vector<Expected>& records) {
    XmlDocument doc;
    EXPECT_EQ(doc.parseText(text.c_str()), valid);
    EXPECT_EQ(doc.errorText(), message);
    expectRecords(doc, records);
}

// ---------------------------------------------------------------------------
// Small documents, worked out by hand.

struct RecoveryCase {
    const char* name;
    const char* text;
    bool valid;
    const char* message;
    std::vector<Expected> records;
};

const std::vector<RecoveryCase>& recoveryCases() {
    static const std::vector<RecoveryCase> Cases = {
        // Each close lifts everything the closed element held behind it, so
        // all four end up at the top level in document order.
        {"same_name_never_closed",
         "<a><a><a><a>",
         false,
         "Root element has sibling",
         {{0, 12, 0, 0, 0, D, 0, 1, 0, 0},
          {0, 3, 3, 0, 0, F | I, 0, 0, 2, 1},
          {3, 3, 3, 0, 1, F | I, 0, 0, 3, 1},
          {6, 3, 3, 0, 2, F | I, 0, 0, 4, 2},
          {9, 3, 3, 0, 3, F | I, 0, 0, 0, 3}}},
        // Lifts through three levels, each holding an empty element: z goes
        // behind c into b, then y, c, z behind b into a, then all to the top.
        {"lifts_through_levels_with_children",
         "<a><x/><b><y/><c><z/>",
         false,
         "Root element has sibling",
         {{0, 21, 0, 0, 0, D, 0, 1, 0, 0},
          {0, 3, 3, 0, 0, F | I, 0, 0, 2, 1},
          {3, 4, 4, 0, 1, F, 0, 0, 3, 1},
          {7, 3, 3, 0, 1, I, 0, 0, 4, 2},
          {10, 4, 4, 0, 2, F, 0, 0, 5, 3},
          {14, 3, 3, 0, 2, I, 0, 0, 6, 4},
          {17, 4, 4, 0, 3, F, 0, 0, 0, 5}}},
        // r is matched below a and b: x, b and y become r's children behind
        // a; d then appends e to r's chain as usual.
        {"end_tag_matches_below_lifted_children",
         "<d><r><a><x/><b><y/></r><e/></d>",
         false,
         "End tag 'r' at offset 21 does not match start tag 'b' at offset 13",
         {{0, 32, 0, 0, 0, D, 0, 1, 0, 0},
          {0, 32, 3, 4, 0, F, 0, 2, 0, 1},
          {3, 21, 3, 4, 1, F, 1, 3, 7, 7},
          {6, 3, 3, 0, 2, F | I, 2, 0, 4, 3},
          {9, 4, 4, 0, 3, F, 2, 0, 5, 3},
          {13, 3, 3, 0, 3, I, 2, 0, 6, 4},
          {16, 4, 4, 0, 4, F, 2, 0, 0, 5},
          {24, 4, 4, 0, 1, 0, 1, 0, 0, 2}}},
        // Every stray end tag marks the a that is innermost then; the flags
        // climb to the document record as the a's are closed at the end.
        {"stray_end_tag_after_each_open",
         "<r><a></b><a></b>",
         false,
         "Root element has sibling",
         {{0, 17, 0, 0, 0, D | E, 0, 1, 0, 0},
          {0, 3, 3, 0, 0, F | I, 0, 0, 2, 1},
          {3, 3, 3, 0, 1, F | I, 0, 0, 3, 1},
          {10, 3, 3, 0, 2, F | I, 0, 0, 0, 2}}},
        {"stray_end_tag_after_each_open_then_root_closed",
         "<r><a></b><a></b></r>",
         false,
         "No start tag for end tag 'b' at offset 6",
         {{0, 21, 0, 0, 0, D, 0, 1, 0, 0},
          {0, 21, 3, 4, 0, F | E, 0, 2, 0, 1},
          {3, 3, 3, 0, 1, F | I, 1, 0, 3, 2},
          {10, 3, 3, 0, 2, F | I, 1, 0, 0, 2}}},
        {"opens_then_as_many_stray_end_tags",
         "<a><a><a></b></b></b>",
         false,
         "Root element has sibling",
         {{0, 21, 0, 0, 0, D | E, 0, 1, 0, 0},
          {0, 3, 3, 0, 0, F | I, 0, 0, 2, 1},
          {3, 3, 3, 0, 1, F | I, 0, 0, 3, 1},
          {6, 3, 3, 0, 2, F | I, 0, 0, 0, 2}}},
        {"opens_then_as_many_stray_end_tags_inside_root",
         "<r><a><a><a></b></b></b></r>",
         false,
         "No start tag for end tag 'b' at offset 12",
         {{0, 28, 0, 0, 0, D, 0, 1, 0, 0},
          {0, 28, 3, 4, 0, F | E, 0, 2, 0, 1},
          {3, 3, 3, 0, 1, F | I, 1, 0, 3, 2},
          {6, 3, 3, 0, 2, F | I, 1, 0, 4, 2},
          {9, 3, 3, 0, 3, F | I, 1, 0, 0, 3}}},
        // The stray end tag comes first, then one that matches two levels
        // down: b's flag moves to a, which keeps it, being closed by its own.
        {"match_deep_after_stray_end_tag",
         "<r><a><b></x><c></a></r>",
         false,
         "No start tag for end tag 'x' at offset 9",
         {{0, 24, 0, 0, 0, D, 0, 1, 0, 0},
          {0, 24, 3, 4, 0, F, 0, 2, 0, 1},
          {3, 17, 3, 4, 1, F | E, 1, 3, 0, 2},
          {6, 3, 3, 0, 2, F | I, 2, 0, 4, 3},
          {13, 3, 3, 0, 3, F | I, 2, 0, 0, 3}}},
        {"end_name_longer_than_innermost_matches_outer",
         "<r><ab><a></ab></r>",
         false,
         "End tag 'ab' at offset 11 does not match start tag 'a' at offset 7",
         {{0, 19, 0, 0, 0, D, 0, 1, 0, 0},
          {0, 19, 3, 4, 0, F, 0, 2, 0, 1},
          {3, 12, 4, 5, 1, F, 1, 3, 0, 2},
          {7, 3, 3, 0, 2, F | I, 2, 0, 0, 3}}},
        {"end_name_prefix_of_innermost_matches_outer",
         "<r><a><ab></a></r>",
         false,
         "End tag 'a' at offset 11 does not match start tag 'ab' at offset 6",
         {{0, 18, 0, 0, 0, D, 0, 1, 0, 0},
          {0, 18, 3, 4, 0, F, 0, 2, 0, 1},
          {3, 11, 3, 4, 1, F, 1, 3, 0, 2},
          {6, 4, 4, 0, 2, F | I, 2, 0, 0, 3}}},
        // The start tag names "a=1" and "a[2]" continue "a" with "=" and "[".
        {"end_name_matches_names_continued_by_equals_and_bracket",
         "<r><a=1><a[2]></a></r>",
         false,
         "End tag 'r' at offset 19 does not match start tag 'a=1' at offset 3",
         {{0, 22, 0, 0, 0, D, 0, 1, 0, 0},
          {0, 22, 3, 4, 0, F, 0, 2, 0, 1},
          {3, 5, 5, 0, 1, F | I, 1, 0, 3, 2},
          {8, 10, 6, 4, 2, F, 1, 0, 0, 2}}},
        // End tag names hold "=" and "[" too: "a=b" names "a=b=c".
        {"end_name_with_equals_names_longer_start_name",
         "<r><a=b=c></a=b></r>",
         true,
         "",
         {{0, 20, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 20, 3, 4, 0, F, 0, 2, 0, 1}, {3, 13, 7, 6, 1, F, 1, 0, 0, 2}}},
        {"end_name_ending_before_an_equals_of_the_start_name",
         "<r><a==></a=></r>",
         true,
         "",
         {{0, 17, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 17, 3, 4, 0, F, 0, 2, 0, 1}, {3, 10, 5, 5, 1, F, 1, 0, 0, 2}}},
        {"end_name_with_bracket_inside_start_name",
         "<r><a[x=1]></a[x></r>",
         true,
         "",
         {{0, 21, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 21, 3, 4, 0, F, 0, 2, 0, 1}, {3, 14, 8, 6, 1, F, 1, 0, 0, 2}}},
        {"end_name_differing_after_equals",
         "<r><a=b></a=c></r>",
         false,
         "No start tag for end tag 'a=c' at offset 8",
         {{0, 18, 0, 0, 0, D, 0, 1, 0, 0}, {0, 18, 3, 4, 0, F | E, 0, 2, 0, 1}, {3, 5, 5, 0, 1, F | I, 1, 0, 0, 2}}},
        // "a=" would need the start name to go on with a continuation after
        // "a=", and "a=b" goes on with "b".
        {"end_name_with_trailing_equals_against_continued_start_name",
         "<r><a=b></a=></r>",
         false,
         "No start tag for end tag 'a=' at offset 8",
         {{0, 17, 0, 0, 0, D, 0, 1, 0, 0}, {0, 17, 3, 4, 0, F | E, 0, 2, 0, 1}, {3, 5, 5, 0, 1, F | I, 1, 0, 0, 2}}},
        {"end_name_longer_than_start_name_by_an_equals",
         "<r><a></a=></r>",
         false,
         "No start tag for end tag 'a=' at offset 6",
         {{0, 15, 0, 0, 0, D, 0, 1, 0, 0}, {0, 15, 3, 4, 0, F | E, 0, 2, 0, 1}, {3, 3, 3, 0, 1, F | I, 1, 0, 0, 2}}},
        // Of two open elements that the end tag names, the inner one is closed.
        {"innermost_of_two_named_elements_is_closed",
         "<r><a=1><b><a=2><c></a></r>",
         false,
         "End tag 'a' at offset 20 does not match start tag 'c' at offset 16",
         {{0, 27, 0, 0, 0, D, 0, 1, 0, 0},
          {0, 27, 3, 4, 0, F, 0, 2, 0, 1},
          {3, 5, 5, 0, 1, F | I, 1, 0, 3, 2},
          {8, 3, 3, 0, 2, F | I, 1, 0, 4, 2},
          {11, 12, 5, 4, 3, F, 1, 5, 0, 3},
          {16, 3, 3, 0, 4, F | I, 4, 0, 0, 5}}},
    };
    return Cases;
}

class TreeRecoveryTest : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(TreeRecoveryTest, BuildsTheWorkedOutRecords) {
    const RecoveryCase& c = GetParam();
    expectParseLike(c.text, c.message, c.valid, c.records);
}

// The model has to reach the same answers, or the comparisons below prove nothing.
TEST_P(TreeRecoveryTest, ModelReachesTheWorkedOutRecords) {
    const RecoveryCase& c = GetParam();
    const ModelResult model = modelOf(c.text);
    EXPECT_EQ(model.valid, c.valid);
    EXPECT_EQ(model.message, c.message);
    ASSERT_EQ(model.records.size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
        EXPECT_EQ(render(model.records[i]), render(c.records[i])) << "record " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(TreeRecovery, TreeRecoveryTest, ::testing::ValuesIn(recoveryCases()), RowName{});

// ---------------------------------------------------------------------------
// The same shapes at sizes where the stack of open elements is deep, with the
// answers in closed form.

std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

constexpr int DeepCount = 200;

// The records of DeepCount "<a>" at the start of `text`, all closed at its
// end and so top-level siblings; the document record carries `documentFlags`.
std::vector<Expected> deepStackAsTopLevelSiblings(const std::string& text, std::uint32_t documentFlags) {
    std::vector<Expected> records = {{0, static_cast<std::int32_t>(text.size()), 0, 0, 0, documentFlags, 0, 1, 0, 0}};
    for (ElementIndex i = 1; i <= DeepCount; ++i) {
        records.push_back({3 * (i - 1), 3, 3, 0, static_cast<std::uint32_t>(i - 1), F | I, 0, 0,
                           i < DeepCount ? i + 1 : 0, i == 1 ? 1 : i - 1});
    }
    return records;
}

// N start tags, never closed: at the end all N are top-level siblings.
TEST(TreeRecoveryTest, DeepUnclosedNestingEndsAsTopLevelSiblings) {
    const std::string text = repeated("<a>", DeepCount);
    expectParseLike(text, "Root element has sibling", false, deepStackAsTopLevelSiblings(text, D));
}

// N start tags, then N end tags that name none of them.
TEST(TreeRecoveryTest, DeepStackWithStrayEndTags) {
    const std::string text = repeated("<a>", DeepCount) + repeated("</b>", DeepCount);
    expectParseLike(text, "Root element has sibling", false, deepStackAsTopLevelSiblings(text, D | E));
}

// "<a></b>" over and over inside a root that is closed at the end: the a's
// nest ever deeper, and the end of r closes them all, lifting them into r.
TEST(TreeRecoveryTest, StrayEndTagAfterEveryOpenInsideClosedRoot) {
    const std::string text = "<r>" + repeated("<a></b>", DeepCount) + "</r>";
    const auto length = static_cast<std::int32_t>(text.size());
    std::vector<Expected> records = {{0, length, 0, 0, 0, D, 0, 1, 0, 0}, {0, length, 3, 4, 0, F | E, 0, 2, 0, 1}};
    const ElementIndex last = DeepCount + 1;
    for (ElementIndex i = 2; i <= last; ++i) {
        records.push_back({3 + 7 * (i - 2), 3, 3, 0, static_cast<std::uint32_t>(i - 1), F | I, 1, 0,
                           i < last ? i + 1 : 0, i == 2 ? 2 : i - 1});
    }
    expectParseLike(text, "No start tag for end tag 'b' at offset 6", false, records);
}

// Stray end tags first, then one that matches far down the stack, then the
// same again under the outer element: the second round must find its match
// as well as the first did.
TEST(TreeRecoveryTest, EndTagMatchesFarDownAfterStrayOnes) {
    const std::string round = "<m>" + repeated("<a>", DeepCount) + repeated("</b>", 3) + "</m>";
    const std::string text = "<r>" + round + round + "</r>";
    const auto length = static_cast<std::int32_t>(text.size());
    const auto roundLength = static_cast<std::int32_t>(round.size());
    std::vector<Expected> records = {{0, length, 0, 0, 0, D, 0, 1, 0, 0}, {0, length, 3, 4, 0, F, 0, 2, 0, 1}};
    for (int r = 0; r < 2; ++r) {
        const auto m = static_cast<ElementIndex>(records.size());
        const std::int32_t start = 3 + r * roundLength;
        // m: r's first child in the first round, its last in the second.
        records.push_back({start, roundLength, 3, 4, 1, r == 0 ? F | E : E, 1, m + 1, r == 0 ? m + DeepCount + 1 : 0,
                           r == 0 ? m + DeepCount + 1 : 2});
        for (ElementIndex i = 1; i <= DeepCount; ++i) {
            records.push_back({start + 3 * i, 3, 3, 0, static_cast<std::uint32_t>(i + 1), F | I, m, 0,
                               i < DeepCount ? m + i + 1 : 0, i == 1 ? m + 1 : m + i - 1});
        }
    }
    const std::string message = "No start tag for end tag 'b' at offset " + std::to_string(3 + 3 + 3 * DeepCount);
    expectParseLike(text, message, false, records);
}

// ---------------------------------------------------------------------------
// Random documents against the model.

void expectSameAsModel(const std::string& text) {
    const ModelResult model = modelOf(text);
    XmlDocument doc;
    const bool valid = doc.parseText(text.c_str());
    ASSERT_EQ(valid, model.valid) << text;
    ASSERT_EQ(doc.errorText(), model.message) << text;
    ASSERT_EQ(doc.recordCount(), static_cast<std::int32_t>(model.records.size())) << text;
    for (std::size_t i = 0; i < model.records.size(); ++i) {
        ASSERT_EQ(render(actualOf(doc.record(static_cast<ElementIndex>(i)))), render(model.records[i]))
            << "record " << i << " of " << text;
    }
}

// Tags whose names are prefixes of each other or go on with " =/[]", stray
// and mismatched end tags, and markup that hides tags or is cut off.
const std::vector<std::string> Pieces = {
    "<a>",  "</a>", "<b>",       "</b>", "<a b>",  "</a >",  "<a/>",   "<ab>",  "</ab>", "x",
    "<!--", "-->",  "<![CDATA[", "]]>",  "<a=1>",  "</a=1>", "<a[2]>", "</a[>", "<a=>",  "</a=>",
    "</>",  "<1>",  "<",         "'",    "<a==b>", "</a=",   "<b]>",   "</b]>", "<?p?>",
};
// Start tags only, to stack many open elements before the end tags come.
const std::vector<std::string> Openers = {"<a>", "<b>", "<a=1>", "<a[2]>", "<ab>", "<a==b>", "<b]>"};

std::string randomDocument(std::mt19937& random, int pieceCount, int openerWeight) {
    std::string text;
    for (int i = 0; i < pieceCount; ++i) {
        const bool opener = static_cast<int>(random() % 100) < openerWeight;
        const std::vector<std::string>& from = opener ? Openers : Pieces;
        text += from[random() % from.size()];
    }
    return text;
}

TEST(TreeRecoveryTest, RandomDocumentsBuildTheModelsTree) {
    std::mt19937 random(20261223);
    for (int round = 0; round < 4000; ++round) {
        expectSameAsModel(randomDocument(random, static_cast<int>(random() % 24), 0));
        if (HasFatalFailure()) {
            return;
        }
    }
}

// An end tag that names the innermost element is taken without the
// tokenizer when the name's bytes match; whatever follows them decides. Names
// of every length around the block that holds them, each followed by every
// kind of byte, with the text ending at the end tag or going on.
TEST(TreeRecoveryTest, EndTagsAfterTheInnermostNameBuildTheModelsTree) {
    const std::vector<std::string> follows = {">", " >", "\t>", "\n\r >", "/>", "x>", "=>", "", " ", "x"};
    for (std::size_t length = 1; length <= 20; ++length) {
        const std::string name(length, 'n');
        for (const std::string& follow : follows) {
            const std::string element = "<" + name + ">t</" + name + follow;
            expectSameAsModel(element);
            expectSameAsModel("<r>" + element + "</r>");
            expectSameAsModel("<r>" + element + std::string(20, ' ') + "</r>");
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

// Mostly start tags first, so that the end tags search stacks of dozens.
TEST(TreeRecoveryTest, RandomDeepDocumentsBuildTheModelsTree) {
    std::mt19937 random(7);
    for (int round = 0; round < 600; ++round) {
        const std::string text = randomDocument(random, 20 + static_cast<int>(random() % 60), 85) +
                                 randomDocument(random, static_cast<int>(random() % 80), 0);
        expectSameAsModel(text);
        if (HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace vexa::xml
