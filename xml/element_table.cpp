// Portable standard C++: this file includes no Windows header.
#include "xml/element_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace vexa::xml {

namespace {

// Blocks come from the C allocator, so that a block that grows is resized in
// place where the allocator can: a large block is then remapped rather than
// copied into fresh memory, which would cost a page fault per 4 KB on top of
// the copy. Records are trivially copyable, so moving them bytewise is sound.
std::size_t blockBytes(std::int32_t records) {
    return static_cast<std::size_t>(records) * sizeof(ElementRecord);
}

// Storage is deliberately left uninitialised: a record means something only
// once the parse has written it.
RecordBlock allocateBlock(std::int32_t records) {
    auto* block = static_cast<ElementRecord*>(std::malloc(blockBytes(records)));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return RecordBlock(block);
}

// The block with room for `records`, its first records kept. On failure the
// old block is untouched and still the table's.
ElementRecord* resizeBlock(ElementRecord* block, std::int32_t records) {
    auto* resized = static_cast<ElementRecord*>(std::realloc(block, blockBytes(records)));
    if (resized == nullptr) {
        throw std::bad_alloc();
    }
    return resized;
}

}  // namespace

ElementTable::~ElementTable() {
    // Released blocks leave null behind, which free() takes.
    const std::int32_t blocks = blocksInUse();
    for (std::int32_t block = 0; block < blocks; ++block) {
        std::free(segments_[block]);
    }
    delete[] segments_;
}

void ElementTable::adoptSpareBlocks(SpareBlocks blocks) {
    for (SpareBlock& block : blocks) {
        spareBlocks_.push_back(std::move(block));
    }
}

SpareBlocks ElementTable::releaseSpareBlocks() {
    return std::exchange(spareBlocks_, SpareBlocks{});
}

// The partly used last block goes first, so that the next table takes the
// full-size ones before it.
SpareBlocks ElementTable::releaseBlocks() {
    SpareBlocks released;
    const std::int32_t blocks = blocksInUse();
    released.reserve(spareBlocks_.size() + static_cast<std::size_t>(blocks));
    if (blocks > 0) {
        released.push_back(SpareBlock{RecordBlock(std::exchange(segments_[blocks - 1], nullptr)), lastBlockRoom_});
    }
    for (std::int32_t block = blocks - 2; block >= 0; --block) {
        released.push_back(SpareBlock{RecordBlock(std::exchange(segments_[block], nullptr)), segmentSize});
    }
    for (SpareBlock& spare : spareBlocks_) {
        released.push_back(std::move(spare));
    }
    spareBlocks_.clear();
    return released;
}

// The spare block that suits `records` best placed to be taken, or -1. The
// spares are few: one document's blocks at most.
std::ptrdiff_t ElementTable::spareFor(std::int32_t records) const {
    for (auto spare = static_cast<std::ptrdiff_t>(spareBlocks_.size()) - 1; spare >= 0; --spare) {
        const SpareBlock& block = spareBlocks_[static_cast<std::size_t>(spare)];
        if (storageSuits(static_cast<std::size_t>(block.room), static_cast<std::size_t>(records))) {
            return spare;
        }
    }
    return -1;
}

// A new last block: a spare one where one suits, else fresh storage.
RecordBlock ElementTable::newBlock(std::int32_t records) {
    const std::ptrdiff_t spare = spareFor(records);
    if (spare >= 0) {
        const auto taken = spareBlocks_.begin() + spare;
        RecordBlock block = std::move(taken->storage);
        lastBlockRoom_ = taken->room;
        spareBlocks_.erase(taken);
        return block;
    }
    RecordBlock block = allocateBlock(records);
    lastBlockRoom_ = records;
    return block;
}

// The last block with room for `records`, its records kept. Within its room
// nothing moves; beyond it, a spare block that suits takes the records where
// there is one, and the block it replaces becomes a spare in its place, so
// that no storage a document left is freed while a later block may need it.
ElementRecord* ElementTable::growLastBlock(std::int32_t lastBlock, std::int32_t records) {
    ElementRecord* block = segments_[lastBlock];
    if (records <= lastBlockRoom_) {
        return block;
    }
    const std::ptrdiff_t spare = spareFor(records);
    if (spare >= 0) {
        SpareBlock& chosen = spareBlocks_[static_cast<std::size_t>(spare)];
        std::memcpy(chosen.storage.get(), block, blockBytes(capacity_ - lastBlock * segmentSize));
        ElementRecord* grown = chosen.storage.release();
        const std::int32_t grownRoom = chosen.room;
        chosen = SpareBlock{RecordBlock(block), lastBlockRoom_};
        lastBlockRoom_ = grownRoom;
        return grown;
    }
    ElementRecord* resized = resizeBlock(block, records);
    lastBlockRoom_ = records;
    return resized;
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
    // that no block but the last is ever copied again. An empty table's first
    // block does not count as in use until the capacity says so, so it is
    // stored only once the whole step has succeeded, or it would leak.
    RecordBlock firstBlock;
    if (lastBlock < targetBlock && lastBlockRecords < segmentSize) {
        if (lastBlockRecords > 0) {
            segments_[lastBlock] = growLastBlock(lastBlock, segmentSize);
        } else {
            firstBlock = newBlock(segmentSize);
        }
    }

    const auto targetBlockRecords =
        static_cast<std::int32_t>(target - static_cast<std::int64_t>(targetBlock) * segmentSize);
    if (targetBlock == lastBlock && lastBlockRecords > 0) {
        segments_[targetBlock] = growLastBlock(lastBlock, targetBlockRecords);
    } else {
        segments_[targetBlock] = newBlock(targetBlockRecords).release();
    }
    if (firstBlock) {
        segments_[lastBlock] = firstBlock.release();
    }

    capacity_ = static_cast<std::int32_t>(target);
}

}  // namespace vexa::xml
