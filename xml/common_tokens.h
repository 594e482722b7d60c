// Internal to the reader: the tokens that make up almost every document
// (start and end tags, comments, CDATA sections, processing instructions,
// text and whitespace), read run by run rather than byte by byte. Whatever
// this reader does not take on, it leaves untouched for the general machine
// (detail::scanNodeStepwise), which reads the token from its start again:
// document type declarations and every token that the end of the text cuts
// off. scanNode and the document parse both use it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "xml/byte_runs.h"
#include "xml/node_tokenizer.h"
#include "xml/token_rules.h"

namespace vexa::xml::detail {

// A token read up to its last byte, with what it would record; nothing is
// written to the token or the cursor until the whole token is read.
struct CommonToken {
    NodeType kind = NodeType::Error;
    std::int32_t lastByte = 0;
    // The name that a start tag, an end tag or a processing instruction opens
    // with, bounded as the cursor bounds a name: from its first byte through
    // its last, nameStart - 1 when it is empty. scanNode copies an end tag's
    // bounds into the cursor and the others' names into the token.
    std::int32_t nameStart = 0;
    std::int32_t nameEnd = -1;
    bool empty = false;
    // For an Error: what its opening got wrong, for openingErrorMessage. The
    // message's offset is the token's start: outside a document type
    // declaration no ">" has been tested against a terminator before the
    // wrong byte. Formatting costs more than reading such a token, so callers
    // that keep only the first message format only that one.
    const char* errorSubject = nullptr;
};

class CommonTokenReader {
public:
    CommonTokenReader(const ScanCursor& cursor, std::int32_t start)
        : text_(reinterpret_cast<const unsigned char*>(cursor.text)), end_(cursor.textEnd), start_(start) {}

    // False when the general machine has to read the token.
    bool read(CommonToken& token) {
        if (text_[start_] != '<') {
            return readCharacterData(token);
        }
        return readMarkup(token);
    }

    // As read, for a token that starts with "<".
    VEXA_XML_INLINE bool readMarkup(CommonToken& token) {
        const unsigned char second = text_[start_ + 1];
        if (opensTagName(second)) {
            return readStartTag(token);
        }
        switch (second) {
            case '/': return readEndTag(token);
            case '?': return readProcessingInstruction(token);
            case '!': return readBangMarkup(token);
            case '\0': return false;
            default: return readOpeningError(token, start_ + 2, "tag name character");
        }
    }

    // As readMarkup, for the end tag at the start when it names `name`, which
    // holds no byte that ends names (a start tag's name) and lies in the text
    // before it. Comparing the bytes spares the search for the name's end: the
    // end tag's name is `name` exactly when one such byte follows them. False,
    // with nothing written, when it names something else or readMarkup would
    // leave it to the general machine.
    VEXA_XML_INLINE bool readEndTagNamed(std::string_view name, CommonToken& token) {
        const std::int32_t nameStart = start_ + EndTagNameOffset;
        const auto length = static_cast<std::int32_t>(name.size());
        const std::int32_t readable = end_ - nameStart;
        // The byte after the name has to be read as well.
        if (length >= readable ||
            !sameBytes(reinterpret_cast<const unsigned char*>(name.data()), text_ + nameStart, length, readable)) {
            return false;
        }
        return finishEndTag(token, nameStart, nameStart + length);
    }

private:
    // Where the names start, counted from the "<".
    static constexpr std::int32_t StartTagNameOffset = 1;               // "<name"
    static constexpr std::int32_t EndTagNameOffset = 2;                 // "</name"
    static constexpr std::int32_t ProcessingInstructionNameOffset = 2;  // "<?target"

    // The name runs from `nameStart` up to `afterName`, the byte that ends it.
    static void recordName(CommonToken& token, std::int32_t nameStart, std::int32_t afterName) {
        token.nameStart = nameStart;
        token.nameEnd = afterName - 1;
    }

    // Whitespace up to markup or the end is a token of its own; anything else
    // that follows it, like any other first byte, starts a text. The byte that
    // starts a text never ends it.
    bool readCharacterData(CommonToken& token) {
        std::int32_t textStart = start_;
        if (isXmlWhitespace(text_[start_])) {
            const std::int32_t next = skipRunOf<' ', '\t', '\n', '\r'>(text_, start_ + 1, end_);
            if (next == end_ || text_[next] == '<') {
                token.kind = NodeType::Whitespace;
                token.lastByte = next - 1;
                return true;
            }
            textStart = next;
        }
        // A text ends before the next "<", or with the next ">".
        const std::int32_t stop = findFirstOf<'<', '>'>(text_, textStart + 1, end_);
        token.kind = NodeType::Text;
        token.lastByte = (stop < end_ && text_[stop] == '>') ? stop : stop - 1;
        return true;
    }

    // The body follows quote pairs, so that a ">" inside a quoted value does
    // not end the tag. A short tag is decided from one block of its bytes.
    // The name's first byte opened the tag, so its end is sought after it.
    VEXA_XML_INLINE bool readStartTag(CommonToken& token) {
        const std::int32_t nameStart = start_ + StartTagNameOffset;
        ShortStartTag tag{};
        if (findShortStartTag(text_, nameStart + 1, end_, tag)) {
            return finishStartTag(token, nameStart, tag.afterName, tag.close);
        }
        const std::int32_t afterName = findNameEnd(text_, nameStart + 1, end_);
        if (afterName == end_) {
            return false;
        }
        std::int32_t position = afterName;
        if (text_[position] == '>') {
            return finishStartTag(token, nameStart, afterName, position);
        }
        const std::int32_t close = findTagCloseAmongDoubleQuotes(text_, position, end_);
        if (close >= 0) {
            return finishStartTag(token, nameStart, afterName, close);
        }
        while (text_[position] != '>') {
            position = findFirstOf<'>', '"', '\''>(text_, position, end_);
            if (position == end_) {
                return false;
            }
            const unsigned char c = text_[position];
            if (c == '>') {
                break;
            }
            const std::int32_t closingQuote =
                c == '"' ? findFirstOf<'"'>(text_, position + 1, end_) : findFirstOf<'\''>(text_, position + 1, end_);
            if (closingQuote == end_) {
                return false;
            }
            position = closingQuote + 1;
        }
        return finishStartTag(token, nameStart, afterName, position);
    }

    // The name runs up to `afterName`, where the body begins; the ">" at
    // `close` ends the tag.
    VEXA_XML_INLINE bool finishStartTag(CommonToken& token, std::int32_t nameStart, std::int32_t afterName,
                                        std::int32_t close) {
        token.kind = NodeType::ElementTag;
        token.lastByte = close;
        recordName(token, nameStart, afterName);
        // The rule looks at the body's last two bytes, 0 where it has none.
        // Both bytes before the ">" lie within the tag ("<" and at least one
        // name byte), so they are read either way and then chosen.
        const std::int32_t body = afterName;
        const unsigned char last = text_[close - 1];
        const unsigned char beforeLast = text_[close - 2];
        token.empty = closesEmptyElement(close - 1 >= body ? last : 0, close - 2 >= body ? beforeLast : 0);
        return true;
    }

    // The name starts right after the "/", so it may be empty.
    VEXA_XML_INLINE bool readEndTag(CommonToken& token) {
        const std::int32_t nameStart = start_ + EndTagNameOffset;
        const std::int32_t afterName = findNameEnd(text_, nameStart, end_);
        if (afterName == end_) {
            return false;
        }
        return finishEndTag(token, nameStart, afterName);
    }

    // The end tag whose name runs up to `afterName`, below the text's end: a
    // byte that ends names must stand there, and usually it is the ">"
    // itself. Quotes are not followed.
    VEXA_XML_INLINE bool finishEndTag(CommonToken& token, std::int32_t nameStart, std::int32_t afterName) {
        const unsigned char next = text_[afterName];
        std::int32_t close = afterName;
        if (next != '>') {
            if (!endsTagName(next)) {
                return false;
            }
            close = findFirstOf<'>'>(text_, afterName + 1, end_);
            if (close == end_) {
                return false;
            }
        }
        token.kind = NodeType::ElementEndTag;
        token.lastByte = close;
        recordName(token, nameStart, afterName);
        return true;
    }

    bool readProcessingInstruction(CommonToken& token) {
        const std::int32_t nameStart = start_ + ProcessingInstructionNameOffset;
        const std::int32_t afterName = findNameEnd(text_, nameStart, end_);
        if (afterName == end_) {
            return false;
        }
        recordName(token, nameStart, afterName);
        return readUntilTerminator(token, NodeType::ProcessingInstruction, afterName, ProcessingInstructionEnd);
    }

    // "<!--" opens a comment and "<![C" a CDATA section; a wrong byte after
    // "<!", "<!-" or "<![" makes an Error. The general machine reads
    // document type declarations and markup declarations, and openings that
    // the end of the text cuts off.
    bool readBangMarkup(CommonToken& token) {
        const unsigned char third = text_[start_ + 2];
        switch (third) {
            case '-': return readBangOpening(token, '-', NodeType::Comment, CommentEnd, "comment tag");
            case '[': return readBangOpening(token, 'C', NodeType::CDataSection, CdataSectionEnd, "tag");
            case 'D':
            case 'E':
            case 'A':
            case 'N':
            case '\0': return false;
            default: return readOpeningError(token, start_ + 3, "! tag");
        }
    }

    // The fourth byte of "<!--" or "<![C" decides; nothing after it is examined.
    bool readBangOpening(CommonToken& token, unsigned char expected, NodeType kind, std::string_view terminator,
                         const char* errorSubject) {
        const unsigned char fourth = text_[start_ + 3];
        if (fourth == expected) {
            return readUntilTerminator(token, kind, start_ + 4, terminator);
        }
        if (fourth == '\0') {
            return false;
        }
        return readOpeningError(token, start_ + 4, errorSubject);
    }

    // After a wrong opening byte the token ends with the next ">" outside
    // quotes, or before the next "<", quoted or not.
    bool readOpeningError(CommonToken& token, std::int32_t bodyStart, const char* subject) {
        bool inSingleQuotes = false;
        bool inDoubleQuotes = false;
        for (std::int32_t position = bodyStart;; ++position) {
            position = findFirstOf<'>', '<', '"', '\''>(text_, position, end_);
            if (position == end_) {
                return false;
            }
            const unsigned char c = text_[position];
            if (c == '<') {
                return finishError(token, position - 1, subject);
            }
            if (c == '>') {
                if (!inSingleQuotes && !inDoubleQuotes) {
                    return finishError(token, position, subject);
                }
            } else if (c == '"') {
                if (!inSingleQuotes) {
                    inDoubleQuotes = !inDoubleQuotes;
                }
            } else if (!inDoubleQuotes) {
                inSingleQuotes = !inSingleQuotes;
            }
        }
    }

    bool finishError(CommonToken& token, std::int32_t lastByte, const char* subject) {
        token.kind = NodeType::Error;
        token.lastByte = lastByte;
        token.errorSubject = subject;
        return true;
    }

    // The token ends at the first ">" from `from` on that completes
    // `terminator`; its other bytes may belong to the opening. As in the
    // general machine, a ">" within the terminator's length of the text's
    // start completes nothing.
    bool readUntilTerminator(CommonToken& token, NodeType kind, std::int32_t from, std::string_view terminator) {
        const auto length = static_cast<std::int32_t>(terminator.size());
        for (std::int32_t position = from;; ++position) {
            position = findFirstOf<'>'>(text_, position, end_);
            if (position == end_) {
                return false;
            }
            if (position > length &&
                std::memcmp(text_ + position - length + 1, terminator.data(), terminator.size() - 1) == 0) {
                token.kind = kind;
                token.lastByte = position;
                return true;
            }
        }
    }

    const unsigned char* text_;
    const std::int32_t end_;
    const std::int32_t start_;
};

}  // namespace vexa::xml::detail
