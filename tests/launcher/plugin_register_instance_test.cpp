// The process-wide register instance: created once, even when the first
// calls of a process race for it.
#include "launcher/plugin_register.h"
#include "tests/helpers/starting_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

// The instance is made with the non-throwing new; this program replaces it to
// count the instances made and to let one allocation fail.
namespace {
std::atomic<int> instanceAllocations{0};
std::atomic<bool> failNextAllocation{false};
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (size == sizeof(vexa::PluginRegister)) {
        if (failNextAllocation.exchange(false)) {
            return nullptr;
        }
        ++instanceAllocations;
    }
    return std::malloc(size == 0 ? 1 : size);
}

namespace {

using vexa::PluginRegister;
using vexa::test::StartingGate;

// These tests share the one process-wide instance and run in this order.

TEST(PluginRegisterInstance, AFailedFirstAllocationLeavesNoInstanceAndIsTriedAgain) {
    failNextAllocation = true;
    EXPECT_EQ(PluginRegister::instance(), nullptr);
    EXPECT_EQ(instanceAllocations, 0);
}

TEST(PluginRegisterInstance, ThreadsRacingForTheFirstInstanceAllGetTheSameOne) {
    constexpr int ThreadCount = 32;
    StartingGate gate(ThreadCount);
    std::vector<PluginRegister*> seen(ThreadCount, nullptr);
    std::vector<std::thread> threads;
    threads.reserve(ThreadCount);
    for (int index = 0; index < ThreadCount; ++index) {
        threads.emplace_back([&gate, &seen, index] {
            gate.arriveAndWait();
            seen[index] = PluginRegister::instance();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_NE(seen.front(), nullptr);
    for (PluginRegister* instance : seen) {
        EXPECT_EQ(instance, seen.front());
    }
    EXPECT_EQ(instanceAllocations, 1);
    // Later calls, lock-free, keep answering the same object.
    EXPECT_EQ(PluginRegister::instance(), seen.front());
    EXPECT_EQ(instanceAllocations, 1);
}

}  // namespace
