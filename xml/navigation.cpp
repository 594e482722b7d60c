// Navigation works on element indices only; tag names are compared in place
// in the document text, so no move copies or allocates anything.
#include "xml/tag_name_match.h"
#include "xml/xml_document.h"

namespace vexa::xml {

bool XmlDocument::scanTagName(ElementIndex element, std::string_view& name) const {
    ScanCursor cursor(text_.c_str(), static_cast<std::int32_t>(text_.size()));
    cursor.position = table_.recordAt(element).startOffset + 1;
    if (!scanName(cursor)) {
        return false;
    }
    name = cursor.name();
    return true;
}

std::string_view XmlDocument::tagName(ElementIndex index) const {
    std::string_view name;
    scanTagName(index, name);
    return name;
}

bool XmlDocument::tagNameMatches(ElementIndex element, std::string_view name) const {
    std::string_view tag;
    return scanTagName(element, tag) && detail::namesTag(name, tag);
}

ElementIndex XmlDocument::findFollowingElement(ElementIndex parent, ElementIndex after, const char* name) const {
    ElementIndex candidate = after != 0 ? table_.recordAt(after).nextSibling : table_.recordAt(parent).firstChild;
    if (name == nullptr || name[0] == '\0') {
        return candidate;
    }
    const std::string_view searchName(name);
    while (candidate != 0 && !tagNameMatches(candidate, searchName)) {
        candidate = table_.recordAt(candidate).nextSibling;
    }
    return candidate;
}

void XmlDocument::moveTo(ElementIndex parent, ElementIndex current, ElementIndex child) {
    parentIndex_ = parent;
    currentIndex_ = current;
    childIndex_ = child;
    nodeKind_ = current != 0 ? 1 : 0;
    nodeOffset_ = 0;
    nodeLength_ = 0;
}

bool XmlDocument::findElement(const char* name) {
    if (table_.capacity() == 0) {
        return false;
    }
    const ElementIndex found = findFollowingElement(parentIndex_, currentIndex_, name);
    if (found == 0) {
        return false;
    }
    moveTo(table_.recordAt(found).parentElement, found, 0);
    return true;
}

bool XmlDocument::findChildElement(const char* name) {
    if (currentIndex_ == 0) {
        findElement(nullptr);
    }
    // An empty level: at the top it means the document has no element; below
    // it, searching the children of "no element" would wander off to the top
    // level, so the search ends here with the position untouched.
    if (currentIndex_ == 0) {
        return false;
    }
    const ElementIndex found = findFollowingElement(currentIndex_, childIndex_, name);
    if (found == 0) {
        return false;
    }
    const ElementIndex current = table_.recordAt(found).parentElement;
    const ElementIndex parent = current != 0 ? table_.recordAt(current).parentElement : 0;
    moveTo(parent, current, found);
    return true;
}

bool XmlDocument::enterElement() {
    if (currentIndex_ == 0 || nodeKind_ != 1) {
        return false;
    }
    moveTo(currentIndex_, childIndex_, 0);
    return true;
}

bool XmlDocument::leaveElement() {
    if (parentIndex_ == 0) {
        return false;
    }
    moveTo(table_.recordAt(parentIndex_).parentElement, parentIndex_, currentIndex_);
    return true;
}

void XmlDocument::rewindChildren() {
    moveTo(parentIndex_, currentIndex_, 0);
}

}  // namespace vexa::xml
