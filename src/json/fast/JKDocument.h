#pragma once

#include "platform/foundation/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

// The values of one decoded document. They are made one after another in blocks of memory that the
// document owns and frees together, and one reference count, the document's, keeps all of them alive:
// a container holds its children as plain pointers, and a reference to a value is handed out only
// when a caller asks for one, sharing the document's count. So building and destroying a document
// costs no reference counting per value, and freeing it is a few calls to free() rather than one per
// value.
//
// Values are never freed one by one: a value that a mutable container lets go of stays until the
// document goes. A document may share values of documents decoded before it (through the decoder's
// value cache); it then keeps those documents alive.
class JKDocument final : public std::enable_shared_from_this<JKDocument> {
    class ConstructionKey {
        friend class JKDocument;
        ConstructionKey() = default;
    };

public:
    // `expectedInputLength` sizes the first block, so that small documents take little memory and
    // large ones few blocks.
    static std::shared_ptr<JKDocument> create(size_t expectedInputLength);

    JKDocument(ConstructionKey, size_t firstBlockSize);
    ~JKDocument();
    JKDocument(const JKDocument&) = delete;
    JKDocument& operator=(const JKDocument&) = delete;

    // Storage for a value, aligned for any of them; it lasts as long as the document. Inline: the
    // decoder asks for every value it makes, and most requests only move a pointer.
    [[gnu::always_inline]] void* allocate(size_t bytes)
    {
        bytes = (bytes + alignment - 1) & ~(alignment - 1);
        if (static_cast<size_t>(m_limit - m_cursor) < bytes) [[unlikely]]
            return allocateSlowly(bytes);
        void* storage = m_cursor;
        m_cursor += bytes;
        return storage;
    }

    // Makes a value in the document's storage, with `trailingBytes` more right after it for storage
    // it keeps there. Values are forgotten with their block, without their destructor: only values
    // that own nothing may be made so.
    template<typename T, typename... Arguments>
    T* make(size_t trailingBytes, Arguments&&... arguments)
    {
        return new (allocate(sizeof(T) + trailingBytes)) T(std::forward<Arguments>(arguments)...);
    }
    // Makes a value whose destructor runs when the document goes, for values that own memory of their
    // own (strings too long to be kept inside the string, mutable containers).
    template<typename T, typename... Arguments>
    T* makeDestroyedWithDocument(size_t trailingBytes, Arguments&&... arguments);
    // Keeps another document alive as long as this one, which holds some of its values.
    void keepAlive(std::shared_ptr<JKDocument>);

    // A reference to a value this document holds or keeps alive. It shares the document's count.
    fnd::Id referenceTo(fnd::Object& value) { return fnd::Id(shared_from_this(), &value); }
    // Whether the document itself keeps the referenced value alive: the reference shares its count,
    // as those handed out by referenceTo() do, or the value was made in it (and reached through a
    // document that shares it). Containers of the document hold such a value without a reference,
    // which would keep the document alive for ever.
    bool holdsValue(const fnd::Id&) const;

    // Every value holds pointers, so none needs more than eight bytes of alignment.
    static constexpr size_t alignment = 8;

private:
    struct Block;
    struct DestructionList;
    struct KeptDocument;
    struct Remains;
    friend struct Remains;

    [[gnu::noinline]] void* allocateSlowly(size_t bytes);
    Block* newBlock(size_t size);
    void startFirstBlock();
    void reserveDestruction();

    char* m_cursor { nullptr };
    char* m_limit { nullptr };
    // Newest first; each block links to the one made before it.
    Block* m_blocks { nullptr };
    size_t m_nextBlockSize;
    DestructionList* m_destructionList { nullptr };
    KeptDocument* m_keptDocuments { nullptr };
    // Where the document is written down when it goes, kept in the first block, so that destroying
    // a document needs no memory.
    Remains* m_remains { nullptr };
};

// The destruction list is defined here so that makeDestroyedWithDocument() can fill it inline.
struct JKDocument::DestructionList {
    static constexpr size_t capacity = 30;

    DestructionList* previous;
    size_t count;
    fnd::Object* objects[capacity];
};

template<typename T, typename... Arguments>
T* JKDocument::makeDestroyedWithDocument(size_t trailingBytes, Arguments&&... arguments)
{
    reserveDestruction();
    T* value = make<T>(trailingBytes, std::forward<Arguments>(arguments)...);
    m_destructionList->objects[m_destructionList->count++] = value;
    return value;
}
