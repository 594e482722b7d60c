// XmlDocument: the XML document reader. It keeps its own copy of the text,
// builds the element tree in one pass that recovers from malformed input, and
// keeps the first error message of that pass (or a document-level message
// that replaces it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xml/element_table.h"
#include "xml/node_tokenizer.h"

namespace vexa::xml {

namespace detail {
class TreeBuilder;
class TrailingCopy;
}  // namespace detail

class XmlDocument {
public:
    // Parses an empty text, so a new document reads "Empty document".
    XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Replaces the text by a copy of `text` (empty for null) and parses it.
    // Returns isValidDocument(). An exhausted allocator's std::bad_alloc
    // passes out, and leaves the document holding no text, no message and no
    // element (not valid), with its storage kept for the next parse.
    bool parseText(const char* text);

    // No parse error, and exactly one top-level element.
    bool isValidDocument() const;

    // Grows the table so that `requested` records have storage; 0 asks for
    // half again the records in use. Always true; an exhausted allocator
    // throws std::bad_alloc.
    bool reserveRecords(std::int32_t requested);

    // The copy that every offset of the table refers to; the product reads
    // element text through the operations below, the tests and the fuzz
    // target read it to check the copy itself.
    const std::string& text() const { return text_; }
    const std::string& errorText() const { return errorText_; }
    std::int32_t recordCount() const { return recordCount_; }
    // Only tests read the table as a whole: its capacity and blocks are the
    // reader's documented growth, which they check after a parse.
    const ElementTable& table() const { return table_; }
    // `index` must lie below recordCount().
    const ElementRecord& record(ElementIndex index) const { return table_.recordAt(index); }

    // The element's tag name as its start tag spells it, in place in the
    // text; `index` must lie below recordCount().
    std::string_view tagName(ElementIndex index) const;

    // Navigation by tag name. A name matches an element whose tag name it
    // begins with when the next byte of the name is its end or one of
    // " =/[]"; a null or empty name matches any element. A failed move leaves
    // the position as it was.

    // The next element of that name on the current level.
    bool findElement(const char* name);
    // The next child of that name of the current element; with no current
    // element, the level's first element becomes current first.
    bool findChildElement(const char* name);
    // Moves down: the selected child becomes the current element, or, with no
    // child selected, the position lies before the current element's first child.
    bool enterElement();
    // Moves up: the parent becomes current, and the element that was current
    // its selected child.
    bool leaveElement();
    // The next findChildElement searches the current element's children from the first.
    void rewindChildren();

    // The character data of an element without child elements, references
    // decoded, CDATA taken literally, other markup left out; empty for an
    // element with children and for an index outside the parse.
    std::string elementText(ElementIndex index) const;
    // elementText(childIndex()).
    std::string childText() const;

    // The navigation position. The register lookup needs none of it but
    // childIndex(); the rest is the documented state of every move, which
    // the tests and the fuzz target's model compare move by move.
    ElementIndex parentIndex() const { return parentIndex_; }
    ElementIndex currentIndex() const { return currentIndex_; }
    ElementIndex childIndex() const { return childIndex_; }
    // 1 when there is a current element, else 0.
    std::int32_t nodeKind() const { return nodeKind_; }

private:
    friend class detail::TreeBuilder;

    bool replaceTextAndParse(const char* text);
    void clearAfterFailedParse() noexcept;
    bool parseDocument(detail::TrailingCopy& text);
    ElementIndex buildTree(ElementIndex start, ScanCursor& cursor, detail::TrailingCopy& text);
    void resetPosition();
    ElementIndex findFollowingElement(ElementIndex parent, ElementIndex after, const char* name) const;
    bool scanTagName(ElementIndex element, std::string_view& name) const;
    bool tagNameMatches(ElementIndex element, std::string_view name) const;
    void moveTo(ElementIndex parent, ElementIndex current, ElementIndex child);

    std::string text_;
    std::string errorText_;
    ElementIndex parentIndex_ = 0;
    ElementIndex currentIndex_ = 0;
    ElementIndex childIndex_ = 0;
    std::int32_t recordCount_ = 0;
    std::int32_t nodeKind_ = 0;
    // The rest of the position as the document's documented field layout
    // has it: every move sets both to 0 and nothing reads them. They stay
    // because that layout names them, not for any reader.
    std::int32_t nodeOffset_ = 0;
    std::int32_t nodeLength_ = 0;
    ElementTable table_;
    // The error text names a record limit the document exceeds; such a
    // message outranks every other one.
    bool limitExceeded_ = false;
};

}  // namespace vexa::xml
