// Internal to the reader: where the element table's storage comes from, its
// record blocks and its array of block pointers. The table is the only part
// of the reader that asks for memory itself; everything else holds standard
// strings and containers, which allocate through the global operator new.
//
// The storage comes from the C allocator, so that a block that grows is
// resized in place where the allocator can: a large block is then remapped
// rather than copied into fresh memory, which would cost a page fault per
// 4 KB on top of the copy.
//
// These three are alone in their unit, so that a program may link its own
// definitions in their place, as it may replace the global operator new: the
// allocation failure tests do, to refuse them.
#pragma once

#include <cstddef>

namespace vexa::xml::detail {

// Uninitialised storage of `bytes`, or null when the allocator has none.
void* allocateTableStorage(std::size_t bytes) noexcept;
// `storage` resized to `bytes`, its first bytes kept, or null when the
// allocator has none; `storage` is then untouched and still the caller's.
void* resizeTableStorage(void* storage, std::size_t bytes) noexcept;
// Takes null.
void freeTableStorage(void* storage) noexcept;

}  // namespace vexa::xml::detail
