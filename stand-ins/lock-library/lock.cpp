// Stand-in for the maker's lock library: a CLock over a critical section.
#include "launcher/contracts/lock.h"

#include <windows.h>

#include <new>

// The critical section lives in the CLock's own state_ bytes instead of a separate allocation, so
// both asserts must hold before the constructor may build it there; the other methods reach it
// again through criticalSection.
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(void* [6]), "CLock::state_ must hold a critical section");
static_assert(alignof(CRITICAL_SECTION) <= alignof(void*), "CLock::state_ is aligned for pointers only");

namespace {

CRITICAL_SECTION* criticalSection(void* state) {
    return static_cast<CRITICAL_SECTION*>(state);
}

}  // namespace

CLock::CLock() {
    InitializeCriticalSection(new (state_) CRITICAL_SECTION);
}

CLock::~CLock() {
    DeleteCriticalSection(criticalSection(state_));
}

// A thread that already holds the lock enters again without blocking, and must call unlock once
// for each lock.
void CLock::lock() {
    EnterCriticalSection(criticalSection(state_));
}

void CLock::unlock() {
    LeaveCriticalSection(criticalSection(state_));
}
