// Portable standard C++: this file includes no Windows header.
//
// XmlDocument: the XML document reader. It keeps its own copy of the text,
// builds the element tree in one pass that recovers from malformed input, and
// keeps the first error message of that pass (or a document-level message
// that replaces it).
#pragma once

#include <cstdint>
#include <string>

#include "element_table.h"
#include "node_tokenizer.h"

namespace vexa::xml {

namespace detail {
class TreeBuilder;
}

class XmlDocument {
public:
    // Parses an empty text, so a new document reads "Empty document".
    XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Replaces the text by a copy of `text` (empty for null) and parses it.
    // Returns isValidDocument().
    bool parseText(const char* text);

    // No parse error, and exactly one top-level element.
    bool isValidDocument() const;

    // Grows the table so that `requested` records have storage; 0 asks for
    // half again the records in use. Always true; an exhausted allocator
    // throws std::bad_alloc.
    bool reserveRecords(std::int32_t requested);

    const std::string& text() const { return text_; }
    const std::string& errorText() const { return errorText_; }
    std::int32_t recordCount() const { return recordCount_; }
    const ElementTable& table() const { return table_; }
    // `index` must lie below recordCount().
    const ElementRecord& record(ElementIndex index) const { return table_.recordAt(index); }

    // The navigation position.
    ElementIndex parentIndex() const { return parentIndex_; }
    ElementIndex currentIndex() const { return currentIndex_; }
    ElementIndex childIndex() const { return childIndex_; }

private:
    friend class detail::TreeBuilder;

    bool parseDocument();
    ElementIndex buildTree(ElementIndex start, ScanCursor& cursor);
    void resetPosition();

    std::string text_;
    std::string errorText_;
    ElementIndex parentIndex_ = 0;
    ElementIndex currentIndex_ = 0;
    ElementIndex childIndex_ = 0;
    std::int32_t recordCount_ = 0;
    std::int32_t nodeKind_ = 0;
    std::int32_t nodeOffset_ = 0;
    std::int32_t nodeLength_ = 0;
    ElementTable table_;
    // The error text names a record limit the document exceeds; such a
    // message outranks every other one.
    bool limitExceeded_ = false;
};

}  // namespace vexa::xml
