// The C allocator under the benchmark: heap use of a stretch of code, and
// how the allocator treats freed memory between runs.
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

// Makes glibc keep the memory that a run frees for the next run, instead of
// handing large blocks and the heap's free top back to the kernel. Otherwise
// every run pays the page faults of memory the kernel has to map in again:
// on a virtual machine that can cost more than the parse itself, and how much
// of it a run pays depends on what ran before. With the memory kept, the
// warm-up run faults it in and the timed runs measure the parse alone, the
// same way at every size and in every order. False when glibc refuses.
bool keepFreedMemoryForReuse();

// The minor page faults of the process so far: pages of memory that the
// kernel mapped in on first touch. Their difference over a parse shows how
// much fresh memory the parse touched, which is what the users' setting pays
// for and the lab setting does not.
std::int64_t minorPageFaults();

}  // namespace vexa::bench
