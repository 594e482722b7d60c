// scanNode: the common tokens through CommonTokenReader, everything else
// through the general machine.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "xml/common_tokens.h"
#include "xml/node_tokenizer.h"

namespace vexa::xml {

namespace {

using detail::CommonToken;
using detail::CommonTokenReader;

// nameEnd is inclusive: for "<ab>" at offset 0 the bounds are 1 and 2, so the length is 2, and an
// empty name comes out as 0. The view points into the cursor's text.
std::string_view nameOf(const CommonToken& read, const ScanCursor& cursor) {
    return std::string_view(cursor.text + read.nameStart, static_cast<std::size_t>(read.nameEnd + 1 - read.nameStart));
}

// Needs token.start and token.flags set beforehand: the length is measured from the start, and the
// empty flag is only or-ed in.
void record(const CommonToken& read, ScanCursor& cursor, NodeToken& token) {
    token.kind = read.kind;
    token.length = read.lastByte + 1 - token.start;
    cursor.position = read.lastByte + 1;
    switch (read.kind) {
        case NodeType::ElementTag:
            token.name.assign(nameOf(read, cursor));
            if (read.empty) {
                token.flags |= NodeToken::EmptyElement;
            }
            break;
        case NodeType::ProcessingInstruction: token.name.assign(nameOf(read, cursor)); break;
        case NodeType::ElementEndTag:
            // An end tag's name stays in the text; the cursor bounds it.
            cursor.nameStart = read.nameStart;
            cursor.nameEnd = read.nameEnd;
            break;
        // An Error has no name, so this field carries its message instead.
        case NodeType::Error: token.name = detail::openingErrorMessage(read.errorSubject, token.start); break;
        default: break;
    }
}

}  // namespace

// Positions are 32-bit, so a longer text is cut at INT32_MAX bytes.
ScanCursor::ScanCursor(const char* documentText)
    : text(documentText),
      textEnd(static_cast<std::int32_t>(std::min<std::size_t>(std::strlen(documentText), INT32_MAX))) {}

NodeType scanNode(ScanCursor& cursor, NodeToken& token) {
    const std::int32_t start = cursor.position;
    if (cursor.textEnd <= start || cursor.text[start] == '\0') {
        return detail::scanNodeStepwise(cursor, token);
    }
    CommonToken read;
    // A failed read may have filled part of `read`, but that is local; the cursor still stands at
    // `start` for the general machine.
    if (!CommonTokenReader(cursor, start).read(read)) {
        return detail::scanNodeStepwise(cursor, token);
    }
    token.start = start;
    token.flags = 0;
    record(read, cursor, token);
    return read.kind;
}

}  // namespace vexa::xml
