#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

// Storage for the analysis arrays. Blocks of a megabyte or more are mapped
// straight from the system on 2 MB boundaries, so that they can take
// transparent huge pages (see AdviseHugePages); the system's ordinary
// allocation is the fallback. Every new block reads as zeros, without a pass
// over it here, and takes no memory until it is written.
void* AllocateWorkBlock(std::size_t bytes); // throws std::bad_alloc
void FreeWorkBlock(void* block, std::size_t bytes);

// An allocator whose elements are left as they are when a container grows
// (no zero-fill): a new block is zero anyway, and a reused one is about to be
// overwritten by the analysis.
template <class T> class WorkAllocator
{
public:
    using value_type = T;

    WorkAllocator() = default;
    // Implicit, as the containers require of an allocator's rebinding.
    // cppcheck-suppress noExplicitConstructor
    template <class U> WorkAllocator(const WorkAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(AllocateWorkBlock(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeWorkBlock(p, n * sizeof(T)); }

    // Default construction leaves the value alone; anything else is built.
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U> bool operator==(const WorkAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const WorkAllocator<U>&) const noexcept { return false; }
};

using WorkArray = std::vector<double, WorkAllocator<double>>;

// The whole array is about to be written: a mapped block takes transparent
// huge pages where the system offers them (a few page faults and fewer TLB
// misses instead of one fault per 4 KB). Only advice; nothing else changes.
void AdviseHugePages(WorkArray& array);

// The array's values are no longer needed: every one becomes 0, its size and
// storage stay, and a mapped block's pages go back to the system (it takes
// memory again, in ordinary pages, only where it is written next).
void ReleasePages(WorkArray& array);
