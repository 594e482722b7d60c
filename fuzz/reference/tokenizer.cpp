/*
 * Splits text into tokens, one per scanNode call, with a byte-by-byte state machine that resumes
 * where the cursor stands. A scan first reads opening bytes until they settle a kind and a
 * terminator, then runs on to the end that kind calls for. Names are picked up on the way: an end
 * tag's goes into the cursor as offsets, a start tag's or processing instruction's into the token,
 * where an error puts its message instead. A zero byte counts as the end of the text. Separately,
 * scanName reads single names within a tag.
 */
#include "fuzz/reference/tokenizer.h"

#include <cstdio>
#include <optional>

namespace vexa::fuzz::reference {

namespace {

// The kind a token has before its bytes decide one.
constexpr int Undecided = kind::Error;

std::string format(const char* pattern, const char* subject, std::int32_t offset) {
    char buffer[100];
    std::snprintf(buffer, sizeof buffer, pattern, subject, static_cast<int>(offset));
    return buffer;
}

bool startsTagName(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return true;
    }
    if (c == '_' || c == ':') {
        return true;
    }
    // From "a" upwards, which takes in every byte of a multibyte UTF-8 character as well as "{",
    // "|", "}" and "~".
    return c >= 0x61;
}

bool endsTagName(unsigned char c) {
    return isWhitespace(c) || c == '/' || c == '>';
}

// A wider set than endsTagName, so scanName can stop earlier than the name kept in a start tag's
// token.
bool delimitsName(unsigned char c) {
    switch (c) {
        case '<':
        case '>':
        case '=':
        case '\\':
        case '/':
        case '?':
        case '!': return true;
        default: return isWhitespace(c);
    }
}

// The default covers a tag whose kind was not settled, such as a lone "<", and one already found
// to be in error.
const char* unterminatedSubject(int kindSoFar) {
    switch (kindSoFar) {
        case kind::StartTag: return "Element tag";
        case kind::EndTag: return "Element end tag";
        case kind::CdataSection: return "CDATA Section";
        case kind::ProcessingInstruction: return "Processing instruction";
        case kind::Comment: return "Comment";
        case kind::Doctype: return "Doctype";
        default: return "tag";
    }
}

// One call's scan state, as the rules name it.
class Scan {
public:
    // Reads token.start, so scanNode has to set it before constructing the scan.
    Scan(const std::string& text, Cursor& cursor, Token& token)
        : text_(text), cursor_(cursor), token_(token), reportOffset_(token.start) {}

    int run() {
        for (std::int32_t i = cursor_.position;; ++i) {
            const unsigned char c = byteAt(text_, i);
            if (c == 0) {
                return finishAtEndOfText(i);
            }
            const std::optional<std::int32_t> last = step(c, i);
            if (last) {
                return finish(*last);
            }
        }
    }

private:
    // Answers the token's last byte when this byte finishes it.
    std::optional<std::int32_t> step(unsigned char c, std::int32_t i) {
        // Bytes of a name skip the rules below, so a quote inside it opens nothing. The byte that
        // ends the name does go on to them, since it may be the closing ">" or the "/" of an empty
        // element.
        if (pendingName_ >= 0) {
            if (!endsTagName(c)) {
                return std::nullopt;
            }
            takePendingName(i);
        }
        if (!terminator_.empty()) {
            return withTerminator(c, i);
        }
        return withoutTerminator(c, i);
    }

    void takePendingName(std::int32_t i) {
        if (kind_ == kind::EndTag) {
            // For </> the end comes out one before the start, which callers read as an empty name.
            cursor_.nameStart = pendingName_;
            cursor_.nameEnd = i - 1;
        } else if (kind_ == kind::StartTag || kind_ == kind::ProcessingInstruction) {
            token_.name =
                text_.substr(static_cast<std::size_t>(pendingName_), static_cast<std::size_t>(i - pendingName_));
        }
        pendingName_ = -1;
        // Forgetting earlier bytes lets the "/" in <a/> count as standing directly after the name.
        lastByte_ = 0;
        byteBeforeLast_ = 0;
    }

    std::optional<std::int32_t> withTerminator(unsigned char c, std::int32_t i) {
        if (c == '>' && !inSingleQuote_ && !inDoubleQuote_) {
            reportOffset_ = i;
            // Text also has a one-character terminator and so ends after a ">" that follows its
            // first non-space byte: "a>b" gives the tokens "a>" and "b".
            if (!terminatorClearedAt(i)) {
                return std::nullopt;
            }
            terminator_.clear();
            // Inside a doctype this ">" closes a nested declaration, and the scan goes on to the
            // doctype's own ">".
            if (inDoctype_) {
                return std::nullopt;
            }
            return i;
        }
        // The "<" is left for the next token, so an error in one tag does not swallow the tag
        // after it.
        if (c == '<' && (kind_ == kind::Text || kind_ == kind::Error)) {
            return i - 1;
        }
        // A ">" in quotes does not end these kinds, as in <a b=">">. Comments, CDATA and end tags
        // ignore quotes, so an apostrophe in a comment cannot hide its end.
        if (kind_ == kind::StartTag || kind_ == kind::Doctype || kind_ == kind::Error) {
            if (c == '"' && !inSingleQuote_) {
                inDoubleQuote_ = !inDoubleQuote_;
            } else if (c == '\'' && !inDoubleQuote_) {
                inSingleQuote_ = !inSingleQuote_;
            }
            if (kind_ == kind::StartTag) {
                byteBeforeLast_ = lastByte_;
                lastByte_ = c;
            }
        }
        return std::nullopt;
    }

    // For a ">" outside quotes.
    bool terminatorClearedAt(std::int32_t i) {
        const auto length = static_cast<std::int32_t>(terminator_.size());
        if (length == 1) {
            applyEmptyElementRule();
            return true;
        }
        if (i <= length) {
            return false;
        }
        // The ">" is already known, so the bytes before it are compared: for "-->" with ">" at 20,
        // offsets 18 and 19 must both be "-".
        for (std::int32_t k = 0; k < length - 1; ++k) {
            if (byteAt(text_, i - length + 1 + k) !=
                static_cast<unsigned char>(terminator_[static_cast<std::size_t>(k)])) {
                return false;
            }
        }
        return true;
    }

    void applyEmptyElementRule() {
        if (kind_ != kind::StartTag || lastByte_ != '/') {
            return;
        }
        // The "/" must follow the name, white space or a quote. <a b="c"/> is empty, while in <a
        // b=c/> the slash belongs to the value.
        const unsigned char b = byteBeforeLast_;
        if (b == 0 || isWhitespace(b) || b == '\'' || b == '"') {
            token_.flags |= EmptyElementFlag;
        }
    }

    std::optional<std::int32_t> withoutTerminator(unsigned char c, std::int32_t i) {
        // White space stays undecided until the next other byte: "<" ends it as a white space
        // token, anything else turns the whole run into text, leading space included.
        if (leadingSpace_) {
            if (c == '<') {
                return i - 1;
            }
            if (!isWhitespace(c)) {
                leadingSpace_ = false;
                decide(kind::Text, "<");
            }
            return std::nullopt;
        }
        if (afterLt_) {
            afterLt_ = false;
            decideAfterLt(c, i);
            return std::nullopt;
        }
        if (afterBang_) {
            afterBang_ = false;
            decideAfterBang(c);
            return std::nullopt;
        }
        if (afterBangDash_) {
            afterBangDash_ = false;
            decideOnLastOpeningByte(c, '-', kind::Comment, "-->", "comment tag");
            return std::nullopt;
        }
        if (afterBangBracket_) {
            afterBangBracket_ = false;
            decideOnLastOpeningByte(c, 'C', kind::CdataSection, "]]>", "tag");
            return std::nullopt;
        }
        if (inDoctype_) {
            // A nested "<" goes through the same opening rules as a top-level one. The doctype's
            // own ">" sets the kind again, because nested declarations have overwritten it.
            if (c == '<') {
                afterLt_ = true;
            } else if (c == '>') {
                kind_ = kind::Doctype;
                return i;
            }
            return std::nullopt;
        }
        // The token's first byte.
        if (c == '<') {
            afterLt_ = true;
        } else if (isWhitespace(c)) {
            leadingSpace_ = true;
            kind_ = kind::Whitespace;
        } else {
            decide(kind::Text, "<");
        }
        return std::nullopt;
    }

    void decideAfterLt(unsigned char c, std::int32_t i) {
        if (c == '/') {
            decide(kind::EndTag, ">");
            // The name starts after the "/" here and after the "?" below, but a start tag's name
            // includes the byte just read.
            pendingName_ = i + 1;
        } else if (c == '!') {
            afterBang_ = true;
        } else if (c == '?') {
            decide(kind::ProcessingInstruction, "?>");
            pendingName_ = i + 1;
        } else if (startsTagName(c)) {
            decide(kind::StartTag, ">");
            pendingName_ = i;
        } else {
            openingError("tag name character");
        }
    }

    void decideAfterBang(unsigned char c) {
        if (c == '-') {
            afterBangDash_ = true;
        } else if (c == '[' && !inDoctype_) {
            // "[" and "D" are accepted outside a doctype only; nested in one they are opening
            // errors.
            afterBangBracket_ = true;
        } else if (c == 'D' && !inDoctype_) {
            inDoctype_ = true;
        } else if (c == 'E' || c == 'A' || c == 'N') {
            decide(kind::Doctype, ">");
        } else {
            openingError("! tag");
        }
    }

    // "<!-" and "<![" are each settled by one more byte: the expected one
    // opens the node, any other is an error about the opening.
    void decideOnLastOpeningByte(unsigned char c, char expected, int newKind, const char* terminator,
                                 const char* errorSubject) {
        if (c == static_cast<unsigned char>(expected)) {
            decide(newKind, terminator);
        } else {
            openingError(errorSubject);
        }
    }

    void decide(int newKind, const char* terminator) {
        kind_ = newKind;
        terminator_ = terminator;
    }

    void openingError(const char* subject) {
        // The offset is the token's start, or the last unquoted ">" seen, so an error deep in a
        // doctype is reported near its place.
        token_.name = format("Incorrect %s at offset %d", subject, reportOffset_);
        decide(kind::Error, ">");
    }

    int finishAtEndOfText(std::int32_t end) {
        // Text and white space may end with the input. Anything else becomes an error, and its
        // message replaces one from the opening: "<1" ends as "tag at offset 0 unterminated".
        if (kind_ == kind::Whitespace || kind_ == kind::Text) {
            return finish(end - 1);
        }
        const char* subject = inDoctype_ ? "Doctype" : unterminatedSubject(kind_);
        token_.name = format("%s at offset %d unterminated", subject, token_.start);
        kind_ = kind::Error;
        return finish(end - 1);
    }

    int finish(std::int32_t last) {
        // A token covers at least one byte, which is what lets callers loop until the end of the
        // text.
        cursor_.position = last + 1;
        token_.length = last + 1 - token_.start;
        token_.kind = kind_;
        return kind_;
    }

    const std::string& text_;
    Cursor& cursor_;
    Token& token_;

    // Each flag of this group up to afterBangBracket_ lasts for one byte and is cleared as that
    // byte is examined.
    bool afterLt_ = false;
    bool afterBang_ = false;
    bool afterBangDash_ = false;
    bool afterBangBracket_ = false;
    bool leadingSpace_ = false;
    bool inDoctype_ = false;
    bool inSingleQuote_ = false;
    bool inDoubleQuote_ = false;
    int kind_ = Undecided;
    std::string terminator_;
    std::int32_t pendingName_ = -1;
    unsigned char lastByte_ = 0;
    unsigned char byteBeforeLast_ = 0;
    std::int32_t reportOffset_;
};

}  // namespace

bool isWhitespace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Offsets outside the text give 0, so scans can look ahead without a bounds check and stop at the
// end.
unsigned char byteAt(const std::string& text, std::int32_t offset) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= text.size()) {
        return 0;
    }
    return static_cast<unsigned char>(text[static_cast<std::size_t>(offset)]);
}

bool skipWhitespace(const std::string& text, std::int32_t& position) {
    while (isWhitespace(byteAt(text, position))) {
        ++position;
    }
    return byteAt(text, position) != 0;
}

// nameEnd is the offset of the last byte, not one past it: "ab=c" gives 0 and 1 and leaves the
// position at 2. With nothing but white space left, nameEnd is one before nameStart.
bool scanName(const std::string& text, Cursor& cursor) {
    std::int32_t at = cursor.position;
    if (!skipWhitespace(text, at)) {
        cursor.nameStart = at;
        cursor.position = at;
        cursor.nameEnd = at - 1;
        return false;
    }
    cursor.nameStart = at;
    std::int32_t last = at;
    // A delimiter in first place becomes a name of one byte, so the position still moves forward.
    if (!delimitsName(byteAt(text, at))) {
        while (byteAt(text, last + 1) != 0 && !delimitsName(byteAt(text, last + 1))) {
            ++last;
        }
    }
    cursor.nameEnd = last;
    cursor.position = last + 1;
    return true;
}

// token.name is not reset, so after text or white space it still holds what an earlier token put
// there.
int scanNode(const std::string& text, Cursor& cursor, Token& token) {
    token.start = cursor.position;
    token.flags = 0;
    if (byteAt(text, cursor.position) == 0) {
        token.length = 0;
        token.kind = kind::EndOfText;
        return kind::EndOfText;
    }
    return Scan(text, cursor, token).run();
}

}  // namespace vexa::fuzz::reference
