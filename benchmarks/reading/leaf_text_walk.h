// The two ways of reading every leaf text of a parsed document: walking the
// tree with the navigation API and childText(), and scanning the record
// table with elementText(index). Both must find the same leaves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xml/xml_document.h"

namespace vexa::reading_benchmark {

struct LeafTotals {
    std::int64_t leaves = 0;
    std::size_t textBytes = 0;
};

inline bool operator==(const LeafTotals& a, const LeafTotals& b) {
    return a.leaves == b.leaves && a.textBytes == b.textBytes;
}

// Makes the document's top-level element current, as the walk expects.
// False for a document without elements.
bool enterTopLevelElement(xml::XmlDocument& document);

// Every element below the current one, in document order; childText() of
// each leaf. Returns with the same element current, so the walk repeats.
LeafTotals walkLeafTexts(xml::XmlDocument& document);

// elementText() of every record without children, except the top-level
// elements: those are never a selected child, so the walk cannot read them
// through childText().
LeafTotals scanLeafRecords(const xml::XmlDocument& document);

}  // namespace vexa::reading_benchmark
