// libFuzzer target: the node tokenizer on any text (the input up to its first
// NUL). The text is cut with scanNode to EndOfText, from its start and from
// an offset that the input's last two bytes choose (the parse and the element
// text start the tokenizer within a text). At every step the reader's two
// machines (scanNode and detail::scanNodeStepwise) and the reference model
// (fuzz/reference/tokenizer.h), cutting alongside from the same state, must
// give the same token, message, cursor and name bounds, and each token's
// bytes must be of its kind, so that a rule both machines share cannot go
// wrong unseen. At the chosen offset, scanName and skipWhitespace must agree
// with the model as well.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/reference/tokenizer.h"
#include "xml/node_tokenizer.h"

namespace {

namespace model = vexa::fuzz::reference;
using vexa::xml::NodeToken;
using vexa::xml::NodeType;
using vexa::xml::ScanCursor;

struct Scan {
    ScanCursor cursor{""};
    NodeToken token;
    NodeType kind = NodeType::EndOfText;
};

struct ModelScan {
    model::Cursor cursor;
    model::Token token;
    int kind = model::kind::EndOfText;
};

void checkSameScan(const Scan& reader, const ModelScan& expected) {
    FUZZ_CHECK_SAME(static_cast<int>(reader.kind), expected.kind);
    FUZZ_CHECK_SAME(static_cast<int>(reader.token.kind), expected.token.kind);
    FUZZ_CHECK_SAME(reader.token.start, expected.token.start);
    FUZZ_CHECK_SAME(reader.token.length, expected.token.length);
    FUZZ_CHECK_SAME(reader.token.flags, expected.token.flags);
    FUZZ_CHECK_SAME(reader.token.name, expected.token.name);
    FUZZ_CHECK_SAME(reader.cursor.position, expected.cursor.position);
    FUZZ_CHECK_SAME(reader.cursor.nameStart, expected.cursor.nameStart);
    FUZZ_CHECK_SAME(reader.cursor.nameEnd, expected.cursor.nameEnd);
}

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view bytes, std::string_view suffix) {
    return bytes.size() >= suffix.size() && bytes.substr(bytes.size() - suffix.size()) == suffix;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes from `from` up to the first one that ends a tag name.
std::string_view nameFrom(std::string_view bytes, std::size_t from) {
    std::size_t end = from;
    while (end < bytes.size() && !isSpace(bytes[end]) && bytes[end] != '/' && bytes[end] != '>') {
        ++end;
    }
    return bytes.substr(from, end - from);
}

bool opensStartTag(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 'a';
}

bool endsText(std::string_view text, std::size_t end) {
    return end == text.size() || text[end] == '<';
}

// What each kind's bytes must look like, told from the kinds' definitions
// rather than from the machine's states; a token cut off by the end of the
// text is an Error, so every other markup token is complete.
void checkTokenBytes(const std::string& text, const Scan& scan) {
    const std::string_view whole(text);
    const std::string_view bytes =
        whole.substr(static_cast<std::size_t>(scan.token.start), static_cast<std::size_t>(scan.token.length));
    const std::size_t end = static_cast<std::size_t>(scan.token.start) + static_cast<std::size_t>(scan.token.length);
    switch (scan.kind) {
        case NodeType::Comment:
            FUZZ_CHECK(startsWith(bytes, "<!--") && endsWith(bytes, "-->"));
            FUZZ_CHECK(bytes.find("-->", 2) == bytes.size() - 3);
            break;
        case NodeType::CDataSection:
            FUZZ_CHECK(startsWith(bytes, "<![C") && endsWith(bytes, "]]>") && bytes.size() >= 7);
            FUZZ_CHECK(bytes.find("]]>", 4) == bytes.size() - 3);
            break;
        case NodeType::ProcessingInstruction:
            FUZZ_CHECK(startsWith(bytes, "<?") && endsWith(bytes, "?>") && bytes.size() >= 3);
            FUZZ_CHECK(bytes.find("?>", 2) == bytes.size() - 2 || bytes.size() == 3);
            FUZZ_CHECK(scan.token.name == nameFrom(bytes, 2));
            break;
        case NodeType::ElementTag:
            FUZZ_CHECK(bytes.size() >= 3 && bytes[0] == '<' && opensStartTag(bytes[1]) && endsWith(bytes, ">"));
            FUZZ_CHECK(scan.token.name == nameFrom(bytes, 1));
            if ((scan.token.flags & NodeToken::EmptyElement) != 0) {
                FUZZ_CHECK(endsWith(bytes, "/>") && bytes.size() >= 4);
            }
            break;
        case NodeType::ElementEndTag:
            FUZZ_CHECK(startsWith(bytes, "</") && endsWith(bytes, ">"));
            FUZZ_CHECK(bytes.find('>') == bytes.size() - 1);
            FUZZ_CHECK(scan.cursor.nameStart == scan.token.start + 2);
            FUZZ_CHECK(scan.cursor.name() == nameFrom(bytes, 2));
            break;
        case NodeType::Doctype:
            FUZZ_CHECK(startsWith(bytes, "<!") && endsWith(bytes, ">") && bytes.size() >= 4);
            FUZZ_CHECK(std::string_view("DEAN").find(bytes[2]) != std::string_view::npos);
            break;
        case NodeType::Whitespace:
            for (const char c : bytes) {
                FUZZ_CHECK(isSpace(c));
            }
            FUZZ_CHECK(endsText(whole, end));
            break;
        case NodeType::Text: {
            // Leading white space, then character data up to a "<", the end of
            // the text, or through the first ">" after its first byte.
            FUZZ_CHECK(bytes.find('<') == std::string_view::npos);
            std::size_t first = 0;
            while (first < bytes.size() && isSpace(bytes[first])) {
                ++first;
            }
            FUZZ_CHECK(first < bytes.size());
            const std::size_t closing = bytes.find('>', first + 1);
            FUZZ_CHECK(closing == std::string_view::npos ? endsText(whole, end) : closing == bytes.size() - 1);
            break;
        }
        case NodeType::Error:
            FUZZ_CHECK(bytes[0] == '<');
            if (end < text.size()) {
                FUZZ_CHECK(startsWith(scan.token.name, "Incorrect "));
                FUZZ_CHECK(endsWith(bytes, ">") || text[end] == '<');
            } else {
                FUZZ_CHECK(endsWith(scan.token.name, " unterminated") || startsWith(scan.token.name, "Incorrect "));
                if (!endsWith(bytes, ">")) {
                    FUZZ_CHECK(endsWith(scan.token.name, " unterminated"));
                }
            }
            break;
        case NodeType::EndOfText: break;
    }
}

void cutAlongside(const std::string& text, std::int32_t from) {
    const auto textLength = static_cast<std::int32_t>(text.size());
    Scan fast;
    Scan stepwise;
    ModelScan expected;
    fast.cursor = ScanCursor(text.c_str(), textLength);
    stepwise.cursor = ScanCursor(text.c_str());
    fast.cursor.position = stepwise.cursor.position = expected.cursor.position = from;
    fast.token.name = stepwise.token.name = expected.token.name = "(before the first token)";
    // Every token but the last holds at least one byte.
    const std::int32_t maxTokens = textLength - from + 1;
    std::int32_t expectedStart = from;
    for (std::int32_t tokens = 1;; ++tokens) {
        FUZZ_CHECK(tokens <= maxTokens);
        fast.kind = vexa::xml::scanNode(fast.cursor, fast.token);
        stepwise.kind = vexa::xml::detail::scanNodeStepwise(stepwise.cursor, stepwise.token);
        expected.kind = model::scanNode(text, expected.cursor, expected.token);
        checkSameScan(fast, expected);
        checkSameScan(stepwise, expected);
        // The tokens tile the text.
        FUZZ_CHECK(fast.token.start == expectedStart);
        if (fast.kind == NodeType::EndOfText) {
            FUZZ_CHECK(fast.token.start == textLength);
            return;
        }
        FUZZ_CHECK(fast.token.length > 0);
        checkTokenBytes(text, fast);
        expectedStart += fast.token.length;
    }
}

void checkNameScanAt(const std::string& text, std::int32_t from) {
    ScanCursor cursor(text.c_str());
    cursor.position = from;
    model::Cursor expected;
    expected.position = from;
    FUZZ_CHECK_SAME(vexa::xml::scanName(cursor), model::scanName(text, expected));
    FUZZ_CHECK_SAME(cursor.position, expected.position);
    FUZZ_CHECK_SAME(cursor.nameStart, expected.nameStart);
    FUZZ_CHECK_SAME(cursor.nameEnd, expected.nameEnd);

    std::int32_t position = from;
    std::int32_t expectedPosition = from;
    FUZZ_CHECK_SAME(vexa::xml::skipWhitespace(text.c_str(), position), model::skipWhitespace(text, expectedPosition));
    FUZZ_CHECK_SAME(position, expectedPosition);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = vexa::fuzz::textUpToFirstNul(data, size);
    cutAlongside(text, 0);
    checkNameScanAt(text, 0);
    if (size >= 2) {
        const std::uint32_t choice = vexa::fuzz::twoBytesAt(data, size, size - 2);
        const auto from = static_cast<std::int32_t>(choice % (text.size() + 1));
        cutAlongside(text, from);
        checkNameScanAt(text, from);
    }
    return 0;
}
