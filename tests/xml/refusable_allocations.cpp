// The replaced global new and delete and the reader's table storage, in a
// unit of their own: inlined into a test beside a new-expression, the free()
// below would read to the compiler as freeing memory from new.
#include "tests/xml/refusable_allocations.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "xml/table_storage.h"

namespace {
thread_local vexa::xml::test::AllocationPlan* activePlan = nullptr;

bool admitted(vexa::xml::test::AllocationSite site) {
    return activePlan == nullptr || activePlan->admit(site);
}
}  // namespace

void* operator new(std::size_t size) {
    void* storage = admitted(vexa::xml::test::AllocationSite::GlobalNew) ? std::malloc(size == 0 ? 1 : size) : nullptr;
    if (storage == nullptr) {
        throw std::bad_alloc();
    }
    return storage;
}

void operator delete(void* storage) noexcept {
    std::free(storage);
}

void operator delete(void* storage, std::size_t) noexcept {
    std::free(storage);
}

namespace vexa::xml::detail {

void* allocateTableStorage(std::size_t bytes) noexcept {
    return admitted(test::AllocationSite::TableStorage) ? std::malloc(bytes) : nullptr;
}

void* resizeTableStorage(void* storage, std::size_t bytes) noexcept {
    return admitted(test::AllocationSite::TableStorage) ? std::realloc(storage, bytes) : nullptr;
}

void freeTableStorage(void* storage) noexcept {
    std::free(storage);
}

}  // namespace vexa::xml::detail

namespace vexa::xml::test {

AllocationPlan::AllocationPlan(std::size_t firstRefused) : firstRefused_(firstRefused) {
    activePlan = this;
}

AllocationPlan::~AllocationPlan() {
    finish();
}

void AllocationPlan::finish() {
    if (activePlan == this) {
        activePlan = nullptr;
    }
}

void AllocationPlan::observeRefusal(void (*observer)(void*), void* context) {
    observer_ = observer;
    observerContext_ = context;
}

bool AllocationPlan::admit(AllocationSite site) {
    ++count_;
    if (count_ <= NotedSites) {
        sites_[count_ - 1] = site;
    }
    if (firstRefused_ == RefuseNone || count_ < firstRefused_) {
        return true;
    }
    if (count_ == firstRefused_ && observer_ != nullptr) {
        observer_(observerContext_);
    }
    return false;
}

}  // namespace vexa::xml::test
