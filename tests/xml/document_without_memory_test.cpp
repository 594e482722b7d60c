// A document destroyed while the allocator refuses: its storage is freed
// rather than kept, and the process goes on.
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
// to hand over.
std::string manyElements(int count) {
    std::string text = "<root>";
    for (int i = 0; i < count; ++i) text += "<a/>";
    return text + "</root>";
}

TEST(DocumentWithoutMemory, IsDestroyedWithItsStorageFreedWhenTheHandOverCannotAllocate) {
    XmlDocument::releaseRetainedStorage();
    const std::string text = manyElements(ElementTable::segmentSize + 100);
    std::optional<XmlDocument> doc(std::in_place);
    ASSERT_TRUE(doc->parseText(text.c_str()));
    ASSERT_GT(doc->table().blocksInUse(), 1);
    {
        // The hand-over's list of blocks cannot be made now.
        const RefusedAllocations refused;
        doc.reset();
    }
    // Nothing kept, and nothing lost: the leak check of the sanitizer build
    // finds any block that was neither kept nor freed.
    EXPECT_EQ(XmlDocument::retainedStorageBytes(), 0u);

    // The next document parses, and hands its storage over as usual.
    {
        XmlDocument next;
        ASSERT_TRUE(next.parseText(text.c_str()));
    }
    EXPECT_GT(XmlDocument::retainedStorageBytes(), text.size());
    XmlDocument::releaseRetainedStorage();
}

}  // namespace
}  // namespace vexa::xml
