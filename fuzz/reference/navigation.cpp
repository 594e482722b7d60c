/*
 * Walks the parsed element records by index, with 0 standing for no element. The position is a
 * parent, a current element and a child of that current element, plus a node kind that is 1 while
 * an element is current. Both searches go forward through findFollowingElement, and entering or
 * leaving shifts the three indexes by one level.
 */
#include <cstring>
#include <string_view>

#include "fuzz/reference/document.h"
#include "fuzz/reference/tokenizer.h"

namespace vexa::fuzz::reference {

namespace {

// What may follow a tag name in a search name; the rest is not read.
constexpr std::string_view SearchNameContinuations = " =/[]";

}  // namespace

// The view points into document.text and is valid no longer than that text. scanName stops at "=",
// so the element written <a=b> is named "a" here.
std::string_view tagName(const Document& document, std::int32_t index) {
    Cursor cursor;
    cursor.position = document.records[static_cast<std::size_t>(index)].startOffset + 1;
    scanName(document.text, cursor);
    if (cursor.nameEnd < cursor.nameStart) {
        return {};
    }
    return std::string_view(document.text)
        .substr(static_cast<std::size_t>(cursor.nameStart),
                static_cast<std::size_t>(cursor.nameEnd - cursor.nameStart) + 1);
}

const Record& Navigator::record(std::int32_t index) const {
    return document_.records[static_cast<std::size_t>(index)];
}

// The tag must be a prefix of the wanted name, followed by its end or a continuation: "a/b" and
// "a[1]" match tag "a", "ab" does not.
bool Navigator::nameMatches(std::int32_t index, const char* name) const {
    const std::string_view tag = tagName(document_, index);
    const std::string_view wanted(name);
    if (wanted.size() < tag.size() || wanted.substr(0, tag.size()) != tag) {
        return false;
    }
    return wanted.size() == tag.size() || SearchNameContinuations.find(wanted[tag.size()]) != std::string_view::npos;
}

std::int32_t Navigator::findFollowingElement(std::int32_t parent, std::int32_t after, const char* name) const {
    // With no element to start after, the search begins at the parent's first child.
    std::int32_t candidate = after != 0 ? record(after).nextSibling : record(parent).firstChild;
    if (name == nullptr || name[0] == '\0') {
        return candidate;
    }
    for (; candidate != 0; candidate = record(candidate).nextSibling) {
        if (nameMatches(candidate, name)) {
            return candidate;
        }
    }
    return 0;
}

bool Navigator::findElement(const char* name) {
    const std::int32_t found = findFollowingElement(parentIndex_, currentIndex_, name);
    if (found == 0) {
        return false;
    }
    currentIndex_ = found;
    parentIndex_ = record(found).parentElement;
    childIndex_ = 0;
    nodeKind_ = 1;
    return true;
}

bool Navigator::findChildElement(const char* name) {
    // The element picked here stays current even when the child search below fails.
    if (currentIndex_ == 0) {
        findElement(nullptr);
    }
    // A level without elements below the top: the reader finds nothing there
    // rather than searching the top level.
    if (currentIndex_ == 0) {
        return false;
    }
    const std::int32_t found = findFollowingElement(currentIndex_, childIndex_, name);
    if (found == 0) {
        return false;
    }
    const std::int32_t parent = record(found).parentElement;
    childIndex_ = found;
    currentIndex_ = parent;
    parentIndex_ = parent != 0 ? record(parent).parentElement : 0;
    nodeKind_ = parent != 0 ? 1 : 0;
    return true;
}

bool Navigator::enterElement() {
    if (currentIndex_ == 0 || nodeKind_ != 1) {
        return false;
    }
    parentIndex_ = currentIndex_;
    // Without a chosen child the current index becomes 0 under the new parent, so the next
    // findElement starts at the first child.
    currentIndex_ = childIndex_;
    nodeKind_ = childIndex_ != 0 ? 1 : 0;
    childIndex_ = 0;
    return true;
}

bool Navigator::leaveElement() {
    if (parentIndex_ == 0) {
        return false;
    }
    // Saved before currentIndex_ is overwritten, so that the next findChildElement continues after
    // the element just left.
    childIndex_ = currentIndex_;
    currentIndex_ = parentIndex_;
    parentIndex_ = record(parentIndex_).parentElement;
    nodeKind_ = 1;
    return true;
}

void Navigator::rewindChildren() {
    childIndex_ = 0;
    nodeKind_ = currentIndex_ != 0 ? 1 : 0;
}

}  // namespace vexa::fuzz::reference
