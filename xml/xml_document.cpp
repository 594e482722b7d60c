#include "xml/xml_document.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "xml/trailing_copy.h"

namespace vexa::xml {

namespace {

// Offsets are signed 32-bit, so a text must stay below 2^31 bytes.
constexpr std::size_t MaxTextLength = INT32_MAX;

// Whether `text` lies in the storage of `copy`, as when a document parses its
// own text again: clearing the copy first would overwrite it.
bool liesWithin(const char* text, const std::string& copy) {
    const std::less_equal<const char*> notAfter;
    const char* const storage = copy.data();
    return notAfter(storage, text) && notAfter(text, storage + copy.capacity());
}

}  // namespace

XmlDocument::XmlDocument() {
    parseText(nullptr);
}

bool XmlDocument::parseText(const char* newText) {
    try {
        return replaceTextAndParse(newText);
    } catch (...) {
        clearAfterFailedParse();
        throw;
    }
}

// A parse that failed on the way may have left records that point past the
// text or were never closed; none of them stays reachable. Nothing here
// allocates, and the table keeps its storage.
void XmlDocument::clearAfterFailedParse() noexcept {
    text_.clear();
    errorText_.clear();
    limitExceeded_ = false;
    recordCount_ = 1;
    if (table_.capacity() > 0) {
        table_.recordAt(0) = ElementRecord{};
    }
    resetPosition();
}

bool XmlDocument::replaceTextAndParse(const char* newText) {
    const std::size_t length = newText != nullptr ? std::strlen(newText) : 0;
    errorText_.clear();
    limitExceeded_ = false;
    if (length > MaxTextLength) {
        // Refused before copying: no offset of the text could be recorded.
        text_.clear();
        detail::TrailingCopy nothingToCopy(text_);
        parseDocument(nothingToCopy);
        ElementRecord& documentRecord = table_.recordAt(0);
        documentRecord.flags |= ElementRecord::documentErrorFlag | ElementRecord::innerErrorFlag;
        errorText_ = "Text at offset " + std::to_string(INT32_MAX) + " too long";
        limitExceeded_ = true;
        return false;
    }
    if (newText == nullptr || liesWithin(newText, text_)) {
        text_.assign(newText != nullptr ? newText : "", length);
        detail::TrailingCopy nothingToCopy(text_);
        return parseDocument(nothingToCopy);
    }
    text_.clear();
    if (text_.capacity() < length) {
        text_.reserve(length);
    }
    detail::TrailingCopy copy(text_, newText, static_cast<std::int32_t>(length));
    const bool valid = parseDocument(copy);
    copy.finish();
    return valid;
}

bool XmlDocument::isValidDocument() const {
    if (table_.capacity() == 0) {
        return false;
    }
    const ElementRecord& documentRecord = table_.recordAt(0);
    if (documentRecord.hasFlag(ElementRecord::documentErrorFlag) || documentRecord.firstChild == 0) {
        return false;
    }
    return table_.recordAt(documentRecord.firstChild).nextSibling == 0;
}

bool XmlDocument::reserveRecords(std::int32_t requested) {
    std::int64_t target = requested;
    if (requested == 0) {
        target = static_cast<std::int64_t>(recordCount_) + recordCount_ / 2;
    }
    table_.reserve(static_cast<std::int32_t>(std::min<std::int64_t>(target, INT32_MAX)));
    return true;
}

void XmlDocument::resetPosition() {
    moveTo(0, 0, 0);
}

}  // namespace vexa::xml
