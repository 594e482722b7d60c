// The node tokenizer cuts a NUL-terminated document text into node tokens. It
// follows only as much syntax as it needs to find where a token ends, never
// copies or changes the text, and never gives up: malformed or cut-off markup
// becomes an Error token that carries its message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::xml {

// Token kinds. The positive values are single bits so that sets of kinds are
// masks; Error, with all bits set, belongs to every set.
enum class NodeType : std::int32_t {
    EndOfText = -2,
    Error = -1,
    ElementEndTag = 0,
    ElementTag = 1,
    Text = 2,
    Whitespace = 4,
    CDataSection = 8,
    ProcessingInstruction = 16,
    Comment = 32,
    Doctype = 64,
};

// The tokenizer's place in one text; owned by the caller. A cursor is always
// made over its text, so that its end is known.
struct ScanCursor {
    std::int32_t nameStart = 0;  // first byte of the name most recently delimited
    std::int32_t nameEnd = -1;   // its last byte, inclusive; nameStart - 1 when empty
    std::int32_t position = 0;   // next byte to read
    const char* text = nullptr;  // not owned; must not change while the cursor is in use
    // Offset of the text's terminating NUL, so that runs of bytes can be
    // crossed in blocks without reading beyond it.
    std::int32_t textEnd = 0;

    // Measures the text once.
    explicit ScanCursor(const char* documentText);
    // `length` must be the text's length, as strlen gives it.
    ScanCursor(const char* documentText, std::int32_t length) : text(documentText), textEnd(length) {}

    // The name most recently delimited, in place in the text; empty when none.
    std::string_view name() const {
        if (nameEnd < nameStart) {
            return {};
        }
        return std::string_view(text + nameStart, static_cast<std::size_t>(nameEnd - nameStart + 1));
    }
};

// The result of one scanNode call, filled in place so that callers can reuse it.
struct NodeToken {
    static constexpr std::uint32_t EmptyElement = 0x10000;  // an ElementTag closed by "/>"

    NodeType kind = NodeType::EndOfText;
    std::int32_t start = 0;
    std::int32_t length = 0;  // 0 only with EndOfText
    std::uint32_t flags = 0;
    std::string name;  // tag name, processing instruction target or error message
};

// Whitespace here is exactly space, tab, line feed and carriage return.
inline bool isXmlWhitespace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Moves `position` over whitespace; false when only whitespace was left.
bool skipWhitespace(const char* text, std::int32_t& position);

// Delimits the name at or after the cursor's position in place; false when
// only whitespace remains.
bool scanName(ScanCursor& cursor);

// Reads the token that starts at the cursor's position and moves past it.
NodeType scanNode(ScanCursor& cursor, NodeToken& token);

namespace detail {
// Whether an Error token's message is composed. A caller that keeps only the
// first message of a text asks for the others without: composing one costs
// more than reading the token, and a text may hold an error at every tag.
enum class ErrorMessages { Composed, Skipped };

// The message of an Error token whose opening is wrong, as both readers of
// markup report it.
std::string openingErrorMessage(const char* subject, std::int32_t offset);

// scanNode's general machine, which follows every byte through every state.
// scanNode crosses the common tokens in runs and hands the rest (document
// type declarations, malformed and cut-off markup) to this; for every input
// both give the same token, cursor and message. With ErrorMessages::Skipped
// an Error token's `name` is left empty; everything else is the same.
NodeType scanNodeStepwise(ScanCursor& cursor, NodeToken& token, ErrorMessages messages = ErrorMessages::Composed);
}  // namespace detail

}  // namespace vexa::xml
