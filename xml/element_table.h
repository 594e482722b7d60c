// The element table: one fixed-size record per element, kept in blocks of
// 65536 records that are found through an array of block pointers. Tree links
// are indices, never pointers, so a record may move when the table grows while
// its index stays valid.
#pragma once

#include <cstdint>
#include <type_traits>

namespace vexa::xml {

// Ordinal number of an element record. High 16 bits: block, low 16 bits: slot.
// Index 0 is the document record, so 0 in a link means "none".
using ElementIndex = std::int32_t;

struct ElementRecord {
    std::int32_t startOffset;  // offset of the "<" of the start tag
    std::int32_t totalLength;  // start tag through end tag, or the start tag alone
    std::uint32_t tagLengths;  // bits 0-21 start tag length, bits 22-31 end tag length
    std::uint32_t flags;       // bits 0-15 level, higher bits the status flags below
    ElementIndex parentElement;
    ElementIndex firstChild;
    ElementIndex nextSibling;
    ElementIndex previousSibling;  // of a first child: its parent's last child while the parent is open

    static constexpr int EndTagLengthShift = 22;
    static constexpr std::uint32_t StartTagLengthMask = (1u << EndTagLengthShift) - 1;
    static constexpr std::uint32_t LevelMask = 0xFFFF;

    static constexpr std::uint32_t firstChildFlag = 0x80000;
    static constexpr std::uint32_t implicitEndFlag = 0x100000;
    static constexpr std::uint32_t innerErrorFlag = 0x200000;
    static constexpr std::uint32_t documentErrorFlag = 0x800000;

    // What the packed fields can hold; the parse rejects documents beyond these.
    static constexpr std::uint32_t MaxStartTagLength = StartTagLengthMask;
    static constexpr std::uint32_t MaxEndTagLength = (1u << (32 - EndTagLengthShift)) - 1;
    static constexpr std::uint32_t MaxLevel = LevelMask;

    std::uint32_t startTagLength() const { return tagLengths & StartTagLengthMask; }
    std::uint32_t endTagLength() const { return tagLengths >> EndTagLengthShift; }
    std::uint32_t level() const { return flags & LevelMask; }
    bool hasFlag(std::uint32_t flag) const { return (flags & flag) != 0; }

    static constexpr std::uint32_t packTagLengths(std::uint32_t startTag, std::uint32_t endTag) {
        return startTag | (endTag << EndTagLengthShift);
    }
};

// The layout is part of what tools and later readers rely on: eight 32-bit
// fields, no padding, trivially copyable so that growth can copy blocks.
static_assert(sizeof(ElementRecord) == 32, "ElementRecord must be eight 32-bit fields");
static_assert(std::is_trivial<ElementRecord>::value, "ElementRecord must stay trivial");

class ElementTable {
public:
    static constexpr int SegmentShift = 16;
    static constexpr std::int32_t segmentSize = 1 << SegmentShift;
    static constexpr std::int32_t SlotMask = segmentSize - 1;

    ElementTable() = default;
    ~ElementTable();
    ElementTable(const ElementTable&) = delete;
    ElementTable& operator=(const ElementTable&) = delete;

    // No bounds check: callers pass indices below the document's record count.
    // The reference is valid only until the table next grows.
    ElementRecord& recordAt(ElementIndex index) { return segments_[index >> SegmentShift][index & SlotMask]; }
    const ElementRecord& recordAt(ElementIndex index) const {
        return segments_[index >> SegmentShift][index & SlotMask];
    }

    // Grows the storage towards `target` records, by at most one block beyond
    // the current last one per call. Throws std::bad_alloc and then leaves the
    // capacity and the records as they were; the pointer array may already
    // have grown and the last block may already be full-size.
    void reserve(std::int32_t target);

    // The table's three fields as documented. Only capacity() has a reader
    // in the reader itself; segments() and segmentSlots() are there for the
    // tests that check the documented block and pointer-array growth.
    const ElementRecord* const* segments() const { return segments_; }
    std::int32_t capacity() const { return capacity_; }
    std::int32_t segmentSlots() const { return segmentSlots_; }

    // Number of blocks that hold storage.
    std::int32_t blocksInUse() const { return capacity_ == 0 ? 0 : (capacity_ - 1) / segmentSize + 1; }

private:
    void growPointerArray(std::int32_t lastBlockNeeded);

    ElementRecord** segments_ = nullptr;
    std::int32_t capacity_ = 0;
    std::int32_t segmentSlots_ = 0;
};

}  // namespace vexa::xml
