// A document kept and parsed again: whatever it parsed before, a parse gives
// what a parse from nothing gives, in the storage the document already has,
// and the table grows from where it stood by the table's own growth rule.
// Documents on several threads, each its own, do not touch one another.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/helpers/test_rows.h"
#include "tests/xml/expected_records.h"
#include "tests/xml/table_growth_model.h"
#include "xml/xml_document.h"

namespace vexa::xml {
namespace {

using support::operator<<;
using support::RowName;
using namespace test_records;
using namespace test_model;

std::vector<const ElementRecord*> blockPointers(const XmlDocument& doc) {
    const ElementTable& table = doc.table();
    return std::vector<const ElementRecord*>(table.segments(), table.segments() + table.blocksInUse());
}

TEST(DocumentReuseTest, TheModelGivesTheDocumentedGrowth) {
    // The model is checked against the table's documented answers first, so
    // that the comparisons below rest on something other than the code.
    EXPECT_EQ(modelParse(EmptyTable, 0, 1), FreshTable);
    EXPECT_EQ(modelReserve(FreshTable, 12).after, (TableShape{12, 4, 1}));
    EXPECT_EQ(modelReserve({60000, 4, 1}, 90000).after, (TableShape{90000, 4, 2}));
    EXPECT_EQ(modelReserve(FreshTable, 300000).after, (TableShape{2 * Block, 4, 2}));
    EXPECT_EQ(modelReserve({4 * Block, 4, 4}, 4 * Block + 1).after, (TableShape{4 * Block + 1, 12, 5}));
    // One allocation per step, one more to make the old last block full-size,
    // one more for a larger pointer array; none when nothing changes.
    EXPECT_EQ(modelReserve(FreshTable, 12).allocations, 1);
    EXPECT_EQ(modelReserve({60000, 4, 1}, 90000).allocations, 2);
    EXPECT_EQ(modelReserve({4 * Block, 4, 4}, 4 * Block + 1).allocations, 2);
    EXPECT_EQ(modelReserve({4 * Block - 1, 4, 4}, 4 * Block + 1).allocations, 3);
    EXPECT_EQ(modelReserve(EmptyTable, 8).allocations, 2);
    EXPECT_EQ(modelReserve(FreshTable, 8).allocations, 0);
}

// A document that parses a text of the same size again takes no new storage:
// the text goes into its own buffer and the records into its own blocks.
TEST(DocumentReuseTest, ParseAgainUsesTheDocumentsOwnStorage) {
    const std::string text = manyElements(Block + 5000, "<a>t</a>");
    XmlDocument doc;
    ASSERT_TRUE(doc.parseText(text.c_str()));
    const std::vector<const ElementRecord*> blocks = blockPointers(doc);
    const char* textStorage = doc.text().data();
    const TableShape shape = shapeOf(doc);

    const std::string sameSize = manyElements(Block + 5000, "<b>u</b>");
    ASSERT_TRUE(doc.parseText(sameSize.c_str()));
    EXPECT_EQ(doc.text().data(), textStorage);
    EXPECT_EQ(blockPointers(doc), blocks);
    EXPECT_EQ(shapeOf(doc), shape);
    XmlDocument cold;
    cold.parseText(sameSize.c_str());
    expectSameTreeAs(doc, cold);
}

// The records a document kept hold its last tree: whatever the next text
// is, nothing of the old one may show through, and the table stands where
// its growth from the old shape puts it.
struct FollowingText {
    const char* name;
    std::vector<std::string> before;
    std::string after;
};

using DocumentReuseFollowTest = ::testing::TestWithParam<FollowingText>;

TEST_P(DocumentReuseFollowTest, ParsesAsFromNothing) {
    const FollowingText& c = GetParam();
    XmlDocument doc;
    for (const std::string& text : c.before) {
        doc.parseText(text.c_str());
    }
    const TableShape shapeBefore = shapeOf(doc);
    const std::vector<const ElementRecord*> blocksBefore = blockPointers(doc);
    const std::size_t textRoomBefore = doc.text().capacity();
    const char* textStorageBefore = doc.text().data();

    doc.parseText(c.after.c_str());
    XmlDocument cold;
    cold.parseText(c.after.c_str());
    expectSameTreeAs(doc, cold);
    EXPECT_EQ(shapeOf(cold), modelParse(FreshTable, c.after.size(), cold.recordCount()));
    EXPECT_EQ(shapeOf(doc), modelParse(shapeBefore, c.after.size(), cold.recordCount()));
    if (shapeOf(doc) == shapeBefore) {
        EXPECT_EQ(blockPointers(doc), blocksBefore) << "the table did not grow, so its blocks stay";
    }
    if (c.after.size() <= textRoomBefore) {
        EXPECT_EQ(doc.text().data(), textStorageBefore) << "the text fits the document's buffer";
    }
}

const std::vector<FollowingText>& followingTexts() {
    static const std::vector<FollowingText> Cases = {
        {"same_shape_other_names", {manyElements(Block + 10, "<a>t</a>")}, manyElements(Block + 10, "<bb x='1'/>")},
        {"larger_after_smaller", {manyElements(100, "<a/>")}, manyElements(2 * Block + 3, "<a><b/></a>")},
        {"smaller_after_larger", {manyElements(2 * Block, "<a><b/></a>")}, manyElements(300, "<c>x</c>")},
        // The table grows from a capacity that no parse from nothing has.
        {"larger_after_grown", {manyElements(40000, "<a/>")}, manyElements(3 * Block, "<a>t</a>")},
        {"malformed_after_deep",
         {std::string(5000, ' ') + manyElements(Block, "<a><b>")},
         manyElements(Block + 1, "<a></b>")},
        {"deep_after_malformed", {manyElements(Block + 1, "<a></b>")}, manyElements(Block, "<a><b>")},
        {"no_root_after_many", {manyElements(Block + 1, "<a/>")}, std::string(Block, ' ')},
        {"empty_after_many", {manyElements(Block + 1, "<a/>")}, ""},
        {"siblings_after_one_root", {manyElements(Block, "<a/>")}, "<x/><y/>" + std::string(300, ' ')},
        {"valid_after_every_other_shape",
         {manyElements(5 * Block, "<a/>"), "", "<a><b></a>", std::string(100, ' '), "<x/><y/>"},
         manyElements(Block + 7, "<c d='e'>f</c>")},
    };
    return Cases;
}

INSTANTIATE_TEST_SUITE_P(DocumentReuse, DocumentReuseFollowTest, ::testing::ValuesIn(followingTexts()), RowName());

// Documents on several threads, each parsing texts of other shapes over and
// over in its own order: each parse must give what a parse from nothing
// gives, as nothing is shared between them.
TEST(DocumentReuseTest, DocumentsOnSeveralThreadsAreIndependent) {
    const std::vector<std::string> texts = {manyElements(Block + 7, "<a>t</a>"), manyElements(500, "<bb x='1'/>"),
                                            manyElements(2 * Block, "<c/>"), "<a><b><c>", ""};
    std::vector<bool> valid;
    std::vector<std::int32_t> recordCounts;
    std::vector<std::string> messages;
    std::vector<std::uint64_t> digests;
    for (const std::string& text : texts) {
        XmlDocument cold;
        valid.push_back(cold.parseText(text.c_str()));
        recordCounts.push_back(cold.recordCount());
        messages.push_back(cold.errorText());
        digests.push_back(recordDigest(cold.table(), 0, cold.recordCount()));
    }

    constexpr int Threads = 4;
    constexpr int ParsesPerThread = 30;
    std::vector<int> wrong(Threads, 0);
    std::vector<std::thread> threads;
    threads.reserve(Threads);
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            XmlDocument doc;
            for (int i = 0; i < ParsesPerThread; ++i) {
                const std::size_t which = static_cast<std::size_t>(t + i * (t + 1)) % texts.size();
                const bool right = doc.parseText(texts[which].c_str()) == valid[which] &&
                                   doc.recordCount() == recordCounts[which] && doc.errorText() == messages[which] &&
                                   doc.text() == texts[which] &&
                                   recordDigest(doc.table(), 0, doc.recordCount()) == digests[which];
                wrong[static_cast<std::size_t>(t)] += right ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(Threads, 0));
}

}  // namespace
}  // namespace vexa::xml
