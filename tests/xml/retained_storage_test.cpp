// The storage that a destroyed document leaves for the next one: it is
// taken, it changes nothing that a parse answers, a small document does not
// hold on to it, and what is kept stays within its limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_rows.h"
#include "tests/xml/expected_records.h"
#include "xml/retained_storage.h"
#include "xml/xml_document.h"

namespace vexa::xml {
namespace {

using support::RowName;
using namespace test_records;

constexpr std::int32_t Block = ElementTable::segmentSize;

// More elements than one block holds, so that the table has full blocks
// and a partly used last one.
std::string manyElements(int count, const std::string& element) {
    std::string text = "<root>";
    for (int i = 0; i < count; ++i) text += element;
    return text + "</root>";
}

std::vector<const ElementRecord*> blockPointers(const XmlDocument& doc) {
    const ElementTable& table = doc.table();
    return std::vector<const ElementRecord*>(table.segments(), table.segments() + table.blocksInUse());
}

// Every field of every record, the message and the table's documented
// growth, against a document that parsed the same text from nothing.
void expectSameAsColdParse(XmlDocument& doc, const std::string& text) {
    const bool valid = doc.parseText(text.c_str());
    const std::vector<const ElementRecord*> kept = blockPointers(doc);
    XmlDocument::releaseRetainedStorage();
    XmlDocument cold;
    EXPECT_EQ(cold.parseText(text.c_str()), valid);
    EXPECT_EQ(doc.text(), cold.text());
    EXPECT_EQ(doc.errorText(), cold.errorText());
    EXPECT_EQ(doc.table().capacity(), cold.table().capacity());
    EXPECT_EQ(doc.table().segmentSlots(), cold.table().segmentSlots());
    EXPECT_EQ(doc.table().blocksInUse(), cold.table().blocksInUse());
    ASSERT_EQ(doc.recordCount(), cold.recordCount());
    RecordChecker checker(doc);
    for (ElementIndex i = 0; i < doc.recordCount(); ++i) {
        checker.check(i, actualOf(cold.record(i)));
    }
    EXPECT_EQ(blockPointers(doc), kept);
}

// Every field of every record, folded into one value (FNV-1a), so that a
// thread can compare a whole tree with a parse from nothing at little cost.
std::uint64_t recordDigest(const XmlDocument& doc) {
    std::uint64_t digest = 0xCBF29CE484222325ull;
    for (ElementIndex i = 0; i < doc.recordCount(); ++i) {
        const ElementRecord& r = doc.record(i);
        for (const std::uint32_t field :
             {static_cast<std::uint32_t>(r.startOffset), static_cast<std::uint32_t>(r.totalLength), r.tagLengths,
              r.flags, static_cast<std::uint32_t>(r.parentElement), static_cast<std::uint32_t>(r.firstChild),
              static_cast<std::uint32_t>(r.nextSibling), static_cast<std::uint32_t>(r.previousSibling)}) {
            digest = (digest ^ field) * 0x100000001B3ull;
        }
    }
    return digest;
}

// Every test starts and ends with nothing kept, whatever ran before it.
class RetainedStorageTest : public ::testing::Test {
protected:
    void SetUp() override { XmlDocument::releaseRetainedStorage(); }
    void TearDown() override { XmlDocument::releaseRetainedStorage(); }
};

template <typename Case>
class RetainedStorageCaseTest : public RetainedStorageTest, public ::testing::WithParamInterface<Case> {};

TEST_F(RetainedStorageTest, NextDocumentParsesInTheStorageOfTheLastOne) {
    const std::string text = manyElements(Block + 5000, "<a>t</a>");
    std::vector<const ElementRecord*> blocks;
    const char* textStorage = nullptr;
    {
        XmlDocument first;
        ASSERT_TRUE(first.parseText(text.c_str()));
        blocks = blockPointers(first);
        textStorage = first.text().data();
    }
    EXPECT_GE(XmlDocument::retainedStorageBytes(), text.size() + sizeof(ElementRecord) * Block);

    XmlDocument next;
    ASSERT_TRUE(next.parseText(text.c_str()));
    EXPECT_EQ(next.text().data(), textStorage);
    std::vector<const ElementRecord*> reused = blockPointers(next);
    std::sort(blocks.begin(), blocks.end());
    std::sort(reused.begin(), reused.end());
    EXPECT_EQ(reused, blocks);
    // Only blocks that the growth outgrew come back, each smaller than a full one.
    EXPECT_LT(XmlDocument::retainedStorageBytes(), sizeof(ElementRecord) * Block);
}

// Kept records hold the last document's tree: whatever the next text is,
// nothing of the old one may show through.
struct FollowingText {
    const char* name;
    std::string before;
    std::string after;
};

void PrintTo(const FollowingText& c, std::ostream* os) {
    *os << c.name;
}

using RetainedStorageFollowTest = RetainedStorageCaseTest<FollowingText>;

TEST_P(RetainedStorageFollowTest, ParsesAsFromNothing) {
    const FollowingText& c = GetParam();
    {
        XmlDocument before;
        before.parseText(c.before.c_str());
    }
    XmlDocument doc;
    expectSameAsColdParse(doc, c.after);
}

const std::vector<FollowingText>& followingTexts() {
    static const std::vector<FollowingText> Cases = {
        {"same_shape_other_names", manyElements(Block + 10, "<a>t</a>"), manyElements(Block + 10, "<bb x='1'/>")},
        {"larger_after_smaller", manyElements(100, "<a/>"), manyElements(2 * Block + 3, "<a><b/></a>")},
        {"smaller_after_larger", manyElements(2 * Block, "<a><b/></a>"), manyElements(300, "<c>x</c>")},
        {"malformed_after_deep", std::string(5000, ' ') + manyElements(Block, "<a><b>"),
         manyElements(Block + 1, "<a></b>")},
        {"no_root_after_many", manyElements(Block + 1, "<a/>"), std::string(Block, ' ')},
        {"siblings_after_one_root", manyElements(Block, "<a/>"), "<x/><y/>" + std::string(300, ' ')},
    };
    return Cases;
}

INSTANTIATE_TEST_SUITE_P(RetainedStorage, RetainedStorageFollowTest, ::testing::ValuesIn(followingTexts()), RowName());

// Storage far larger than a text needs stays kept for a later document
// rather than held by a small one for as long as it lives.
TEST_F(RetainedStorageTest, SmallDocumentLeavesLargeStorageKept) {
    const std::string large = manyElements(3 * Block, "<a/>");
    {
        XmlDocument first;
        ASSERT_TRUE(first.parseText(large.c_str()));
    }
    const std::size_t keptAfterLarge = XmlDocument::retainedStorageBytes();

    XmlDocument small;
    const std::string smallText = manyElements(20, "<a/>");
    ASSERT_TRUE(small.parseText(smallText.c_str()));
    EXPECT_LT(small.text().capacity(), large.size());
    EXPECT_EQ(XmlDocument::retainedStorageBytes(), keptAfterLarge);

    XmlDocument again;
    ASSERT_TRUE(again.parseText(large.c_str()));
    EXPECT_LT(XmlDocument::retainedStorageBytes(), sizeof(ElementRecord) * Block)
        << "a document like the first takes it all but the blocks its growth outgrew";
}

TEST_F(RetainedStorageTest, ReleaseFreesWhatIsKept) {
    {
        XmlDocument doc;
        doc.parseText(manyElements(Block, "<a/>").c_str());
    }
    EXPECT_GT(XmlDocument::retainedStorageBytes(), 0u);
    XmlDocument::releaseRetainedStorage();
    EXPECT_EQ(XmlDocument::retainedStorageBytes(), 0u);
}

// A document that reparses keeps its own storage and takes nothing.
TEST_F(RetainedStorageTest, DocumentWithRoomTakesNothing) {
    const std::string text = manyElements(Block, "<a/>");
    XmlDocument own;
    own.parseText(text.c_str());
    {
        XmlDocument other;
        other.parseText(text.c_str());
    }
    const std::size_t kept = XmlDocument::retainedStorageBytes();
    const char* ownText = own.text().data();
    own.parseText(text.c_str());
    EXPECT_EQ(XmlDocument::retainedStorageBytes(), kept);
    // Taking the other's buffer and handing its own back would keep as many bytes.
    EXPECT_EQ(own.text().data(), ownText);
}

// The limit is met by dropping the text when it alone is too large, then the
// blocks that the next document would take last (the front of the list).
struct LimitCase {
    const char* name;
    std::size_t textBytes;
    std::vector<std::int32_t> rooms;  // front first
    std::size_t limit;
    bool textKept;
    std::vector<std::int32_t> keptRooms;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

using RetainedStorageLimitTest = RetainedStorageCaseTest<LimitCase>;

TEST_P(RetainedStorageLimitTest, KeepsWhatFits) {
    const LimitCase& c = GetParam();
    detail::DocumentStorage storage;
    storage.text.reserve(c.textBytes);
    const std::size_t textCapacity = storage.text.capacity();
    for (const std::int32_t room : c.rooms) {
        auto* records = static_cast<ElementRecord*>(std::malloc(sizeof(ElementRecord) * room));
        storage.blocks.push_back(SpareBlock{RecordBlock(records), room});
    }
    detail::retainStorage(std::move(storage), c.limit);

    detail::DocumentStorage kept = detail::takeRetainedStorage();
    EXPECT_EQ(kept.text.capacity() == textCapacity, c.textKept);
    std::vector<std::int32_t> keptRooms;
    for (const SpareBlock& spare : kept.blocks) {
        keptRooms.push_back(spare.room);
    }
    EXPECT_EQ(keptRooms, c.keptRooms);
    EXPECT_LE(kept.bytes(), c.limit);
}

constexpr std::size_t R = sizeof(ElementRecord);

const std::vector<LimitCase>& limitCases() {
    static const std::vector<LimitCase> Cases = {
        {"everything_fits", 1000, {10, 20, 30}, 1000 + 60 * R + 100, true, {10, 20, 30}},
        {"last_taken_blocks_dropped", 1000, {10, 20, 30}, 1000 + 50 * R + 100, true, {20, 30}},
        {"only_text_fits", 1000, {10, 20}, 1000 + 5 * R + 100, true, {}},
        {"text_too_large_blocks_kept", 100000, {10, 20}, 50000, false, {10, 20}},
        {"nothing_fits", 100000, {4000}, 1000, false, {}},
    };
    return Cases;
}

INSTANTIATE_TEST_SUITE_P(RetainedStorage, RetainedStorageLimitTest, ::testing::ValuesIn(limitCases()), RowName());

// Documents on several threads hand the storage back and forth; each parse
// must give what a parse from nothing gives.
TEST_F(RetainedStorageTest, DocumentsOnSeveralThreadsShareItSafely) {
    const std::vector<std::string> texts = {manyElements(Block + 7, "<a>t</a>"), manyElements(500, "<bb x='1'/>"),
                                            manyElements(2 * Block, "<c/>")};
    std::vector<std::int32_t> recordCounts;
    std::vector<std::int32_t> lastTotalLengths;
    std::vector<std::uint64_t> digests;
    for (const std::string& text : texts) {
        XmlDocument::releaseRetainedStorage();
        XmlDocument cold;
        ASSERT_TRUE(cold.parseText(text.c_str()));
        recordCounts.push_back(cold.recordCount());
        lastTotalLengths.push_back(cold.record(cold.recordCount() - 1).totalLength);
        digests.push_back(recordDigest(cold));
    }

    constexpr int Threads = 4;
    constexpr int ParsesPerThread = 30;
    std::vector<int> wrong(Threads, 0);
    std::vector<std::thread> threads;
    threads.reserve(Threads);
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < ParsesPerThread; ++i) {
                const std::size_t which = static_cast<std::size_t>(t + i) % texts.size();
                XmlDocument doc;
                const bool right = doc.parseText(texts[which].c_str()) && doc.recordCount() == recordCounts[which] &&
                                   doc.record(doc.recordCount() - 1).totalLength == lastTotalLengths[which] &&
                                   doc.text() == texts[which] && recordDigest(doc) == digests[which];
                wrong[static_cast<std::size_t>(t)] += right ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(Threads, 0));
}

}  // namespace
}  // namespace vexa::xml
