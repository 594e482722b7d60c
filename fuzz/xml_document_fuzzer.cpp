// libFuzzer target: XmlDocument::parseText on any text, held against the
// reference model (fuzz/reference/). The text is the input up to its first
// NUL, as a C string reads it; the bytes after that NUL (or, without one, the
// text itself) drive a sequence of navigation moves and serve as a second
// document that the same XmlDocument parses first.
//
// For every input the reader and the model must give the same answer and
// validity, the same message, the same number of records and every field of
// every record alike, the same tag name and element text for every record,
// and, move by move, the same results, positions and child texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/reference/document.h"
#include "xml/xml_document.h"

namespace {

namespace model = vexa::fuzz::reference;
using vexa::xml::ElementIndex;
using vexa::xml::ElementRecord;
using vexa::xml::XmlDocument;

// Enough moves to reach deep into a document, few enough that a long input
// whose every move searches a long sibling chain stays fast.
constexpr std::size_t MaxMoves = 64;

void checkSameRecord(const ElementRecord& actual, const model::Record& expected) {
    FUZZ_CHECK_SAME(actual.startOffset, expected.startOffset);
    FUZZ_CHECK_SAME(actual.totalLength, expected.totalLength);
    FUZZ_CHECK_SAME(actual.tagLengths, expected.tagLengths);
    FUZZ_CHECK_SAME(actual.flags, expected.flags);
    FUZZ_CHECK_SAME(actual.parentElement, expected.parentElement);
    FUZZ_CHECK_SAME(actual.firstChild, expected.firstChild);
    FUZZ_CHECK_SAME(actual.nextSibling, expected.nextSibling);
    FUZZ_CHECK_SAME(actual.previousSibling, expected.previousSibling);
}

void checkSameParse(const XmlDocument& document, bool parseAnswer, const model::Document& expected) {
    FUZZ_CHECK_SAME(document.text(), expected.text);
    FUZZ_CHECK_SAME(document.errorText(), expected.errorText);
    FUZZ_CHECK_SAME(parseAnswer, expected.valid);
    FUZZ_CHECK_SAME(document.isValidDocument(), expected.valid);
    FUZZ_CHECK_SAME(static_cast<std::size_t>(document.recordCount()), expected.records.size());
    for (ElementIndex index = 0; index < document.recordCount(); ++index) {
        checkSameRecord(document.record(index), expected.records[static_cast<std::size_t>(index)]);
    }
}

// The model's element text of every record, worked out once: the moves read
// child texts over and over, and the model would otherwise cost as much again
// as the reader for each of them.
using ModelTexts = std::vector<std::string>;

ModelTexts modelTexts(const model::Document& expected) {
    ModelTexts texts;
    texts.reserve(expected.records.size());
    for (std::size_t index = 0; index < expected.records.size(); ++index) {
        texts.push_back(model::elementText(expected, static_cast<std::int32_t>(index)));
    }
    return texts;
}

void checkSameTexts(const XmlDocument& document, const model::Document& expected, const ModelTexts& texts) {
    for (ElementIndex index = 0; index < document.recordCount(); ++index) {
        if (index != 0) {
            FUZZ_CHECK_SAME(document.tagName(index), model::tagName(expected, index));
        }
        FUZZ_CHECK_SAME(document.elementText(index), texts[static_cast<std::size_t>(index)]);
    }
    // Indices outside the parse have no text.
    FUZZ_CHECK(document.elementText(-1).empty());
    FUZZ_CHECK(document.elementText(document.recordCount()).empty());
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
std::string searchName(const model::Document& expected, MoveBytes& bytes) {
    const auto count = static_cast<std::uint32_t>(expected.records.size());
    const auto index = static_cast<std::int32_t>(bytes.nextTwo() % count);
    const std::uint8_t suffix = bytes.next();
    if (index == 0) {
        return {};
    }
    std::string name(model::tagName(expected, index));
    if (suffix != 0 && suffix < 0x80) {
        name += static_cast<char>(suffix);
    }
    return name;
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
    Count
};

void makeMove(XmlDocument& document, model::Navigator& navigator, const model::Document& expected,
              const ModelTexts& texts, Move move, MoveBytes& bytes) {
    switch (move) {
        case Move::FindAnyElement:
            FUZZ_CHECK_SAME(document.findElement(nullptr), navigator.findElement(nullptr));
            break;
        case Move::FindNamedElement: {
            const std::string name = searchName(expected, bytes);
            FUZZ_CHECK_SAME(document.findElement(name.c_str()), navigator.findElement(name.c_str()));
            break;
        }
        case Move::FindAnyChild:
            FUZZ_CHECK_SAME(document.findChildElement(nullptr), navigator.findChildElement(nullptr));
            break;
        case Move::FindNamedChild: {
            const std::string name = searchName(expected, bytes);
            FUZZ_CHECK_SAME(document.findChildElement(name.c_str()), navigator.findChildElement(name.c_str()));
            break;
        }
        case Move::Enter: FUZZ_CHECK_SAME(document.enterElement(), navigator.enterElement()); break;
        case Move::Leave: FUZZ_CHECK_SAME(document.leaveElement(), navigator.leaveElement()); break;
        case Move::Rewind:
            document.rewindChildren();
            navigator.rewindChildren();
            break;
        case Move::ReadChildText:
            FUZZ_CHECK_SAME(document.childText(), texts[static_cast<std::size_t>(navigator.childIndex())]);
            break;
        case Move::Count: break;
    }
    FUZZ_CHECK_SAME(document.parentIndex(), navigator.parentIndex());
    FUZZ_CHECK_SAME(document.currentIndex(), navigator.currentIndex());
    FUZZ_CHECK_SAME(document.childIndex(), navigator.childIndex());
    FUZZ_CHECK_SAME(document.nodeKind(), navigator.nodeKind());
}

void navigate(XmlDocument& document, const model::Document& expected, const ModelTexts& texts, MoveBytes bytes) {
    model::Navigator navigator(expected);
    for (std::size_t moves = 0; moves < MaxMoves && !bytes.exhausted(); ++moves) {
        const auto move = static_cast<Move>(bytes.next() % static_cast<std::uint8_t>(Move::Count));
        makeMove(document, navigator, expected, texts, move, bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t textLength = vexa::fuzz::lengthUpToFirstNul(data, size);
    const std::string text(reinterpret_cast<const char*>(data), textLength);
    const std::uint8_t* rest = textLength < size ? data + textLength + 1 : data;
    const std::size_t restSize = textLength < size ? size - textLength - 1 : size;

    const model::Document expected = model::parseDocument(text);
    XmlDocument document;
    checkSameParse(document, document.parseText(text.c_str()), expected);
    const ModelTexts texts = modelTexts(expected);
    checkSameTexts(document, expected, texts);

    // Nothing of an earlier parse may carry over into the next.
    XmlDocument used;
    used.parseText(vexa::fuzz::textUpToFirstNul(rest, restSize).c_str());
    checkSameParse(used, used.parseText(text.c_str()), expected);

    navigate(document, expected, texts, MoveBytes(rest, restSize));
    return 0;
}
