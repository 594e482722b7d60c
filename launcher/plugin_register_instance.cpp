// The process-wide PluginRegister, created on first use. Windows only: it is
// guarded by the maker's lock library.
#include "launcher/plugin_register.h"

#include "launcher/contracts/lock.h"

#include <atomic>
#include <mutex>
#include <new>

namespace vexa {
namespace {

// Constructed when the library loads and destroyed when it unloads; it
// guards the creation below and nothing else.
CLock instanceLock;

// Never freed: the instance lives until the process ends, also after the
// library is unloaded.
std::atomic<PluginRegister*> instancePointer{nullptr};

}  // namespace

PluginRegister* PluginRegister::instance() {
    // Acquire pairs with the release below: a thread that finds the pointer
    // set without the lock also sees the finished object.
    PluginRegister* existing = instancePointer.load(std::memory_order_acquire);
    if (existing != nullptr) {
        return existing;
    }
    std::lock_guard<CLock> guard(instanceLock);
    existing = instancePointer.load(std::memory_order_relaxed);
    if (existing == nullptr) {
        // Null when memory is short; the next call tries again.
        existing = new (std::nothrow) PluginRegister;
        instancePointer.store(existing, std::memory_order_release);
    }
    return existing;
}

}  // namespace vexa
