// The document parse: one pass over the tokens that builds the element tree,
// keeps the first error message and recovers from malformed input, followed by
// the document-level checks.
#include <string>
#include <string_view>
#include <vector>

#include "xml/common_tokens.h"
#include "xml/open_tags.h"
#include "xml/trailing_copy.h"
#include "xml/xml_document.h"

namespace vexa::xml {

namespace {

// The messages of the parse. Names are inserted in full, whatever their length.
std::string noStartTagMessage(std::string_view endTagName, std::int32_t endTagOffset) {
    return "No start tag for end tag '" + std::string(endTagName) + "' at offset " + std::to_string(endTagOffset);
}

std::string mismatchMessage(std::string_view endTagName, std::int32_t slashOffset, std::string_view startTagName,
                            std::int32_t startTagOffset) {
    return "End tag '" + std::string(endTagName) + "' at offset " + std::to_string(slashOffset) +
           " does not match start tag '" + std::string(startTagName) + "' at offset " + std::to_string(startTagOffset);
}

std::string notEndedMessage(std::string_view startTagName, std::int32_t startTagOffset) {
    return "Element '" + std::string(startTagName) + "' at offset " + std::to_string(startTagOffset) + " not ended";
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

constexpr const char* EmptyDocumentMessage = "Empty document";
constexpr const char* NoRootElementMessage = "No root element";
constexpr const char* RootHasSiblingMessage = "Root element has sibling";

}  // namespace

namespace detail {

// A tag as the tree needs it.
struct TagBounds {
    std::int32_t start;
    std::int32_t length;
    TagName name;
    bool empty;  // a start tag closed by "/>"
};

// The pass over the tokens. `openElement_` receives new children; the entry
// at depth - 1 of `openTags_` is its start tag.
class TreeBuilder {
public:
    TreeBuilder(XmlDocument& document, ElementIndex start, ScanCursor& cursor, TrailingCopy& copy)
        : document_(document), cursor_(cursor), copy_(copy), text_(cursor.text), start_(start), openElement_(start),
          baseLevel_(record(start).level()), firstRecord_(document.recordCount_), openTags_(cursor.text) {}

    ElementIndex run() {
        document_.errorText_.clear();
        document_.limitExceeded_ = false;
        // Text and whitespace leave no trace in the tree and are never in
        // error, and however the tokenizer cuts a stretch of them, the stretch
        // ends at the next "<" (a text's first byte never ends it) or at the
        // end of the text: the pass goes from one "<" to the next.
        for (std::int32_t position = nextMarkup(0); position < cursor_.textEnd;
             position = nextMarkup(cursor_.position)) {
            copy_.catchUpTo(position);
            if (closeInnermostAt(position)) {
                continue;
            }
            TagBounds tag;
            const NodeType kind = readMarkup(position, tag);
            if (kind == NodeType::ElementTag) {
                openElement(tag);
            } else if (kind == NodeType::ElementEndTag) {
                closeByEndTag(tag);
            }
            // Comments, CDATA sections, processing instructions and
            // declarations leave no trace in the tree.
        }
        cursor_.position = cursor_.textEnd;
        closeImplicitly(0, nullptr);
        // Records are taken in order, so the pass's first element, if it
        // made any, has the first record it took.
        return document_.recordCount_ > firstRecord_ ? firstRecord_ : 0;
    }

private:
    // What an end tag that closes elements implicitly contributes to the message.
    struct EndTagContext {
        std::string_view name;
        std::int32_t slashOffset;
    };

    ElementRecord& record(ElementIndex index) { return document_.table_.recordAt(index); }

    std::string_view nameOf(const TagName& name) const { return openTags_.nameOf(name); }

    std::int32_t nextMarkup(std::int32_t from) const {
        return findFirstOf<'<'>(reinterpret_cast<const unsigned char*>(text_), from, cursor_.textEnd);
    }

    // The usual end tag, which closes the innermost open element: the reader
    // recognises it by that element's name, which spares the search for the
    // name's end. False, with nothing changed, for any other markup, which
    // the tokenizer then reads.
    VEXA_XML_INLINE bool closeInnermostAt(std::int32_t position) {
        if (text_[position + 1] != '/' || openTags_.empty()) {
            return false;
        }
        CommonToken endTag;
        if (!CommonTokenReader(cursor_, position).readEndTagNamed(nameOf(openTags_.innermost()), endTag)) {
            return false;
        }
        const std::int32_t length = endTag.lastByte + 1 - position;
        if (!endTagFitsRecord(length)) {
            return false;
        }
        openElement_ = closeElement(openElement_, position, length);
        openTags_.pop();
        cursor_.position = endTag.lastByte + 1;
        return true;
    }

    // An end tag too long for its record's field is refused by closeByEndTag.
    static bool endTagFitsRecord(std::int32_t endTagLength) {
        return static_cast<std::uint32_t>(endTagLength) <= ElementRecord::MaxEndTagLength;
    }

    // The markup at `position`, as far as the tree needs it; the cursor moves past it.
    VEXA_XML_INLINE NodeType readMarkup(std::int32_t position, TagBounds& tag) {
        CommonToken read;
        if (!CommonTokenReader(cursor_, position).readMarkup(read)) {
            cursor_.position = position;
            return readWithGeneralMachine(tag);
        }
        cursor_.position = read.lastByte + 1;
        if (read.kind == NodeType::Error) {
            markError();
            keepFirstMessage([&] { return openingErrorMessage(read.errorSubject, position); });
            return read.kind;
        }
        tag = TagBounds{position, read.lastByte + 1 - position, TagName::bounded(read.nameStart, read.nameEnd),
                        read.empty};
        return read.kind;
    }

    // Markup that the common reader leaves; errors are taken here. Once a
    // message is kept, later ones are not even composed.
    NodeType readWithGeneralMachine(TagBounds& tag) {
        const ErrorMessages messages = document_.errorText_.empty() ? ErrorMessages::Composed : ErrorMessages::Skipped;
        const NodeType kind = scanNodeStepwise(cursor_, token_, messages);
        switch (kind) {
            case NodeType::ElementTag:
                // The token holds a copy of the name, which stands right
                // after the "<"; the tree keeps the name in place.
                tag = TagBounds{token_.start, token_.length,
                                TagName{token_.start + 1, static_cast<std::int32_t>(token_.name.size())},
                                (token_.flags & NodeToken::EmptyElement) != 0};
                break;
            case NodeType::ElementEndTag:
                // The tokenizer leaves an end tag's name in the cursor.
                tag =
                    TagBounds{token_.start, token_.length, TagName::bounded(cursor_.nameStart, cursor_.nameEnd), false};
                break;
            case NodeType::Error:
                markError();
                keepFirstMessage([this] { return token_.name; });
                break;
            default: break;
        }
        return kind;
    }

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
    // Only the first is formatted: a document may exceed a limit at every tag.
    template <typename MakeMessage>
    void rejectForLimit(MakeMessage makeMessage) {
        markError();
        if (!document_.limitExceeded_) {
            document_.errorText_ = makeMessage();
            document_.limitExceeded_ = true;
        }
    }

    VEXA_XML_INLINE void openElement(const TagBounds& tag) {
        const std::uint32_t level = baseLevel_ + static_cast<std::uint32_t>(openTags_.size());
        if (static_cast<std::uint32_t>(tag.length) > ElementRecord::MaxStartTagLength ||
            level > ElementRecord::MaxLevel) {
            refuseStartTag(tag, level);
            return;
        }

        const ElementIndex element = takeRecord();
        appendChild(element, tag, level);
        // An empty element is complete; any other stays open. Empty or not
        // is as good as random in many documents, so both take one path:
        // what an empty element writes above the top is never read.
        const bool opened = !tag.empty;
        openTags_.pushIf(tag.name, opened);
        openElement_ = opened ? element : openElement_;
    }

    void refuseStartTag(const TagBounds& tag, std::uint32_t level) {
        if (static_cast<std::uint32_t>(tag.length) > ElementRecord::MaxStartTagLength) {
            rejectForLimit([&] { return startTagTooLongMessage(tag.start); });
        } else if (level > ElementRecord::MaxLevel) {
            rejectForLimit([&] { return nestedTooDeeplyMessage(tag.start); });
        }
    }

    ElementIndex takeRecord() {
        if (document_.recordCount_ == document_.table_.capacity()) {
            document_.reserveRecords(0);
        }
        return document_.recordCount_++;
    }

    // The new record, as the last child of the open element. Constant time:
    // a first child's previousSibling names the last child.
    VEXA_XML_INLINE void appendChild(ElementIndex element, const TagBounds& tag, std::uint32_t level) {
        // The lengths are provisional until the element is closed, and final
        // for an empty element.
        ElementRecord created{
            tag.start, tag.length,   ElementRecord::packTagLengths(static_cast<std::uint32_t>(tag.length), 0),
            level,     openElement_, 0,
            0,         element};
        ElementRecord& parent = record(openElement_);
        if (parent.firstChild == 0) {
            parent.firstChild = element;
            created.flags |= ElementRecord::firstChildFlag;
        } else {
            ElementRecord& first = record(parent.firstChild);
            created.previousSibling = first.previousSibling;
            record(created.previousSibling).nextSibling = element;
            first.previousSibling = element;
        }
        record(element) = created;
    }

    // The general rule, for the end tags that closeInnermostAt leaves: the end
    // tag closes the innermost open element that it names, and every element
    // opened after it implicitly.
    void closeByEndTag(const TagBounds& endTag) {
        if (!endTagFitsRecord(endTag.length)) {
            rejectForLimit([&] { return endTagTooLongMessage(endTag.start); });
            return;
        }
        const std::string_view name = nameOf(endTag.name);
        const auto matchedDepth = static_cast<std::int32_t>(openTags_.depthNamedBy(name));
        if (matchedDepth == 0) {
            markError();
            keepFirstMessage([&] { return noStartTagMessage(name, endTag.start); });
            return;
        }

        // Every element passed on the way down is closed below, so the walk
        // costs no more than the closes.
        ElementIndex matched = openElement_;
        for (auto depth = static_cast<std::int32_t>(openTags_.size()); depth > matchedDepth; --depth) {
            matched = record(matched).parentElement;
        }
        const ElementIndex parent = closeElement(matched, endTag.start, endTag.length);
        if (matchedDepth < static_cast<std::int32_t>(openTags_.size())) {
            // The message names the "/", which follows the "<".
            const EndTagContext context{name, endTag.start + 1};
            closeImplicitly(matchedDepth, &context);
        }
        openElement_ = parent;
        openTags_.pop();
    }

    // Gives the element its end tag; answers its parent.
    ElementIndex closeElement(ElementIndex element, std::int32_t endTagStart, std::int32_t endTagLength) {
        ElementRecord& closed = record(element);
        closed.totalLength = endTagStart + endTagLength - closed.startOffset;
        closed.tagLengths =
            ElementRecord::packTagLengths(closed.startTagLength(), static_cast<std::uint32_t>(endTagLength));
        return closed.parentElement;
    }

    // Closes every open element above `keptDepth`, innermost first, lifting
    // the children of each behind it into its parent.
    void closeImplicitly(std::int32_t keptDepth, const EndTagContext* endTag) {
        const auto openDepth = static_cast<std::int32_t>(openTags_.size());
        if (openDepth <= keptDepth) {
            return;
        }
        record(start_).flags |= ElementRecord::documentErrorFlag;
        ElementIndex outermostClosed = openElement_;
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
            liftChildren(element, formerFirstChild);
            openElement_ = parent;
            outermostClosed = element;

            keepFirstMessage([&] {
                const std::string_view startTagName = nameOf(openTags_[static_cast<std::size_t>(entry)]);
                const std::int32_t startOffset = record(element).startOffset;
                return endTag != nullptr ? mismatchMessage(endTag->name, endTag->slashOffset, startTagName, startOffset)
                                         : notEndedMessage(startTagName, startOffset);
            });
        }
        openTags_.truncate(static_cast<std::size_t>(keptDepth));
        adoptLiftedChildren(outermostClosed, openElement_);
    }

    // The closed element was its parent's last child, so its former children
    // follow it directly; they keep their level. Their parent is settled
    // later, once for the whole close (adoptLiftedChildren): setting it at
    // every level would walk the same children again at each.
    void liftChildren(ElementIndex closedElement, ElementIndex formerFirstChild) {
        if (formerFirstChild == 0) {
            return;
        }
        record(closedElement).nextSibling = formerFirstChild;
        record(formerFirstChild).previousSibling = closedElement;
    }

    // Every element that one implicit close lifted, at whatever level, now
    // follows the outermost closed element in the chain of the element that
    // stays open, which is their parent from now on. That element is closed
    // by an end tag of its own or is the pass's start record, so none of them
    // is lifted again, and each element is walked here at most once per pass.
    void adoptLiftedChildren(ElementIndex outermostClosed, ElementIndex parent) {
        for (ElementIndex child = record(outermostClosed).nextSibling; child != 0; child = record(child).nextSibling) {
            record(child).parentElement = parent;
        }
    }

    XmlDocument& document_;
    ScanCursor& cursor_;
    TrailingCopy& copy_;
    const char* const text_;
    const ElementIndex start_;
    ElementIndex openElement_;
    const std::uint32_t baseLevel_;
    const ElementIndex firstRecord_;  // the record the pass's first element takes
    OpenTagStack openTags_;
    NodeToken token_;  // for the tokens that the general tokenizer reads
};

}  // namespace detail

ElementIndex XmlDocument::buildTree(ElementIndex start, ScanCursor& cursor, detail::TrailingCopy& copy) {
    return detail::TreeBuilder(*this, start, cursor, copy).run();
}

// The pass reads the text where `text` says, which holds the same bytes as
// text_ will once the parse returns.
bool XmlDocument::parseDocument(detail::TrailingCopy& text) {
    resetPosition();
    recordCount_ = 1;
    reserveRecords(text.length() / 64 + 8);
    table_.recordAt(0) = ElementRecord{};

    if (text.length() == 0) {
        errorText_ = EmptyDocumentMessage;
    } else {
        ScanCursor cursor(text.source(), text.length());
        const ElementIndex first = buildTree(0, cursor, text);
        table_.recordAt(0).totalLength = text.length();
        // Document-level messages replace the pass's, but not a limit message.
        if (!limitExceeded_) {
            if (first <= 0) {
                errorText_ = NoRootElementMessage;
            } else if (table_.recordAt(first).nextSibling != 0) {
                errorText_ = RootHasSiblingMessage;
            }
        }
    }

    resetPosition();
    return isValidDocument();
}

}  // namespace vexa::xml
