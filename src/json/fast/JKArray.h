#pragma once

#include "json/fast/JKDocument.h"
#include "platform/foundation/Array.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

// The fast decoder's array: a packed list of objects. It is an ordinary platform mutable array to
// its users, but accepts changes only when the parse asked for mutable containers. Only the decoder
// creates instances, in the document it decodes, which keeps the array and its objects alive.
//
// An immutable array holds its objects as plain pointers right after itself. A mutable one keeps its
// members in storage of its own, where an object that a caller puts in is held by a reference of its
// own, the ordinary way, and one of the array's own document by a plain pointer.
class JKArray final : public fnd::MutableArray {
    class ConstructionKey {
        friend class JKArray;
        ConstructionKey() = default;
    };

public:
    // The class is private to the decoder: asking for an instance any other way throws.
    [[noreturn]] static void alloc();

    // Makes the array of `objects`, values that `document` holds or keeps alive, in the document.
    // Inline: the decoder makes one array per closing bracket.
    static JKArray* create(JKDocument& document, std::span<fnd::Object* const> objects, bool isMutable)
    {
        if (isMutable)
            return createMutable(document, objects);
        if (objects.empty())
            return emptyImmutableArray().get();
        return document.make<JKArray>(objects.size_bytes(), ConstructionKey(), &document, objects);
    }
    // Empty immutable arrays differ in nothing, so the decoder hands out one for all of them. It
    // belongs to no document.
    static const fnd::Ref<JKArray>& emptyImmutableArray();

    // The immutable array of `objects`, which follow it in its block; inline, like create().
    JKArray(ConstructionKey, JKDocument* document, std::span<fnd::Object* const> objects)
        : m_document(document)
        , m_count(static_cast<uint32_t>(objects.size()))
        , m_isMutable(false)
    {
        checkCount(objects.size());
        copyObjects(const_cast<fnd::Object**>(inlineObjects()), objects);
    }
    // A mutable array, with its members in the state that follows it.
    JKArray(ConstructionKey, JKDocument&, std::span<fnd::Object* const> objects, bool isMutable);
    ~JKArray() override;

    size_t count() const override { return m_count; }
    fnd::Id objectAtIndex(size_t) const override;
    // Copies `length` references starting at `location` to `objects`.
    void getObjectsRange(fnd::Id* objects, size_t location, size_t length) const;

    void insertObjectAtIndex(fnd::Id, size_t index) override;
    void removeObjectAtIndex(size_t index) override;
    void replaceObjectAtIndex(size_t index, fnd::Id) override;

    size_t capacity() const { return m_isMutable ? mutableState().members.capacity() : m_count; }
    // The objects of an immutable array (none of a mutable one), in place. They live as long as a
    // reference to the array.
    std::span<fnd::Object* const> immutableObjects() const { return { inlineObjects(), m_isMutable ? 0 : m_count }; }
    // 0 for an immutable array; advanced by every change.
    uint32_t mutations() const { return m_isMutable ? mutableState().mutations : 0; }

    std::string_view className() const override { return "JKArray"; }
    bool isMutable() const override { return m_isMutable; }

private:
    // A member of a mutable array: the object, and a reference to it unless the array's own document
    // keeps it alive.
    struct Member {
        fnd::Object* object;
        fnd::Id reference;
    };

    static JKArray* createMutable(JKDocument&, std::span<fnd::Object* const> objects);

    // What only a mutable array needs, right after it in its block, so that immutable arrays, nearly
    // all a document holds, stay small: an array of two numbers takes 40 bytes.
    struct MutableState {
        std::vector<Member> members;
        uint32_t mutations;
    };
    MutableState& mutableState() const { return *reinterpret_cast<MutableState*>(const_cast<JKArray*>(this) + 1); }
    fnd::Object* const* inlineObjects() const { return reinterpret_cast<fnd::Object* const*>(this + 1); }
    fnd::Object* objectPointerAtIndex(size_t index) const { return m_isMutable ? mutableState().members[index].object : inlineObjects()[index]; }
    Member memberHolding(fnd::Id&&) const;
    // Counts are 32 bits wide, so that the small arrays decoded documents are full of stay small.
    static void checkCount(size_t count)
    {
        if (count > UINT32_MAX)
            throw std::bad_alloc();
    }
    // Most arrays are short (coordinates, pairs): up to four objects are copied in place, with two
    // overlapping pairs of stores, rather than through a call.
    static void copyObjects(fnd::Object** destination, std::span<fnd::Object* const> objects)
    {
        size_t count = objects.size();
        if (count > 4) {
            std::memcpy(destination, objects.data(), objects.size_bytes());
        } else if (count > 2) {
            destination[0] = objects[0];
            destination[1] = objects[1];
            destination[count - 2] = objects[count - 2];
            destination[count - 1] = objects[count - 1];
        } else if (count) {
            destination[0] = objects[0];
            destination[count - 1] = objects[count - 1];
        }
    }

    void checkMutable(std::string_view operation) const;
    void checkObject(const fnd::Id&, std::string_view operation) const;
    [[noreturn]] void throwBeyondBounds(std::string_view operation, size_t index, size_t bound) const;
    void advanceMutations();

    // Where the array lives, and whose count its references share; none for the shared empty array.
    JKDocument* m_document;
    uint32_t m_count;
    bool m_isMutable;
};
