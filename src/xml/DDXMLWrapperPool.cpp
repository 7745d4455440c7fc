/*
 * Backs the per-thread free lists of the wrapper pool with shared chunks that are never freed.
 * refill first takes the whole list of blocks that finished threads left behind, and otherwise
 * carves a new 32 KiB chunk into blocks of one size. handOverOnThreadExit runs from a thread_local
 * object that refill creates and moves the thread's lists onto the shared orphan lists. The mutex
 * guards only the chunk vector and the orphan lists.
 */
#include "xml/DDXMLWrapperPool.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr size_t chunkSize = 32 * 1024;

struct alignas(std::max_align_t) Chunk {
    unsigned char bytes[chunkSize];
};

// Chunks live as long as the process: a block may be freed on any thread at any time.
struct Shared {
    std::mutex lock;
    std::vector<std::unique_ptr<Chunk>> chunks;
    // Blocks left by finished threads, by size.
    void* orphans[DDXMLWrapperPool::sizeClassCount] = {};
};

Shared& shared()
{
    // Never deleted, so threads that finish while the process exits can still reach it.
    static Shared* instance = new Shared;
    return *instance;
}

}

constinit thread_local DDXMLWrapperPool::FreeBlock* DDXMLWrapperPool::s_free[DDXMLWrapperPool::sizeClassCount] = {};

// Hands the thread's free blocks to the others when the thread finishes.
void DDXMLWrapperPool::handOverOnThreadExit()
{
    for (size_t sizeClass = 0; sizeClass < sizeClassCount; ++sizeClass) {
        FreeBlock* first = std::exchange(s_free[sizeClass], nullptr);
        if (!first)
            continue;
        FreeBlock* last = first;
        while (last->next)
            last = last->next;
        std::lock_guard guard(shared().lock);
        last->next = static_cast<FreeBlock*>(shared().orphans[sizeClass]);
        shared().orphans[sizeClass] = first;
    }
}

DDXMLWrapperPool::FreeBlock* DDXMLWrapperPool::refill(size_t sizeClass)
{
    struct HandOver {
        ~HandOver() { handOverOnThreadExit(); }
    };
    // Naming handOver makes each thread that refills construct it once, so its destructor hands
    // the lists over when the thread ends.
    static thread_local HandOver handOver;
    (void)&handOver;

    Shared& pool = shared();
    std::lock_guard guard(pool.lock);
    if (pool.orphans[sizeClass]) {
        // Takes the whole orphan list in one step and leaves the shared slot empty.
        s_free[sizeClass] = static_cast<FreeBlock*>(std::exchange(pool.orphans[sizeClass], nullptr));
        return s_free[sizeClass];
    }
    auto chunk = std::make_unique_for_overwrite<Chunk>();
    size_t blockSize = blockSizes[sizeClass];
    // Example: 64-byte blocks give 32768 / 64 = 512 blocks per chunk, and 2048-byte blocks give
    // 16. Pushing each block onto the front leaves the highest address first.
    for (size_t offset = 0; offset + blockSize <= chunkSize; offset += blockSize) {
        auto* block = reinterpret_cast<FreeBlock*>(chunk->bytes + offset);
        block->next = s_free[sizeClass];
        s_free[sizeClass] = block;
        poison(block, blockSize);
    }
    pool.chunks.push_back(std::move(chunk));
    return s_free[sizeClass];
}
