// The C allocator's behaviour between runs.
#pragma once

namespace vexa::bench {

// Makes glibc keep the memory that a run frees for the next run, instead of
// handing large blocks and the heap's free top back to the kernel. Otherwise
// every run pays the page faults of memory the kernel has to map in again:
// on a virtual machine that can cost more than the parse itself, and how much
// of it a run pays depends on what ran before. With the memory kept, the
// warm-up run faults it in and the timed runs measure the parse alone, the
// same way at every size and in every order. False when glibc refuses.
bool keepFreedMemoryForReuse();

}  // namespace vexa::bench
