#include "json/fast/JKDocument.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Blocks stay below the C library's threshold for mapping memory of their own, so that a document
// made after another reuses the heap it freed instead of mapping and faulting in fresh pages.
constexpr size_t smallestBlockSize = 512;
constexpr size_t largestBlockSize = 64 * 1024;
// A value larger than this gets a block of its own, so that a long array wastes no rest of a block.
constexpr size_t largestValueInSharedBlock = largestBlockSize / 4;

// Decoded values take up to about twice the bytes of the text they are read from (numbers in
// arrays), and less for text with long strings.
size_t firstBlockSizeFor(size_t inputLength)
{
    size_t expected = inputLength > largestBlockSize ? largestBlockSize : inputLength * 2;
    return std::clamp<size_t>(expected, smallestBlockSize, largestBlockSize);
}

}

struct JKDocument::Block {
    Block* previous;
    size_t size;

    char* storage() { return reinterpret_cast<char*>(this + 1); }
};

static_assert(sizeof(void*) * 2 % JKDocument::alignment == 0, "values in a block stay aligned");

struct JKDocument::KeptDocument {
    KeptDocument* previous;
    std::shared_ptr<JKDocument> document;
};

// What is left of a document once its last reference is gone: the values whose destructors must
// run, the documents it kept alive and its blocks. Documents are released one after another by the
// outermost release on the thread, never inside one another: a value's destructor or a kept document
// may be the last reference to more documents, and chains of them must not nest without bound.
struct JKDocument::Remains {
    Remains* next;
    Block* blocks;
    DestructionList* destructionList;
    KeptDocument* keptDocuments;

    void release();
    static void releaseLater(Remains*);

    // The remains waiting on this thread, and whether a release is under way further up its stack.
    static thread_local Remains* pending;
    static thread_local bool isReleasing;
};

thread_local JKDocument::Remains* JKDocument::Remains::pending = nullptr;
thread_local bool JKDocument::Remains::isReleasing = false;

namespace {

// Documents come from the C library's allocator, as their blocks do.
template<typename T>
struct DocumentAllocator {
    using value_type = T;

    DocumentAllocator() = default;
    template<typename U>
    DocumentAllocator(const DocumentAllocator<U>&) { }

    T* allocate(size_t count)
    {
        if (void* storage = std::malloc(count * sizeof(T)))
            return static_cast<T*>(storage);
        throw std::bad_alloc();
    }
    void deallocate(T* storage, size_t) { std::free(storage); }

    template<typename U>
    bool operator==(const DocumentAllocator<U>&) const { return true; }
};

}

std::shared_ptr<JKDocument> JKDocument::create(size_t expectedInputLength)
{
    return std::allocate_shared<JKDocument>(DocumentAllocator<JKDocument>(), ConstructionKey(), firstBlockSizeFor(expectedInputLength));
}

JKDocument::JKDocument(ConstructionKey, size_t firstBlockSize)
    : m_nextBlockSize(firstBlockSize)
{
}

JKDocument::~JKDocument()
{
    if (!m_remains)
        return;
    *m_remains = { nullptr, m_blocks, m_destructionList, m_keptDocuments };
    Remains::releaseLater(m_remains);
}

void JKDocument::Remains::releaseLater(Remains* remains)
{
    remains->next = pending;
    pending = remains;
    if (isReleasing)
        return;
    isReleasing = true;
    while (Remains* next = pending) {
        pending = next->next;
        next->release();
    }
    isReleasing = false;
}

void JKDocument::Remains::release()
{
    // Newest first, so that a value goes before the values made ahead of it.
    for (DestructionList* list = destructionList; list;) {
        DestructionList* previous = list->previous;
        for (size_t index = list->count; index > 0; --index)
            list->objects[index - 1]->~Object();
        list = previous;
    }
    for (KeptDocument* kept = keptDocuments; kept;) {
        KeptDocument* previous = kept->previous;
        std::destroy_at(kept);
        kept = previous;
    }
    // The remains themselves live in one of the blocks: nothing of them is read from here on.
    for (Block* block = blocks; block;) {
        Block* previous = block->previous;
        std::free(block);
        block = previous;
    }
}

JKDocument::Block* JKDocument::newBlock(size_t size)
{
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (!block)
        throw std::bad_alloc();
    block->size = size;
    return block;
}

void JKDocument::startFirstBlock()
{
    size_t size = std::max(m_nextBlockSize, sizeof(Remains));
    Block* block = newBlock(size);
    block->previous = nullptr;
    m_blocks = block;
    m_nextBlockSize = std::min(size * 2, largestBlockSize);
    m_remains = new (block->storage()) Remains;
    m_cursor = block->storage() + sizeof(Remains);
    m_limit = block->storage() + size;
}

void* JKDocument::allocateSlowly(size_t bytes)
{
    if (!m_blocks) {
        startFirstBlock();
        if (static_cast<size_t>(m_limit - m_cursor) >= bytes)
            return allocate(bytes);
    }
    if (bytes > largestValueInSharedBlock) {
        // Linked behind the newest block, which stays the one values are made in.
        Block* block = newBlock(bytes);
        block->previous = m_blocks->previous;
        m_blocks->previous = block;
        return block->storage();
    }
    size_t size = std::max(m_nextBlockSize, bytes);
    Block* block = newBlock(size);
    block->previous = m_blocks;
    m_blocks = block;
    m_nextBlockSize = std::min(size * 2, largestBlockSize);
    m_cursor = block->storage() + bytes;
    m_limit = block->storage() + size;
    return block->storage();
}

void JKDocument::reserveDestruction()
{
    if (m_destructionList && m_destructionList->count < DestructionList::capacity)
        return;
    auto* list = make<DestructionList>(0);
    list->previous = m_destructionList;
    list->count = 0;
    m_destructionList = list;
}

void JKDocument::keepAlive(std::shared_ptr<JKDocument> document)
{
    m_keptDocuments = new (allocate(sizeof(KeptDocument))) KeptDocument { m_keptDocuments, std::move(document) };
}

bool JKDocument::holdsValue(const fnd::Id& reference) const
{
    std::weak_ptr<const JKDocument> self = weak_from_this();
    if (!reference.owner_before(self) && !self.owner_before(reference))
        return true;
    auto address = reinterpret_cast<uintptr_t>(reference.get());
    for (Block* block = m_blocks; block; block = block->previous) {
        auto start = reinterpret_cast<uintptr_t>(block->storage());
        if (address >= start && address - start < block->size)
            return true;
    }
    return false;
}
