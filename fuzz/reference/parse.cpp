/*
 * Builds a flat array of linked element records from the token stream and settles the document's
 * error text and validity. The tree builder keeps a stack of open elements beside the index of the
 * element now collecting children; the two must change together. Start tags append a record, and
 * end tags close the innermost element whose name fits. Elements still open above that one, or at
 * the end of the text, are cut back to their start tags and their children move up. Record 0
 * stands for the document and is the parent of the top-level elements, so index 0 also serves as
 * "none" in the links.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/reference/document.h"
#include "fuzz/reference/tokenizer.h"

namespace vexa::fuzz::reference {

namespace {

constexpr int EndTagLengthShift = 22;
constexpr std::uint32_t StartTagLengthMask = (1u << EndTagLengthShift) - 1;
// The longest end tag whose length the record can hold, plus one. The start
// tag and level limits lie far beyond any fuzz input, so only this one is read.
constexpr std::int32_t EndTagLengthLimit = 1024;

// What the name of an end tag may leave over of a start tag's name.
constexpr std::string_view NameContinuations = " =/[]";

// The lengths share 32 bits, 22 for the start tag and 10 for the end tag: 5 and 6 pack to 5 + 6 *
// 4194304 = 25165829. An end tag of 1024 or more would lose its high bits, so closeByEndTag turns
// it away first.
std::uint32_t packTagLengths(std::uint32_t startTag, std::uint32_t endTag) {
    return startTag | (endTag << EndTagLengthShift);
}

std::string messageWithOffset(const char* pattern, std::int32_t offset) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, static_cast<int>(offset));
    return buffer;
}

// Names are inserted whole, so the message is put together piece by piece.
std::string quoted(const std::string& name) {
    return "'" + name + "'";
}

// The end tag's name must be a prefix of the start tag's, and what remains must begin with a
// continuation: </a> closes <a=b> but not <ab>. The empty name of </> closes nothing, because a
// start tag's name cannot begin with a continuation.
bool startTagNameEndsWith(const std::string& startTagName, const std::string& endTagName) {
    const std::size_t n = endTagName.size();
    if (startTagName.size() < n || startTagName.compare(0, n, endTagName) != 0) {
        return false;
    }
    return startTagName.size() == n || NameContinuations.find(startTagName[n]) != std::string_view::npos;
}

struct OpenElement {
    std::int32_t index;
    std::string name;
};

// One pass over the tokens, from record 0.
class TreeBuilder {
public:
    // Record 0 must already exist, since errors and top-level elements are written to it.
    explicit TreeBuilder(Document& document) : document_(document), text_(document.text) {}

    std::int32_t run() {
        Cursor cursor;
        Token token;
        for (;;) {
            const int tokenKind = scanNode(text_, cursor, token);
            if (tokenKind == kind::EndOfText) {
                closeImplicitly(0, nullptr, cursor);
                return first_;
            }
            if (tokenKind == kind::Error) {
                markError();
                keepFirstMessage(token.name);
            } else if (tokenKind == kind::StartTag) {
                openElement(token);
            } else if (tokenKind == kind::EndTag) {
                closeByEndTag(token, cursor);
            }
        }
    }

    bool limitExceeded() const { return limitExceeded_; }

private:
    // The reference is invalid after the next push_back on the records, so look the record up
    // again rather than holding on to it.
    Record& record(std::int32_t index) { return document_.records[static_cast<std::size_t>(index)]; }
    std::int32_t depth() const { return static_cast<std::int32_t>(open_.size()); }

    void markError() {
        // The document flag makes the result invalid; the inner flag shows which element was
        // collecting when the error came up.
        record(0).flags |= flag::DocumentError;
        record(collecting_).flags |= flag::InnerError;
    }

    void keepFirstMessage(const std::string& message) {
        if (document_.errorText.empty()) {
            document_.errorText = message;
        }
    }

    void openElement(const Token& token) {
        const auto c = static_cast<std::int32_t>(document_.records.size());
        document_.records.push_back(Record{});
        if (first_ == 0) {
            first_ = c;
        }
        record(c).parentElement = collecting_;
        record(c).nextSibling = 0;
        record(c).firstChild = 0;
        // This must come before the level is set, because appendChild assigns the flags instead of
        // adding to them.
        appendChild(c);
        // The depth is taken before the element itself is pushed, so a root element has level 0.
        record(c).flags |= static_cast<std::uint32_t>(depth()) & flag::LevelMask;
        record(c).startOffset = token.start;
        const auto startTagLength = static_cast<std::uint32_t>(token.length);
        // An empty element is not pushed and does not become the collecting one, so the next
        // element is its sibling.
        if ((token.flags & EmptyElementFlag) != 0) {
            record(c).tagLengths = packTagLengths(startTagLength, 0);
            record(c).totalLength = token.length;
            return;
        }
        record(c).tagLengths = packTagLengths(startTagLength, 0);
        open_.push_back(OpenElement{c, token.name});
        collecting_ = c;
    }

    // A first child's previousSibling holds the last child, which lets a child be appended without
    // walking the list. With children 1 and 2, record 1 points back to 2; adding 3 links 2 to 3
    // and points 1 back to 3.
    void appendChild(std::int32_t c) {
        const std::int32_t firstChild = record(collecting_).firstChild;
        if (firstChild == 0) {
            record(collecting_).firstChild = c;
            record(c).previousSibling = c;
            record(c).flags = flag::FirstChild;
            return;
        }
        const std::int32_t lastChild = record(firstChild).previousSibling;
        record(lastChild).nextSibling = c;
        record(c).previousSibling = lastChild;
        record(firstChild).previousSibling = c;
        record(c).flags = 0;
    }

    void closeByEndTag(const Token& token, const Cursor& cursor) {
        // The tag is dropped and its element stays open, to be closed by a later end tag or
        // implicitly. The first such message replaces an earlier one, and parseDocument then
        // leaves it in place.
        if (token.length >= EndTagLengthLimit) {
            markError();
            if (!limitExceeded_) {
                document_.errorText = messageWithOffset("End tag at offset %d too long", token.start);
                limitExceeded_ = true;
            }
            return;
        }
        const std::string name = cursor.nameEnd < cursor.nameStart
                                     ? std::string()
                                     : text_.substr(static_cast<std::size_t>(cursor.nameStart),
                                                    static_cast<std::size_t>(cursor.nameEnd - cursor.nameStart) + 1);
        std::int32_t matched = -1;
        // The search runs from the innermost element outwards, so in <a><a></a> the end tag closes
        // the second one.
        for (std::int32_t entry = depth() - 1; entry >= 0; --entry) {
            if (startTagNameEndsWith(open_[static_cast<std::size_t>(entry)].name, name)) {
                matched = entry;
                break;
            }
        }
        if (matched < 0) {
            markError();
            keepFirstMessage("No start tag for end tag " + quoted(name) +
                             messageWithOffset(" at offset %d", token.start));
            return;
        }
        const std::int32_t m = open_[static_cast<std::size_t>(matched)].index;
        record(m).totalLength = token.start + token.length - record(m).startOffset;
        record(m).tagLengths = packTagLengths(record(m).startTagLength(), static_cast<std::uint32_t>(token.length));
        // Elements inside the match must go first: this leaves the match on top of the stack for
        // the pop below. When the match is already on top, the call returns at once and no error
        // is marked.
        closeImplicitly(matched + 1, &name, cursor);
        open_.pop_back();
        collecting_ = record(m).parentElement;
    }

    // Closes every open element above depth k, innermost first, lifting its
    // children behind it into its parent. `endTagName` is null at the end of the text.
    void closeImplicitly(std::int32_t k, const std::string* endTagName, const Cursor& cursor) {
        if (depth() <= k) {
            return;
        }
        record(0).flags |= flag::DocumentError;
        while (depth() > k) {
            // The collecting element is the one on top of the stack, and being the newest child of
            // its parent it has no next sibling yet.
            const std::int32_t x = collecting_;
            const std::int32_t parent = record(x).parentElement;
            const std::int32_t oldFirstChild = record(x).firstChild;
            record(x).tagLengths = packTagLengths(record(x).startTagLength(), 0);
            // A total length equal to the start tag's length is how elementText recognizes an
            // element without content.
            record(x).totalLength = static_cast<std::int32_t>(record(x).startTagLength());
            record(x).flags |= flag::ImplicitEnd;
            record(x).firstChild = 0;
            // The content now belongs to the parent, so the mark for an error inside it moves
            // there too.
            if ((record(x).flags & flag::InnerError) != 0) {
                record(x).flags &= ~flag::InnerError;
                record(parent).flags |= flag::InnerError;
            }
            if (oldFirstChild != 0) {
                for (std::int32_t child = oldFirstChild; child != 0; child = record(child).nextSibling) {
                    record(child).parentElement = parent;
                }
                // In <a><b><c/></a>, b is cut back to its start tag and c becomes its next sibling
                // under a. The parent's last-child link still names b; that works because the
                // parent is closed too, or the text has ended, so nothing more is appended there.
                record(oldFirstChild).previousSibling = x;
                record(x).nextSibling = oldFirstChild;
            }
            collecting_ = parent;
            const std::string name = open_.back().name;
            open_.pop_back();
            if (endTagName != nullptr) {
                keepFirstMessage("End tag " + quoted(*endTagName) +
                                 messageWithOffset(" at offset %d", cursor.nameStart - 1) +
                                 " does not match start tag " + quoted(name) +
                                 messageWithOffset(" at offset %d", record(x).startOffset));
            } else {
                keepFirstMessage("Element " + quoted(name) + messageWithOffset(" at offset %d", record(x).startOffset) +
                                 " not ended");
            }
        }
    }

    Document& document_;
    const std::string& text_;
    std::vector<OpenElement> open_;
    std::int32_t collecting_ = 0;
    std::int32_t first_ = 0;
    bool limitExceeded_ = false;
};

// Valid means no error was marked and there is exactly one top-level element. Text outside that
// element does not count against it.
bool isValid(const Document& document) {
    const Record& top = document.records[0];
    if ((top.flags & flag::DocumentError) != 0 || top.firstChild == 0) {
        return false;
    }
    return document.records[static_cast<std::size_t>(top.firstChild)].nextSibling == 0;
}

}  // namespace

std::uint32_t Record::startTagLength() const {
    return tagLengths & StartTagLengthMask;
}
std::uint32_t Record::endTagLength() const {
    return tagLengths >> EndTagLengthShift;
}

Document parseDocument(const std::string& text) {
    Document document;
    document.text = text;
    // This takes index 0 before the first element can, and the early return for empty text still
    // hands back a document with that record.
    document.records.push_back(Record{});
    if (text.empty()) {
        document.errorText = "Empty document";
        return document;
    }
    TreeBuilder builder(document);
    const std::int32_t first = builder.run();
    document.records[0].totalLength = static_cast<std::int32_t>(text.size());
    // The root messages replace whatever the pass reported. For <a><b>, closing b reports it as
    // not ended, then closing a lifts b beside it, and the final text is "Root element has
    // sibling".
    if (!builder.limitExceeded()) {
        if (first <= 0) {
            document.errorText = "No root element";
        } else if (document.records[static_cast<std::size_t>(first)].nextSibling != 0) {
            document.errorText = "Root element has sibling";
        }
    }
    document.valid = isValid(document);
    return document;
}

}  // namespace vexa::fuzz::reference
