// What the parse tests expect of element records: one record written out
// field by field, and checks that print a whole record when it differs.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace vexa::xml::test_records
