// Portable standard C++: this file includes no Windows header.
#include "element_table.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace vexa::xml {

namespace {

// A block allocated but not yet stored in the table: freed again if a later
// allocation of the same growth step throws.
using PendingBlock = std::unique_ptr<ElementRecord[]>;

// Storage is deliberately left uninitialised: a record means something only
// once the parse has written it.
PendingBlock allocateBlock(std::int32_t records) {
    return PendingBlock(new ElementRecord[static_cast<std::size_t>(records)]);
}

}  // namespace

ElementTable::~ElementTable() {
    const std::int32_t blocks = blocksInUse();
    for (std::int32_t block = 0; block < blocks; ++block) {
        delete[] segments_[block];
    }
    delete[] segments_;
}

void ElementTable::growPointerArray(std::int32_t lastBlockNeeded) {
    const std::int32_t slots = 2 * lastBlockNeeded + 4;
    std::unique_ptr<ElementRecord*[]> grown(new ElementRecord*[static_cast<std::size_t>(slots)]);
    std::copy(segments_, segments_ + blocksInUse(), grown.get());
    delete[] segments_;
    segments_ = grown.release();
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
    // that no block but the last is ever copied again.
    if (lastBlock < targetBlock && lastBlockRecords < segmentSize) {
        PendingBlock full = allocateBlock(segmentSize);
        if (lastBlockRecords > 0) {
            std::copy(segments_[lastBlock], segments_[lastBlock] + lastBlockRecords, full.get());
            delete[] segments_[lastBlock];
        }
        segments_[lastBlock] = full.release();
    }

    const auto targetBlockRecords = static_cast<std::int32_t>(target - static_cast<std::int64_t>(targetBlock) * segmentSize);
    PendingBlock grown = allocateBlock(targetBlockRecords);
    if (targetBlock == lastBlock && lastBlockRecords > 0) {
        std::copy(segments_[lastBlock], segments_[lastBlock] + lastBlockRecords, grown.get());
        delete[] segments_[lastBlock];
    }
    segments_[targetBlock] = grown.release();

    capacity_ = static_cast<std::int32_t>(target);
}

}  // namespace vexa::xml
