// The element table's growth rule as a test model, written from its
// description rather than from the code: a request within the capacity
// changes nothing; one call reaches at most the end of the block after the
// current last one; the pointer array grows to 2 N + 4 entries when block N
// is first needed, and comes first; every block whose size changes is one
// allocation more. A parse reserves one record per 64 bytes of text plus 8,
// then half again the records in use whenever they fill the capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "xml/xml_document.h"

namespace vexa::xml::test_model {

constexpr std::int32_t Block = ElementTable::segmentSize;

// The table's documented fields.
struct TableShape {
    std::int32_t capacity;
    std::int32_t segmentSlots;
    std::int32_t blocks;
};

inline bool operator==(const TableShape& a, const TableShape& b) {
    return a.capacity == b.capacity && a.segmentSlots == b.segmentSlots && a.blocks == b.blocks;
}

inline void PrintTo(const TableShape& s, std::ostream* os) {
    *os << "capacity " << s.capacity << ", " << s.segmentSlots << " slots, " << s.blocks << " blocks";
}

inline TableShape shapeOf(const ElementTable& table) {
    return {table.capacity(), table.segmentSlots(), table.blocksInUse()};
}

inline TableShape shapeOf(const XmlDocument& doc) {
    return shapeOf(doc.table());
}

// A fresh document's table: one block of 8 records, a pointer array of 4.
constexpr TableShape FreshTable = {8, 4, 1};
constexpr TableShape EmptyTable = {0, 0, 0};

// One call of the growth, and what it asks the allocator for, in order: the
// pointer array (when it grows) comes first.
struct GrowthCall {
    TableShape before;
    TableShape after;
    bool pointerArrayGrows = false;
    int allocations = 0;
};

// The model keeps the blocks as a list of sizes rather than following the
// table's index arithmetic: every block but the last is full, a call ends at
// the target or at the end of the block after the last one (block 0 for an
// empty table), whichever comes first, and every block whose size changes
// costs one allocation (a new block, or one resized).
inline std::int64_t blockSize(std::int64_t capacity, std::int64_t block) {
    const std::int64_t records = capacity - block * Block;
    return records <= 0 ? 0 : (records < Block ? records : Block);
}

inline GrowthCall modelReserve(const TableShape& before, std::int64_t target) {
    GrowthCall call{before, before};
    if (before.capacity >= target) return call;
    const std::int64_t lastOne = before.blocks > 0 ? before.blocks : 1;
    const std::int64_t reach = (lastOne + 1) * Block;
    const std::int64_t capacity = target < reach ? target : reach;
    const std::int64_t blocks = (capacity + Block - 1) / Block;
    if (blocks > before.segmentSlots) {
        call.pointerArrayGrows = true;
        call.after.segmentSlots = static_cast<std::int32_t>(2 * (blocks - 1) + 4);
        ++call.allocations;
    }
    for (std::int64_t block = 0; block < blocks; ++block) {
        if (blockSize(before.capacity, block) != blockSize(capacity, block)) ++call.allocations;
    }
    call.after.capacity = static_cast<std::int32_t>(capacity);
    call.after.blocks = static_cast<std::int32_t>(blocks);
    return call;
}

// The calls of a parse of `textLength` bytes that takes `recordCount`
// records, from a table of shape `before`, that change the table.
inline std::vector<GrowthCall> modelParseCalls(TableShape before, std::size_t textLength, std::int32_t recordCount) {
    std::vector<GrowthCall> calls;
    GrowthCall call = modelReserve(before, static_cast<std::int64_t>(textLength) / 64 + 8);
    while (true) {
        if (call.allocations > 0) calls.push_back(call);
        if (call.after.capacity >= recordCount) return calls;
        call = modelReserve(call.after, static_cast<std::int64_t>(call.after.capacity) + call.after.capacity / 2);
    }
}

inline TableShape modelParse(TableShape before, std::size_t textLength, std::int32_t recordCount) {
    const std::vector<GrowthCall> calls = modelParseCalls(before, textLength, recordCount);
    return calls.empty() ? before : calls.back().after;
}

}  // namespace vexa::xml::test_model
