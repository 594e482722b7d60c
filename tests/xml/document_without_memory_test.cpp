// A document destroyed while the allocator refuses: it allocates nothing on
// the way out, frees all its storage, and the process goes on.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/xml/refusable_allocations.h"
#include "xml/element_table.h"
#include "xml/xml_document.h"

namespace vexa::xml {
namespace {

using test::RefusedAllocations;

// More elements than one block holds, so that the table has several blocks
// to free.
std::string manyElements(int count) {
    std::string text = "<root>";
    for (int i = 0; i < count; ++i) text += "<a/>";
    return text + "</root>";
}

TEST(DocumentWithoutMemory, IsDestroyedWithItsStorageFreedWhileTheAllocatorRefuses) {
    const std::string text = manyElements(ElementTable::segmentSize + 100);
    std::optional<XmlDocument> doc(std::in_place);
    ASSERT_TRUE(doc->parseText(text.c_str()));
    ASSERT_GT(doc->table().blocksInUse(), 1);
    {
        const RefusedAllocations refused;
        doc.reset();
    }
    // Nothing lost: the leak check of the sanitizer build finds any block
    // that was not freed. The next document parses as usual.
    XmlDocument next;
    ASSERT_TRUE(next.parseText(text.c_str()));
}

}  // namespace
}  // namespace vexa::xml
