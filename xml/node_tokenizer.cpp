#include "xml/node_tokenizer.h"
#include "xml/token_rules.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace vexa::xml {

namespace {

// State flags of one scanNode call.
enum ScanFlag : unsigned {
    AfterLt = 0x01,           // "<" read; the next byte decides the kind
    AfterBang = 0x02,         // "<!" read
    AfterBangDash = 0x04,     // "<!-" read
    AfterBangBracket = 0x08,  // "<![" read
    LeadingSpace = 0x10,      // every byte so far is whitespace
    InDoctype = 0x20,         // "<!D" read: a document type declaration
    InSingleQuote = 0x40,
    InDoubleQuote = 0x80,
};
constexpr unsigned InQuotes = InSingleQuote | InDoubleQuote;

// ElementTag, Doctype and Error (all bits) follow quote pairs, so that a ">"
// inside a quoted value does not end them.
constexpr std::int32_t QuoteFollowingKinds = 0x41;

struct Terminator {
    const char* chars;
    std::int32_t length;  // 0: none active
};
constexpr Terminator NoTerminator{"", 0};
constexpr Terminator TagEnd{">", 1};
constexpr Terminator TextEnd{"<", 1};
constexpr Terminator terminatorOf(std::string_view chars) {
    return Terminator{chars.data(), static_cast<std::int32_t>(chars.size())};
}
constexpr Terminator ProcessingInstructionEnd = terminatorOf(detail::ProcessingInstructionEnd);
constexpr Terminator CommentEnd = terminatorOf(detail::CommentEnd);
constexpr Terminator CDataSectionEnd = terminatorOf(detail::CdataSectionEnd);

// Messages are composed in a fixed buffer; the longest that can arise is
// well below it, and anything longer is cut, never overflowed.
constexpr std::size_t MessageBufferSize = 100;

constexpr std::int32_t NoPendingName = -1;

bool isNameDelimiter(unsigned char c) {
    return isXmlWhitespace(c) || c == '<' || c == '>' || c == '=' || c == '\\' || c == '/' || c == '?' || c == '!';
}

const char* unterminatedSubject(NodeType kind) {
    switch (kind) {
        case NodeType::ElementTag: return "Element tag";
        case NodeType::ElementEndTag: return "Element end tag";
        case NodeType::CDataSection: return "CDATA Section";
        case NodeType::ProcessingInstruction: return "Processing instruction";
        case NodeType::Comment: return "Comment";
        case NodeType::Doctype: return "Doctype";
        default: return "tag";
    }
}

// One scanNode call. Each byte passes three stages in order: the pending tag
// name, the active terminator, and, when no terminator is active, the
// decision of what the bytes read so far open.
class NodeScanner {
public:
    NodeScanner(ScanCursor& cursor, NodeToken& token, detail::ErrorMessages messages)
        : cursor_(cursor), token_(token), text_(reinterpret_cast<const unsigned char*>(cursor.text)),
          composesMessages_(messages == detail::ErrorMessages::Composed), reportOffset_(token.start) {}

    NodeType scan() {
        for (std::int32_t i = token_.start;; ++i) {
            const unsigned char c = text_[i];
            if (c == 0) {
                return finishAtEndOfText(i);
            }
            if (pendingName_ != NoPendingName && !completeTagName(i, c)) {
                continue;
            }
            if (terminator_.length > 0) {
                if (followTerminator(i, c)) {
                    return kind_;
                }
                continue;
            }
            if (decideKind(i, c)) {
                return kind_;
            }
        }
    }

private:
    // Stage 1. True when the name ended at c and c goes on to the next stage.
    bool completeTagName(std::int32_t i, unsigned char c) {
        if (!detail::endsTagName(c)) {
            return false;
        }
        if (kind_ == NodeType::ElementEndTag) {
            // An end tag's name stays in the text; the parse reads it from the cursor.
            cursor_.nameStart = pendingName_;
            cursor_.nameEnd = i - 1;
        } else {
            token_.name.assign(reinterpret_cast<const char*>(text_) + pendingName_,
                               static_cast<std::size_t>(i - pendingName_));
        }
        pendingName_ = NoPendingName;
        lastByte_ = 0;
        byteBeforeLast_ = 0;
        return true;
    }

    // Stage 2. True when the token is finished.
    bool followTerminator(std::int32_t i, unsigned char c) {
        if (c == '>' && (flags_ & InQuotes) == 0) {
            reportOffset_ = i;
            if (!terminatorEndsAt(i)) {
                return false;
            }
            if (terminator_.length == 1) {
                applyEmptyElementRule();
            }
            terminator_ = NoTerminator;
            // Inside a document type declaration an inner declaration has
            // ended; the declaration itself goes on.
            if ((flags_ & InDoctype) != 0) {
                return false;
            }
            finishAt(i);
            return true;
        }
        if (c == '<' && (kind_ == NodeType::Text || kind_ == NodeType::Error)) {
            finishAt(i - 1);  // the "<" begins the next token
            return true;
        }
        if ((static_cast<std::int32_t>(kind_) & QuoteFollowingKinds) != 0) {
            toggleQuotes(c);
        }
        if (kind_ == NodeType::ElementTag) {
            byteBeforeLast_ = lastByte_;
            lastByte_ = c;
        }
        return false;
    }

    // Any ">" ends a one-character terminator; a longer one needs its other
    // characters right before the ">".
    bool terminatorEndsAt(std::int32_t i) const {
        const std::int32_t length = terminator_.length;
        if (length == 1) {
            return true;
        }
        return i > length &&
               std::memcmp(text_ + i - length + 1, terminator_.chars, static_cast<std::size_t>(length - 1)) == 0;
    }

    void applyEmptyElementRule() {
        if (kind_ == NodeType::ElementTag && detail::closesEmptyElement(lastByte_, byteBeforeLast_)) {
            token_.flags |= NodeToken::EmptyElement;
        }
    }

    void toggleQuotes(unsigned char c) {
        if (c == '"' && (flags_ & InSingleQuote) == 0) {
            flags_ ^= InDoubleQuote;
        } else if (c == '\'' && (flags_ & InDoubleQuote) == 0) {
            flags_ ^= InSingleQuote;
        }
    }

    // Stage 3. The byte that decides a kind is consumed by the decision and is
    // never tested against the terminator it sets. True when finished.
    bool decideKind(std::int32_t i, unsigned char c) {
        if ((flags_ & LeadingSpace) != 0) {
            if (c == '<') {
                finishAt(i - 1);
                return true;
            }
            if (!isXmlWhitespace(c)) {
                // Leading whitespace becomes part of the text token.
                flags_ &= ~LeadingSpace;
                beginBody(NodeType::Text, TextEnd);
            }
            return false;
        }
        if ((flags_ & AfterLt) != 0) {
            flags_ &= ~AfterLt;
            decideAfterLt(i, c);
            return false;
        }
        if ((flags_ & AfterBang) != 0) {
            flags_ &= ~AfterBang;
            decideAfterBang(c);
            return false;
        }
        if ((flags_ & AfterBangDash) != 0) {
            flags_ &= ~AfterBangDash;
            completeOpening(c, '-', NodeType::Comment, CommentEnd, "comment tag");
            return false;
        }
        if ((flags_ & AfterBangBracket) != 0) {
            flags_ &= ~AfterBangBracket;
            // Only the "C" is checked; the rest of "CDATA[" is taken on trust.
            completeOpening(c, 'C', NodeType::CDataSection, CDataSectionEnd, "tag");
            return false;
        }
        if ((flags_ & InDoctype) != 0) {
            // Square brackets are not tracked: the first ">" outside an inner
            // declaration ends the whole declaration.
            if (c == '<') {
                flags_ |= AfterLt;
            } else if (c == '>') {
                kind_ = NodeType::Doctype;
                finishAt(i);
                return true;
            }
            return false;
        }
        // The token's first byte.
        if (c == '<') {
            flags_ |= AfterLt;
        } else if (isXmlWhitespace(c)) {
            flags_ |= LeadingSpace;
            kind_ = NodeType::Whitespace;
        } else {
            beginBody(NodeType::Text, TextEnd);
        }
        return false;
    }

    void decideAfterLt(std::int32_t i, unsigned char c) {
        if (c == '/') {
            beginBody(NodeType::ElementEndTag, TagEnd);
            pendingName_ = i + 1;
        } else if (c == '!') {
            flags_ |= AfterBang;
        } else if (c == '?') {
            beginBody(NodeType::ProcessingInstruction, ProcessingInstructionEnd);
            pendingName_ = i + 1;
        } else if (detail::opensTagName(c)) {
            beginBody(NodeType::ElementTag, TagEnd);
            pendingName_ = i;
        } else {
            openingError("tag name character");
        }
    }

    void decideAfterBang(unsigned char c) {
        const bool inDoctype = (flags_ & InDoctype) != 0;
        if (c == '-') {
            flags_ |= AfterBangDash;
        } else if (c == '[' && !inDoctype) {
            flags_ |= AfterBangBracket;
        } else if (c == 'D' && !inDoctype) {
            flags_ |= InDoctype;  // the rest of "DOCTYPE" is not examined
        } else if (c == 'E' || c == 'A' || c == 'N') {
            beginBody(NodeType::Doctype, TagEnd);  // <!ELEMENT, <!ATTLIST, <!ENTITY, <!NOTATION
        } else {
            openingError("! tag");
        }
    }

    // The last byte of a multi-byte opening ("<!--", "<![C").
    void completeOpening(unsigned char c, unsigned char expected, NodeType kind, Terminator terminator,
                         const char* errorSubject) {
        if (c == expected) {
            beginBody(kind, terminator);
        } else {
            openingError(errorSubject);
        }
    }

    void beginBody(NodeType kind, Terminator terminator) {
        kind_ = kind;
        terminator_ = terminator;
    }

    // The scan goes on as an Error token up to the next ">" outside quotes
    // or the next "<", so that the caller can resume after it.
    void openingError(const char* subject) {
        beginBody(NodeType::Error, TagEnd);
        if (!composesMessages_) {
            token_.name.clear();
            return;
        }
        token_.name = detail::openingErrorMessage(subject, reportOffset_);
    }

    NodeType finishAtEndOfText(std::int32_t nulOffset) {
        if (kind_ != NodeType::Whitespace && kind_ != NodeType::Text) {
            composeUnterminatedMessage();
            kind_ = NodeType::Error;
        }
        finishAt(nulOffset - 1);
        return kind_;
    }

    void composeUnterminatedMessage() {
        if (!composesMessages_) {
            token_.name.clear();
            return;
        }
        const char* subject = (flags_ & InDoctype) != 0 ? "Doctype" : unterminatedSubject(kind_);
        char message[MessageBufferSize];
        std::snprintf(message, sizeof message, "%s at offset %d unterminated", subject, static_cast<int>(token_.start));
        token_.name = message;
    }

    void finishAt(std::int32_t lastByte) {
        cursor_.position = lastByte + 1;
        token_.length = lastByte + 1 - token_.start;
        token_.kind = kind_;
    }

    ScanCursor& cursor_;
    NodeToken& token_;
    const unsigned char* text_;
    unsigned flags_ = 0;
    NodeType kind_ = NodeType::Error;  // Error until a kind is decided
    Terminator terminator_ = NoTerminator;
    std::int32_t pendingName_ = NoPendingName;
    unsigned char lastByte_ = 0;
    unsigned char byteBeforeLast_ = 0;
    const bool composesMessages_;
    std::int32_t reportOffset_;
};

}  // namespace

bool skipWhitespace(const char* text, std::int32_t& position) {
    while (isXmlWhitespace(static_cast<unsigned char>(text[position]))) {
        ++position;
    }
    return text[position] != '\0';
}

bool scanName(ScanCursor& cursor) {
    std::int32_t offset = cursor.position;
    if (!skipWhitespace(cursor.text, offset)) {
        cursor.nameStart = offset;
        cursor.position = offset;
        cursor.nameEnd = offset - 1;
        return false;
    }
    const auto* text = reinterpret_cast<const unsigned char*>(cursor.text);
    std::int32_t end = offset;
    // A delimiter in first place is a name of its own.
    if (!isNameDelimiter(text[offset])) {
        while (text[end + 1] != 0 && !isNameDelimiter(text[end + 1])) {
            ++end;
        }
    }
    cursor.nameStart = offset;
    cursor.nameEnd = end;
    cursor.position = end + 1;
    return true;
}

namespace detail {

std::string openingErrorMessage(const char* subject, std::int32_t offset) {
    return std::string("Incorrect ") + subject + " at offset " + std::to_string(offset);
}

NodeType scanNodeStepwise(ScanCursor& cursor, NodeToken& token, ErrorMessages messages) {
    token.start = cursor.position;
    token.flags = 0;
    if (cursor.text[cursor.position] == '\0') {
        token.length = 0;
        token.kind = NodeType::EndOfText;
        return NodeType::EndOfText;
    }
    return NodeScanner(cursor, token, messages).scan();
}

}  // namespace detail

}  // namespace vexa::xml
