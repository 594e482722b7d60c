#include <cstring>

#include "xml/entity_decoder.h"
#include "xml/xml_document.h"

namespace vexa::xml {

namespace {

// The bytes of "<![CDATA[" and of "]]>" around a CDATA section's data.
constexpr std::int32_t CdataOpeningLength = 9;
constexpr std::int32_t CdataClosingLength = 3;

// Content with markup is read token by token: text is decoded, CDATA taken
// as it stands, and everything else (white space between markup included)
// left out.
std::string textAroundMarkup(const std::string& document, std::int32_t contentStart, std::int32_t contentEnd) {
    std::string gathered;
    const char* text = document.c_str();
    ScanCursor cursor(text, static_cast<std::int32_t>(document.size()));
    cursor.position = contentStart;
    NodeToken token;
    do {
        switch (scanNode(cursor, token)) {
            case NodeType::Text: gathered += decodeEntities(text + token.start, token.length); break;
            case NodeType::CDataSection:
                // A token too short for both delimiters has a malformed opening
                // and no data of its own.
                if (token.length >= CdataOpeningLength + CdataClosingLength) {
                    gathered.append(text + token.start + CdataOpeningLength,
                                    static_cast<std::size_t>(token.length - CdataOpeningLength - CdataClosingLength));
                }
                break;
            case NodeType::EndOfText: return gathered;
            default: break;
        }
    } while (cursor.position < contentEnd);
    return gathered;
}

}  // namespace

std::string XmlDocument::elementText(ElementIndex index) const {
    if (index < 0 || index >= recordCount_) {
        return {};
    }
    const ElementRecord& element = table_.recordAt(index);
    if (element.firstChild != 0) {
        return {};
    }
    const auto startTagLength = static_cast<std::int32_t>(element.startTagLength());
    if (startTagLength == element.totalLength) {
        return {};
    }
    const std::int32_t contentStart = element.startOffset + startTagLength;
    const std::int32_t contentLength =
        element.totalLength - startTagLength - static_cast<std::int32_t>(element.endTagLength());
    const char* text = text_.c_str();
    if (std::memchr(text + contentStart, '<', static_cast<std::size_t>(contentLength)) == nullptr) {
        return decodeEntities(text + contentStart, contentLength);
    }
    return textAroundMarkup(text_, contentStart, contentStart + contentLength);
}

std::string XmlDocument::childText() const {
    return elementText(childIndex_);
}

}  // namespace vexa::xml
