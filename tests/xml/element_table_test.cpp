// Growth of the element table: block layout, pointer array, and which blocks
// are copied. Block sizes are not visible through the API, so the tests write
// every record up to the capacity: under the sanitizers a block allocated too
// small fails there, and a block that lost its contents fails the read-back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "xml/element_table.h"
#include "xml/xml_document.h"

namespace vexa::xml {
namespace {

constexpr std::int32_t Block = ElementTable::segmentSize;  // 65536

// A pattern that differs per index in every field, so a record copied to the
// wrong slot or not copied at all is told apart from the right one.
ElementRecord patternFor(ElementIndex i) {
    const auto u = static_cast<std::uint32_t>(i);
    ElementRecord r{};
    r.startOffset = i;
    r.totalLength = static_cast<std::int32_t>(u * 3u + 1u);
    r.tagLengths = u * 2654435761u;
    r.flags = u ^ 0xA5A5A5A5u;
    r.parentElement = i + 1;
    r.firstChild = i + 2;
    r.nextSibling = i + 3;
    r.previousSibling = static_cast<std::int32_t>(u ^ 0x5A5Au);
    return r;
}

bool samePattern(const ElementRecord& r, ElementIndex i) {
    const ElementRecord p = patternFor(i);
    return r.startOffset == p.startOffset && r.totalLength == p.totalLength && r.tagLengths == p.tagLengths &&
           r.flags == p.flags && r.parentElement == p.parentElement && r.firstChild == p.firstChild &&
           r.nextSibling == p.nextSibling && r.previousSibling == p.previousSibling;
}

void fill(ElementTable& t, ElementIndex from, ElementIndex to) {
    for (ElementIndex i = from; i < to; ++i) t.recordAt(i) = patternFor(i);
}

// Reports the first few bad records only; a lost block would otherwise print
// tens of thousands of lines.
void expectFilled(const ElementTable& t, ElementIndex from, ElementIndex to) {
    int failures = 0;
    for (ElementIndex i = from; i < to; ++i) {
        if (!samePattern(t.recordAt(i), i)) {
            ADD_FAILURE() << "record " << i << " lost its contents";
            if (++failures == 5) return;
        }
    }
}

std::vector<const ElementRecord*> blockPointers(const ElementTable& t) {
    std::vector<const ElementRecord*> blocks;
    blocks.reserve(static_cast<std::size_t>(t.blocksInUse()));
    for (std::int32_t b = 0; b < t.blocksInUse(); ++b) blocks.push_back(t.segments()[b]);
    return blocks;
}

bool sameRecord(const ElementRecord& a, const ElementRecord& b) {
    return a.startOffset == b.startOffset && a.totalLength == b.totalLength && a.tagLengths == b.tagLengths &&
           a.flags == b.flags && a.parentElement == b.parentElement && a.firstChild == b.firstChild &&
           a.nextSibling == b.nextSibling && a.previousSibling == b.previousSibling;
}

TEST(ElementTableTest, NewTableHasNoStorage) {
    // Destroying it must free nothing; the sanitizer build checks that.
    ElementTable t;
    EXPECT_EQ(t.segments(), nullptr);
    EXPECT_EQ(t.capacity(), 0);
    EXPECT_EQ(t.segmentSlots(), 0);
    EXPECT_EQ(t.blocksInUse(), 0);
}

TEST(ElementTableTest, FreshDocumentHoldsOneBlockOfEightRecords) {
    XmlDocument doc;
    const ElementTable& t = doc.table();
    EXPECT_EQ(t.capacity(), 8);
    EXPECT_EQ(t.segmentSlots(), 4);
    EXPECT_EQ(t.blocksInUse(), 1);
    ASSERT_NE(t.segments(), nullptr);
    EXPECT_NE(t.segments()[0], nullptr);
    EXPECT_EQ(doc.recordCount(), 1);
    EXPECT_EQ(doc.errorText(), "Empty document");
    EXPECT_FALSE(doc.isValidDocument());
    EXPECT_TRUE(sameRecord(doc.record(0), ElementRecord{})) << "record 0 must be all zero";
}

TEST(ElementTableTest, RequestWithinCapacityChangesNothing) {
    XmlDocument doc;
    const ElementRecord* const* pointerArray = doc.table().segments();
    const ElementRecord* block0 = doc.table().segments()[0];
    // 0 means the default target, recordCount * 1.5 = 1 here.
    for (std::int32_t requested : {0, 1, 5, 8}) {
        SCOPED_TRACE("requested " + std::to_string(requested));
        EXPECT_TRUE(doc.reserveRecords(requested));
        EXPECT_EQ(doc.table().capacity(), 8);
        EXPECT_EQ(doc.table().segmentSlots(), 4);
        EXPECT_EQ(doc.table().segments(), pointerArray);
        EXPECT_EQ(doc.table().segments()[0], block0);
    }
}

TEST(ElementTableTest, DefaultGrowthAddsHalfOfTheRecordsInUse) {
    XmlDocument doc;
    // Seven elements fill the eight records of a short text exactly.
    ASSERT_TRUE(doc.parseText("<a><b/><b/><b/><b/><b/><b/></a>"));
    ASSERT_EQ(doc.recordCount(), 8);
    ASSERT_EQ(doc.table().capacity(), 8);
    std::vector<ElementRecord> before;
    before.reserve(8);
    for (ElementIndex i = 0; i < 8; ++i) before.push_back(doc.record(i));

    EXPECT_TRUE(doc.reserveRecords(0));
    EXPECT_EQ(doc.table().capacity(), 12);
    EXPECT_EQ(doc.table().blocksInUse(), 1);
    EXPECT_EQ(doc.table().segmentSlots(), 4);
    for (ElementIndex i = 0; i < 8; ++i) {
        EXPECT_TRUE(sameRecord(doc.record(i), before[static_cast<std::size_t>(i)]))
            << "record " << i << " not copied into the grown block";
    }

    // The default target follows the records in use (8 + 4), not the
    // capacity, so a second call finds enough room already.
    EXPECT_TRUE(doc.reserveRecords(0));
    EXPECT_EQ(doc.table().capacity(), 12);
    EXPECT_TRUE(doc.isValidDocument());
}

TEST(ElementTableTest, GrowingWithinTheOnlyBlockKeepsItsRecords) {
    ElementTable t;
    t.reserve(8);
    fill(t, 0, 8);
    t.reserve(12);
    EXPECT_EQ(t.capacity(), 12);
    EXPECT_EQ(t.blocksInUse(), 1);
    EXPECT_EQ(t.segmentSlots(), 4);
    fill(t, 8, 12);
    expectFilled(t, 0, 12);
}

TEST(ElementTableTest, CrossingIntoBlockOnePromotesBlockZeroToFullSize) {
    // The table of a document with capacity and recordCount 60000 that gets
    // reserveRecords(0).
    ElementTable t;
    t.reserve(60000);
    ASSERT_EQ(t.capacity(), 60000);
    ASSERT_EQ(t.blocksInUse(), 1);
    fill(t, 0, 60000);

    t.reserve(90000);
    EXPECT_EQ(t.capacity(), 90000);
    EXPECT_EQ(t.blocksInUse(), 2);
    EXPECT_EQ(t.segmentSlots(), 4);
    expectFilled(t, 0, 60000);
    // Slots 60000..65535 of block 0 and all 24464 slots of block 1 must exist.
    fill(t, 60000, 90000);
    expectFilled(t, 0, 90000);

    // Block 0 is no longer the last one: later growth must leave it in place.
    const ElementRecord* block0 = t.segments()[0];
    t.reserve(2 * Block);
    EXPECT_EQ(t.capacity(), 2 * Block);
    EXPECT_EQ(t.segments()[0], block0);
    fill(t, 90000, 2 * Block);
    expectFilled(t, 0, 2 * Block);

    // Block 1 is full now: going on into block 2 copies neither.
    const ElementRecord* block1 = t.segments()[1];
    t.reserve(2 * Block + 100);
    EXPECT_EQ(t.capacity(), 2 * Block + 100);
    EXPECT_EQ(t.blocksInUse(), 3);
    EXPECT_EQ(t.segments()[0], block0);
    EXPECT_EQ(t.segments()[1], block1);
    fill(t, 2 * Block, 2 * Block + 100);
    expectFilled(t, 0, 2 * Block + 100);
}

TEST(ElementTableTest, EmptyTableGetsAFullBlockZeroWhenTargetReachesBlockOne) {
    ElementTable t;
    t.reserve(Block + 1);
    EXPECT_EQ(t.capacity(), Block + 1);
    EXPECT_EQ(t.blocksInUse(), 2);
    // The first pointer array is sized for block 1 here: 2 * 1 + 4 entries.
    EXPECT_EQ(t.segmentSlots(), 6);
    fill(t, 0, Block + 1);
    expectFilled(t, 0, Block + 1);
}

TEST(ElementTableTest, FarRequestOnFreshDocumentStopsAtEndOfBlockOne) {
    XmlDocument doc;
    EXPECT_TRUE(doc.reserveRecords(300000));
    EXPECT_EQ(doc.table().capacity(), 2 * Block);
    EXPECT_EQ(doc.table().blocksInUse(), 2);
    EXPECT_EQ(doc.table().segmentSlots(), 4);
    EXPECT_TRUE(sameRecord(doc.record(0), ElementRecord{})) << "record 0 not copied";
}

TEST(ElementTableTest, FarRequestAdvancesOneBlockPerCall) {
    // The same steps as reserveRecords(300000) repeated on a fresh document.
    struct Step {
        std::int32_t capacity;
        std::int32_t segmentSlots;
    };
    const Step steps[] = {
        {2 * Block, 4}, {3 * Block, 4},
        {4 * Block, 4}, {300000, 12},  // block 4 is the first that needs a fifth pointer
        {300000, 12},                  // reached: nothing changes
    };

    ElementTable t;
    t.reserve(8);
    fill(t, 0, 8);
    std::int32_t filled = 8;
    for (const Step& step : steps) {
        SCOPED_TRACE("growing from capacity " + std::to_string(t.capacity()));
        // Every block that was full before the call must stay where it was.
        std::vector<const ElementRecord*> before = blockPointers(t);
        const bool lastWasFull = t.capacity() % Block == 0;
        t.reserve(300000);
        EXPECT_EQ(t.capacity(), step.capacity);
        EXPECT_EQ(t.segmentSlots(), step.segmentSlots);
        EXPECT_EQ(t.blocksInUse(), (step.capacity - 1) / Block + 1);
        const std::size_t kept = lastWasFull ? before.size() : before.size() - 1;
        for (std::size_t b = 0; b < kept; ++b) {
            EXPECT_EQ(t.segments()[b], before[b]) << "full block " << b << " was moved";
        }
        expectFilled(t, 0, filled);
        fill(t, filled, t.capacity());
        filled = t.capacity();
    }
    expectFilled(t, 0, filled);
}

TEST(ElementTableTest, PointerArrayGrowsWhenBlocksFourAndTwelveAreFirstNeeded) {
    ElementTable t;
    std::vector<const ElementRecord*> blocks;
    for (std::int32_t block = 0; block <= 12; ++block) {
        SCOPED_TRACE("block " + std::to_string(block));
        t.reserve((block + 1) * Block);
        ASSERT_EQ(t.capacity(), (block + 1) * Block);
        ASSERT_EQ(t.blocksInUse(), block + 1);
        EXPECT_EQ(t.segmentSlots(), block < 4 ? 4 : block < 12 ? 12 : 28);
        // The pointers of earlier, full blocks survive the new pointer array.
        for (std::size_t b = 0; b < blocks.size(); ++b) EXPECT_EQ(t.segments()[b], blocks[b]);
        blocks.push_back(t.segments()[block]);
        // Only the first and last record of each block: enough to catch a
        // block that is missing or mixed up with another.
        t.recordAt(block * Block) = patternFor(block * Block);
        t.recordAt(block * Block + Block - 1) = patternFor(block * Block + Block - 1);
    }
    for (std::int32_t block = 0; block <= 12; ++block) {
        EXPECT_TRUE(samePattern(t.recordAt(block * Block), block * Block)) << block;
        EXPECT_TRUE(samePattern(t.recordAt(block * Block + Block - 1), block * Block + Block - 1)) << block;
    }
}

TEST(ElementTableTest, IndexSplitsIntoBlockAndSlot) {
    ElementTable t;
    t.reserve(8);
    t.reserve(Block + 1);
    ASSERT_EQ(t.capacity(), Block + 1);
    EXPECT_EQ(&t.recordAt(0), t.segments()[0]);
    EXPECT_EQ(&t.recordAt(Block - 1), t.segments()[0] + (Block - 1));
    EXPECT_EQ(&t.recordAt(Block), t.segments()[1]) << "index 65536 is block 1, slot 0";
}

TEST(ElementTableTest, RecordInBlockOneSlotZeroSurvivesLaterGrowth) {
    ElementTable t;
    t.reserve(8);
    fill(t, 0, 8);
    t.reserve(Block + 1);  // block 1 holds a single record
    t.recordAt(Block - 1) = patternFor(Block - 1);
    t.recordAt(Block) = patternFor(Block);

    // Growth within block 1 copies it; growth beyond, up to the new pointer
    // array of block 4, must not touch it again. Each target lies at most one
    // block beyond the last, so every call reaches it.
    for (std::int32_t target : {Block + 2, 70000, 2 * Block, 2 * Block + 5, 3 * Block, 4 * Block, 4 * Block + 1}) {
        SCOPED_TRACE("target " + std::to_string(target));
        t.reserve(target);
        ASSERT_EQ(t.capacity(), target);
        EXPECT_TRUE(samePattern(t.recordAt(Block), Block));
        EXPECT_TRUE(samePattern(t.recordAt(Block - 1), Block - 1));
        expectFilled(t, 0, 8);
    }
    EXPECT_EQ(t.segmentSlots(), 12);
}

}  // namespace
}  // namespace vexa::xml
