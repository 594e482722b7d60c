// A plain, byte-by-byte reading of the node tokenizer's rules, kept apart from
// the reader so that the fuzz targets can hold the reader's tokens, cursor
// and messages against it. It shares no code with the reader: not its token
// kinds, not its byte rules. Slow on purpose; every state is spelled out.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::fuzz::reference {

// Token kinds, by the numbers the reader returns.
namespace kind {
inline constexpr int EndOfText = -2;
inline constexpr int Error = -1;
inline constexpr int EndTag = 0;
inline constexpr int StartTag = 1;
inline constexpr int Text = 2;
inline constexpr int Whitespace = 4;
inline constexpr int CdataSection = 8;
inline constexpr int ProcessingInstruction = 16;
inline constexpr int Comment = 32;
inline constexpr int Doctype = 64;
}  // namespace kind

// A start tag closed by "/>".
inline constexpr std::uint32_t EmptyElementFlag = 0x10000;

struct Cursor {
    std::int32_t nameStart = 0;
    std::int32_t nameEnd = -1;
    std::int32_t position = 0;
};

// Like the reader's, the name outlives a call that does not write it.
struct Token {
    int kind = kind::EndOfText;
    std::int32_t start = 0;
    std::int32_t length = 0;
    std::uint32_t flags = 0;
    std::string name;
};

// Space, tab, line feed and carriage return; nothing else.
bool isWhitespace(unsigned char c);

// The byte at `offset`, or 0 at and beyond the end: the text's terminating NUL.
unsigned char byteAt(const std::string& text, std::int32_t offset);

bool skipWhitespace(const std::string& text, std::int32_t& position);
bool scanName(const std::string& text, Cursor& cursor);
int scanNode(const std::string& text, Cursor& cursor, Token& token);

}  // namespace vexa::fuzz::reference
