/*
 * Gives the text of an element that has no child elements, taking the content's bounds from the
 * lengths in its record. Content without markup is decoded in one piece; otherwise it is tokenized
 * again and the text and CDATA parts are joined.
 */
#include <string>
#include <string_view>

#include "fuzz/reference/document.h"
#include "fuzz/reference/entities.h"
#include "fuzz/reference/tokenizer.h"

namespace vexa::fuzz::reference {

namespace {

// "<![CDATA[" and "]]>".
constexpr std::int32_t CdataOpeningLength = 9;
constexpr std::int32_t CdataClosingLength = 3;

std::string_view bytesOf(const std::string& text, std::int32_t start, std::int32_t length) {
    return std::string_view(text).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

// Token by token from the content's start; only text and CDATA count.
std::string textOfMarkedUpContent(const std::string& text, std::int32_t contentStart, std::int32_t contentEnd) {
    std::string gathered;
    Cursor cursor;
    cursor.position = contentStart;
    Token token;
    do {
        const int tokenKind = scanNode(text, cursor, token);
        if (tokenKind == kind::EndOfText) {
            break;
        }
        // White space alone between two pieces of markup is a token of its own kind and is
        // dropped, while white space leading into text stays: "a<!--x--> b" gives "a b".
        if (tokenKind == kind::Text) {
            gathered += decodeEntities(bytesOf(text, token.start, token.length));
        } else if (tokenKind == kind::CdataSection && token.length >= CdataOpeningLength + CdataClosingLength) {
            gathered +=
                bytesOf(text, token.start + CdataOpeningLength, token.length - CdataOpeningLength - CdataClosingLength);
        }
    } while (cursor.position < contentEnd);
    return gathered;
}

}  // namespace

std::string elementText(const Document& document, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= document.records.size()) {
        return {};
    }
    const Record& record = document.records[static_cast<std::size_t>(index)];
    if (record.firstChild != 0) {
        return {};
    }
    // True for empty elements and for those closed implicitly.
    if (static_cast<std::int64_t>(record.startTagLength()) == record.totalLength) {
        return {};
    }
    // For <a>hi</a> at offset 0 the lengths are 3, 9 in total and 4, so the content starts at 3
    // and is 2 bytes long.
    const std::int32_t contentStart = record.startOffset + static_cast<std::int32_t>(record.startTagLength());
    const std::int32_t contentLength = record.totalLength - static_cast<std::int32_t>(record.startTagLength()) -
                                       static_cast<std::int32_t>(record.endTagLength());
    const std::int32_t contentEnd = contentStart + contentLength;
    const std::size_t markup = document.text.find('<', static_cast<std::size_t>(contentStart));
    // The search usually runs on to the element's own end tag, which lies at contentEnd and is not
    // part of the content.
    if (markup == std::string::npos || markup >= static_cast<std::size_t>(contentEnd)) {
        return decodeEntities(bytesOf(document.text, contentStart, contentLength));
    }
    return textOfMarkedUpContent(document.text, contentStart, contentEnd);
}

}  // namespace vexa::fuzz::reference
