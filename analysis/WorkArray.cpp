#include "WorkArray.h"

#include <algorithm>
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
    return reinterpret_cast<void*>(aligned);
}

// The mapping that holds an array's storage, or false for a block from the
// ordinary allocation.
bool MappedRange(const WorkArray& array, void*& start, std::size_t& bytes)
{
    const std::size_t allocated = array.capacity() * sizeof(double);
    if (array.data() == nullptr || allocated < kLargeBlock) {
        return false;
    }
    start = const_cast<double*>(array.data());
    bytes = RoundUp(allocated, kHugePage);
    return true;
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

void AdviseHugePages(WorkArray& array)
{
#if defined(QUILLABY_MAPPED_BLOCKS) && defined(MADV_HUGEPAGE)
    void* start = nullptr;
    std::size_t bytes = 0;
    if (MappedRange(array, start, bytes)) {
        // Where the system offers no huge pages the block simply stays on
        // ordinary pages.
        madvise(start, bytes, MADV_HUGEPAGE);
    }
#else
    (void)array;
#endif
}

void ReleasePages(WorkArray& array)
{
#ifdef QUILLABY_MAPPED_BLOCKS
    void* start = nullptr;
    std::size_t bytes = 0;
    // Private anonymous pages that are given back read as zeros when touched
    // again.
    if (MappedRange(array, start, bytes) && madvise(start, bytes, MADV_DONTNEED) == 0) {
#ifdef MADV_NOHUGEPAGE
        // A row written later (the single-frame analysis writes row 0 of the
        // maps) then takes a 4 KB page rather than 2 MB.
        madvise(start, bytes, MADV_NOHUGEPAGE);
#endif
        return;
    }
#endif
    std::fill(array.begin(), array.end(), 0.0);
}
