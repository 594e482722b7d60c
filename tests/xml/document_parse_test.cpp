// The document parse: the element records it builds, how it recovers from
// malformed input, which message it keeps, and the limits of the record fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/helpers/test_rows.h"
#include "tests/xml/expected_records.h"
#include "xml/xml_document.h"

namespace vexa::xml {
namespace {

using support::RowName;
using support::operator<<;
using namespace test_records;

std::string repeat(const std::string& piece, std::size_t count) {
    std::string s;
    s.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) s += piece;
    return s;
}

void expectPositionCleared(const XmlDocument& doc) {
    EXPECT_EQ(doc.parentIndex(), 0);
    EXPECT_EQ(doc.currentIndex(), 0);
    EXPECT_EQ(doc.childIndex(), 0);
}

// ---------------------------------------------------------------------------
// Whole trees of small documents.

struct TreeCase {
    const char* name;
    const char* text;  // may be null
    bool valid;
    std::string message;
    std::vector<Expected> records;  // record 0 first; its size is the record count
};

const std::vector<TreeCase>& treeCases() {
    static const std::vector<TreeCase> Cases = {
        {"null_text", nullptr, false, "Empty document", {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"empty_text", "", false, "Empty document", {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"whitespace_only", "   \n", false, "No root element", {{0, 4, 0, 0, 0, 0, 0, 0, 0, 0}}},
        // The tokenizer's "unterminated" message is replaced.
        {"unterminated_start_tag", "<a", false, "No root element", {{0, 2, 0, 0, 0, D | E, 0, 0, 0, 0}}},
        {"lone_end_tag", "</x>", false, "No root element", {{0, 4, 0, 0, 0, D | E, 0, 0, 0, 0}}},
        // Two roots are no parse error: documentErrorFlag stays clear.
        {"two_empty_roots",
         "<a/><b/>",
         false,
         "Root element has sibling",
         {{0, 8, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 4, 4, 0, 0, F, 0, 0, 2, 2}, {4, 4, 4, 0, 0, 0, 0, 0, 0, 1}}},
        {"element_with_text", "<a>x</a>", true, "", {{0, 8, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 8, 3, 4, 0, F, 0, 0, 0, 1}}},
        // The first child's previousSibling names the last child.
        {"children_in_order",
         "<a><b/><c/><d/></a>",
         true,
         "",
         {{0, 19, 0, 0, 0, 0, 0, 1, 0, 0},
          {0, 19, 3, 4, 0, F, 0, 2, 0, 1},
          {3, 4, 4, 0, 1, F, 1, 0, 3, 4},
          {7, 4, 4, 0, 1, 0, 1, 0, 4, 2},
          {11, 4, 4, 0, 1, 0, 1, 0, 0, 3}}},
        {"start_tag_with_quoted_gt",
         "<a b='>'></a>",
         true,
         "",
         {{0, 13, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 13, 9, 4, 0, F, 0, 0, 0, 1}}},
        {"inner_end_tag_missing",
         "<a><b></a>",
         false,
         "End tag 'a' at offset 7 does not match start tag 'b' at offset 3",
         {{0, 10, 0, 0, 0, D, 0, 1, 0, 0}, {0, 10, 3, 4, 0, F, 0, 2, 0, 1}, {3, 3, 3, 0, 1, F | I, 1, 0, 0, 2}}},
        // c is lifted out of b and follows it as a child of a.
        {"two_inner_end_tags_missing",
         "<a><b><c></a>",
         false,
         "End tag 'a' at offset 10 does not match start tag 'c' at offset 6",
         {{0, 13, 0, 0, 0, D, 0, 1, 0, 0},
          {0, 13, 3, 4, 0, F, 0, 2, 0, 1},
          {3, 3, 3, 0, 1, F | I, 1, 0, 3, 2},
          {6, 3, 3, 0, 2, F | I, 1, 0, 0, 2}}},
        // b keeps its child c; b and d move up behind a and keep level 2.
        {"lifted_children_keep_their_subtree",
         "<r><a><b><c/></b>t<d/></r>",
         false,
         "End tag 'r' at offset 23 does not match start tag 'a' at offset 3",
         {{0, 26, 0, 0, 0, D, 0, 1, 0, 0},
          {0, 26, 3, 4, 0, F, 0, 2, 0, 1},
          {3, 3, 3, 0, 1, F | I, 1, 0, 3, 2},
          {6, 11, 3, 4, 2, F, 1, 4, 5, 2},
          {9, 4, 4, 0, 3, F, 3, 0, 0, 4},
          {18, 4, 4, 0, 2, 0, 1, 0, 0, 3}}},
        {"unclosed_root",
         "<a>",
         false,
         "Element 'a' at offset 0 not ended",
         {{0, 3, 0, 0, 0, D, 0, 1, 0, 0}, {0, 3, 3, 0, 0, F | I, 0, 0, 0, 1}}},
        {"unclosed_root_child_lifted_to_top",
         "<a><b/>",
         false,
         "Root element has sibling",
         {{0, 7, 0, 0, 0, D, 0, 1, 0, 0}, {0, 3, 3, 0, 0, F | I, 0, 0, 2, 1}, {3, 4, 4, 0, 1, F, 0, 0, 0, 1}}},
        {"nothing_closed",
         "<a><b><c>",
         false,
         "Root element has sibling",
         {{0, 9, 0, 0, 0, D, 0, 1, 0, 0},
          {0, 3, 3, 0, 0, F | I, 0, 0, 2, 1},
          {3, 3, 3, 0, 1, F | I, 0, 0, 3, 1},
          {6, 3, 3, 0, 2, F | I, 0, 0, 0, 2}}},
        // ab is closed at the end without a new message; its innerErrorFlag
        // moves to the document record.
        {"end_name_only_a_prefix",
         "<ab></a>",
         false,
         "No start tag for end tag 'a' at offset 4",
         {{0, 8, 0, 0, 0, D | E, 0, 1, 0, 0}, {0, 4, 4, 0, 0, F | I, 0, 0, 0, 1}}},
        {"names_case_sensitive",
         "<A></a>",
         false,
         "No start tag for end tag 'a' at offset 3",
         {{0, 7, 0, 0, 0, D | E, 0, 1, 0, 0}, {0, 3, 3, 0, 0, F | I, 0, 0, 0, 1}}},
        {"end_name_longer_than_start_name",
         "<a></ab>",
         false,
         "No start tag for end tag 'ab' at offset 3",
         {{0, 8, 0, 0, 0, D | E, 0, 1, 0, 0}, {0, 3, 3, 0, 0, F | I, 0, 0, 0, 1}}},
        {"empty_end_name",
         "<a></>",
         false,
         "No start tag for end tag '' at offset 3",
         {{0, 6, 0, 0, 0, D | E, 0, 1, 0, 0}, {0, 3, 3, 0, 0, F | I, 0, 0, 0, 1}}},
        {"start_name_continues_with_dot",
         "<a.b></a>",
         false,
         "No start tag for end tag 'a' at offset 5",
         {{0, 9, 0, 0, 0, D | E, 0, 1, 0, 0}, {0, 5, 5, 0, 0, F | I, 0, 0, 0, 1}}},
        // The tokenizer keeps "a=b" and "a[1]" as the start tag names; the end
        // tag "a" still matches them.
        {"start_name_continues_with_equals",
         "<a=b></a>",
         true,
         "",
         {{0, 9, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 9, 5, 4, 0, F, 0, 0, 0, 1}}},
        {"start_name_continues_with_bracket",
         "<a[1]></a>",
         true,
         "",
         {{0, 10, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 10, 6, 4, 0, F, 0, 0, 0, 1}}},
        {"end_tag_with_trailing_space",
         "<a></a >",
         true,
         "",
         {{0, 8, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 8, 3, 5, 0, F, 0, 0, 0, 1}}},
        {"stray_end_tag_after_root",
         "<a></a></a>",
         false,
         "No start tag for end tag 'a' at offset 7",
         {{0, 11, 0, 0, 0, D | E, 0, 1, 0, 0}, {0, 7, 3, 4, 0, F, 0, 0, 0, 1}}},
        // An empty element opens nothing that an end tag could close.
        {"stray_end_tag_after_empty_element",
         "<a/></a>",
         false,
         "No start tag for end tag 'a' at offset 4",
         {{0, 8, 0, 0, 0, D | E, 0, 1, 0, 0}, {0, 4, 4, 0, 0, F, 0, 0, 0, 1}}},
        {"error_token_inside_element",
         "<a><1/></a>",
         false,
         "Incorrect tag name character at offset 3",
         {{0, 11, 0, 0, 0, D, 0, 1, 0, 0}, {0, 11, 3, 4, 0, F | E, 0, 0, 0, 1}}},
        // b is closed implicitly, so its flag moves to a, which keeps it
        // because a is closed by its own end tag.
        {"inner_error_moves_to_parent",
         "<r><a><b><1></a></r>",
         false,
         "Incorrect tag name character at offset 9",
         {{0, 20, 0, 0, 0, D, 0, 1, 0, 0},
          {0, 20, 3, 4, 0, F, 0, 2, 0, 1},
          {3, 13, 3, 4, 1, F | E, 1, 3, 0, 2},
          {6, 3, 3, 0, 2, F | I, 2, 0, 0, 3}}},
        // Both closes are implicit, so the flag climbs to the document record.
        {"inner_error_moves_to_document",
         "<a><b><!x>",
         false,
         "Root element has sibling",
         {{0, 10, 0, 0, 0, D | E, 0, 1, 0, 0}, {0, 3, 3, 0, 0, F | I, 0, 0, 2, 1}, {3, 3, 3, 0, 1, F | I, 0, 0, 0, 1}}},
        {"declaration_and_comment_before_root",
         "<?xml version='1.0'?><!-- c --><a/>",
         true,
         "",
         {{0, 35, 0, 0, 0, 0, 0, 1, 0, 0}, {31, 4, 4, 0, 0, F, 0, 0, 0, 1}}},
        {"end_tag_inside_cdata_closes_nothing",
         "<a><![CDATA[</a>]]></a>",
         true,
         "",
         {{0, 23, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 23, 3, 4, 0, F, 0, 0, 0, 1}}},
        // The tag inside the document type declaration is part of it, and the
        // processing instruction and the text after the root are ignored.
        {"doctype_pi_and_trailing_text",
         "<!DOCTYPE x [ <b> ]><a>t<?pi x?></a> tail",
         true,
         "",
         {{0, 41, 0, 0, 0, 0, 0, 1, 0, 0}, {20, 16, 3, 4, 0, F, 0, 0, 0, 1}}},
    };
    return Cases;
}

class DocumentParseTreeTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(DocumentParseTreeTest, BuildsRecordsAndKeepsMessage) {
    const TreeCase& c = GetParam();
    XmlDocument doc;
    EXPECT_EQ(doc.parseText(c.text), c.valid);
    EXPECT_EQ(doc.isValidDocument(), c.valid);
    EXPECT_EQ(doc.errorText(), c.message);
    EXPECT_EQ(doc.text(), std::string(c.text ? c.text : ""));
    expectPositionCleared(doc);
    expectRecords(doc, c.records);
}

INSTANTIATE_TEST_SUITE_P(DocumentParse, DocumentParseTreeTest, ::testing::ValuesIn(treeCases()), RowName{});

// ---------------------------------------------------------------------------
// Which message survives when several things go wrong.

TEST(DocumentParseTest, FirstErrorOfThePassIsKept) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"<a></b><1></a>", "No start tag for end tag 'b' at offset 3"},
        {"<a><1></b></a>", "Incorrect tag name character at offset 3"},
        // The later implicit close of b adds no message of its own.
        {"<a></x><b></a>", "No start tag for end tag 'x' at offset 3"},
        {"<a><b></a></a>", "End tag 'a' at offset 7 does not match start tag 'b' at offset 3"},
        // a is left open too, but the tokenizer's message came first.
        {"<a><b", "Element tag at offset 3 unterminated"},
        {"<a><!-- x", "Comment at offset 3 unterminated"},
        // Errors inside document type declarations, read by the general
        // machine, which composes no message once one is kept.
        {"<a></b><!D<1></a>", "No start tag for end tag 'b' at offset 3"},
        {"<a><!D<1<!D<x></a>", "Incorrect tag name character at offset 3"},
        // A document-level message replaces the first error of the pass.
        {"<a></b></a><c/>", "Root element has sibling"},
        {"</b><!x>", "No root element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XmlDocument doc;
        EXPECT_FALSE(doc.parseText(c.text));
        EXPECT_EQ(doc.errorText(), c.message);
        EXPECT_TRUE(doc.record(0).hasFlag(D));
    }
}

// ---------------------------------------------------------------------------
// Nesting: the token stack grows past 6 and 18 entries, and the start tags
// kept in it must still be matched and named afterwards.

std::string nestedName(int i) {
    return "e" + std::to_string(i);
}

TEST(DocumentParseTest, DeepWellNestedElementsAreValid) {
    for (int depth : {8, 20, 50}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        std::string text;
        std::vector<std::int32_t> starts;
        for (int i = 0; i < depth; ++i) {
            starts.push_back(static_cast<std::int32_t>(text.size()));
            text += "<" + nestedName(i) + ">";
        }
        for (int i = depth - 1; i >= 0; --i) text += "</" + nestedName(i) + ">";

        XmlDocument doc;
        EXPECT_TRUE(doc.parseText(text.c_str()));
        EXPECT_EQ(doc.errorText(), "");
        ASSERT_EQ(doc.recordCount(), depth + 1);
        const auto len = static_cast<std::int32_t>(text.size());
        expectRecord(doc, 0, {0, len, 0, 0, 0, 0, 0, 1, 0, 0});
        for (int i = 0; i < depth; ++i) {
            const auto tag = static_cast<std::uint32_t>(nestedName(i).size() + 2);
            // Element i ends where the end tags of the i outer elements begin.
            std::int32_t outerEnds = 0;
            for (int j = 0; j < i; ++j) outerEnds += static_cast<std::int32_t>(nestedName(j).size() + 3);
            const ElementIndex self = i + 1;
            expectRecord(doc, self,
                         {starts[static_cast<std::size_t>(i)], len - outerEnds - starts[static_cast<std::size_t>(i)],
                          tag, tag + 1, static_cast<std::uint32_t>(i), F, i, i + 1 < depth ? self + 1 : 0, 0, self});
        }
    }
}

TEST(DocumentParseTest, OuterEndTagClosesEveryInnerElementAndLiftsThemInOrder) {
    for (int depth : {8, 20}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        std::string text;
        std::vector<std::int32_t> starts;
        for (int i = 0; i < depth; ++i) {
            starts.push_back(static_cast<std::int32_t>(text.size()));
            text += "<" + nestedName(i) + ">";
        }
        const auto endAt = static_cast<std::int32_t>(text.size());
        text += "</e0>";

        XmlDocument doc;
        EXPECT_FALSE(doc.parseText(text.c_str()));
        // The message names the innermost element; the offset is that of "/".
        EXPECT_EQ(doc.errorText(), "End tag 'e0' at offset " + std::to_string(endAt + 1) +
                                       " does not match start tag '" + nestedName(depth - 1) + "' at offset " +
                                       std::to_string(starts.back()));
        ASSERT_EQ(doc.recordCount(), depth + 1);
        const auto len = static_cast<std::int32_t>(text.size());
        expectRecord(doc, 0, {0, len, 0, 0, 0, D, 0, 1, 0, 0});
        expectRecord(doc, 1, {0, len, 4, 5, 0, F, 0, 2, 0, 1});
        // Closing innermost first lifts e(i) behind e(i-1) each time, so all
        // end up as children of e0 in document order, at their old levels.
        for (int i = 1; i < depth; ++i) {
            const auto tag = static_cast<std::uint32_t>(nestedName(i).size() + 2);
            const ElementIndex self = i + 1;
            expectRecord(doc, self,
                         {starts[static_cast<std::size_t>(i)], static_cast<std::int32_t>(tag), tag, 0,
                          static_cast<std::uint32_t>(i), F | I, 1, 0, i + 1 < depth ? self + 1 : 0,
                          i == 1 ? self : self - 1});
        }
    }
}

// ---------------------------------------------------------------------------

TEST(DocumentParseTest, MoreThan65536ElementsLinkAcrossBlocks) {
    constexpr int Children = 70000;
    const std::string text = "<r>" + repeat("<b/>", Children) + "</r>";
    const auto len = static_cast<std::int32_t>(text.size());

    XmlDocument doc;
    EXPECT_TRUE(doc.parseText(text.c_str()));
    EXPECT_EQ(doc.errorText(), "");
    ASSERT_EQ(doc.recordCount(), Children + 2);
    // 280007 bytes reserve 4383 records; growing by half of the records in
    // use whenever they are all taken ends at 74877.
    EXPECT_EQ(doc.table().capacity(), 74877);
    EXPECT_EQ(doc.table().blocksInUse(), 2);

    RecordChecker checker(doc);
    checker.check(0, {0, len, 0, 0, 0, 0, 0, 1, 0, 0});
    const ElementIndex last = Children + 1;
    checker.check(1, {0, len, 3, 4, 0, F, 0, 2, 0, 1});
    for (ElementIndex i = 2; i <= last; ++i) {
        checker.check(i, {3 + 4 * (i - 2), 4, 4, 0, 1, i == 2 ? F : 0u, 1, 0, i == last ? 0 : i + 1,
                          i == 2 ? last : i - 1});
    }
    EXPECT_EQ(doc.record(65535).nextSibling, 65536);
    EXPECT_EQ(doc.record(65536).previousSibling, 65535);
    EXPECT_EQ(doc.record(65536).parentElement, 1);
}

TEST(DocumentParseTest, SecondParseStartsOverAndKeepsCapacity) {
    XmlDocument doc;
    const std::string first = "<a/><b/><c></x>" + std::string(640, ' ');
    EXPECT_FALSE(doc.parseText(first.c_str()));
    // 655 bytes reserve 655 / 64 + 8 = 18 records.
    ASSERT_EQ(doc.table().capacity(), 18);
    ASSERT_EQ(doc.recordCount(), 4);

    char buffer[] = "<x/>";
    EXPECT_TRUE(doc.parseText(buffer));
    buffer[1] = 'y';  // the document keeps a copy of its own
    EXPECT_EQ(doc.text(), "<x/>");
    EXPECT_EQ(doc.errorText(), "");
    EXPECT_EQ(doc.table().capacity(), 18);
    expectPositionCleared(doc);
    // Record 1 was a's, with a next sibling: nothing of it may remain.
    expectRecords(doc, {{0, 4, 0, 0, 0, 0, 0, 1, 0, 0}, {0, 4, 4, 0, 0, F, 0, 0, 0, 1}});

    EXPECT_FALSE(doc.parseText(nullptr));
    EXPECT_EQ(doc.errorText(), "Empty document");
    EXPECT_EQ(doc.text(), "");
    EXPECT_EQ(doc.table().capacity(), 18);
    expectRecords(doc, {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
}

// The document reads the caller's text while it copies it; a text that lies
// in the document's own copy, as its own text or a part of it, must give what
// a separate copy of the same bytes gives.
struct OwnTextCase {
    const char* name;
    std::string text;
    std::size_t offset;  // where the second parse starts in the document's own text
};

void PrintTo(const OwnTextCase& c, std::ostream* os) {
    *os << c.name;
}

class DocumentParseOwnTextTest : public ::testing::TestWithParam<OwnTextCase> {};

TEST_P(DocumentParseOwnTextTest, ParsesLikeASeparateCopy) {
    const OwnTextCase& c = GetParam();
    const std::string bytes = c.text.substr(c.offset);
    XmlDocument reference;
    const bool referenceValid = reference.parseText(bytes.c_str());

    XmlDocument doc;
    doc.parseText(c.text.c_str());
    EXPECT_EQ(doc.parseText(doc.text().c_str() + c.offset), referenceValid);
    EXPECT_EQ(doc.text(), bytes);
    EXPECT_EQ(doc.errorText(), reference.errorText());
    ASSERT_EQ(doc.recordCount(), reference.recordCount());
    // actualOf splits the packed fields without losing a bit, so every field
    // of every record is compared.
    RecordChecker checker(doc);
    for (ElementIndex i = 0; i < doc.recordCount(); ++i) {
        checker.check(i, actualOf(reference.record(i)));
    }
}

const std::vector<OwnTextCase>& ownTextCases() {
    static const std::vector<OwnTextCase> Cases = {
        {"whole_text", "<r><a>x</a><b/></r>", 0},
        {"inner_part", "<r><a>x</a><b/></r>", 3},
        {"malformed_whole_text", "<a><b><c></a>", 0},
        {"last_byte", "<r></r>", 6},
        {"text_of_many_chunks", "<r>" + repeat("<i>v</i>\n", 20000) + "</r>", 0},
        {"far_into_many_chunks", "<r>" + repeat("<i>v</i>\n", 20000) + "</r>", 90003},
    };
    return Cases;
}

INSTANTIATE_TEST_SUITE_P(DocumentParse, DocumentParseOwnTextTest, ::testing::ValuesIn(ownTextCases()), RowName());

// The copy is complete whether the pass ends on markup or inside a token
// that runs to the end, and at every length around the pieces it is made in.
TEST(DocumentParseTest, CopyOfTextIsCompleteAtEveryLength) {
    struct Ending {
        const char* name;
        std::string tail;
        bool valid;
    };
    const std::vector<Ending> endings = {
        {"closed_root", "<t>tail</t></r>", true},
        {"unterminated_comment", "<t>tail</t></r><!-- never closed", false},
    };
    for (const Ending& ending : endings) {
        for (const std::size_t length :
             {std::size_t{32767}, std::size_t{32768}, std::size_t{32769}, std::size_t{65536}, std::size_t{100001}}) {
            SCOPED_TRACE(std::string(ending.name) + " of " + std::to_string(length) + " bytes");
            // "<r>", items of 9 bytes, spaces up to the length, the ending.
            const std::size_t items = (length - 3 - ending.tail.size()) / 9;
            const std::size_t padding = length - 3 - ending.tail.size() - 9 * items;
            const std::string text = "<r>" + repeat("<i>v</i>\n", items) + std::string(padding, ' ') + ending.tail;
            ASSERT_EQ(text.size(), length);

            XmlDocument doc;
            EXPECT_EQ(doc.parseText(text.c_str()), ending.valid);
            EXPECT_EQ(doc.text(), text);
            ASSERT_EQ(doc.recordCount(), static_cast<std::int32_t>(items) + 3);
            EXPECT_EQ(doc.record(0).totalLength, static_cast<std::int32_t>(length));
            EXPECT_EQ(doc.elementText(static_cast<ElementIndex>(items) + 2), "tail");
        }
    }
}

// ---------------------------------------------------------------------------
// Record limits: start tags below 2^22 bytes, end tags below 1024 bytes,
// levels up to 65535, texts below 2^31 bytes.

constexpr std::size_t StartTagLimit = std::size_t{1} << 22;
constexpr std::size_t EndTagLimit = 1024;
constexpr std::size_t MaxDepth = 65536;  // levels 0..65535

// "<a   ...   >" or "<a   ... />" of exactly `length` bytes.
std::string startTagOf(std::size_t length, bool empty) {
    const std::size_t closing = empty ? 2 : 1;
    return "<a" + std::string(length - 2 - closing, ' ') + (empty ? "/>" : ">");
}

// "</a   ...   >" of exactly `length` bytes.
std::string endTagOf(std::size_t length) {
    return "</a" + std::string(length - 4, ' ') + ">";
}

std::string nestedA(std::size_t opens, std::size_t closes) {
    return repeat("<a>", opens) + repeat("</a>", closes);
}

struct LimitCase {
    const char* name;
    std::string (*makeText)();
    const char* message;
    std::int32_t recordCount;
    std::vector<ElementIndex> innerErrorsAt;  // the records carrying innerErrorFlag afterwards
};

const LimitCase LimitCases[] = {
    {"start_tag_too_long",
     [] { return "<r>" + startTagOf(StartTagLimit, false) + "</r>"; },
     "Start tag at offset 3 too long",
     2,
     {1}},
    {"empty_start_tag_too_long",
     [] { return "<r>" + startTagOf(StartTagLimit, true) + "</r>"; },
     "Start tag at offset 3 too long",
     2,
     {1}},
    {"start_tag_too_long_beats_no_root",
     [] { return startTagOf(StartTagLimit, false); },
     "Start tag at offset 0 too long",
     1,
     {0}},
    {"start_tag_too_long_replaces_earlier_error",
     [] { return "<r></x>" + startTagOf(StartTagLimit, false) + "</r>"; },
     "Start tag at offset 7 too long",
     2,
     {1}},
    {"start_tag_too_long_beats_root_sibling",
     [] { return "<a/><b/>" + startTagOf(StartTagLimit, true); },
     "Start tag at offset 8 too long",
     3,
     {0}},
    // r is closed implicitly at the end: its flag moves to the document record.
    {"start_tag_too_long_beats_not_ended",
     [] { return "<r>" + startTagOf(StartTagLimit, false); },
     "Start tag at offset 3 too long",
     2,
     {0}},
    {"end_tag_too_long_inside_elements",
     [] { return "<a><b>" + endTagOf(EndTagLimit) + "</b></a>"; },
     "End tag at offset 6 too long",
     3,
     {2}},
    {"end_tag_too_long_at_top_level",
     [] { return "<a></a>" + endTagOf(EndTagLimit); },
     "End tag at offset 7 too long",
     2,
     {0}},
    {"end_tag_too_long_beats_not_ended",
     [] { return "<a>" + endTagOf(EndTagLimit); },
     "End tag at offset 3 too long",
     2,
     {0}},
    {"end_tag_far_beyond_the_limit",
     [] { return "<a><b>" + endTagOf(2000) + "</b></a>"; },
     "End tag at offset 6 too long",
     3,
     {2}},
    {"first_limit_message_wins",
     [] { return "<r>" + endTagOf(EndTagLimit) + startTagOf(StartTagLimit, true) + "</r>"; },
     "End tag at offset 3 too long",
     2,
     {1}},
    {"open_element_nested_too_deeply",
     [] { return nestedA(MaxDepth + 1, MaxDepth); },
     "Element at offset 196608 nested too deeply",
     65537,
     {65536}},
    {"empty_element_nested_too_deeply",
     [] { return repeat("<a>", MaxDepth) + "<b/>" + repeat("</a>", MaxDepth); },
     "Element at offset 196608 nested too deeply",
     65537,
     {65536}},
    // The levels that got no record leave their end tags over, stray at the top level.
    {"nested_far_beyond_the_limit",
     [] { return nestedA(70000, 70000); },
     "Element at offset 196608 nested too deeply",
     65537,
     {0, 65536}},
};

class DocumentParseLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(DocumentParseLimitTest, RejectsDocumentWithLimitMessage) {
    const LimitCase& c = GetParam();
    XmlDocument doc;
    {
        const std::string text = c.makeText();
        EXPECT_FALSE(doc.parseText(text.c_str()));
    }
    EXPECT_FALSE(doc.isValidDocument());
    EXPECT_EQ(doc.errorText(), c.message);
    ASSERT_EQ(doc.recordCount(), c.recordCount);
    EXPECT_TRUE(doc.record(0).hasFlag(D));
    int failures = 0;
    for (ElementIndex i = 0; i < doc.recordCount() && failures < 5; ++i) {
        const bool expected = std::find(c.innerErrorsAt.begin(), c.innerErrorsAt.end(), i) != c.innerErrorsAt.end();
        if (doc.record(i).hasFlag(E) != expected) {
            ++failures;
            ADD_FAILURE() << "innerErrorFlag on record " << i << " is " << doc.record(i).hasFlag(E);
        }
    }

    // Nothing of the rejection may carry over into the next parse.
    EXPECT_TRUE(doc.parseText("<a/>"));
    EXPECT_EQ(doc.errorText(), "");
}

INSTANTIATE_TEST_SUITE_P(DocumentParse, DocumentParseLimitTest, ::testing::ValuesIn(LimitCases), RowName{});

TEST(DocumentParseTest, TooLongStartTagOpensNothing) {
    const std::string text = "<r>" + startTagOf(StartTagLimit, false) + "</r>";
    const auto len = static_cast<std::int32_t>(text.size());
    XmlDocument doc;
    EXPECT_FALSE(doc.parseText(text.c_str()));
    // "</r>" closes r itself, so the long tag was never opened.
    expectRecords(doc, {{0, len, 0, 0, 0, D, 0, 1, 0, 0}, {0, len, 3, 4, 0, F | E, 0, 0, 0, 1}});
}

TEST(DocumentParseTest, TooLongEndTagClosesNothing) {
    const std::string text = "<a><b>" + endTagOf(EndTagLimit) + "</b></a>";
    const auto len = static_cast<std::int32_t>(text.size());
    XmlDocument doc;
    EXPECT_FALSE(doc.parseText(text.c_str()));
    EXPECT_EQ(doc.errorText(), "End tag at offset 6 too long");
    // Neither b nor a is closed implicitly: both get their own end tags.
    expectRecords(doc, {{0, len, 0, 0, 0, D, 0, 1, 0, 0},
                        {0, len, 3, 4, 0, F, 0, 2, 0, 1},
                        {3, len - 3 - 4, 3, 4, 1, F | E, 1, 0, 0, 2}});
}

TEST(DocumentParseTest, TagsJustBelowTheLimitsAreKept) {
    {
        SCOPED_TRACE("start tag of 2^22 - 1 bytes");
        const std::string tag = startTagOf(StartTagLimit - 1, false);
        const std::string text = "<r>" + tag + "</a></r>";
        const auto len = static_cast<std::int32_t>(text.size());
        const auto tagLen = static_cast<std::uint32_t>(tag.size());
        XmlDocument doc;
        EXPECT_TRUE(doc.parseText(text.c_str()));
        EXPECT_EQ(doc.errorText(), "");
        expectRecords(doc, {{0, len, 0, 0, 0, 0, 0, 1, 0, 0},
                            {0, len, 3, 4, 0, F, 0, 2, 0, 1},
                            {3, static_cast<std::int32_t>(tagLen) + 4, tagLen, 4, 1, F, 1, 0, 0, 2}});
    }
    {
        SCOPED_TRACE("empty start tag of 2^22 - 1 bytes");
        const std::string tag = startTagOf(StartTagLimit - 1, true);
        const auto tagLen = static_cast<std::int32_t>(tag.size());
        XmlDocument doc;
        EXPECT_TRUE(doc.parseText(tag.c_str()));
        expectRecords(doc, {{0, tagLen, 0, 0, 0, 0, 0, 1, 0, 0},
                            {0, tagLen, static_cast<std::uint32_t>(tagLen), 0, 0, F, 0, 0, 0, 1}});
    }
    {
        SCOPED_TRACE("end tag of 1023 bytes");
        const std::string text = "<a>" + endTagOf(EndTagLimit - 1);
        const auto len = static_cast<std::int32_t>(text.size());
        XmlDocument doc;
        EXPECT_TRUE(doc.parseText(text.c_str()));
        EXPECT_EQ(doc.errorText(), "");
        expectRecords(doc, {{0, len, 0, 0, 0, 0, 0, 1, 0, 0}, {0, len, 3, 1023, 0, F, 0, 0, 0, 1}});
    }
}

TEST(DocumentParseTest, NestingToLevel65535IsValid) {
    const std::string text = nestedA(MaxDepth, MaxDepth);
    const auto len = static_cast<std::int32_t>(text.size());
    XmlDocument doc;
    EXPECT_TRUE(doc.parseText(text.c_str()));
    EXPECT_EQ(doc.errorText(), "");
    ASSERT_EQ(doc.recordCount(), 65537);
    RecordChecker checker(doc);
    checker.check(0, {0, len, 0, 0, 0, 0, 0, 1, 0, 0});
    for (ElementIndex i = 1; i <= 65536; ++i) {
        const std::int32_t depth = i - 1;
        checker.check(i, {3 * depth, len - 7 * depth, 3, 4, static_cast<std::uint32_t>(depth), F, i - 1,
                          i < 65536 ? i + 1 : 0, 0, i});
    }
}

TEST(DocumentParseTest, TooDeepElementGetsNoRecord) {
    const std::string text = nestedA(MaxDepth + 1, MaxDepth);
    XmlDocument doc;
    EXPECT_FALSE(doc.parseText(text.c_str()));
    ASSERT_EQ(doc.recordCount(), 65537);
    // The innermost element that did open spans its own start tag, the
    // rejected one and the first end tag, which closes it normally.
    const auto len = static_cast<std::int32_t>(text.size());
    const std::int32_t depth = 65535;
    expectRecord(doc, 65536, {3 * depth, 3 + 3 + 4, 3, 4, 65535, F | E, 65535, 0, 0, 65536});
    expectRecord(doc, 1, {0, len, 3, 4, 0, F, 0, 2, 0, 1});
}

TEST(DocumentParseTest, TextOf2GiBIsRejectedWithoutCopy) {
    if (sizeof(void*) <= 4) GTEST_SKIP() << "needs a 2 GiB buffer";
    std::string huge(std::size_t{1} << 31, ' ');
    huge.replace(0, 4, "<a/>");
    XmlDocument doc;
    EXPECT_FALSE(doc.parseText(huge.c_str()));
    EXPECT_FALSE(doc.isValidDocument());
    EXPECT_EQ(doc.errorText(), "Text at offset 2147483647 too long");
    EXPECT_TRUE(doc.text().empty());
    EXPECT_TRUE(doc.record(0).hasFlag(D));
    EXPECT_TRUE(doc.record(0).hasFlag(E));
    huge = std::string();

    EXPECT_TRUE(doc.parseText("<a/>"));
    EXPECT_EQ(doc.errorText(), "");
}

}  // namespace
}  // namespace vexa::xml
