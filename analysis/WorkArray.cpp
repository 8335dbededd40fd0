#include "WorkArray.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#define QUILLABY_MAPPED_BLOCKS 1
#endif

namespace
{

// From this size on a block is mapped on its own.
constexpr std::size_t kLargeBlock = std::size_t{1} << 20;
// The size and alignment of a transparent huge page on x86-64 and arm64.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t bytes, std::size_t to)
{
    return (bytes + to - 1) / to * to;
}

#ifdef QUILLABY_MAPPED_BLOCKS
// A mapping of `bytes` (a multiple of the huge page) that starts on a huge
// page boundary: map one page more, then hand back the unaligned ends.
void* MapAligned(std::size_t bytes)
{
    void* raw = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        // No room for the extra page: the block as it comes, unaligned.
        raw = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return raw == MAP_FAILED ? nullptr : raw;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = RoundUp(start, kHugePage);
    if (aligned > start) {
        munmap(raw, aligned - start);
    }
    const std::uintptr_t tail = aligned + bytes;
    const std::uintptr_t end = start + bytes + kHugePage;
    if (end > tail) {
        munmap(reinterpret_cast<void*>(tail), end - tail);
    }
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Only advice: where the system offers no huge pages the block simply
    // stays on ordinary pages.
    madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return block;
}
#endif

} // namespace

void* AllocateWorkBlock(std::size_t bytes)
{
    if (bytes == 0) {
        bytes = 1;
    }
#ifdef QUILLABY_MAPPED_BLOCKS
    if (bytes >= kLargeBlock) {
        if (void* block = MapAligned(RoundUp(bytes, kHugePage))) {
            return block;
        }
        throw std::bad_alloc();
    }
#endif
    // calloc takes fresh pages from the system as they are (zero) and clears
    // only what it reuses.
    if (void* block = std::calloc(bytes, 1)) {
        return block;
    }
    throw std::bad_alloc();
}

void FreeWorkBlock(void* block, std::size_t bytes)
{
    if (block == nullptr) {
        return;
    }
#ifdef QUILLABY_MAPPED_BLOCKS
    if (bytes == 0) {
        bytes = 1;
    }
    if (bytes >= kLargeBlock) {
        munmap(block, RoundUp(bytes, kHugePage));
        return;
    }
#else
    (void)bytes;
#endif
    std::free(block);
}
