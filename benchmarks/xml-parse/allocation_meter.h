// The C allocator under the benchmark: heap use of a stretch of code, and
// the page faults of the process.
//
// For the heap use, the C allocator functions are replaced in this
// executable and hand every call on to glibc's own; the shared libraries'
// calls and operator new reach the replacements through symbol
// interposition, so one meter sees the reader's allocations and every
// comparator's alike.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::bench {

// Counting runs only between start and stop, so that timed runs pay a single
// test per allocation. Sizes are malloc_usable_size's, which knows every
// block, so a block made before the start and freed after it is subtracted
// correctly: the figures are net changes since the start. One meter for the
// process, not nestable.
void startAllocationMeter();
void stopAllocationMeter();

// Bytes allocated and not yet freed since the start; may be negative.
std::int64_t meteredLiveBytes();
// The highest meteredLiveBytes() reached since the start.
std::int64_t meteredPeakBytes();

// Empty when the meter sees a known block through malloc, through operator
// new and through the C library's own allocation; otherwise what it missed.
std::string allocationMeterFault();

// glibc keeps the small blocks that a destruction frees unmerged until a
// later request for a large one merges them all, which on a tree of a
// million nodes takes longer than many a parse. Made here, such a request
// settles them, so that the next parse does not pay for what an untimed
// destruction left behind.
void settleFreedBlocks();

// The minor page faults of the process so far: pages of memory that the
// kernel mapped in on first touch. Their difference over a parse shows how
// much fresh memory the parse touched.
std::int64_t minorPageFaults();

}  // namespace vexa::bench
