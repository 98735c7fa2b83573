#include "engine/core/Allocator.h"

#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

namespace {
// A fixed threshold also stops the heap from raising it each time such a block is freed, after
// which big blocks would stay in the heap.
constexpr int kMappedFrom = 256 * 1024;
constexpr int kHeaps = 2;
} // namespace

void setUpAllocator() {
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_ARENA_MAX, kHeaps); });
#endif
}

void mapBigBlocksApart() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
#endif
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace engine
