// The allocations of the program that links refusable_allocations.cpp: its
// global new, and the reader's table storage, whose unit it links in place of
// the reader's own. While a plan lives, every allocation of its thread
// through either is numbered from 1, and the plan may refuse them from a
// given number on: the global new with std::bad_alloc, the table storage
// with null, as an exhausted allocator does.
#pragma once

#include <array>
#include <cstddef>

namespace vexa::xml::test {

enum class AllocationSite { GlobalNew, TableStorage };

class AllocationPlan {
public:
    static constexpr std::size_t RefuseNone = 0;
    // As many allocations as a plan notes the sites of; a plan that sees more
    // says so through overflowed(), so that a test cannot pass on a short log.
    static constexpr std::size_t NotedSites = 4096;

    // Refuses allocation number `firstRefused` and every later one; with
    // RefuseNone, only counts. One plan per thread at a time.
    explicit AllocationPlan(std::size_t firstRefused = RefuseNone);
    ~AllocationPlan();
    AllocationPlan(const AllocationPlan&) = delete;
    AllocationPlan& operator=(const AllocationPlan&) = delete;

    // Called once, at the first refusal, before the allocation fails: it
    // sees the state that the refused allocation finds. It must not allocate.
    void observeRefusal(void (*observer)(void* context), void* context);

    // Stops numbering before the plan goes, so that its log can be read
    // while the test allocates again.
    void finish();

    std::size_t count() const { return count_; }
    bool refused() const { return firstRefused_ != RefuseNone && count_ >= firstRefused_; }
    bool overflowed() const { return count_ > NotedSites; }
    // The site of allocation `number` (from 1), for numbers up to NotedSites.
    AllocationSite site(std::size_t number) const { return sites_[number - 1]; }

    // For the two allocation functions: numbers the allocation and answers
    // whether it may proceed.
    bool admit(AllocationSite site);

private:
    std::size_t firstRefused_;
    std::size_t count_ = 0;
    std::array<AllocationSite, NotedSites> sites_{};
    void (*observer_)(void*) = nullptr;
    void* observerContext_ = nullptr;
};

// Refuses every allocation of this thread while it lives.
class RefusedAllocations {
public:
    RefusedAllocations() = default;

private:
    AllocationPlan plan_{1};
};

}  // namespace vexa::xml::test
