#include "benchmarks/reading/leaf_text_walk.h"

#include <string>

namespace vexa::reading_benchmark {

namespace {

// Null matches any element.
constexpr const char* anyElement = nullptr;

bool isLeaf(const xml::ElementRecord& record) {
    return record.firstChild == 0;
}

void addLeaf(LeafTotals& totals, const std::string& text) {
    ++totals.leaves;
    totals.textBytes += text.size();
}

}  // namespace

bool enterTopLevelElement(xml::XmlDocument& document) {
    return document.findElement(anyElement);
}

LeafTotals walkLeafTexts(xml::XmlDocument& document) {
    LeafTotals totals;
    // The previous walk ended with the top-level element's last child selected.
    document.rewindChildren();
    for (;;) {
        if (!document.findChildElement(anyElement)) {
            // Leaving selects the element just finished, so the search
            // resumes after it; at the top level there is nothing to leave.
            if (!document.leaveElement()) {
                return totals;
            }
            continue;
        }
        if (!isLeaf(document.record(document.childIndex()))) {
            document.enterElement();
            continue;
        }
        addLeaf(totals, document.childText());
    }
}

LeafTotals scanLeafRecords(const xml::XmlDocument& document) {
    LeafTotals totals;
    // Record 0 is the document itself.
    for (xml::ElementIndex index = 1; index < document.recordCount(); ++index) {
        const xml::ElementRecord& record = document.record(index);
        if (!isLeaf(record) || record.parentElement == 0) {
            continue;
        }
        addLeaf(totals, document.elementText(index));
    }
    return totals;
}

}  // namespace vexa::reading_benchmark
