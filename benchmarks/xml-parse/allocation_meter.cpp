#include "benchmarks/xml-parse/allocation_meter.h"

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

// glibc's allocator under its own names, which the replacements below call.
// NOLINTBEGIN(bugprone-reserved-identifier): the names are glibc's.
extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* block);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

// Constant-initialised, so valid for the allocations made before main.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

bool isCounting() {
    return counting.load(std::memory_order_relaxed);
}

std::int64_t usableBytes(void* block) {
    return block == nullptr ? 0 : static_cast<std::int64_t>(malloc_usable_size(block));
}

void addLiveBytes(std::int64_t change) {
    const std::int64_t live = liveBytes.fetch_add(change, std::memory_order_relaxed) + change;
    std::int64_t peak = peakBytes.load(std::memory_order_relaxed);
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void* counted(void* block) {
    if (block != nullptr && isCounting()) {
        addLiveBytes(usableBytes(block));
    }
    return block;
}

bool isPowerOfTwo(std::size_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
    return counted(__libc_malloc(size));
}

void free(void* block) noexcept {
    if (block != nullptr && isCounting()) {
        addLiveBytes(-usableBytes(block));
    }
    __libc_free(block);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    return counted(__libc_calloc(count, size));
}

void* realloc(void* block, std::size_t size) noexcept {
    if (!isCounting()) {
        return __libc_realloc(block, size);
    }
    const std::int64_t before = usableBytes(block);
    void* moved = __libc_realloc(block, size);
    // A failed growth leaves the block as it was; a zero size frees it.
    if (moved == nullptr && size != 0) {
        return nullptr;
    }
    addLiveBytes(usableBytes(moved) - before);
    return moved;
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    if (!isPowerOfTwo(alignment)) {
        errno = EINVAL;
        return nullptr;
    }
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
    if (!isPowerOfTwo(alignment) || alignment % sizeof(void*) != 0) {
        return EINVAL;
    }
    void* block = counted(__libc_memalign(alignment, size));
    if (block == nullptr) {
        return ENOMEM;
    }
    *result = block;
    return 0;
}

void* valloc(std::size_t size) noexcept {
    return counted(__libc_valloc(size));
}

void* pvalloc(std::size_t size) noexcept {
    return counted(__libc_pvalloc(size));
}

}  // extern "C"

namespace vexa::bench {

void startAllocationMeter() {
    liveBytes.store(0, std::memory_order_relaxed);
    peakBytes.store(0, std::memory_order_relaxed);
    counting.store(true, std::memory_order_relaxed);
}

void stopAllocationMeter() {
    counting.store(false, std::memory_order_relaxed);
}

std::int64_t meteredLiveBytes() {
    return liveBytes.load(std::memory_order_relaxed);
}

std::int64_t meteredPeakBytes() {
    return peakBytes.load(std::memory_order_relaxed);
}

namespace {

constexpr std::size_t ProbeBytes = 1 << 20;

// Reached through a volatile pointer, so that the compiler cannot see the
// probe's allocation as unused and leave it out.
void* (*volatile probeMalloc)(std::size_t) = std::malloc;
void* volatile probeEscape = nullptr;

void allocateWithMalloc() {
    void* block = probeMalloc(ProbeBytes);
    probeEscape = block;
    std::free(block);
}

void allocateWithNew() {
    auto block = std::make_unique<char[]>(ProbeBytes);
    probeEscape = block.get();
}

// strdup allocates inside the C library, as a shared library's malloc would.
void allocateInsideTheCLibrary(const std::string& source) {
    char* copy = strdup(source.c_str());
    probeEscape = copy;
    std::free(copy);
}

// The probe's peak, and live bytes back at zero once it has freed its block.
template <typename Probe>
bool meterSeesProbe(Probe probe) {
    startAllocationMeter();
    probe();
    stopAllocationMeter();
    return meteredPeakBytes() >= static_cast<std::int64_t>(ProbeBytes) && meteredLiveBytes() == 0;
}

}  // namespace

std::string allocationMeterFault() {
    if (!meterSeesProbe(allocateWithMalloc)) {
        return "the allocation meter misses a block made with malloc";
    }
    if (!meterSeesProbe(allocateWithNew)) {
        return "the allocation meter misses a block made with operator new";
    }
    const std::string source(ProbeBytes, 'x');
    if (!meterSeesProbe([&source] { allocateInsideTheCLibrary(source); })) {
        return "the allocation meter misses a block made inside the C library";
    }
    return {};
}

namespace {

// Above glibc's range of small requests, so that it merges its freed small
// blocks first.
constexpr std::size_t LargeRequestBytes = 4096;

}  // namespace

void settleFreedBlocks() {
    void* block = probeMalloc(LargeRequestBytes);
    probeEscape = block;
    std::free(block);
}

std::int64_t minorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

}  // namespace vexa::bench
