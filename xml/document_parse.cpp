// Portable standard C++: this file includes no Windows header.
//
// The document parse: one pass over the tokens that builds the element tree,
// keeps the first error message and recovers from malformed input, followed by
// the document-level checks.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "tag_name_match.h"
#include "xml_document.h"

namespace vexa::xml {

namespace {

// The messages of the parse. Names are inserted in full, whatever their length.
std::string noStartTagMessage(std::string_view endTagName, std::int32_t endTagOffset) {
    return "No start tag for end tag '" + std::string(endTagName) + "' at offset " + std::to_string(endTagOffset);
}

std::string mismatchMessage(std::string_view endTagName, std::int32_t slashOffset, const std::string& startTagName,
                            std::int32_t startTagOffset) {
    return "End tag '" + std::string(endTagName) + "' at offset " + std::to_string(slashOffset) +
           " does not match start tag '" + startTagName + "' at offset " + std::to_string(startTagOffset);
}

std::string notEndedMessage(const std::string& startTagName, std::int32_t startTagOffset) {
    return "Element '" + startTagName + "' at offset " + std::to_string(startTagOffset) + " not ended";
}

// Documents that the record fields cannot represent are refused with one of these.
std::string startTagTooLongMessage(std::int32_t offset) {
    return "Start tag at offset " + std::to_string(offset) + " too long";
}

std::string endTagTooLongMessage(std::int32_t offset) {
    return "End tag at offset " + std::to_string(offset) + " too long";
}

std::string nestedTooDeeplyMessage(std::int32_t offset) {
    return "Element at offset " + std::to_string(offset) + " nested too deeply";
}

constexpr const char* emptyDocumentMessage = "Empty document";
constexpr const char* noRootElementMessage = "No root element";
constexpr const char* rootHasSiblingMessage = "Root element has sibling";

}  // namespace

namespace detail {

// The open start tags of one pass. The tokenizer writes each token straight
// into the first free entry, so an open element's start tag is never copied.
class TokenStack {
public:
    static constexpr std::int32_t initialCapacity = 6;

    TokenStack() : entries_(new NodeToken[initialCapacity]), capacity_(initialCapacity) {}

    NodeToken& operator[](std::int32_t index) { return entries_[static_cast<std::size_t>(index)]; }
    std::int32_t capacity() const { return capacity_; }

    void resize(std::int32_t newCapacity) {
        std::unique_ptr<NodeToken[]> grown(new NodeToken[static_cast<std::size_t>(newCapacity)]);
        std::move(entries_.get(), entries_.get() + capacity_, grown.get());
        entries_ = std::move(grown);
        capacity_ = newCapacity;
    }

    // 6, 18, 42, 90, ...
    void growIfFull(std::int32_t depth) {
        if (depth == capacity_) {
            resize(capacity_ * 2 + 6);
        }
    }

private:
    std::unique_ptr<NodeToken[]> entries_;
    std::int32_t capacity_;
};

// The pass over the tokens. `openElement_` receives new children; the stack
// entry at depth - 1 is its start tag.
class TreeBuilder {
public:
    TreeBuilder(XmlDocument& document, ElementIndex start, ScanCursor& cursor)
        : document_(document), cursor_(cursor), start_(start), openElement_(start),
          baseLevel_(record(start).level()) {}

    ElementIndex run() {
        cursor_.position = 0;
        document_.errorText_.clear();
        document_.limitExceeded_ = false;
        for (;;) {
            NodeToken& token = stack_[depth_];
            switch (scanNode(cursor_, token)) {
                case NodeType::ElementTag:
                    openElement(token);
                    break;
                case NodeType::ElementEndTag:
                    closeByEndTag(token);
                    break;
                case NodeType::Error:
                    markError();
                    keepFirstMessage([&token] { return token.name; });
                    break;
                case NodeType::EndOfText:
                    closeImplicitly(0, nullptr);
                    return firstElement_;
                default:
                    break;  // text, whitespace, CDATA, comments, declarations
            }
        }
    }

private:
    // What an end tag that closes elements implicitly contributes to the message.
    struct EndTagContext {
        std::string_view name;
        std::int32_t slashOffset;
    };

    ElementRecord& record(ElementIndex index) { return document_.table_.recordAt(index); }

    void markError() {
        record(start_).flags |= ElementRecord::documentErrorFlag;
        record(openElement_).flags |= ElementRecord::innerErrorFlag;
    }

    // Only the pass's first message is kept, so later ones are never formatted.
    template <typename MakeMessage>
    void keepFirstMessage(MakeMessage makeMessage) {
        if (document_.errorText_.empty()) {
            document_.errorText_ = makeMessage();
        }
    }

    // A limit message outranks every other one: the tree cannot hold the
    // document, and other messages may only follow from the skipped token.
    void rejectForLimit(const std::string& message) {
        markError();
        if (!document_.limitExceeded_) {
            document_.errorText_ = message;
            document_.limitExceeded_ = true;
        }
    }

    void openElement(const NodeToken& tag) {
        const std::uint32_t level = baseLevel_ + static_cast<std::uint32_t>(depth_);
        if (static_cast<std::uint32_t>(tag.length) > ElementRecord::maxStartTagLength) {
            rejectForLimit(startTagTooLongMessage(tag.start));
            return;
        }
        if (level > ElementRecord::maxLevel) {
            rejectForLimit(nestedTooDeeplyMessage(tag.start));
            return;
        }

        const ElementIndex element = takeRecord();
        appendChild(openElement_, element);
        ElementRecord& created = record(element);
        created.flags |= level;
        created.startOffset = tag.start;
        // Provisional until the element is closed; final for an empty element.
        created.tagLengths = ElementRecord::packTagLengths(static_cast<std::uint32_t>(tag.length), 0);
        created.totalLength = tag.length;
        if ((tag.flags & NodeToken::EmptyElement) != 0) {
            return;
        }
        ++depth_;
        stack_.growIfFull(depth_);  // `tag` may refer to the old stack from here on
        openElement_ = element;
    }

    ElementIndex takeRecord() {
        if (document_.recordCount_ == document_.table_.capacity()) {
            document_.reserveRecords(0);
        }
        const ElementIndex element = document_.recordCount_++;
        if (firstElement_ == 0) {
            firstElement_ = element;
        }
        return element;
    }

    // Constant time: a first child's previousSibling names the last child.
    void appendChild(ElementIndex parent, ElementIndex child) {
        ElementRecord& appended = record(child);
        appended.parentElement = parent;
        appended.nextSibling = 0;
        appended.firstChild = 0;
        ElementRecord& parentRecord = record(parent);
        if (parentRecord.firstChild == 0) {
            parentRecord.firstChild = child;
            appended.previousSibling = child;
            appended.flags = ElementRecord::firstChildFlag;
            return;
        }
        ElementRecord& first = record(parentRecord.firstChild);
        const ElementIndex last = first.previousSibling;
        record(last).nextSibling = child;
        appended.previousSibling = last;
        first.previousSibling = child;
        appended.flags = 0;
    }

    void closeByEndTag(const NodeToken& endTag) {
        if (static_cast<std::uint32_t>(endTag.length) > ElementRecord::maxEndTagLength) {
            rejectForLimit(endTagTooLongMessage(endTag.start));
            return;
        }
        // The end tag's name stays in the text; the tokenizer leaves its
        // bounds in the cursor rather than in the token.
        const std::string_view name = cursor_.name();
        std::int32_t matchedDepth = depth_;
        ElementIndex matched = openElement_;
        while (matchedDepth > 0 && !namesTag(stack_[matchedDepth - 1].name, name)) {
            --matchedDepth;
            matched = record(matched).parentElement;
        }
        if (matchedDepth == 0) {
            markError();
            keepFirstMessage([&] { return noStartTagMessage(name, endTag.start); });
            return;
        }

        ElementRecord& closed = record(matched);
        closed.totalLength = endTag.start + endTag.length - closed.startOffset;
        closed.tagLengths =
            ElementRecord::packTagLengths(closed.startTagLength(), static_cast<std::uint32_t>(endTag.length));
        if (matchedDepth < depth_) {
            const EndTagContext context{name, cursor_.nameStart - 1};
            closeImplicitly(matchedDepth, &context);
        }
        openElement_ = record(matched).parentElement;
        --depth_;
    }

    // Closes every open element above `keptDepth`, innermost first, lifting
    // the children of each behind it into its parent.
    void closeImplicitly(std::int32_t keptDepth, const EndTagContext* endTag) {
        if (depth_ <= keptDepth) {
            return;
        }
        record(start_).flags |= ElementRecord::documentErrorFlag;
        const std::int32_t openDepth = depth_;
        depth_ = keptDepth;
        for (std::int32_t entry = openDepth - 1; entry >= keptDepth; --entry) {
            const ElementIndex element = openElement_;
            ElementRecord& closed = record(element);
            const ElementIndex formerFirstChild = closed.firstChild;
            const ElementIndex parent = closed.parentElement;
            closed.tagLengths = ElementRecord::packTagLengths(closed.startTagLength(), 0);
            closed.totalLength = static_cast<std::int32_t>(closed.startTagLength());
            closed.flags |= ElementRecord::implicitEndFlag;
            closed.firstChild = 0;
            if (closed.hasFlag(ElementRecord::innerErrorFlag)) {
                closed.flags &= ~ElementRecord::innerErrorFlag;
                record(parent).flags |= ElementRecord::innerErrorFlag;
            }
            liftChildren(element, formerFirstChild, parent);
            openElement_ = parent;

            keepFirstMessage([&] {
                const std::string& startTagName = stack_[entry].name;
                const std::int32_t startOffset = record(element).startOffset;
                return endTag != nullptr ? mismatchMessage(endTag->name, endTag->slashOffset, startTagName, startOffset)
                                         : notEndedMessage(startTagName, startOffset);
            });
        }
    }

    // The closed element was its parent's last child, so its former children
    // follow it directly; they keep their level.
    void liftChildren(ElementIndex closedElement, ElementIndex formerFirstChild, ElementIndex parent) {
        if (formerFirstChild == 0) {
            return;
        }
        record(closedElement).nextSibling = formerFirstChild;
        record(formerFirstChild).previousSibling = closedElement;
        for (ElementIndex child = formerFirstChild; child != 0; child = record(child).nextSibling) {
            record(child).parentElement = parent;
        }
    }

    XmlDocument& document_;
    ScanCursor& cursor_;
    const ElementIndex start_;
    ElementIndex openElement_;
    const std::uint32_t baseLevel_;
    std::int32_t depth_ = 0;
    ElementIndex firstElement_ = 0;
    TokenStack stack_;
};

}  // namespace detail

ElementIndex XmlDocument::buildTree(ElementIndex start, ScanCursor& cursor) {
    return detail::TreeBuilder(*this, start, cursor).run();
}

bool XmlDocument::parseDocument() {
    resetPosition();
    recordCount_ = 1;
    reserveRecords(static_cast<std::int32_t>(text_.size() / 64 + 8));
    table_.recordAt(0) = ElementRecord{};

    if (text_.empty()) {
        errorText_ = emptyDocumentMessage;
    } else {
        ScanCursor cursor(text_.c_str());
        const ElementIndex first = buildTree(0, cursor);
        table_.recordAt(0).totalLength = static_cast<std::int32_t>(text_.size());
        // Document-level messages replace the pass's, but not a limit message.
        if (!limitExceeded_) {
            if (first <= 0) {
                errorText_ = noRootElementMessage;
            } else if (table_.recordAt(first).nextSibling != 0) {
                errorText_ = rootHasSiblingMessage;
            }
        }
    }

    resetPosition();
    return isValidDocument();
}

}  // namespace vexa::xml
