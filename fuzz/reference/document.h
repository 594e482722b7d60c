// A plain reading of the document parse, element text and navigation rules,
// built on the reference tokenizer and decoder, for the fuzz targets to hold
// the reader's records, messages, texts and positions against. Records are a
// vector indexed like the reader's element table; record 0 is the document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::fuzz::reference {

struct Record {
    std::int32_t startOffset = 0;
    std::int32_t totalLength = 0;
    std::uint32_t tagLengths = 0;
    std::uint32_t flags = 0;
    std::int32_t parentElement = 0;
    std::int32_t firstChild = 0;
    std::int32_t nextSibling = 0;
    std::int32_t previousSibling = 0;

    std::uint32_t startTagLength() const;
    std::uint32_t endTagLength() const;
};

namespace flag {
inline constexpr std::uint32_t LevelMask = 0xFFFF;
inline constexpr std::uint32_t FirstChild = 0x80000;
inline constexpr std::uint32_t ImplicitEnd = 0x100000;
inline constexpr std::uint32_t InnerError = 0x200000;
inline constexpr std::uint32_t DocumentError = 0x800000;
}  // namespace flag

struct Document {
    std::string text;
    std::string errorText;
    std::vector<Record> records;
    bool valid = false;
};

Document parseDocument(const std::string& text);

// The element's tag name as a name scan delimits it after its "<".
std::string_view tagName(const Document& document, std::int32_t index);

// Empty for an index outside the parse.
std::string elementText(const Document& document, std::int32_t index);

// The navigation position over one parsed document, moved by tag name.
class Navigator {
public:
    explicit Navigator(const Document& document) : document_(document) {}

    bool findElement(const char* name);
    bool findChildElement(const char* name);
    bool enterElement();
    bool leaveElement();
    void rewindChildren();
    std::string childText() const { return elementText(document_, childIndex_); }

    std::int32_t parentIndex() const { return parentIndex_; }
    std::int32_t currentIndex() const { return currentIndex_; }
    std::int32_t childIndex() const { return childIndex_; }
    std::int32_t nodeKind() const { return nodeKind_; }

private:
    const Record& record(std::int32_t index) const;
    bool nameMatches(std::int32_t index, const char* name) const;
    std::int32_t findFollowingElement(std::int32_t parent, std::int32_t after, const char* name) const;

    const Document& document_;
    std::int32_t parentIndex_ = 0;
    std::int32_t currentIndex_ = 0;
    std::int32_t childIndex_ = 0;
    std::int32_t nodeKind_ = 0;
};

}  // namespace vexa::fuzz::reference
