// Every allocation of the reader refused in turn: the element table's growth
// steps, the document's parse of texts of many shapes, its construction, and
// its navigation and element text. A refusal passes out as std::bad_alloc and
// leaves the table with the capacity and the records it had before the step
// that failed; the document holds no tree, and its next parse gives what a
// parse that was never refused gives. The leak check of the sanitizer build
// finds any storage that a refusal lost.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "tests/helpers/test_rows.h"
#include "tests/xml/expected_records.h"
#include "tests/xml/refusable_allocations.h"
#include "tests/xml/table_growth_model.h"
#include "xml/element_table.h"
#include "xml/table_storage.h"
#include "xml/xml_document.h"

namespace vexa::xml {
namespace {

using support::operator<<;
using support::RowName;
using test::AllocationPlan;
using test::AllocationSite;
using test::RefusedAllocations;
using namespace test_model;
using namespace test_records;

const char* siteName(AllocationSite site) {
    return site == AllocationSite::TableStorage ? "table storage" : "global new";
}

// ---------------------------------------------------------------------------
// The program's own table storage, not the reader's: were the reader's unit
// linked instead, no refusal below would reach the table, and every test of
// a refused growth step would pass without one.

TEST(TableStorageOfTheProgram, IsNumberedAndRefusedByThePlan) {
    void* block = nullptr;
    {
        AllocationPlan plan(2);
        block = detail::allocateTableStorage(64);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(detail::resizeTableStorage(block, 128), nullptr);
        EXPECT_EQ(detail::allocateTableStorage(64), nullptr);
        plan.finish();
        ASSERT_EQ(plan.count(), 3u);
        for (std::size_t n = 1; n <= plan.count(); ++n) {
            EXPECT_EQ(plan.site(n), AllocationSite::TableStorage) << "allocation " << n;
        }
    }
    // A refused resize leaves the block the caller's.
    void* resized = detail::resizeTableStorage(block, 128);
    ASSERT_NE(resized, nullptr);
    detail::freeTableStorage(resized);
}

// ---------------------------------------------------------------------------
// The table's growth steps, with the documented answers.

// Differs per index in every field, so a record lost or moved shows.
ElementRecord patternFor(ElementIndex i) {
    const auto u = static_cast<std::uint32_t>(i);
    return ElementRecord{i, i + 1, u * 2654435761u, u ^ 0xA5A5A5A5u, i + 2, i + 3, i + 4, i + 5};
}

void fill(ElementTable& table, ElementIndex to) {
    for (ElementIndex i = 0; i < to; ++i) table.recordAt(i) = patternFor(i);
}

void expectFilled(const ElementTable& table, ElementIndex to) {
    for (ElementIndex i = 0; i < to; ++i) {
        const ElementRecord expected = patternFor(i);
        if (std::memcmp(&table.recordAt(i), &expected, sizeof expected) != 0) {
            ADD_FAILURE() << "record " << i << " lost its contents";
            return;
        }
    }
}

// A table of exactly `capacity` records (none: empty), grown as a document
// grows it: 8 records first, then towards the capacity a block at a time.
void growTo(ElementTable& table, std::int32_t capacity) {
    if (capacity == 0) return;
    table.reserve(8);
    while (table.capacity() < capacity) table.reserve(capacity);
}

struct RefusedGrowth {
    const char* name;
    std::int32_t before;
    std::int32_t target;
    TableShape grown;  // when nothing is refused
    std::size_t allocations;
};

class TableGrowthRefusedTest : public ::testing::TestWithParam<RefusedGrowth> {};

TEST_P(TableGrowthRefusedTest, KeepsCapacityAndRecords) {
    const RefusedGrowth& c = GetParam();
    {
        ElementTable table;
        growTo(table, c.before);
        // The model that the parse tests rely on gives the known answers too.
        const GrowthCall modelled = modelReserve(shapeOf(table), c.target);
        EXPECT_EQ(modelled.after, c.grown);
        EXPECT_EQ(static_cast<std::size_t>(modelled.allocations), c.allocations);
        AllocationPlan plan;
        table.reserve(c.target);
        plan.finish();
        EXPECT_EQ(plan.count(), c.allocations);
        for (std::size_t n = 1; n <= plan.count(); ++n) {
            EXPECT_EQ(plan.site(n), AllocationSite::TableStorage) << "allocation " << n;
        }
        EXPECT_EQ(shapeOf(table), c.grown);
    }
    for (std::size_t refused = 1; refused <= c.allocations; ++refused) {
        SCOPED_TRACE("allocation " + std::to_string(refused) + " refused");
        ElementTable table;
        growTo(table, c.before);
        fill(table, c.before);
        const std::int32_t slotsBefore = table.segmentSlots();
        bool threw = false;
        std::size_t attempted = 0;
        {
            AllocationPlan plan(refused);
            try {
                table.reserve(c.target);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            attempted = plan.count();
        }
        EXPECT_TRUE(threw);
        EXPECT_EQ(attempted, refused) << "the step goes on after a refusal";
        EXPECT_EQ(table.capacity(), c.before);
        // The pointer array is the step's first allocation; once it has
        // grown, it stays grown.
        const bool arrayGrew = c.grown.segmentSlots != slotsBefore && refused > 1;
        EXPECT_EQ(table.segmentSlots(), arrayGrew ? c.grown.segmentSlots : slotsBefore);
        expectFilled(table, c.before);

        // The same step again, with nothing refused, ends where it would have.
        table.reserve(c.target);
        EXPECT_EQ(shapeOf(table), c.grown);
        expectFilled(table, c.before);
        fill(table, table.capacity());
        expectFilled(table, table.capacity());
    }
}

constexpr std::int32_t B = ElementTable::segmentSize;

const std::vector<RefusedGrowth>& refusedGrowths() {
    static const std::vector<RefusedGrowth> Cases = {
        // The pointer array, then the block.
        {"first_block_of_an_empty_table", 0, 8, {8, 4, 1}, 2},
        {"growth_within_the_only_block", 8, 12, {12, 4, 1}, 1},
        // The old last block made full-size, then the next block.
        {"last_block_promoted_and_next_added", 60000, 90000, {90000, 4, 2}, 2},
        // The pointer array, a full block 0, and block 1, where the call stops.
        {"far_request_on_an_empty_table", 0, 300000, {2 * B, 6, 2}, 3},
        {"far_request_on_a_fresh_table", 8, 300000, {2 * B, 4, 2}, 2},
        {"pointer_array_grows_for_block_four", 4 * B, 4 * B + 1, {4 * B + 1, 12, 5}, 2},
        {"pointer_array_grows_and_last_block_promoted", 4 * B - 100, 4 * B + 100, {4 * B + 100, 12, 5}, 3},
    };
    return Cases;
}

INSTANTIATE_TEST_SUITE_P(TableWithoutMemory, TableGrowthRefusedTest, ::testing::ValuesIn(refusedGrowths()), RowName());

// ---------------------------------------------------------------------------
// A parse refused at each of its allocations in turn.

// What the refused allocation found: the records the parse had taken.
struct AtRefusal {
    const XmlDocument* doc;
    ElementIndex recordCount = 0;
    std::uint64_t digest = 0;

    static void observe(void* context) {
        auto& self = *static_cast<AtRefusal*>(context);
        self.recordCount = self.doc->recordCount();
        self.digest = recordDigest(self.doc->table(), 1, self.recordCount);
    }
};

// The table's shape when allocation `refused` of the reference parse fails,
// by the growth model: a growth step that fails leaves the capacity it
// found, and the pointer array grown if that was not the refused
// allocation; any other allocation finds the table between steps.
constexpr TableShape NotBetweenSteps = {-1, -1, -1};

TableShape shapeAtRefusal(const AllocationPlan& log, std::size_t refused, const std::vector<GrowthCall>& calls,
                          const TableShape& before) {
    std::size_t tableAllocationsBefore = 0;
    for (std::size_t n = 1; n < refused; ++n) {
        tableAllocationsBefore += log.site(n) == AllocationSite::TableStorage ? 1 : 0;
    }
    const bool inTable = log.site(refused) == AllocationSite::TableStorage;
    std::size_t done = 0;
    TableShape shape = before;
    for (const GrowthCall& call : calls) {
        const auto allocations = static_cast<std::size_t>(call.allocations);
        if (inTable && tableAllocationsBefore < done + allocations) {
            TableShape found = call.before;
            if (call.pointerArrayGrows && tableAllocationsBefore > done) {
                found.segmentSlots = call.after.segmentSlots;
            }
            return found;
        }
        if (!inTable && tableAllocationsBefore < done + allocations) {
            return tableAllocationsBefore == done ? shape : NotBetweenSteps;
        }
        done += allocations;
        shape = call.after;
    }
    return inTable ? NotBetweenSteps : shape;
}

// Reads every byte of storage below the capacity: under the sanitizers, a
// block smaller than the capacity says fails here.
void touchStorage(const ElementTable& table) {
    volatile unsigned char sink = 0;
    for (ElementIndex i = 0; i < table.capacity(); ++i) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&table.recordAt(i));
        sink = sink ^ bytes[0] ^ bytes[sizeof(ElementRecord) - 1];
    }
}

void expectNoTree(const XmlDocument& doc) {
    EXPECT_EQ(doc.text(), "");
    EXPECT_EQ(doc.errorText(), "");
    EXPECT_FALSE(doc.isValidDocument());
    ASSERT_EQ(doc.recordCount(), 1);
    expectRecord(doc, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(doc.parentIndex(), 0);
    EXPECT_EQ(doc.currentIndex(), 0);
    EXPECT_EQ(doc.childIndex(), 0);
    EXPECT_EQ(doc.nodeKind(), 0);
}

struct RefusedParse {
    const char* name;
    std::vector<std::string> before;  // parsed first, with nothing refused
    std::string text;                 // ignored when the document parses its own text again
    bool ownText = false;
};

class DocumentParseRefusedTest : public ::testing::TestWithParam<RefusedParse> {
protected:
    std::unique_ptr<XmlDocument> prepared() const {
        auto doc = std::make_unique<XmlDocument>();
        for (const std::string& text : GetParam().before) doc->parseText(text.c_str());
        return doc;
    }
    // A copy of the text, so that the document may parse its own text again.
    static std::string textFor(const XmlDocument& doc) { return GetParam().ownText ? doc.text() : GetParam().text; }
    static const char* argumentFor(const XmlDocument& doc, const std::string& text) {
        return GetParam().ownText ? doc.text().c_str() : text.c_str();
    }
};

TEST_P(DocumentParseRefusedTest, LeavesNoTreeAndParsesNextTime) {
    const std::unique_ptr<XmlDocument> reference = prepared();
    const TableShape shapeBefore = shapeOf(*reference);
    const std::string text = textFor(*reference);
    AllocationPlan log;
    reference->parseText(argumentFor(*reference, text));
    log.finish();
    ASSERT_FALSE(log.overflowed());
    ASSERT_GT(log.count(), 0u);

    // Every growth step of the parse asks the table storage, as often as the
    // model says; so a refusal of each reaches the table.
    const std::vector<GrowthCall> calls = modelParseCalls(shapeBefore, text.size(), reference->recordCount());
    std::size_t modelAllocations = 0;
    for (const GrowthCall& call : calls) modelAllocations += static_cast<std::size_t>(call.allocations);
    std::size_t tableAllocations = 0;
    for (std::size_t n = 1; n <= log.count(); ++n) {
        tableAllocations += log.site(n) == AllocationSite::TableStorage ? 1 : 0;
    }
    EXPECT_EQ(tableAllocations, modelAllocations);

    for (std::size_t refused = 1; refused <= log.count(); ++refused) {
        SCOPED_TRACE("allocation " + std::to_string(refused) + " of " + std::to_string(log.count()) + " refused (" +
                     siteName(log.site(refused)) + ")");
        const std::unique_ptr<XmlDocument> doc = prepared();
        AtRefusal found{doc.get()};
        bool threw = false;
        {
            AllocationPlan plan(refused);
            plan.observeRefusal(&AtRefusal::observe, &found);
            try {
                doc->parseText(argumentFor(*doc, text));
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        ASSERT_TRUE(threw);
        expectNoTree(*doc);
        EXPECT_EQ(shapeOf(*doc), shapeAtRefusal(log, refused, calls, shapeBefore));
        EXPECT_EQ(recordDigest(doc->table(), 1, found.recordCount), found.digest)
            << "the records taken before the refusal changed";
        touchStorage(doc->table());

        EXPECT_EQ(doc->parseText(text.c_str()), reference->isValidDocument());
        EXPECT_EQ(shapeOf(*doc), shapeOf(*reference));
        expectSameTreeAs(*doc, *reference);
    }
}

std::string registerText() {
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<PluginsRegisterList>\n";
    for (int n = 1; n <= 12; ++n) {
        text += "  <!-- Plugin number " + std::to_string(n) + " -->\n  <Plugin>\n    <Num>" + std::to_string(n) +
                "</Num>\n    <FullPath>Plugins\\Plugin" + std::to_string(n) +
                ".dll</FullPath>\n    <RunMode>OutProcess</RunMode>\n    <RunMode>InProcess</RunMode>\n  </Plugin>\n";
    }
    return text + "</PluginsRegisterList>\n";
}

// Open elements deeper than the first stack holds, and end tags that name
// none of them, often enough that the stack indexes their names.
std::string deepWithStrayEndTags() {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "<level" + std::to_string(i % 7) + " attribute='value'>";
    for (int i = 0; i < 30; ++i) text += "</nothing_of_that_name>";
    for (int i = 99; i >= 0; --i) text += "</level" + std::to_string(i % 7) + ">";
    return text;
}

const std::vector<RefusedParse>& refusedParses() {
    static const std::vector<RefusedParse> Cases = {
        {"register", {}, registerText()},
        {"end_tag_matching_an_outer_element", {}, "<a_long_element_name><b></a_long_element_name>"},
        {"end_tag_matching_nothing", {}, "<element_of_some_length></element_of_other_length>"},
        {"element_not_ended", {}, "<first_element_name><second_element_name>"},
        {"erroneous_token_inside_an_element", {}, "<a><1/></a>"},
        {"document_type_and_comment", {}, "<!DOCTYPE r [<!ENTITY x 'y'>]><!-- note --><r>text &amp; more</r>"},
        {"no_root_element", {}, std::string(100, ' ')},
        {"two_top_level_elements", {}, "<first_of_two/><second_of_two/>"},
        {"deep_with_stray_end_tags", {}, deepWithStrayEndTags()},
        {"records_across_a_block_boundary", {}, manyElements(B + 100, "<a/>")},
        {"pointer_array_grows", {}, manyElements(4 * B + 100, "<a/>")},
        {"larger_after_smaller", {manyElements(100, "<a/>")}, manyElements(B + 10, "<a>t</a>")},
        {"smaller_after_larger", {manyElements(B + 10, "<a>t</a>")}, registerText()},
        {"own_text_again", {registerText()}, "", true},
    };
    return Cases;
}

INSTANTIATE_TEST_SUITE_P(DocumentWithoutMemory, DocumentParseRefusedTest, ::testing::ValuesIn(refusedParses()),
                         RowName());

// ---------------------------------------------------------------------------
// Construction, reading, destruction.

TEST(DocumentWithoutMemory, ConstructionRefusedAtEachAllocationLosesNothing) {
    std::size_t count = 0;
    {
        AllocationPlan log;
        const XmlDocument doc;
        count = log.count();
    }
    ASSERT_GT(count, 0u);
    for (std::size_t refused = 1; refused <= count; ++refused) {
        std::optional<XmlDocument> doc;
        bool threw = false;
        {
            const AllocationPlan plan(refused);
            try {
                doc.emplace();
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        EXPECT_TRUE(threw) << "allocation " << refused;
        EXPECT_FALSE(doc.has_value());
    }
    const XmlDocument doc;
    EXPECT_EQ(shapeOf(doc), FreshTable);
    EXPECT_EQ(doc.errorText(), "Empty document");
}

// What the register lookup reads, and more text than fits in a string
// without storage of its own, with references to decode. `values` has room
// for all, so that the reader's are the only allocations.
void readEntries(XmlDocument& doc, std::vector<std::string>& values) {
    while (doc.findChildElement("Plugin")) {
        doc.enterElement();
        for (const char* name : {"Num", "FullPath", "RunMode", "Note"}) {
            doc.rewindChildren();
            if (doc.findChildElement(name)) values.push_back(doc.childText());
        }
        doc.leaveElement();
    }
}

TEST(DocumentWithoutMemory, ReadingRefusedAtEachAllocationLeavesTheTree) {
    const std::string text =
        "<List><Plugin><Num>1</Num><FullPath>Plugins\\&#x47;reeting &amp; more.dll</FullPath>"
        "<Note><![CDATA[kept as written, <b>]]> and &lt;decoded&gt; at length</Note></Plugin>"
        "<Plugin><Num>2</Num><RunMode>InProcess</RunMode></Plugin></List>";
    constexpr std::size_t Room = 16;
    XmlDocument doc;
    ASSERT_TRUE(doc.parseText(text.c_str()));
    const std::uint64_t tree = recordDigest(doc.table(), 0, doc.recordCount());
    std::vector<std::string> expected;
    expected.reserve(Room);
    AllocationPlan log;
    readEntries(doc, expected);
    log.finish();
    ASSERT_EQ(expected.size(), 5u);
    ASSERT_GT(log.count(), 0u);

    std::vector<std::string> values;
    for (std::size_t refused = 1; refused <= log.count(); ++refused) {
        SCOPED_TRACE("allocation " + std::to_string(refused) + " refused");
        ASSERT_TRUE(doc.parseText(text.c_str()));
        values.clear();
        values.reserve(Room);
        bool threw = false;
        {
            AllocationPlan plan(refused);
            try {
                readEntries(doc, values);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        EXPECT_TRUE(threw);
        EXPECT_EQ(doc.text(), text);
        EXPECT_EQ(doc.errorText(), "");
        EXPECT_EQ(recordDigest(doc.table(), 0, doc.recordCount()), tree);
        // The reading goes on from the top of the tree.
        while (doc.leaveElement()) {
        }
        doc.rewindChildren();
        values.clear();
        readEntries(doc, values);
        EXPECT_EQ(values, expected);
    }
}

// More elements than one block holds, so that the table has several blocks
// to free.
TEST(DocumentWithoutMemory, IsDestroyedWithItsStorageFreedWhileTheAllocatorRefuses) {
    const std::string text = manyElements(B + 100, "<a/>");
    std::optional<XmlDocument> doc(std::in_place);
    ASSERT_TRUE(doc->parseText(text.c_str()));
    ASSERT_GT(doc->table().blocksInUse(), 1);
    {
        const RefusedAllocations refused;
        doc.reset();
    }
    XmlDocument next;
    ASSERT_TRUE(next.parseText(text.c_str()));
}

}  // namespace
}  // namespace vexa::xml
