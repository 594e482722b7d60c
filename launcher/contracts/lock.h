// The interface of the maker's lock library, a DLL that the launcher imports
// and does not contain.
#pragma once

#if defined(VEXA_LOCK_LIBRARY_BUILD)
#define VEXA_LOCK_API __declspec(dllexport)
#else
#define VEXA_LOCK_API __declspec(dllimport)
#endif

// Mutual exclusion between the threads of one process. Meets the standard's
// BasicLockable, so std::lock_guard<CLock> holds it for a scope.
class CLock {
public:
    VEXA_LOCK_API CLock();
    VEXA_LOCK_API ~CLock();

    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    VEXA_LOCK_API void lock();
    VEXA_LOCK_API void unlock();

private:
    // Room for the lock library's own state, which its users never see; a
    // CLock is often a static object, so its size must be fixed here.
    void* state_[6];
};
