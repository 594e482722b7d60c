// Heap use of a stretch of code. The C allocator functions are replaced in
// this executable and hand every call on to glibc's own; the shared libraries'
// calls and operator new reach the replacements through symbol interposition,
// so one meter sees the reader's allocations and every comparator's alike.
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

}  // namespace vexa::bench
