/*
 * Implements the decoder's array. Instances come only from the decoder: alloc() always throws, and
 * empty immutable arrays share one instance. A mutable array builds a MutableState in the bytes
 * reserved after it, holding its members and a mutation counter that starts at 1. Lookups return a
 * member's own reference when it has one, and otherwise ask the document for a reference. Changes
 * check mutability, nil and bounds first, advance the counter, and release replaced or removed
 * objects only after the array is consistent again.
 */
#include "json/fast/JKArray.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/Format.h"

#include <new>
#include <utility>

void JKArray::alloc()
{
    throw fnd::Exception("NSInvalidArgumentException",
        fnd::format("*** - [%@ %@]: The %@ class is private to FastJSON and should not be used in this fashion.", "JKArray", "allocWithZone:", "JKArray"));
}

// The table pointer, the document and a word: an array of two numbers fills 40 bytes.
static_assert(sizeof(JKArray) == 24);

const fnd::Ref<JKArray>& JKArray::emptyImmutableArray()
{
    // Never destroyed, so that documents released while the process ends may still refer to it.
    static auto* empty = new fnd::Ref<JKArray>(std::make_shared<JKArray>(ConstructionKey(), nullptr, std::span<fnd::Object* const>()));
    return *empty;
}

JKArray* JKArray::createMutable(JKDocument& document, std::span<fnd::Object* const> objects)
{
    // The extra sizeof(MutableState) bytes are where the constructor builds the state, right after
    // the object.
    return document.makeDestroyedWithDocument<JKArray>(sizeof(MutableState), ConstructionKey(), document, objects, true);
}

JKArray::JKArray(ConstructionKey, JKDocument& document, std::span<fnd::Object* const> objects, bool)
    : m_document(&document)
    , m_count(static_cast<uint32_t>(objects.size()))
    , m_isMutable(true)
{
    // Throws before any member is built, so a count over 32 bits never leaves a half-made array.
    checkCount(objects.size());
    std::vector<Member> members;
    members.reserve(objects.size());
    for (fnd::Object* object : objects)
        members.push_back({ object, nullptr });
    // The counter starts at 1 because 0 is what mutations() reports for an immutable array.
    new (&mutableState()) MutableState { std::move(members), 1 };
}

JKArray::~JKArray()
{
    // An immutable array holds only plain pointers and has no state after it, so there is nothing
    // to release.
    if (!m_isMutable)
        return;
    // Members that callers put in may be deep trees of their own.
    for (Member& member : mutableState().members)
        fnd::DeferredRelease::release(std::move(member.reference));
    // The state was built with placement new, so it must be destroyed by hand.
    std::destroy_at(&mutableState());
}

fnd::Id JKArray::objectAtIndex(size_t index) const
{
    if (index >= m_count)
        throwBeyondBounds("objectAtIndex:", index, m_count);
    if (m_isMutable) {
        const Member& member = mutableState().members[index];
        // Only objects that callers put in carry a reference; decoded members fall through to the
        // document.
        if (member.reference)
            return member.reference;
    }
    return m_document->referenceTo(*objectPointerAtIndex(index));
}

void JKArray::getObjectsRange(fnd::Id* objects, size_t location, size_t length) const
{
    if (!objects && length > 0) {
        throw fnd::Exception("NSRangeException",
            fnd::format("*** -[%@ %@]: pointer to objects array is NULL but range length is %lu", className(), "getObjects:range:", length));
    }
    size_t count = m_count;
    // Written this way so that location + length cannot overflow. Example: count 5, location 3,
    // length 4 gives 4 > 2, so it throws.
    if (location > count || length > count - location) {
        // The reported end saturates at SIZE_MAX rather than wrapping to a small number.
        size_t end = length > SIZE_MAX - location ? SIZE_MAX : location + length;
        throwBeyondBounds("getObjects:range:", end, count);
    }
    for (size_t index = 0; index < length; ++index)
        objects[index] = objectAtIndex(location + index);
}

// An object of the array's own document is kept alive by it already; holding a reference to it would
// keep the document alive forever.
JKArray::Member JKArray::memberHolding(fnd::Id&& object) const
{
    fnd::Object* pointer = object.get();
    // Decides from the Id before it is moved, so the pointer taken above stays valid either way.
    if (m_document->holdsValue(object))
        return { pointer, nullptr };
    return { pointer, std::move(object) };
}

void JKArray::insertObjectAtIndex(fnd::Id object, size_t index)
{
    checkMutable("insertObject:atIndex:");
    checkObject(object, "insertObject:atIndex:");
    // Inserting at index == count appends, so the reported bound is count + 1.
    if (index > m_count)
        throwBeyondBounds("insertObject:atIndex:", index, m_count + 1);
    checkCount(size_t(m_count) + 1);
    auto& members = mutableState().members;
    members.insert(members.begin() + static_cast<ptrdiff_t>(index), memberHolding(std::move(object)));
    ++m_count;
    advanceMutations();
}

void JKArray::removeObjectAtIndex(size_t index)
{
    checkMutable("removeObjectAtIndex:");
    if (index >= m_count)
        throwBeyondBounds("removeObjectAtIndex:", index, m_count);
    auto& members = mutableState().members;
    // The reference is taken out before erase, so the object is released only after the count and
    // the counter are updated.
    fnd::Id removed = std::move(members[index].reference);
    members.erase(members.begin() + static_cast<ptrdiff_t>(index));
    --m_count;
    advanceMutations();
    fnd::DeferredRelease::release(std::move(removed));
}

void JKArray::replaceObjectAtIndex(size_t index, fnd::Id object)
{
    checkMutable("replaceObjectAtIndex:withObject:");
    checkObject(object, "replaceObjectAtIndex:withObject:");
    if (index >= m_count)
        throwBeyondBounds("replaceObjectAtIndex:withObject:", index, m_count);
    // std::exchange hands back the old member, whose reference is released after the counter
    // advances.
    Member old = std::exchange(mutableState().members[index], memberHolding(std::move(object)));
    advanceMutations();
    fnd::DeferredRelease::release(std::move(old.reference));
}

void JKArray::checkMutable(std::string_view operation) const
{
    if (!m_isMutable) {
        throw fnd::Exception("NSInternalInconsistencyException",
            fnd::format("*** -[%@ %@]: mutating method sent to immutable object", className(), operation));
    }
}

void JKArray::checkObject(const fnd::Id& object, std::string_view operation) const
{
    if (!object)
        throw fnd::Exception("NSInvalidArgumentException", fnd::format("*** -[%@ %@]: attempt to insert nil", className(), operation));
}

void JKArray::throwBeyondBounds(std::string_view operation, size_t index, size_t bound) const
{
    throw fnd::Exception("NSRangeException",
        fnd::format("*** -[%@ %@]: index (%lu) beyond bounds (%lu)", className(), operation, index, bound));
}

void JKArray::advanceMutations()
{
    // Wraps to 1, never to 0, which would mean immutable.
    uint32_t& mutations = mutableState().mutations;
    // Example: 0xFFFFFFFF increments to 0 and is reset to 1.
    if (++mutations == 0)
        mutations = 1;
}
