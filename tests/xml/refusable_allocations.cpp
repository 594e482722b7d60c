// The replaced global new and delete, in a unit of their own: inlined into a
// test beside a new-expression, the free() below would read to the compiler
// as freeing memory from new.
#include "tests/xml/refusable_allocations.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
thread_local bool allocationsRefused = false;
}  // namespace

void* operator new(std::size_t size) {
    void* storage = allocationsRefused ? nullptr : std::malloc(size == 0 ? 1 : size);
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

namespace vexa::xml::test {

RefusedAllocations::RefusedAllocations() {
    allocationsRefused = true;
}

RefusedAllocations::~RefusedAllocations() {
    allocationsRefused = false;
}

}  // namespace vexa::xml::test
