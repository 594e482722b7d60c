// What the parse tests expect of element records: one record written out
// field by field, checks that print a whole record when it differs, and the
// comparisons of a whole tree with another parse's.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "xml/element_table.h"
#include "xml/xml_document.h"

namespace vexa::xml::test_records {

constexpr std::uint32_t F = ElementRecord::firstChildFlag;
constexpr std::uint32_t I = ElementRecord::implicitEndFlag;
constexpr std::uint32_t E = ElementRecord::innerErrorFlag;
constexpr std::uint32_t D = ElementRecord::documentErrorFlag;

// One record as the tests expect it; status holds the flags above bit 15.
struct Expected {
    std::int32_t start;
    std::int32_t total;
    std::uint32_t startTag;
    std::uint32_t endTag;
    std::uint32_t level;
    std::uint32_t status;
    ElementIndex parent;
    ElementIndex child;
    ElementIndex next;
    ElementIndex prev;
};

inline Expected actualOf(const ElementRecord& r) {
    return {r.startOffset,    r.totalLength, r.startTagLength(),
            r.endTagLength(), r.level(),     r.flags & ~ElementRecord::LevelMask,
            r.parentElement,  r.firstChild,  r.nextSibling,
            r.previousSibling};
}

inline bool operator==(const Expected& a, const Expected& b) {
    return a.start == b.start && a.total == b.total && a.startTag == b.startTag && a.endTag == b.endTag &&
           a.level == b.level && a.status == b.status && a.parent == b.parent && a.child == b.child &&
           a.next == b.next && a.prev == b.prev;
}

inline std::string flagNames(std::uint32_t status) {
    std::string s;
    if (status & F) s += "first ";
    if (status & I) s += "implicitEnd ";
    if (status & E) s += "innerError ";
    if (status & D) s += "documentError ";
    const std::uint32_t other = status & ~(F | I | E | D);
    if (other != 0) {
        std::ostringstream hex;
        hex << "other=0x" << std::hex << other << ' ';
        s += hex.str();
    }
    return s.empty() ? "none" : s.substr(0, s.size() - 1);
}

inline std::string render(const Expected& e) {
    std::ostringstream s;
    s << "at " << e.start << " total " << e.total << " tags " << e.startTag << '/' << e.endTag << " level " << e.level
      << " flags [" << flagNames(e.status) << "] parent " << e.parent << " child " << e.child << " next " << e.next
      << " prev " << e.prev;
    return s.str();
}

inline void expectRecord(const XmlDocument& doc, ElementIndex index, const Expected& expected) {
    EXPECT_EQ(render(actualOf(doc.record(index))), render(expected)) << "record " << index;
}

// The whole table of the parse: record count and every record in use.
inline void expectRecords(const XmlDocument& doc, const std::vector<Expected>& expected) {
    ASSERT_EQ(doc.recordCount(), static_cast<std::int32_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expectRecord(doc, static_cast<ElementIndex>(i), expected[i]);
    }
}

// For tables too big to print: compares silently, reports the first few.
class RecordChecker {
public:
    explicit RecordChecker(const XmlDocument& doc) : doc_(doc) {}
    void check(ElementIndex index, const Expected& expected) {
        if (failures_ >= 5) return;
        const Expected actual = actualOf(doc_.record(index));
        if (!(actual == expected)) {
            ++failures_;
            ADD_FAILURE() << "record " << index << "\n  actual:   " << render(actual)
                          << "\n  expected: " << render(expected);
        }
    }

private:
    const XmlDocument& doc_;
    int failures_ = 0;
};

// Every field of records [from, to), folded into one value (FNV-1a), so that
// a whole tree is compared at little cost, and without allocating.
inline std::uint64_t recordDigest(const ElementTable& table, ElementIndex from, ElementIndex to) {
    std::uint64_t digest = 0xCBF29CE484222325ull;
    for (ElementIndex i = from; i < to; ++i) {
        const ElementRecord& r = table.recordAt(i);
        for (const std::uint32_t field :
             {static_cast<std::uint32_t>(r.startOffset), static_cast<std::uint32_t>(r.totalLength), r.tagLengths,
              r.flags, static_cast<std::uint32_t>(r.parentElement), static_cast<std::uint32_t>(r.firstChild),
              static_cast<std::uint32_t>(r.nextSibling), static_cast<std::uint32_t>(r.previousSibling)}) {
            digest = (digest ^ field) * 0x100000001B3ull;
        }
    }
    return digest;
}

// The text, the message and every record of `doc`'s last parse, against
// another document's parse of the same text.
inline void expectSameTreeAs(const XmlDocument& doc, const XmlDocument& reference) {
    EXPECT_EQ(doc.text(), reference.text());
    EXPECT_EQ(doc.errorText(), reference.errorText());
    EXPECT_EQ(doc.isValidDocument(), reference.isValidDocument());
    ASSERT_EQ(doc.recordCount(), reference.recordCount());
    RecordChecker checker(doc);
    for (ElementIndex i = 0; i < doc.recordCount(); ++i) {
        checker.check(i, actualOf(reference.record(i)));
    }
}

// A root holding `count` copies of `element`: with more than a block's worth
// of records, a table of full blocks and a partly used last one.
inline std::string manyElements(int count, const std::string& element) {
    std::string text = "<root>";
    for (int i = 0; i < count; ++i) text += element;
    return text + "</root>";
}

}  // namespace vexa::xml::test_records
