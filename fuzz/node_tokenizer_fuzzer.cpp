// libFuzzer target: the node tokenizer on any text (the input up to its first
// NUL). The text is cut with scanNode to EndOfText, from its start and from
// an offset that the input's last two bytes choose (the parse and the element
// text start the tokenizer within a text). The tokens must tile what they cut
// without gaps or overlaps, and the general machine
// (detail::scanNodeStepwise), cutting alongside from the same state, must
// give the same token and cursor every time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "xml/node_tokenizer.h"

namespace {

using vexa::xml::NodeToken;
using vexa::xml::NodeType;
using vexa::xml::ScanCursor;

struct Scan {
    ScanCursor cursor;
    NodeToken token;
    NodeType kind = NodeType::EndOfText;
};

void checkSameScan(const Scan& fast, const Scan& stepwise) {
    FUZZ_CHECK(fast.kind == stepwise.kind);
    FUZZ_CHECK(fast.token.kind == stepwise.token.kind);
    FUZZ_CHECK(fast.token.start == stepwise.token.start);
    FUZZ_CHECK(fast.token.length == stepwise.token.length);
    FUZZ_CHECK(fast.token.flags == stepwise.token.flags);
    FUZZ_CHECK(fast.token.name == stepwise.token.name);
    FUZZ_CHECK(fast.cursor.position == stepwise.cursor.position);
    FUZZ_CHECK(fast.cursor.nameStart == stepwise.cursor.nameStart);
    FUZZ_CHECK(fast.cursor.nameEnd == stepwise.cursor.nameEnd);
}

// The token starts where the previous one ended and the cursor moves to its
// end; only EndOfText is empty, and it lies at the end of the text. The one
// flag marks an empty start tag, or a document type declaration that holds
// one, since its inner markup writes the token as it goes; the declaration
// stays flagged when it turns into an Error token, cut off or cut short.
void checkTokenPlace(const Scan& scan, std::int32_t expectedStart, std::int32_t textLength) {
    const NodeToken& token = scan.token;
    FUZZ_CHECK(token.kind == scan.kind);
    FUZZ_CHECK(token.start == expectedStart);
    FUZZ_CHECK(scan.cursor.position == token.start + token.length);
    if (scan.kind == NodeType::EndOfText) {
        FUZZ_CHECK(token.length == 0);
        FUZZ_CHECK(token.start == textLength);
        return;
    }
    FUZZ_CHECK(token.length > 0);
    FUZZ_CHECK(token.start + token.length <= textLength);
    const bool mayBeEmpty =
        scan.kind == NodeType::ElementTag || scan.kind == NodeType::Doctype || scan.kind == NodeType::Error;
    FUZZ_CHECK(token.flags == 0 || (mayBeEmpty && token.flags == NodeToken::EmptyElement));
}

void cutWithBothMachines(const std::string& text, std::int32_t from) {
    const auto textLength = static_cast<std::int32_t>(text.size());
    Scan fast;
    Scan stepwise;
    fast.cursor = ScanCursor(text.c_str(), textLength);
    stepwise.cursor = ScanCursor(text.c_str());
    fast.cursor.position = stepwise.cursor.position = from;
    fast.token.name = stepwise.token.name = "(before the first token)";
    // Every token but the last holds at least one byte.
    const std::int32_t maxTokens = textLength - from + 1;
    std::int32_t expectedStart = from;
    for (std::int32_t tokens = 1;; ++tokens) {
        FUZZ_CHECK(tokens <= maxTokens);
        fast.kind = vexa::xml::scanNode(fast.cursor, fast.token);
        stepwise.kind = vexa::xml::detail::scanNodeStepwise(stepwise.cursor, stepwise.token);
        checkSameScan(fast, stepwise);
        checkTokenPlace(fast, expectedStart, textLength);
        if (fast.kind == NodeType::EndOfText) {
            return;
        }
        expectedStart += fast.token.length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = vexa::fuzz::textUpToFirstNul(data, size);
    cutWithBothMachines(text, 0);
    if (size >= 2) {
        const std::uint32_t choice = vexa::fuzz::twoBytesAt(data, size, size - 2);
        cutWithBothMachines(text, static_cast<std::int32_t>(choice % (text.size() + 1)));
    }
    return 0;
}
