// Tests of the node tokenizer: scanNode, scanName and skipWhitespace.
//
// Most cases are whole texts cut into tokens and compared with the expected
// sequence. The comparison also checks, for every token, what callers rely on
// without saying so: the tokens tile the text, the cursor stands just past the
// token, the name and the cursor's name bounds change only for the kinds that
// write them, the flags word is rebuilt by each call, and the scan ends with
// EndOfText on the NUL without moving anything.

#include "xml/node_tokenizer.h"
#include "tests/helpers/test_rows.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using vexa::support::RowName;
using vexa::support::operator<<;
using vexa::xml::NodeToken;
using vexa::xml::NodeType;
using vexa::xml::ScanCursor;
using vexa::xml::scanName;
using vexa::xml::scanNode;
using vexa::xml::skipWhitespace;

// What the token's name holds before the first call, so that a kind that must
// not write the name shows up when it does.
const char* const UntouchedName = "(name never written)";

// Marks name bounds that the call must leave as they were.
constexpr std::int32_t Keep = INT32_MIN;

std::string kindName(NodeType kind) {
    switch (kind) {
        case NodeType::EndOfText: return "EndOfText";
        case NodeType::Error: return "Error";
        case NodeType::ElementEndTag: return "ElementEndTag";
        case NodeType::ElementTag: return "ElementTag";
        case NodeType::Text: return "Text";
        case NodeType::Whitespace: return "Whitespace";
        case NodeType::CDataSection: return "CDataSection";
        case NodeType::ProcessingInstruction: return "ProcessingInstruction";
        case NodeType::Comment: return "Comment";
        case NodeType::Doctype: return "Doctype";
    }
    return "NodeType(" + std::to_string(static_cast<std::int32_t>(kind)) + ")";
}

// Shows bytes that would garble a failure message as escapes.
std::string printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

// One scanNode call as the caller sees it afterwards.
struct Step {
    NodeType returned;
    NodeType kind;
    std::int32_t start;
    std::int32_t length;
    std::uint32_t flags;
    std::string name;
    std::int32_t nameStart;
    std::int32_t nameEnd;
    std::int32_t position;
};

std::string describe(const Step& s) {
    return kindName(s.returned) + " start=" + std::to_string(s.start) + " length=" + std::to_string(s.length) +
           " flags=" + std::to_string(s.flags) + " name=\"" + printable(s.name) + "\" bounds=[" +
           std::to_string(s.nameStart) + "," + std::to_string(s.nameEnd) + "] position=" + std::to_string(s.position);
}

// Scans from `from` with one cursor and one reused token, as the document
// parse does, up to and including the first EndOfText. A tokenizer that
// stops making progress cannot loop forever here: every real token consumes at
// least one byte, so more calls than bytes means something is wrong.
std::vector<Step> scanAll(const std::string& text, std::int32_t from = 0) {
    ScanCursor cursor(text.c_str());
    cursor.position = from;
    NodeToken token;
    token.name = UntouchedName;
    std::vector<Step> steps;
    const std::size_t maxCalls = std::strlen(text.c_str()) + 2;
    for (std::size_t call = 0; call < maxCalls; ++call) {
        const NodeType returned = scanNode(cursor, token);
        steps.push_back({returned, token.kind, token.start, token.length, token.flags, token.name, cursor.nameStart,
                         cursor.nameEnd, cursor.position});
        if (returned == NodeType::EndOfText) break;
    }
    return steps;
}

// One expected token. A name of nullopt means the call must leave the name as
// the previous call left it; Keep bounds mean the same for the cursor.
struct Expect {
    NodeType kind;
    std::int32_t start;
    std::int32_t length;
    std::optional<std::string> name;
    bool empty;
    std::int32_t nameStart;
    std::int32_t nameEnd;
};

Expect textTok(std::int32_t start, std::int32_t length) {
    return {NodeType::Text, start, length, std::nullopt, false, Keep, Keep};
}
Expect wsTok(std::int32_t start, std::int32_t length) {
    return {NodeType::Whitespace, start, length, std::nullopt, false, Keep, Keep};
}
Expect tagTok(std::int32_t start, std::int32_t length, std::string name) {
    return {NodeType::ElementTag, start, length, std::move(name), false, Keep, Keep};
}
Expect emptyTagTok(std::int32_t start, std::int32_t length, std::string name) {
    return {NodeType::ElementTag, start, length, std::move(name), true, Keep, Keep};
}
Expect endTagTok(std::int32_t start, std::int32_t length, std::int32_t nameStart, std::int32_t nameEnd) {
    return {NodeType::ElementEndTag, start, length, std::nullopt, false, nameStart, nameEnd};
}
Expect piTok(std::int32_t start, std::int32_t length, std::string target) {
    return {NodeType::ProcessingInstruction, start, length, std::move(target), false, Keep, Keep};
}
Expect commentTok(std::int32_t start, std::int32_t length) {
    return {NodeType::Comment, start, length, std::nullopt, false, Keep, Keep};
}
Expect cdataTok(std::int32_t start, std::int32_t length) {
    return {NodeType::CDataSection, start, length, std::nullopt, false, Keep, Keep};
}
Expect doctypeTok(std::int32_t start, std::int32_t length) {
    return {NodeType::Doctype, start, length, std::nullopt, false, Keep, Keep};
}
// A declaration whose inner markup wrote the name, the flags or the bounds.
Expect doctypeTok(std::int32_t start, std::int32_t length, std::optional<std::string> name, bool empty = false,
                  std::int32_t nameStart = Keep, std::int32_t nameEnd = Keep) {
    return {NodeType::Doctype, start, length, std::move(name), empty, nameStart, nameEnd};
}
Expect errorTok(std::int32_t start, std::int32_t length, std::string message, std::int32_t nameStart = Keep,
                std::int32_t nameEnd = Keep) {
    return {NodeType::Error, start, length, std::move(message), false, nameStart, nameEnd};
}

void expectTokens(const std::string& text, const std::vector<Expect>& expected, std::int32_t from = 0) {
    const std::vector<Step> steps = scanAll(text, from);
    std::string got;
    for (const Step& s : steps) got += "  " + describe(s) + "\n";
    SCOPED_TRACE("text \"" + printable(text) + "\" scanned into:\n" + got);

    ASSERT_EQ(steps.size(), expected.size() + 1) << "token count, EndOfText included";

    std::int32_t position = from;
    std::string name = UntouchedName;
    std::int32_t nameStart = 0;
    std::int32_t nameEnd = -1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("token #" + std::to_string(i));
        const Step& s = steps[i];
        const Expect& e = expected[i];
        EXPECT_EQ(kindName(s.returned), kindName(e.kind));
        EXPECT_EQ(kindName(s.kind), kindName(s.returned)) << "the token's kind is the value returned";
        EXPECT_EQ(s.start, position) << "a token starts where the previous one ended";
        EXPECT_EQ(s.start, e.start);
        EXPECT_EQ(s.length, e.length);
        EXPECT_EQ(s.position, s.start + s.length) << "the cursor stands just past the token";
        EXPECT_EQ(s.flags, e.empty ? NodeToken::EmptyElement : 0u);
        if (e.name) {
            EXPECT_EQ(printable(s.name), printable(*e.name));
        } else {
            EXPECT_EQ(printable(s.name), printable(name)) << "this token must not write the name";
        }
        if (e.nameStart != Keep) {
            EXPECT_EQ(s.nameStart, e.nameStart);
            EXPECT_EQ(s.nameEnd, e.nameEnd);
        } else {
            EXPECT_EQ(s.nameStart, nameStart) << "this token must not move the name bounds";
            EXPECT_EQ(s.nameEnd, nameEnd) << "this token must not move the name bounds";
        }
        position = s.position;
        name = s.name;
        nameStart = s.nameStart;
        nameEnd = s.nameEnd;
    }

    // The text ends at its first NUL, wherever the std::string ends.
    const auto end = static_cast<std::int32_t>(std::strlen(text.c_str()));
    const Step& last = steps.back();
    SCOPED_TRACE("closing EndOfText");
    EXPECT_EQ(kindName(last.returned), kindName(NodeType::EndOfText));
    EXPECT_EQ(position, end) << "the last token must reach the NUL";
    EXPECT_EQ(last.start, end);
    EXPECT_EQ(last.length, 0);
    EXPECT_EQ(last.flags, 0u);
    EXPECT_EQ(last.position, end);
    EXPECT_EQ(printable(last.name), printable(name));
    EXPECT_EQ(last.nameStart, nameStart);
    EXPECT_EQ(last.nameEnd, nameEnd);
}

struct Row {
    const char* name;
    std::string text;
    std::vector<Expect> tokens;
};

class NodeTokenizerSequence : public ::testing::TestWithParam<Row> {};

TEST_P(NodeTokenizerSequence, CutsTextIntoExpectedTokens) {
    expectTokens(GetParam().text, GetParam().tokens);
}

// ---------------------------------------------------------------------------
// Character data and whitespace.

const Row TextRows[] = {
    {"SpacesOnly", "   ", {wsTok(0, 3)}},
    {"TabCrLfOnly", "\t\r\n", {wsTok(0, 3)}},
    {"SpacesBeforeTag", "  <a>", {wsTok(0, 2), tagTok(2, 3, "a")}},
    // Leading whitespace belongs to the text that follows it.
    {"SpacesJoinFollowingText", "  ab</x>", {textTok(0, 4), endTagTok(4, 4, 6, 6)}},
    {"TextEndsAfterFirstGt", "a>b<x>", {textTok(0, 2), textTok(2, 1), tagTok(3, 3, "x")}},
    {"TextGtThenSpaceThenEmptyTag", "a > <b/>", {textTok(0, 3), wsTok(3, 1), emptyTagTok(4, 4, "b")}},
    // The byte that starts a text is never its terminator.
    {"GtGtIsOneText", ">>", {textTok(0, 2)}},
    {"GtGtGtIsTwoTexts", ">>>", {textTok(0, 2), textTok(2, 1)}},
    {"GtAfterSpacesStartsText", "  >a>b", {textTok(0, 5), textTok(5, 1)}},
    // Quotes mean nothing in character data.
    {"ApostropheDoesNotHideGt", "a'>'b", {textTok(0, 3), textTok(3, 2)}},
    {"DoubleQuoteDoesNotHideLt", "a\"<b>\"", {textTok(0, 2), tagTok(2, 3, "b"), textTok(5, 1)}},
    {"TextRunsToEnd", "abc", {textTok(0, 3)}},
    {"TextWithTrailingSpacesRunsToEnd", "a  ", {textTok(0, 3)}},
    // Only space, tab, LF and CR are whitespace: VT, FF and 0xA0 are text.
    {"OtherSpaceLikeBytesAreText", "\v\f\xA0 <a>", {textTok(0, 4), tagTok(4, 3, "a")}},
    {"WhitespaceBetweenElements",
     "\r\n<a>\r\n</a>\r\n",
     {wsTok(0, 2), tagTok(2, 3, "a"), wsTok(5, 2), endTagTok(7, 4, 9, 9), wsTok(11, 2)}},
    {"TextStopsAtFirstNul", std::string("ab\0<c>", 6), {textTok(0, 2)}},
};
INSTANTIATE_TEST_SUITE_P(Text, NodeTokenizerSequence, ::testing::ValuesIn(TextRows), RowName{});

// ---------------------------------------------------------------------------
// Start tags: the tag name, quotes and where the tag ends.

const Row StartTagRows[] = {
    {"Simple", "<a>", {tagTok(0, 3, "a")}},
    {"NameEndsAtTab", "<ab\tc=d>", {tagTok(0, 8, "ab")}},
    {"NameEndsAtCrLf", "<a\r\n>", {tagTok(0, 5, "a")}},
    {"NameEndsAtSlash", "<ab/cd>", {tagTok(0, 7, "ab")}},
    // Only whitespace, '/' and '>' end a tag name here (scanName is wider).
    {"EqualsBelongsToName", "<a=b>", {tagTok(0, 5, "a=b")}},
    {"LtBelongsToName", "<a<b>", {tagTok(0, 5, "a<b")}},
    {"LtAfterNameIsOrdinary", "<a <b>", {tagTok(0, 6, "a")}},
    // A quote inside the name opens no quoted value.
    {"ApostropheBelongsToName", "<a'b>", {tagTok(0, 5, "a'b")}},
    {"DoubleQuoteBelongsToName", "<a\"b>x", {tagTok(0, 5, "a\"b"), textTok(5, 1)}},
    {"ApostrophesHideGt", "<a b='x>y'>", {tagTok(0, 11, "a")}},
    {"DoubleQuotesHideGt", "<a b=\"x>y\">", {tagTok(0, 11, "a")}},
    {"ApostropheInsideDoubleQuotesToggleNothing", "<a b=\"'\"><c>", {tagTok(0, 9, "a"), tagTok(9, 3, "c")}},
    {"DoubleQuoteInsideApostrophesTogglesNothing", "<a b='\"'><c>", {tagTok(0, 9, "a"), tagTok(9, 3, "c")}},
    {"LtInsideQuotesIsOrdinary", "<a b='<'>x", {tagTok(0, 9, "a"), textTok(9, 1)}},
    {"UnclosedQuoteRunsToEnd", "<x y='a/>", {errorTok(0, 9, "Element tag at offset 0 unterminated")}},
    {"HighBytesOpenTag", "<\x80\xFF>", {tagTok(0, 4, "\x80\xFF")}},
    {"AfterText", "ab<c d>", {textTok(0, 2), tagTok(2, 5, "c")}},
    {"StartThenEnd", "<a></a>", {tagTok(0, 3, "a"), endTagTok(3, 4, 5, 5)}},
    // Each call starts with a clear flags word.
    {"EmptyFlagNotCarriedOver", "<a/><b>", {emptyTagTok(0, 4, "a"), tagTok(4, 3, "b")}},
};
INSTANTIATE_TEST_SUITE_P(StartTag, NodeTokenizerSequence, ::testing::ValuesIn(StartTagRows), RowName{});

// ---------------------------------------------------------------------------
// The EmptyElement flag: '/' just before '>', after whitespace, a quote or the
// end of the name.

const Row EmptyElementRows[] = {
    {"SlashRightAfterName", "<a/>", {emptyTagTok(0, 4, "a")}},
    {"SpaceSlash", "<a />", {emptyTagTok(0, 5, "a")}},
    {"TwoSpacesSlash", "<a  />", {emptyTagTok(0, 6, "a")}},
    {"TabSlash", "<a\t/>", {emptyTagTok(0, 5, "a")}},
    {"LfSlash", "<a\n/>", {emptyTagTok(0, 5, "a")}},
    {"DoubleQuotedValueSlash", "<a b=\"c\"/>", {emptyTagTok(0, 10, "a")}},
    {"QuotedValueSlash", "<a b='c'/>", {emptyTagTok(0, 10, "a")}},
    {"QuotedValueSpaceSlash", "<a b='c' />", {emptyTagTok(0, 11, "a")}},
    {"QuotedGtThenSlash", "<a b='>'/>", {emptyTagTok(0, 10, "a")}},
    {"QuoteInNameThenSlash", "<a\"/>", {emptyTagTok(0, 5, "a\"")}},
    {"NotAfterUnquotedValue", "<a b=c/>", {tagTok(0, 8, "a")}},
    {"NotAfterAttributeName", "<a b/>", {tagTok(0, 6, "a")}},
    {"NotAfterSecondSlash", "<a//>", {tagTok(0, 5, "a")}},
    {"NotWhenSpaceFollowsSlash", "<a/ >", {tagTok(0, 5, "a")}},
    {"NotForSlashInsideQuotes", "<a b='/'>", {tagTok(0, 9, "a")}},
    {"NotForPlainTag", "<a>", {tagTok(0, 3, "a")}},
};
INSTANTIATE_TEST_SUITE_P(EmptyElement, NodeTokenizerSequence, ::testing::ValuesIn(EmptyElementRows), RowName{});

// ---------------------------------------------------------------------------
// End tags: the name goes to the cursor's bounds, never into the token.

const Row EndTagRows[] = {
    {"Simple", "</a>", {endTagTok(0, 4, 2, 2)}},
    {"EmptyName", "</>", {endTagTok(0, 3, 2, 1)}},
    {"SpaceBeforeName", "</ a>", {endTagTok(0, 5, 2, 1)}},
    {"NameEndsAtSpace", "</abc >", {endTagTok(0, 7, 2, 4)}},
    {"LtBelongsToName", "</a<b>", {endTagTok(0, 6, 2, 4)}},
    {"SlashNeverMarksEmpty", "</a/>", {endTagTok(0, 5, 2, 2)}},
    // Quotes are not followed in an end tag.
    {"QuotesDoNotHideGt", "</a b='>'>", {endTagTok(0, 8, 2, 2), textTok(8, 2)}},
    {"KeepsStartTagName", "<x></y>", {tagTok(0, 3, "x"), endTagTok(3, 4, 5, 5)}},
    {"BoundsSurviveLaterTokens",
     "</ab>x<c><!--d-->",
     {endTagTok(0, 5, 2, 3), textTok(5, 1), tagTok(6, 3, "c"), commentTok(9, 8)}},
    {"NameCompletedBeforeEnd", "</a ", {errorTok(0, 4, "Element end tag at offset 0 unterminated", 2, 2)}},
    {"NamePendingAtEndNotStored", "</a", {errorTok(0, 3, "Element end tag at offset 0 unterminated")}},
};
INSTANTIATE_TEST_SUITE_P(EndTag, NodeTokenizerSequence, ::testing::ValuesIn(EndTagRows), RowName{});

// ---------------------------------------------------------------------------
// Processing instructions: "?>" ends them, the target is the name.

const Row ProcessingInstructionRows[] = {
    {"XmlDeclaration", "<?xml version='1.0'?>", {piTok(0, 21, "xml")}},
    {"QuestionMarkJoinsTarget", "<?xml?>", {piTok(0, 7, "xml?")}},
    {"GtWithoutQuestionMarkDoesNotEnd", "<?a > b?>", {piTok(0, 9, "a")}},
    {"LtInsideIsOrdinary", "<?a <b> ?>", {piTok(0, 10, "a")}},
    {"TargetEndsAtSlash", "<?a/b?>", {piTok(0, 7, "a")}},
    {"EmptyTargetBeforeSpace", "<? a?>", {piTok(0, 6, "")}},
    // Quotes are not followed in a processing instruction.
    {"QuotesDoNotHideEnd", "<?a '?>'?>", {piTok(0, 7, "a"), textTok(7, 3)}},
    // At offset 0 the '>' of "<?>" lies at 2, not past the terminator's
    // length, so it cannot close; one byte later the opening '?' counts.
    {"OwnGtAtOffsetTwoDoesNotClose", "<?>", {errorTok(0, 3, "Processing instruction at offset 0 unterminated")}},
    {"OwnGtAfterSpaceCloses", " <?>", {wsTok(0, 1), piTok(1, 3, "")}},
    {"TargetPendingAtEndNotStored", "<?xml", {errorTok(0, 5, "Processing instruction at offset 0 unterminated")}},
};
INSTANTIATE_TEST_SUITE_P(ProcessingInstruction, NodeTokenizerSequence, ::testing::ValuesIn(ProcessingInstructionRows),
                         RowName{});

// ---------------------------------------------------------------------------
// Comments and CDATA sections.

const Row CommentAndCDataRows[] = {
    {"Comment", "<!-- c -->", {commentTok(0, 10)}},
    {"CommentOpeningDashesClose", "<!-->", {commentTok(0, 5)}},
    {"CommentThreeDashes", "<!--->", {commentTok(0, 6)}},
    {"CommentInnerGts", "<!-- a > b -> c -->", {commentTok(0, 19)}},
    {"CommentInnerLt", "<!-- <a> -->", {commentTok(0, 12)}},
    {"CommentQuotesNotFollowed", "<!-- '-->' -->", {commentTok(0, 9), textTok(9, 5)}},
    {"CommentAfterTagKeepsName", "<a><!--x-->", {tagTok(0, 3, "a"), commentTok(3, 8)}},
    {"CommentBadThirdByte", "<!-x>", {errorTok(0, 5, "Incorrect comment tag at offset 0")}},
    {"CommentUnterminated", "<!-- x --", {errorTok(0, 9, "Comment at offset 0 unterminated")}},
    {"CommentUnterminatedAfterText", "a<!--", {textTok(0, 1), errorTok(1, 4, "Comment at offset 1 unterminated")}},
    {"CData", "<![CDATA[x]]>", {cdataTok(0, 13)}},
    {"CDataInnerGt", "<![CDATA[a>b]]>", {cdataTok(0, 15)}},
    {"CDataInnerBracketGt", "<![CDATA[x]>]]>", {cdataTok(0, 15)}},
    {"CDataInnerMarkupAndQuotes", "<![CDATA[<'a>]]>", {cdataTok(0, 16)}},
    {"CDataShortest", "<![C]]>", {cdataTok(0, 7)}},
    {"CDataKeywordAfterCNotExamined", "<![CX]]>", {cdataTok(0, 8)}},
    {"CDataUnterminated", "<![CDATA[", {errorTok(0, 9, "CDATA Section at offset 0 unterminated")}},
    {"BracketWithoutC", "<![X[ ]]>", {errorTok(0, 9, "Incorrect tag at offset 0")}},
};
INSTANTIATE_TEST_SUITE_P(CommentAndCData, NodeTokenizerSequence, ::testing::ValuesIn(CommentAndCDataRows), RowName{});

// ---------------------------------------------------------------------------
// Document type and markup declarations.

const Row DeclarationRows[] = {
    {"DoctypeSimple", "<!DOCTYPE html>", {doctypeTok(0, 15)}},
    {"DoctypeThenRoot", "<!DOCTYPE r><r/>", {doctypeTok(0, 12), emptyTagTok(12, 4, "r")}},
    {"InternalSubset", "<!DOCTYPE x [ <!ELEMENT a (b)> ]>", {doctypeTok(0, 33)}},
    {"CommentInSubsetHidesGt", "<!DOCTYPE x [ <!-- > --> ]>", {doctypeTok(0, 27)}},
    {"QuotesFollowedInInnerDeclaration", "<!DOCTYPE x [ <!ENTITY e '>'> ]>", {doctypeTok(0, 32)}},
    // Outside inner declarations quotes are not followed.
    {"QuotedLiteralDoesNotHideGt", "<!DOCTYPE x SYSTEM 'a>b'>", {doctypeTok(0, 22), textTok(22, 3)}},
    {"DoubleQuotedLiteralDoesNotHideGt", "<!DOCTYPE x SYSTEM \"a>b\">", {doctypeTok(0, 22), textTok(22, 3)}},
    {"TopLevelEntityQuotedLt", "<!ENTITY a '<'>", {doctypeTok(0, 15)}},
    {"TopLevelAttlistQuotedGt", "<!ATTLIST a b CDATA '>'>", {doctypeTok(0, 24)}},
    {"TopLevelNotationDoubleQuotedGt", "<!NOTATION n SYSTEM \"x>\">", {doctypeTok(0, 25)}},
    {"LowerCaseKeyword", "<!doctype html>", {errorTok(0, 15, "Incorrect ! tag at offset 0")}},
    {"UnknownKeyword", "<!x>", {errorTok(0, 4, "Incorrect ! tag at offset 0")}},
    // An error inside the subset does not end the declaration; its message
    // stays in the name.
    {"InnerErrorKeptInName", "<!DOCTYPE x [ <!X> <!ELEMENT a> ]>", {doctypeTok(0, 34, "Incorrect ! tag at offset 0")}},
    {"InnerBracketIsError", "<!DOCTYPE x [ <![CDATA[ ]]> ]>", {doctypeTok(0, 30, "Incorrect ! tag at offset 0")}},
    {"InnerDoctypeIsError", "<!DOCTYPE x [ <!DOCTYPE y> ]>", {doctypeTok(0, 29, "Incorrect ! tag at offset 0")}},
    // A '<' before the error's '>' ends the error token where it stands.
    {"InnerErrorCutByLt",
     "<!DOCTYPE x [ <!X <!ELEMENT a> ]>",
     {errorTok(0, 18, "Incorrect ! tag at offset 0"), doctypeTok(18, 12), textTok(30, 3)}},
    // Inside a declaration the offset printed is that of the last '>' tested.
    {"InnerErrorReportsLastGt",
     "<!DOCTYPE x [ <!ELEMENT a> <1> ]>",
     {doctypeTok(0, 33, "Incorrect tag name character at offset 25")}},
    {"SecondInnerErrorReplacesFirst",
     "<!DOCTYPE x [ <!X> <1> ]>",
     {doctypeTok(0, 25, "Incorrect tag name character at offset 17")}},
    {"InnerEmptyTagWritesNameAndFlag", "<!DOCTYPE x [ <!X> <a/> ]>", {doctypeTok(0, 26, "a", true)}},
    // A later inner tag writes its name but only ever sets the flag.
    {"InnerEmptyFlagStaysAfterLaterTag", "<!DOCTYPE x [ <a/> <b> ]>", {doctypeTok(0, 25, "b", true)}},
    {"InnerPiWritesTarget", "<!DOCTYPE x [ <?pi data?> ]>", {doctypeTok(0, 28, "pi")}},
    {"InnerEndTagSetsBounds", "<!DOCTYPE x [ </b> ]>", {doctypeTok(0, 21, std::nullopt, false, 16, 16)}},
    {"Unterminated", "<!DOCTYPE x", {errorTok(0, 11, "Doctype at offset 0 unterminated")}},
    // Inside the declaration the subject stays "Doctype" whatever is open.
    {"UnterminatedInInnerTag", "<!DOCTYPE x [ <a b", {errorTok(0, 18, "Doctype at offset 0 unterminated")}},
    {"UnterminatedInInnerEndTag", "<!DOCTYPE x [ </b ", {errorTok(0, 18, "Doctype at offset 0 unterminated", 16, 16)}},
    {"UnterminatedInInnerQuote",
     "<!DOCTYPE x [ <!ENTITY e '> ]>",
     {errorTok(0, 30, "Doctype at offset 0 unterminated")}},
    {"UnterminatedMarkupDeclaration", "<!ELEMENT a", {errorTok(0, 11, "Doctype at offset 0 unterminated")}},
};
INSTANTIATE_TEST_SUITE_P(Declaration, NodeTokenizerSequence, ::testing::ValuesIn(DeclarationRows), RowName{});

// ---------------------------------------------------------------------------
// Malformed and cut-off markup.

const Row ErrorRows[] = {
    // The '>' is the bad byte after '<'; the error then runs to the next '<'.
    {"LtGtThenTextThenTag",
     "<>abc<b>",
     {errorTok(0, 5, "Incorrect tag name character at offset 0"), tagTok(5, 3, "b")}},
    {"LtGtAlone", "<>", {errorTok(0, 2, "tag at offset 0 unterminated")}},
    {"BangGtAlone", "<!>", {errorTok(0, 3, "tag at offset 0 unterminated")}},
    {"DigitAfterLt", "<1a>", {errorTok(0, 4, "Incorrect tag name character at offset 0")}},
    {"SpaceAfterLt", "< a>", {errorTok(0, 4, "Incorrect tag name character at offset 0")}},
    {"OffsetIsTokenStart", "ab<1>", {textTok(0, 2), errorTok(2, 3, "Incorrect tag name character at offset 2")}},
    {"AfterWhitespace", "  <1>", {wsTok(0, 2), errorTok(2, 3, "Incorrect tag name character at offset 2")}},
    {"ThenWhitespace", "< >  ", {errorTok(0, 3, "Incorrect tag name character at offset 0"), wsTok(3, 2)}},
    // Quotes are followed in an error token, but a '<' ends it even inside them.
    {"QuotesHideGt", "<1 '>' x>", {errorTok(0, 9, "Incorrect tag name character at offset 0")}},
    {"DoubleQuotesHideGt", "<1 \"'>\" x>", {errorTok(0, 10, "Incorrect tag name character at offset 0")}},
    {"LtEndsEvenInsideQuotes",
     "<1 '<a>'",
     {errorTok(0, 4, "Incorrect tag name character at offset 0"), tagTok(4, 3, "a"), textTok(7, 1)}},
    {"LoneLt", "<", {errorTok(0, 1, "tag at offset 0 unterminated")}},
    {"LoneLtAfterText", "x <", {textTok(0, 2), errorTok(2, 1, "tag at offset 2 unterminated")}},
    {"BangAtEnd", "<!", {errorTok(0, 2, "tag at offset 0 unterminated")}},
    {"BangDashAtEnd", "<!-", {errorTok(0, 3, "tag at offset 0 unterminated")}},
    {"BangBracketAtEnd", "<![", {errorTok(0, 3, "tag at offset 0 unterminated")}},
    {"BangDAtEnd", "<!D", {errorTok(0, 3, "Doctype at offset 0 unterminated")}},
    {"StartTagAtEnd", "<a", {errorTok(0, 2, "Element tag at offset 0 unterminated")}},
    // The stored tag name is replaced by the message.
    {"StartTagAfterNameAtEnd", "x<ab c", {textTok(0, 1), errorTok(1, 5, "Element tag at offset 1 unterminated")}},
    {"EndTagAtEnd", "</a", {errorTok(0, 3, "Element end tag at offset 0 unterminated")}},
    // The unterminated message replaces the opening one.
    {"OpeningErrorThenEnd", "<1abc", {errorTok(0, 5, "tag at offset 0 unterminated")}},
    {"OpeningErrorInOpenQuote", "<1 'a>", {errorTok(0, 6, "tag at offset 0 unterminated")}},
    {"OpeningErrorStopsAtFirstNul", std::string("<1\0>", 4), {errorTok(0, 2, "tag at offset 0 unterminated")}},
};
INSTANTIATE_TEST_SUITE_P(Error, NodeTokenizerSequence, ::testing::ValuesIn(ErrorRows), RowName{});

// ---------------------------------------------------------------------------
// A register-like document, token by token.

const Row DocumentRows[] = {
    {"RegisterLike",
     "<?xml version=\"1.0\"?>\r\n<!DOCTYPE r>\r\n<r a='1'>t<e/><!--c--><![CDATA[d]]></r>",
     {piTok(0, 21, "xml"), wsTok(21, 2), doctypeTok(23, 12), wsTok(35, 2), tagTok(37, 9, "r"), textTok(46, 1),
      emptyTagTok(47, 4, "e"), commentTok(51, 8), cdataTok(59, 13), endTagTok(72, 4, 74, 74)}},
};
INSTANTIATE_TEST_SUITE_P(Document, NodeTokenizerSequence, ::testing::ValuesIn(DocumentRows), RowName{});

// ---------------------------------------------------------------------------
// The byte after '<' and after "<!" decides the kind; every byte value is
// tried so that no range boundary is missed.

TEST(NodeTokenizerOpening, ByteAfterLtChoosesStartTagOrError) {
    for (int b = 1; b <= 0xFF; ++b) {
        if (b == '/' || b == '!' || b == '?') continue;  // other kinds, tested above
        const char c = static_cast<char>(b);
        const std::string text = std::string("<") + c + "x>";
        SCOPED_TRACE("byte after '<' is " + printable(std::string(1, c)));
        const bool opensTag = (b >= 'A' && b <= 'Z') || b == '_' || b == ':' || b >= 0x61;
        if (opensTag) {
            expectTokens(text, {tagTok(0, 4, std::string(1, c) + "x")});
        } else {
            // The bad byte is consumed by the decision, even a quote or a '<'.
            expectTokens(text, {errorTok(0, 4, "Incorrect tag name character at offset 0")});
        }
    }
}

TEST(NodeTokenizerOpening, ByteAfterBangChoosesDeclarationOrError) {
    for (int b = 1; b <= 0xFF; ++b) {
        const char c = static_cast<char>(b);
        const std::string text = std::string("<!") + c + "x>";
        SCOPED_TRACE("byte after \"<!\" is " + printable(std::string(1, c)));
        if (b == 'D' || b == 'E' || b == 'A' || b == 'N') {
            expectTokens(text, {doctypeTok(0, 5)});
        } else if (b == '-') {
            expectTokens(text, {errorTok(0, 5, "Incorrect comment tag at offset 0")});
        } else if (b == '[') {
            expectTokens(text, {errorTok(0, 5, "Incorrect tag at offset 0")});
        } else {
            expectTokens(text, {errorTok(0, 5, "Incorrect ! tag at offset 0")});
        }
    }
}

// ---------------------------------------------------------------------------
// EndOfText and scanning from inside a text.

class NodeTokenizerEndOfText : public ::testing::Test {
protected:
    // A token left over from earlier calls, as callers reuse it.
    void SetUp() override {
        token_.kind = NodeType::ElementTag;
        token_.start = 7;
        token_.length = 9;
        token_.flags = NodeToken::EmptyElement;
        token_.name = "stale";
    }

    void expectEndOfTextAt(ScanCursor& cursor, std::int32_t offset) {
        const std::int32_t nameStart = cursor.nameStart;
        const std::int32_t nameEnd = cursor.nameEnd;
        EXPECT_EQ(kindName(scanNode(cursor, token_)), kindName(NodeType::EndOfText));
        EXPECT_EQ(token_.start, offset);
        EXPECT_EQ(token_.length, 0);
        EXPECT_EQ(token_.flags, 0u);
        EXPECT_EQ(token_.name, "stale");
        EXPECT_EQ(cursor.position, offset);
        EXPECT_EQ(cursor.nameStart, nameStart);
        EXPECT_EQ(cursor.nameEnd, nameEnd);
    }

    NodeToken token_;
};

TEST_F(NodeTokenizerEndOfText, EmptyTextEndsAtOnceAndAgain) {
    const char text[] = "";
    ScanCursor cursor(text);
    cursor.nameStart = 5;
    cursor.nameEnd = 7;
    expectEndOfTextAt(cursor, 0);
    expectEndOfTextAt(cursor, 0);
}

TEST_F(NodeTokenizerEndOfText, CursorOnTheNulOfAText) {
    const char text[] = "</ab>";
    ScanCursor cursor(text);
    cursor.position = 5;
    expectEndOfTextAt(cursor, 5);
}

TEST_F(NodeTokenizerEndOfText, RepeatsAfterTheLastToken) {
    const char text[] = "</ab>";
    ScanCursor cursor(text);
    ASSERT_EQ(kindName(scanNode(cursor, token_)), kindName(NodeType::ElementEndTag));
    token_.name = "stale";
    token_.flags = NodeToken::EmptyElement;
    expectEndOfTextAt(cursor, 5);
    expectEndOfTextAt(cursor, 5);
    EXPECT_EQ(cursor.nameStart, 2);
    EXPECT_EQ(cursor.nameEnd, 3);
}

// The element text walk starts at an element's content, not at offset 0.
TEST(NodeTokenizerStartPosition, ScansFromTheCursorsPosition) {
    expectTokens("<a>x<b/>y</a>", {textTok(3, 1), emptyTagTok(4, 4, "b"), textTok(8, 1), endTagTok(9, 4, 11, 11)}, 3);
    // An error's offset counts from the start of the text, not from the
    // position the scan began at.
    expectTokens("<a><1></a>", {errorTok(3, 3, "Incorrect tag name character at offset 3"), endTagTok(6, 4, 8, 8)}, 3);
}

// ---------------------------------------------------------------------------
// skipWhitespace

TEST(SkipWhitespace, StopsAtFirstNonWhitespaceOrNul) {
    struct Case {
        const char* text;
        std::int32_t from;
        bool result;
        std::int32_t position;
    };
    const Case cases[] = {
        {" \t\r\nx", 0, true, 4},
        {"a  b", 1, true, 3},
        {"x", 0, true, 0},
        {"   ", 0, false, 3},
        {"a \r\n", 1, false, 4},
        {"", 0, false, 0},
        {"ab", 2, false, 2},
        // Only the four XML whitespace bytes are skipped.
        {"\vx", 0, true, 0},
        {"\fx", 0, true, 0},
        {" \xA0", 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + printable(c.text) + "\" from " + std::to_string(c.from));
        std::int32_t position = c.from;
        EXPECT_EQ(skipWhitespace(c.text, position), c.result);
        EXPECT_EQ(position, c.position);
    }
}

// ---------------------------------------------------------------------------
// scanName

TEST(ScanName, DelimitsNameAfterWhitespace) {
    struct Case {
        const char* text;
        std::int32_t from;
        bool result;
        std::int32_t nameStart;
        std::int32_t nameEnd;
        std::int32_t position;
    };
    const Case cases[] = {
        {"  abc def", 0, true, 2, 4, 5},
        {"  =x", 0, true, 2, 2, 3},
        {"\t\r\nab", 0, true, 3, 4, 5},
        {"ab", 0, true, 0, 1, 2},
        // Bytes that end a name nowhere else are ordinary here too.
        {"a'b\"c:d-e.f;g&h>", 0, true, 0, 14, 15},
        {"<a=b>", 1, true, 1, 1, 2},
        {"   ", 0, false, 3, 2, 3},
        {"x  ", 1, false, 3, 2, 3},
        {"", 0, false, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + printable(c.text) + "\" from " + std::to_string(c.from));
        ScanCursor cursor(c.text);
        cursor.position = c.from;
        cursor.nameStart = 9;  // stale bounds must be overwritten either way
        cursor.nameEnd = 11;
        EXPECT_EQ(scanName(cursor), c.result);
        EXPECT_EQ(cursor.nameStart, c.nameStart);
        EXPECT_EQ(cursor.nameEnd, c.nameEnd);
        EXPECT_EQ(cursor.position, c.position);
    }
}

TEST(ScanName, EveryDelimiterEndsANameOrIsOneByteName) {
    const char delimiters[] = {' ', '\t', '\n', '\r', '<', '>', '=', '\\', '/', '?', '!'};
    for (const char d : delimiters) {
        SCOPED_TRACE("delimiter " + printable(std::string(1, d)));
        const std::string ending = std::string("ab") + d + "c";
        ScanCursor cursor(ending.c_str());
        EXPECT_TRUE(scanName(cursor));
        EXPECT_EQ(cursor.nameStart, 0);
        EXPECT_EQ(cursor.nameEnd, 1);
        EXPECT_EQ(cursor.position, 2);

        const bool isSpace = d == ' ' || d == '\t' || d == '\n' || d == '\r';
        if (isSpace) continue;  // skipped before the name, tested above
        const std::string leading = std::string(1, d) + d + "c";
        ScanCursor single(leading.c_str());
        EXPECT_TRUE(scanName(single));
        EXPECT_EQ(single.nameStart, 0);
        EXPECT_EQ(single.nameEnd, 0) << "a leading delimiter is a name of one byte";
        EXPECT_EQ(single.position, 1);
    }
    // Vertical tab and 0xA0 are name bytes, not whitespace.
    ScanCursor other("\v\xA0 x");
    EXPECT_TRUE(scanName(other));
    EXPECT_EQ(other.nameStart, 0);
    EXPECT_EQ(other.nameEnd, 1);
    EXPECT_EQ(other.position, 2);
}

// The navigation walks a tag with repeated calls; each call picks up where
// the previous one left the position.
TEST(ScanName, RepeatedCallsWalkATag) {
    ScanCursor cursor("<a=b >");
    cursor.position = 1;
    struct Part {
        std::int32_t nameStart;
        std::int32_t nameEnd;
    };
    const Part parts[] = {{1, 1}, {2, 2}, {3, 3}, {5, 5}};
    for (const Part& part : parts) {
        SCOPED_TRACE("name at " + std::to_string(part.nameStart));
        EXPECT_TRUE(scanName(cursor));
        EXPECT_EQ(cursor.nameStart, part.nameStart);
        EXPECT_EQ(cursor.nameEnd, part.nameEnd);
        EXPECT_EQ(cursor.position, part.nameEnd + 1);
    }
    EXPECT_FALSE(scanName(cursor));
    EXPECT_EQ(cursor.nameStart, 6);
    EXPECT_EQ(cursor.nameEnd, 5);
    EXPECT_EQ(cursor.position, 6);
}

}  // namespace
