// libFuzzer target: XmlDocument::parseText on any text. The text is the input
// up to its first NUL, as a C string reads it; the bytes after that NUL (or,
// without one, the text itself) drive a sequence of navigation moves and
// serve as a second document that the same XmlDocument parses first.
//
// For every input: the records lie inside the text and form one tree below
// the document record, the validity answer agrees with the message and with
// the number of top-level elements, no element text is longer than its
// element's content, a used document parses like a new one, and every move
// leaves a position of valid indices that agrees with the tree.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "xml/tag_name_match.h"
#include "xml/xml_document.h"

namespace {

using vexa::xml::ElementIndex;
using vexa::xml::ElementRecord;
using vexa::xml::XmlDocument;

// Enough moves to reach deep into a document, few enough that a long input
// whose every move searches a long sibling chain stays fast.
constexpr std::size_t maxMoves = 256;

bool isRecordIndex(const XmlDocument& document, ElementIndex index) {
    return index >= 0 && index < document.recordCount();
}

std::int64_t contentLength(const ElementRecord& record) {
    return static_cast<std::int64_t>(record.totalLength) - record.startTagLength() - record.endTagLength();
}

void checkRecordBounds(const XmlDocument& document, ElementIndex index) {
    const ElementRecord& record = document.record(index);
    FUZZ_CHECK(record.startOffset >= 0);
    FUZZ_CHECK(record.totalLength >= 0);
    FUZZ_CHECK(static_cast<std::int64_t>(record.startOffset) + record.totalLength <=
               static_cast<std::int64_t>(document.text().size()));
    FUZZ_CHECK(contentLength(record) >= 0);
    const ElementIndex links[] = {record.parentElement, record.firstChild, record.nextSibling,
                                  record.previousSibling};
    for (const ElementIndex link : links) {
        FUZZ_CHECK(isRecordIndex(document, link));
    }
    // Every record but the document's is an element, which starts at its "<".
    if (index != 0) {
        FUZZ_CHECK(document.text()[static_cast<std::size_t>(record.startOffset)] == '<');
    }
}

// Walks the child chains breadth-first from the document record. Each record
// must be met exactly once, in the chain of its own parent, with the chain's
// previous element as its previous sibling (a first child's previousSibling
// is only meaningful while the parent is open, so it is not looked at).
// Answers the number of top-level elements.
std::int32_t checkTree(const XmlDocument& document) {
    const std::int32_t count = document.recordCount();
    std::vector<bool> met(static_cast<std::size_t>(count), false);
    std::vector<ElementIndex> parents{0};
    met[0] = true;
    std::int32_t topLevelElements = 0;
    for (std::size_t next = 0; next < parents.size(); ++next) {
        const ElementIndex parent = parents[next];
        ElementIndex previous = 0;
        for (ElementIndex child = document.record(parent).firstChild; child != 0;
             child = document.record(child).nextSibling) {
            FUZZ_CHECK(!met[static_cast<std::size_t>(child)]);
            met[static_cast<std::size_t>(child)] = true;
            FUZZ_CHECK(document.record(child).parentElement == parent);
            if (previous != 0) {
                FUZZ_CHECK(document.record(child).previousSibling == previous);
            }
            previous = child;
            parents.push_back(child);
            if (parent == 0) {
                ++topLevelElements;
            }
        }
    }
    FUZZ_CHECK(parents.size() == static_cast<std::size_t>(count));
    return topLevelElements;
}

void checkValidity(const XmlDocument& document, bool parseAnswer, std::int32_t topLevelElements) {
    const bool valid = document.isValidDocument();
    FUZZ_CHECK(parseAnswer == valid);
    FUZZ_CHECK(valid == document.errorText().empty());
    const bool parseError = document.record(0).hasFlag(ElementRecord::documentErrorFlag);
    FUZZ_CHECK(valid == (!parseError && topLevelElements == 1));
}

void checkElementTexts(const XmlDocument& document) {
    for (ElementIndex index = 0; index < document.recordCount(); ++index) {
        const ElementRecord& record = document.record(index);
        const std::string text = document.elementText(index);
        FUZZ_CHECK(static_cast<std::int64_t>(text.size()) <= contentLength(record));
        if (record.firstChild != 0) {
            FUZZ_CHECK(text.empty());
        }
    }
    FUZZ_CHECK(document.elementText(-1).empty());
    FUZZ_CHECK(document.elementText(document.recordCount()).empty());
}

bool sameParse(const XmlDocument& a, const XmlDocument& b) {
    if (a.recordCount() != b.recordCount() || a.errorText() != b.errorText() ||
        a.isValidDocument() != b.isValidDocument()) {
        return false;
    }
    for (ElementIndex index = 0; index < a.recordCount(); ++index) {
        if (std::memcmp(&a.record(index), &b.record(index), sizeof(ElementRecord)) != 0) {
            return false;
        }
    }
    return true;
}

// The navigation position, compared before and after a move.
struct Position {
    ElementIndex parent;
    ElementIndex current;
    ElementIndex child;

    bool operator==(const Position& other) const {
        return parent == other.parent && current == other.current && child == other.child;
    }
};

Position positionOf(const XmlDocument& document) {
    return {document.parentIndex(), document.currentIndex(), document.childIndex()};
}

// The position names the level's parent, the current element on that level
// and the selected child of the current element.
void checkPosition(const XmlDocument& document) {
    const Position position = positionOf(document);
    FUZZ_CHECK(isRecordIndex(document, position.parent));
    FUZZ_CHECK(isRecordIndex(document, position.current));
    FUZZ_CHECK(isRecordIndex(document, position.child));
    FUZZ_CHECK(document.nodeKind() == (position.current != 0 ? 1 : 0));
    if (position.current != 0) {
        FUZZ_CHECK(document.record(position.current).parentElement == position.parent);
    }
    if (position.child != 0) {
        FUZZ_CHECK(position.current != 0);
        FUZZ_CHECK(document.record(position.child).parentElement == position.current);
    }
}

// The move bytes, read one at a time; zero once they are used up.
class MoveBytes {
public:
    MoveBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool exhausted() const { return offset_ >= size_; }
    std::uint8_t next() { return offset_ < size_ ? data_[offset_++] : 0; }
    std::uint32_t nextTwo() {
        const std::uint32_t low = next();
        return low | (static_cast<std::uint32_t>(next()) << 8);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// A search name from the document's own tag names, so that searches find
// something: the tag name of a record the bytes choose, with a byte after it
// now and then (which may or may not continue the name). The document record
// gives the empty name, which matches any element.
std::string searchName(const XmlDocument& document, MoveBytes& bytes) {
    const auto index = static_cast<ElementIndex>(bytes.nextTwo() % static_cast<std::uint32_t>(document.recordCount()));
    const std::uint8_t suffix = bytes.next();
    if (index == 0) {
        return {};
    }
    std::string name(document.tagName(index));
    if (suffix != 0 && suffix < 0x80) {
        name += static_cast<char>(suffix);
    }
    return name;
}

void checkFoundName(const XmlDocument& document, const std::string& name, ElementIndex found) {
    FUZZ_CHECK(found != 0);
    if (!name.empty()) {
        FUZZ_CHECK(vexa::xml::detail::namesTag(name, document.tagName(found)));
    }
}

enum class Move : std::uint8_t {
    FindAnyElement,
    FindNamedElement,
    FindAnyChild,
    FindNamedChild,
    Enter,
    Leave,
    Rewind,
    ReadChildText,
    count
};

// A failed move leaves the position as it was, except that a child search
// from no current element first makes the level's first element current.
void makeMove(XmlDocument& document, Move move, MoveBytes& bytes) {
    const Position before = positionOf(document);
    switch (move) {
    case Move::FindAnyElement:
    case Move::FindNamedElement: {
        const std::string name = move == Move::FindNamedElement ? searchName(document, bytes) : std::string();
        const bool found = document.findElement(move == Move::FindNamedElement ? name.c_str() : nullptr);
        if (found) {
            checkFoundName(document, name, document.currentIndex());
        } else {
            FUZZ_CHECK(positionOf(document) == before);
        }
        break;
    }
    case Move::FindAnyChild:
    case Move::FindNamedChild: {
        const std::string name = move == Move::FindNamedChild ? searchName(document, bytes) : std::string();
        const bool found = document.findChildElement(move == Move::FindNamedChild ? name.c_str() : nullptr);
        if (found) {
            checkFoundName(document, name, document.childIndex());
        } else if (before.current != 0) {
            FUZZ_CHECK(positionOf(document) == before);
        }
        break;
    }
    case Move::Enter:
        if (!document.enterElement()) {
            FUZZ_CHECK(positionOf(document) == before);
        }
        break;
    case Move::Leave:
        if (!document.leaveElement()) {
            FUZZ_CHECK(positionOf(document) == before);
        }
        break;
    case Move::Rewind:
        document.rewindChildren();
        FUZZ_CHECK(document.childIndex() == 0);
        break;
    case Move::ReadChildText:
        FUZZ_CHECK(document.childText() == document.elementText(document.childIndex()));
        break;
    case Move::count:
        break;
    }
    checkPosition(document);
}

void navigate(XmlDocument& document, MoveBytes bytes) {
    checkPosition(document);
    for (std::size_t moves = 0; moves < maxMoves && !bytes.exhausted(); ++moves) {
        const auto move = static_cast<Move>(bytes.next() % static_cast<std::uint8_t>(Move::count));
        makeMove(document, move, bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t textLength = vexa::fuzz::lengthUpToFirstNul(data, size);
    const std::string text(reinterpret_cast<const char*>(data), textLength);
    const std::uint8_t* rest = textLength < size ? data + textLength + 1 : data;
    const std::size_t restSize = textLength < size ? size - textLength - 1 : size;

    XmlDocument document;
    const bool parseAnswer = document.parseText(text.c_str());
    FUZZ_CHECK(document.text() == text);
    FUZZ_CHECK(document.recordCount() >= 1);
    for (ElementIndex index = 0; index < document.recordCount(); ++index) {
        checkRecordBounds(document, index);
    }
    checkValidity(document, parseAnswer, checkTree(document));
    checkElementTexts(document);

    // Nothing of an earlier parse may carry over into the next.
    XmlDocument used;
    used.parseText(vexa::fuzz::textUpToFirstNul(rest, restSize).c_str());
    used.parseText(text.c_str());
    FUZZ_CHECK(sameParse(document, used));

    navigate(document, MoveBytes(rest, restSize));
    return 0;
}
