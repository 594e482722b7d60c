// The global new of the program that links refusable_allocations.cpp, which
// a test can make refuse every allocation of its own thread for a while.
#pragma once

namespace vexa::xml::test {

// Refuses every allocation of this thread with std::bad_alloc while it lives.
class RefusedAllocations {
public:
    RefusedAllocations();
    ~RefusedAllocations();
    RefusedAllocations(const RefusedAllocations&) = delete;
    RefusedAllocations& operator=(const RefusedAllocations&) = delete;
};

}  // namespace vexa::xml::test
