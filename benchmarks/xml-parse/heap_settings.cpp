#include "heap_settings.h"

#include <malloc.h>

namespace vexa::bench {
namespace {

// mallopt's own values for "never": no block gets a mapping of its own, and
// the heap's free top is never trimmed.
constexpr int noMappedBlocks = 0;
constexpr int neverTrim = -1;

}  // namespace

bool keepFreedMemoryForReuse() {
    // mallopt answers 1 for a setting it took.
    return mallopt(M_MMAP_MAX, noMappedBlocks) == 1 && mallopt(M_TRIM_THRESHOLD, neverTrim) == 1;
}

}  // namespace vexa::bench
