// The element table's growth rule as a test model, written from its
// description rather than from the code: a request within the capacity
// changes nothing; one call reaches at most the end of the block after the
// current last one; the pointer array grows to 2 N + 4 entries when block N
// is first needed; a call allocates once for the block that takes the
// target, once more when the old last block is made full-size, and once more
// when the pointer array grows. A parse reserves one record per 64 bytes of
// text plus 8, then half again the records in use whenever they fill the
// capacity.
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

inline GrowthCall modelReserve(const TableShape& before, std::int64_t target) {
    GrowthCall call{before, before};
    if (before.capacity >= target) return call;
    const std::int64_t block = Block;
    const std::int64_t lastBlock = before.capacity > 0 ? (before.capacity - 1) / block : 0;
    std::int64_t targetBlock = (target - 1) / block;
    if (targetBlock > lastBlock + 1) {
        targetBlock = lastBlock + 1;
        target = (lastBlock + 2) * block;
    }
    if (before.segmentSlots <= targetBlock) {
        call.pointerArrayGrows = true;
        call.after.segmentSlots = static_cast<std::int32_t>(2 * targetBlock + 4);
        ++call.allocations;
    }
    const std::int64_t lastBlockRecords = before.capacity - lastBlock * block;
    if (lastBlock < targetBlock && lastBlockRecords < block) {
        ++call.allocations;
    }
    ++call.allocations;
    call.after.capacity = static_cast<std::int32_t>(target);
    call.after.blocks = static_cast<std::int32_t>((target - 1) / block + 1);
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
