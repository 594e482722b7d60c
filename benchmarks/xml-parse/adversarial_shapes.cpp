#include "benchmarks/xml-parse/adversarial_shapes.h"

#include <algorithm>
#include <string_view>

namespace vexa::bench {
namespace {

// Below the reader's 65536 levels, so that every level gets a record.
constexpr std::size_t ClosedNestingDepth = 60000;
// Open elements that one mismatched end tag closes at once.
constexpr int ElementsClosedAtOnce = 1000;
// Attributes of one start tag: far below the reader's start tag limit of 2^22 bytes.
constexpr int AttributesPerTag = 5000;

// `piece` appended until the text holds at least `targetBytes`.
void fill(std::string& text, std::string_view piece, std::size_t targetBytes) {
    text.reserve(targetBytes + piece.size());
    while (text.size() < targetBytes) {
        text += piece;
    }
}

// `prefix`, then `piece` over and over up to `targetBytes`.
std::string filledAfter(std::string prefix, std::string_view piece, std::size_t targetBytes) {
    fill(prefix, piece, targetBytes);
    return prefix;
}

std::string repeatedInRoot(std::string_view piece, std::size_t targetBytes) {
    return filledAfter("<r>", piece, targetBytes) + "</r>";
}

// <a><a><a>... never closed: at the end every level is closed implicitly.
std::string deepUnclosedNesting(std::size_t targetBytes) {
    return filledAfter("", "<a>", targetBytes);
}

// <r><a></b><a></b>...: each a stays open, and each </b> names none of them.
std::string strayEndTagAfterEachStartTag(std::size_t targetBytes) {
    return filledAfter("<r>", "<a></b>", targetBytes);
}

// Start tags for half the text, then end tags that name none of them.
std::string startTagsThenStrayEndTags(std::size_t targetBytes) {
    std::string text;
    fill(text, "<a>", targetBytes / 2);
    fill(text, "</b>", targetBytes);
    return text;
}

// Blocks of nesting as deep as the reader takes, each closed properly.
std::string deepClosedNesting(std::size_t targetBytes) {
    std::string text = "<r>";
    text.reserve(targetBytes + 7 * ClosedNestingDepth);
    while (text.size() < targetBytes) {
        const std::size_t depth = std::min(ClosedNestingDepth, (targetBytes - text.size()) / 7 + 1);
        for (std::size_t level = 0; level < depth; ++level) {
            text += "<a>";
        }
        for (std::size_t level = 0; level < depth; ++level) {
            text += "</a>";
        }
    }
    return text + "</r>";
}

// An end tag that matches below many open elements, which it closes and
// whose children it lifts, over and over.
std::string endTagClosingManyAtOnce(std::size_t targetBytes) {
    std::string block = "<m>";
    for (int element = 0; element < ElementsClosedAtOnce; ++element) {
        block += "<a><b/>";
    }
    return repeatedInRoot(block + "</m>", targetBytes);
}

std::string ltWithoutName(std::size_t targetBytes) {
    return repeatedInRoot("< ", targetBytes);
}

std::string unterminatedComment(std::size_t targetBytes) {
    return filledAfter("<r><!--", "a->b- ", targetBytes);
}

std::string unterminatedCDataSection(std::size_t targetBytes) {
    return filledAfter("<r><![CDATA[", "a]>b] ", targetBytes);
}

// Start tags of some 60 KB, values in both kinds of quotes with ">" inside.
std::string longAttributeRuns(std::size_t targetBytes) {
    std::string tag = "<e";
    for (int attribute = 0; attribute < AttributesPerTag; ++attribute) {
        tag += " k=\"v>\" m='w'";
    }
    return repeatedInRoot(tag + "/>", targetBytes);
}

std::string unknownReferences(std::size_t targetBytes) {
    return repeatedInRoot("<t>&unknown;&#xZ;&#;&bogus</t>", targetBytes);
}

// Each of the four wrong openings in turn.
std::string errorAtEveryTag(std::size_t targetBytes) {
    return repeatedInRoot("<1/><!x><!-x><![x>", targetBytes);
}

// Errors that the general machine reads: a wrong tag inside a document type
// declaration, and a declaration opened inside another.
std::string errorInEveryDeclaration(std::size_t targetBytes) {
    return repeatedInRoot("<!DOCTYPE x [<1]><!D<!D>", targetBytes);
}

}  // namespace

std::vector<AdversarialShape> adversarialShapes() {
    return {
        {"deep unclosed nesting", deepUnclosedNesting},
        {"stray end tag after each start tag", strayEndTagAfterEachStartTag},
        {"start tags, then as many stray end tags", startTagsThenStrayEndTags},
        {"deep nesting, properly closed", deepClosedNesting},
        {"end tag closing 1000 open elements", endTagClosingManyAtOnce},
        {"many < without a name", ltWithoutName},
        {"unterminated comment", unterminatedComment},
        {"unterminated CDATA section", unterminatedCDataSection},
        {"long attribute runs", longAttributeRuns},
        {"many unknown references", unknownReferences},
        {"an error at every tag", errorAtEveryTag},
        {"an error in every document type declaration", errorInEveryDeclaration},
    };
}

}  // namespace vexa::bench
