// Element text and reference decoding: which bytes of an element's content
// make up its text, how references are replaced, and that anything that is
// not a well-formed reference comes out exactly as it went in.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "xml/entity_decoder.h"
#include "xml/xml_document.h"

namespace vexa::xml {
namespace {

// Shows every byte, so a wrong UTF-8 sequence or a stray NUL is visible.
std::string hexOf(const std::string& s) {
    static const char Digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += Digits[c >> 4];
        out += Digits[c & 0xF];
    }
    return out.empty() ? "(empty)" : out;
}

// ---------------------------------------------------------------------------
// decodeEntities over zero-terminated text.

TEST(DecodeEntitiesTest, ReplacesReferencesAndCopiesEverythingElse) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"caf\xC3\xA9 \xFF\x80", "caf\xC3\xA9 \xFF\x80"},

        // Named entities: exactly five, case-sensitive, each needing its ";".
        {"&lt;&amp;&gt;&apos;&quot;", "<&>'\""},
        {"a&lt;b&gt;c", "a<b>c"},
        {"&amp;lt;", "&lt;"},
        {"&foo;", "&foo;"},
        {"&LT;", "&LT;"},
        {"&Amp;", "&Amp;"},
        {"&lt", "&lt"},
        {"&am;", "&am;"},
        {"&ampx;", "&ampx;"},
        {"&;", "&;"},
        {"&", "&"},
        {"a&", "a&"},
        {"&&lt;", "&<"},
        {"&lt;;", "<;"},
        {"x&amp;", "x&"},

        // Numeric references become UTF-8, at every length boundary.
        {"&#65;", "A"},
        {"&#x41;", "A"},
        {"&#x4e2d;", "\xE4\xB8\xAD"},
        {"&#1;", "\x01"},
        {"&#127;", "\x7F"},
        {"&#128;", "\xC2\x80"},
        {"&#233;", "\xC3\xA9"},
        {"&#x7FF;", "\xDF\xBF"},
        {"&#x800;", "\xE0\xA0\x80"},
        {"&#x4E2D;", "\xE4\xB8\xAD"},
        {"&#xD7FF;", "\xED\x9F\xBF"},
        {"&#xE000;", "\xEE\x80\x80"},
        {"&#xFFFF;", "\xEF\xBF\xBF"},
        {"&#65536;", "\xF0\x90\x80\x80"},
        {"&#x1F600;", "\xF0\x9F\x98\x80"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
        {"&#1114111;", "\xF4\x8F\xBF\xBF"},
        {"a&#65;b&#x42;c", "aAbBc"},
        {"&#65;;", "A;"},

        // Values that name no Unicode scalar value stay as written.
        {"&#0;", "&#0;"},
        {"&#x0;", "&#x0;"},
        {"&#-0;", "&#-0;"},
        {"&#-1;", "&#-1;"},
        {"&#-65;", "&#-65;"},
        {"&#x-41;", "&#x-41;"},
        {"&#xD800;", "&#xD800;"},
        {"&#xDFFF;", "&#xDFFF;"},
        {"&#55296;", "&#55296;"},
        {"&#x110000;", "&#x110000;"},
        {"&#1114112;", "&#1114112;"},
        {"&#1234567;", "&#1234567;"},
        {"&#xFFFFFFF;", "&#xFFFFFFF;"},

        // No digits of the base, or no ";" within 7 characters of the digits.
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#abc;", "&#abc;"},
        {"&#X41;", "&#X41;"},
        {"&#xx41;", "&#xx41;"},
        {"&#", "&#"},
        {"&#65", "&#65"},
        {"&#x41", "&#x41"},
        {"&#0000065;", "A"},
        {"&#00000065;", "&#00000065;"},
        {"&#x0000041;", "A"},
        {"&#x00000041;", "&#x00000041;"},
        {"&#12345678;", "&#12345678;"},

        // The digits are read like strtol reads them, and the whole reference
        // up to its ";" is consumed even when the digits stop earlier.
        {"&# 65;", "A"},
        {"&#\t65;", "A"},
        {"&#+65;", "A"},
        {"&#x 41;", "A"},
        {"&#x0x41;", "A"},
        {"&#65abc;", "A"},
        {"&#65 ;", "A"},
        {"&#x41g;", "A"},
        {"&#65&lt;", "A"},

        // A reference copied as written is scanned on from its second byte.
        {"&#&lt;", "&#<"},
        {"&#12345678;&lt;", "&#12345678;<"},
        {"&#0;&#65;", "&#0;A"},
        // Bytes produced are never read again as the start of a reference.
        {"&#38;lt;", "&lt;"},
        {"&#x26;amp;", "&amp;"},
        {"&amp;#65;", "&#65;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string actual = decodeEntities(c.text, UntilTerminatingZero);
        EXPECT_EQ(hexOf(actual), hexOf(c.expected)) << '"' << actual << '"';
    }
}

// An explicit length bounds every look-ahead: a ";" or name byte past the
// range belongs to no reference, and bytes inside it, NUL included, are data.
TEST(DecodeEntitiesTest, LengthBoundsTheDecodedRange) {
    struct Case {
        std::string text;
        std::int32_t length;
        std::string expected;
    };
    const Case cases[] = {
        {"abc", 0, ""},
        {"abc", 2, "ab"},
        {"&#65;", 4, "&#65"},
        {"&#65;", 5, "A"},
        {"&#x1F600;", 8, "&#x1F600"},
        {"&amp;", 4, "&amp"},
        {"&amp;x", 5, "&"},
        {"&lt;", 3, "&lt"},
        {"x&amp;y", 6, "x&"},
        {"&lt;&gt;", 4, "<"},
        {"&#", 1, "&"},
        {"a&#65;", 2, "a&"},
        {std::string("a\0b", 3), 3, std::string("a\0b", 3)},
        // The ";" search stops at a NUL even inside the range.
        {std::string("&#6\0;", 5), 5, std::string("&#6\0;", 5)},
        {std::string("&amp\0;", 6), 6, std::string("&amp\0;", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hexOf(c.text) + " length " + std::to_string(c.length));
        EXPECT_EQ(hexOf(decodeEntities(c.text.c_str(), c.length)), hexOf(c.expected));
    }
}

TEST(DecodeEntitiesTest, NullTextOrNegativeLengthGivesEmpty) {
    EXPECT_EQ(decodeEntities(nullptr, UntilTerminatingZero), "");
    EXPECT_EQ(decodeEntities(nullptr, 0), "");
    EXPECT_EQ(decodeEntities(nullptr, 5), "");
    EXPECT_EQ(decodeEntities("abc", -2), "");
}

// ---------------------------------------------------------------------------
// elementText of one record of a parsed document.

TEST(ElementTextTest, TextOfElementContent) {
    struct Case {
        const char* text;
        ElementIndex index;
        const char* expected;
    };
    const Case cases[] = {
        // Content without markup is decoded in one piece, white space and all.
        {"<Num>42</Num>", 1, "42"},
        {"<Num> 42 </Num>", 1, " 42 "},
        {"<a>\n\t x \r\n</a>", 1, "\n\t x \r\n"},
        {"<a>   </a>", 1, "   "},
        {"<a>&lt;b&gt;</a>", 1, "<b>"},
        {"<a>&amp;lt;</a>", 1, "&lt;"},
        {"<a>x&amp;</a>", 1, "x&"},
        {"<a>x>y</a>", 1, "x>y"},
        {"<a>\xC3\xA9\xFF</a>", 1, "\xC3\xA9\xFF"},
        {"<a>&#x1F600;&#233;</a>", 1, "\xF0\x9F\x98\x80\xC3\xA9"},
        // The ";" after the end tag lies outside the content.
        {"<a>&#65</a>;", 1, "&#65"},
        // Content starts after the whole start tag, quoted ">" included.
        {"<a k='v>'>x</a>", 1, "x"},
        {"<r><Num>42</Num></r>", 2, "42"},

        // No text: empty elements, elements with children, elements the
        // parse closed without content.
        {"<Num/>", 1, ""},
        {"<Num></Num>", 1, ""},
        {"<a>x<b/>y</a>", 1, ""},
        {"<a>x<b/>y</a>", 2, ""},
        {"<a><b>t</b></a>", 1, ""},
        {"<r><a>t</r>", 2, ""},
        {"<a>t", 1, ""},

        // With markup, white-space-only runs are dropped, other runs kept whole.
        {"<Num>4<!--c-->2</Num>", 1, "42"},
        {"<Num>a <!--c--> b</Num>", 1, "a  b"},
        {"<Num> <!--c--> </Num>", 1, ""},
        {"<a>\r\n\t<!--c-->\n</a>", 1, ""},
        {"<a> x <!--c--></a>", 1, " x "},
        {"<a><!--c--> x</a>", 1, " x"},
        {"<a>x>y<!--c--></a>", 1, "x>y"},
        {"<a>&lt;<!--c-->&#65;&gt;</a>", 1, "<A>"},
        {"<a>x&amp;<!--c--></a>", 1, "x&"},
        {"<a>\xC3\xA9<!--c-->\xFF</a>", 1, "\xC3\xA9\xFF"},
        {"<a>1<?pi 2?>3</a>", 1, "13"},
        {"<a>x<!DOCTYPE d>y</a>", 1, "xy"},
        {"<a>x</b>y</a>", 1, "xy"},
        {"<a>1 < 2</a>", 1, "1 "},

        // CDATA is taken literally, white space included.
        {"<a><![CDATA[x&amp;<y>]]></a>", 1, "x&amp;<y>"},
        {"<a>1<![CDATA[2]]>3</a>", 1, "123"},
        {"<a> <![CDATA[ ]]> </a>", 1, " "},
        {"<a><![CDATA[]]></a>", 1, ""},
        {"<a>x<![CDATA[]]]]>y</a>", 1, "x]]y"},
        // A section whose opening is cut short has no inner text, and the
        // bytes around it are not pulled in.
        {"<a>x<![C]]>y</a>", 1, "xy"},
        {"<a>x<![CDATA]]></a>", 1, "x"},
        {"<a><![C]]></a>", 1, ""},

        // The document record: its text is the whole document when there is
        // no root element, otherwise empty.
        {"<a>x</a>", 0, ""},
        {"", 0, ""},
        {"  ", 0, "  "},
        {"a &amp; b", 0, "a & b"},
        {"x<!--c-->y", 0, "xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " record " + std::to_string(c.index));
        XmlDocument doc;
        doc.parseText(c.text);
        ASSERT_LT(c.index, doc.recordCount());
        const std::string actual = doc.elementText(c.index);
        EXPECT_EQ(hexOf(actual), hexOf(c.expected)) << '"' << actual << '"';
    }
}

// Records left over from a longer earlier parse still hold offsets; they are
// outside the current parse and must give nothing.
TEST(ElementTextTest, IndexOutsideTheParseGivesEmpty) {
    XmlDocument doc;
    doc.parseText("<a><b>first</b><c>second</c></a>");
    doc.parseText("<a>z</a>");
    ASSERT_EQ(doc.recordCount(), 2);
    EXPECT_EQ(doc.elementText(1), "z");
    const ElementIndex outside[] = {-1,
                                    2,
                                    3,
                                    ElementTable::segmentSize - 1,
                                    ElementTable::segmentSize,
                                    std::numeric_limits<ElementIndex>::max(),
                                    std::numeric_limits<ElementIndex>::min()};
    for (ElementIndex index : outside) {
        SCOPED_TRACE(index);
        EXPECT_EQ(doc.elementText(index), "");
    }
}

// childText follows the selected child and reads without moving.
TEST(ElementTextTest, ChildTextReadsSelectedChild) {
    XmlDocument doc;
    ASSERT_TRUE(doc.parseText("<r><a>1</a><b>two &amp; three</b><c/></r>"));
    // No child selected: the document record, which has a root.
    EXPECT_EQ(doc.childText(), "");

    ASSERT_TRUE(doc.findChildElement("b"));
    EXPECT_EQ(doc.childText(), "two & three");
    EXPECT_EQ(doc.elementText(doc.childIndex()), "two & three");
    EXPECT_EQ(doc.childText(), "two & three");
    EXPECT_EQ(doc.parentIndex(), 0);
    EXPECT_EQ(doc.currentIndex(), 1);
    EXPECT_EQ(doc.childIndex(), 3);
    EXPECT_EQ(doc.nodeKind(), 1);

    ASSERT_TRUE(doc.findChildElement("c"));
    EXPECT_EQ(doc.childText(), "");
    doc.rewindChildren();
    EXPECT_EQ(doc.childText(), "");
    ASSERT_TRUE(doc.findChildElement("a"));
    EXPECT_EQ(doc.childText(), "1");

    // Entered without a selected child: again the document record.
    ASSERT_TRUE(doc.enterElement());
    EXPECT_EQ(doc.childIndex(), 0);
    EXPECT_EQ(doc.childText(), "");
}

TEST(ElementTextTest, ChildTextWithoutRootIsTheDocumentText) {
    XmlDocument doc;
    EXPECT_FALSE(doc.parseText("a &lt; b"));
    EXPECT_EQ(doc.childText(), "a < b");
}

}  // namespace
}  // namespace vexa::xml
