#pragma once

#include <bit>
#include <cstddef>
#include <iterator>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

// Fixed-size memory blocks for wrappers and the lists of them that navigation returns. Walking a
// tree makes and drops these by the thousand; the general allocator sorts and merges such numbers
// of small blocks at every large request, a free list per thread and block size just hands them
// back. Blocks freed on another thread join that thread's list; a finishing thread leaves its lists
// to the others. Internal to the model.
class DDXMLWrapperPool {
public:
    // A wrapper with its reference counts takes 64 bytes, a line of the cache.
    static constexpr size_t blockSizes[] = { 64, 128, 256, 512, 1024, 2048 };
    static constexpr size_t sizeClassCount = std::size(blockSizes);
    static constexpr size_t largestBlock = blockSizes[sizeClassCount - 1];

    static constexpr bool fits(size_t size) { return size <= largestBlock; }

    // Room for `size` bytes (at most largestBlock), aligned like any object; given back with the
    // same size. Inline: a walk takes and returns a block or two per child.
    static void* allocate(size_t size)
    {
        if (!fits(size))
            throw std::bad_alloc();
        size_t sizeClass = sizeClassOf(size);
        FreeBlock* block = s_free[sizeClass];
        if (!block) [[unlikely]]
            block = refill(sizeClass);
        s_free[sizeClass] = block->next;
        unpoison(block, blockSizes[sizeClass]);
        return block;
    }

    static void deallocate(void* pointer, size_t size) noexcept
    {
        size_t sizeClass = sizeClassOf(size);
        auto* block = static_cast<FreeBlock*>(pointer);
        block->next = s_free[sizeClass];
        s_free[sizeClass] = block;
        poison(block, blockSizes[sizeClass]);
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };

    // Block sizes double from the smallest one, so the class is a bit count.
    static constexpr size_t sizeClassOf(size_t size)
    {
        return std::bit_width((size - 1) | (blockSizes[0] - 1)) - std::bit_width(blockSizes[0] - 1);
    }

    // Fills the thread's list from blocks left by finished threads or from a new chunk; answers its first block.
    static FreeBlock* refill(size_t sizeClass);
    static void handOverOnThreadExit();

    // A free block stays poisoned past its link, so that a wrapper used after its release is reported.
    static void poison([[maybe_unused]] FreeBlock* block, [[maybe_unused]] size_t blockSize)
    {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(block) + sizeof(FreeBlock), blockSize - sizeof(FreeBlock));
#endif
    }

    static void unpoison([[maybe_unused]] FreeBlock* block, [[maybe_unused]] size_t blockSize)
    {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_UNPOISON_MEMORY_REGION(block, blockSize);
#endif
    }

    // The thread's free blocks of each size. Plain pointers stay usable while the thread's other
    // objects are destroyed; blocks freed after the hand-over are simply not reused.
    static constinit thread_local FreeBlock* s_free[sizeClassCount];
};

static_assert([] {
    for (size_t sizeClass = 0; sizeClass < DDXMLWrapperPool::sizeClassCount; ++sizeClass) {
        size_t size = DDXMLWrapperPool::blockSizes[sizeClass];
        if (sizeClass && size != 2 * DDXMLWrapperPool::blockSizes[sizeClass - 1])
            return false;
    }
    return true;
}());
