#include "xml/element_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "xml/table_storage.h"

namespace vexa::xml {

namespace {

struct BlockDeleter {
    void operator()(ElementRecord* block) const { detail::freeTableStorage(block); }
};
// A block allocated but not yet stored in the table: freed again if a later
// allocation of the same growth step fails.
using PendingBlock = std::unique_ptr<ElementRecord, BlockDeleter>;

std::size_t blockBytes(std::int32_t records) {
    return static_cast<std::size_t>(records) * sizeof(ElementRecord);
}

// Storage is deliberately left uninitialised: a record means something only
// once the parse has written it.
PendingBlock allocateBlock(std::int32_t records) {
    auto* block = static_cast<ElementRecord*>(detail::allocateTableStorage(blockBytes(records)));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return PendingBlock(block);
}

// The block with room for `records`, its first records kept: moved bytewise
// where the block cannot grow in place, which trivially copyable records
// allow. On failure the old block is untouched and still the table's.
ElementRecord* resizeBlock(ElementRecord* block, std::int32_t records) {
    auto* resized = static_cast<ElementRecord*>(detail::resizeTableStorage(block, blockBytes(records)));
    if (resized == nullptr) {
        throw std::bad_alloc();
    }
    return resized;
}

}  // namespace

ElementTable::~ElementTable() {
    const std::int32_t blocks = blocksInUse();
    for (std::int32_t block = 0; block < blocks; ++block) {
        detail::freeTableStorage(segments_[block]);
    }
    detail::freeTableStorage(segments_);
}

// On failure the old array is untouched and still the table's.
void ElementTable::growPointerArray(std::int32_t lastBlockNeeded) {
    const std::int32_t slots = 2 * lastBlockNeeded + 4;
    // NOLINTNEXTLINE(bugprone-sizeof-expression): the array holds pointers to blocks, not records.
    const std::size_t bytes = static_cast<std::size_t>(slots) * sizeof(ElementRecord*);
    auto** grown = static_cast<ElementRecord**>(detail::allocateTableStorage(bytes));
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    std::copy(segments_, segments_ + blocksInUse(), grown);
    detail::freeTableStorage(segments_);
    segments_ = grown;
    segmentSlots_ = slots;
}

void ElementTable::reserve(std::int32_t requestedTarget) {
    if (capacity_ >= requestedTarget) {
        return;
    }

    // Wide arithmetic: the end of the next block may lie beyond what the
    // 32-bit count holds for tables near their limit.
    std::int64_t target = requestedTarget;
    const std::int32_t lastBlock = capacity_ > 0 ? (capacity_ - 1) / segmentSize : 0;
    std::int32_t targetBlock = static_cast<std::int32_t>((target - 1) / segmentSize);

    // One block beyond the current last one at most, so that a single call
    // never allocates or copies more than two blocks.
    if (targetBlock > lastBlock + 1) {
        targetBlock = lastBlock + 1;
        target = static_cast<std::int64_t>(lastBlock + 2) * segmentSize;
    }
    target = std::min<std::int64_t>(target, INT32_MAX);

    if (segmentSlots_ <= targetBlock) {
        growPointerArray(targetBlock);
    }

    const std::int32_t lastBlockRecords = capacity_ - lastBlock * segmentSize;

    // The old last block stops being the last one: promote it to full size, so
    // that no block but the last is ever copied again. An empty table's first
    // block does not count as in use until the capacity says so, so it is
    // stored only once the whole step has succeeded, or it would leak.
    PendingBlock firstBlock;
    if (lastBlock < targetBlock && lastBlockRecords < segmentSize) {
        if (lastBlockRecords > 0) {
            segments_[lastBlock] = resizeBlock(segments_[lastBlock], segmentSize);
        } else {
            firstBlock = allocateBlock(segmentSize);
        }
    }

    const auto targetBlockRecords =
        static_cast<std::int32_t>(target - static_cast<std::int64_t>(targetBlock) * segmentSize);
    if (targetBlock == lastBlock && lastBlockRecords > 0) {
        segments_[targetBlock] = resizeBlock(segments_[lastBlock], targetBlockRecords);
    } else {
        segments_[targetBlock] = allocateBlock(targetBlockRecords).release();
    }
    if (firstBlock) {
        segments_[lastBlock] = firstBlock.release();
    }

    capacity_ = static_cast<std::int32_t>(target);
}

}  // namespace vexa::xml
