/*
 * Builds the array behaviour on two primitives, count() and objectAtIndex(). Any implementation
 * that defines just those gets searching, equality, description and copying. MutableArray's
 * conveniences are built the same way, on the virtual insert and remove methods. StandardArray
 * backs both kinds with a vector and a mutability flag, which every mutating method checks first.
 * Each object that leaves a StandardArray, and all of them when it is destroyed, goes to
 * DeferredRelease rather than being dropped in place.
 */
#include "platform/foundation/Array.h"

#include "platform/foundation/CollectionDescription.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/String.h"

#include <utility>

namespace fnd {

Ref<Array> Array::create(std::vector<Id> objects)
{
    return std::make_shared<StandardArray>(std::move(objects), false);
}

Ref<Array> Array::create(std::initializer_list<Id> objects)
{
    return create(std::vector<Id>(objects));
}

Id Array::firstObject() const
{
    // An empty array answers nil here, where objectAtIndex(0) would throw.
    return count() ? objectAtIndex(0) : nullptr;
}

Id Array::lastObject() const
{
    size_t size = count();
    return size ? objectAtIndex(size - 1) : nullptr;
}

bool Array::containsObject(const Id& object) const
{
    return indexOfObject(object) != SIZE_MAX;
}

size_t Array::indexOfObject(const Id& object) const
{
    size_t size = count();
    // A linear scan by fnd::isEqual, not by identity, so the first equal object's position is
    // returned.
    for (size_t index = 0; index < size; ++index) {
        if (fnd::isEqual(objectAtIndex(index), object))
            return index;
    }
    return SIZE_MAX;
}

std::vector<Id> Array::objects() const
{
    std::vector<Id> result;
    size_t size = count();
    result.reserve(size);
    for (size_t index = 0; index < size; ++index)
        result.push_back(objectAtIndex(index));
    return result;
}

void Array::forEach(const std::function<void(const Id&, size_t, bool&)>& body) const
{
    bool stop = false;
    size_t size = count();
    for (size_t index = 0; index < size && !stop; ++index)
        body(objectAtIndex(index), index, stop);
}

bool Array::isEqual(const Object& other) const
{
    if (this == &other)
        return true;
    // The dynamic_cast lets any two Array implementations compare, for example a StandardArray
    // against a decoded one. Class names are not compared, so a mutable and an immutable array
    // holding equal objects are equal.
    auto* array = dynamic_cast<const Array*>(&other);
    if (!array || array->count() != count())
        return false;
    size_t size = count();
    for (size_t index = 0; index < size; ++index) {
        if (!fnd::isEqual(objectAtIndex(index), array->objectAtIndex(index)))
            return false;
    }
    return true;
}

std::string Array::descriptionWithIndent(unsigned level) const
{
    std::string text = "(";
    size_t size = count();
    for (size_t index = 0; index < size; ++index) {
        // Elements are described at level + 1, so nested collections indent one step further. The
        // comma is left off the last element.
        text += "\n" + indentationForLevel(level + 1) + describeInCollection(objectAtIndex(index), level + 1);
        if (index + 1 < size)
            text += ",";
    }
    // An empty array prints as "()" with no line break.
    if (size)
        text += "\n" + indentationForLevel(level);
    text += ")";
    return text;
}

std::string Array::description() const
{
    return descriptionWithIndent(0);
}

Id Array::immutableCopy() const
{
    // Whatever this array's kind, the copy is a new immutable StandardArray filled from a snapshot
    // of the current elements.
    return create(objects());
}

Id Array::mutableCopy() const
{
    return MutableArray::create(objects());
}

void Array::throwIndexBeyondBounds(size_t index) const
{
    // The upper bound is computed as a signed value, so an empty array reports "[0 .. -1]" rather
    // than a wrapped unsigned number.
    throw Exception("NSRangeException", format("index %zu beyond bounds [0 .. %zd]", index, static_cast<int64_t>(count()) - 1));
}

Ref<MutableArray> MutableArray::create(size_t capacity)
{
    // The capacity is only reserved, so the new array still has a count of 0.
    auto array = std::make_shared<StandardArray>(std::vector<Id>(), true);
    array->reserve(capacity);
    return array;
}

Ref<MutableArray> MutableArray::create(std::vector<Id> objects)
{
    return std::make_shared<StandardArray>(std::move(objects), true);
}

void MutableArray::removeAllObjects()
{
    // Each removal goes through the virtual removeObjectAtIndex, taken from the back so no
    // remaining element has to shift.
    while (count())
        removeObjectAtIndex(count() - 1);
}

void MutableArray::addObject(Id object)
{
    // Appending is an insert at count(), so a nil object is refused there.
    insertObjectAtIndex(std::move(object), count());
}

void MutableArray::addObjectsFromArray(const Array& other)
{
    // Snapshot first: adding an array to itself doubles it once.
    for (auto& object : other.objects())
        addObject(object);
}

void MutableArray::removeLastObject()
{
    // On an empty array this does nothing rather than throwing.
    if (count())
        removeObjectAtIndex(count() - 1);
}

void MutableArray::removeObject(const Id& object)
{
    // Walking backwards keeps the indices still to be visited valid after a removal. Every equal
    // occurrence goes: removing a from [a, b, a] leaves [b].
    for (size_t index = count(); index-- > 0;) {
        if (fnd::isEqual(objectAtIndex(index), object))
            removeObjectAtIndex(index);
    }
}

StandardArray::StandardArray(std::vector<Id> objects, bool isMutable)
    : m_objects(std::move(objects))
    , m_mutable(isMutable)
{
}

StandardArray::~StandardArray()
{
    DeferredRelease::releaseAll(m_objects);
}

Id StandardArray::objectAtIndex(size_t index) const
{
    // throwIndexBeyondBounds always throws, so the element access below never runs out of range.
    if (index >= m_objects.size())
        throwIndexBeyondBounds(index);
    return m_objects[index];
}

void StandardArray::checkMutable() const
{
    if (!m_mutable)
        throw Exception("NSInternalInconsistencyException", "mutating method sent to immutable object");
}

void StandardArray::insertObjectAtIndex(Id object, size_t index)
{
    checkMutable();
    if (!object)
        throw Exception("NSInvalidArgumentException", "object cannot be nil");
    // An index equal to the size is accepted, and appends.
    if (index > m_objects.size())
        throwIndexBeyondBounds(index);
    m_objects.insert(m_objects.begin() + static_cast<ptrdiff_t>(index), std::move(object));
}

void StandardArray::removeObjectAtIndex(size_t index)
{
    checkMutable();
    if (index >= m_objects.size())
        throwIndexBeyondBounds(index);
    // The element is moved out first and released only after the erase, so the array no longer
    // holds it when it is released.
    Id removed = std::move(m_objects[index]);
    m_objects.erase(m_objects.begin() + static_cast<ptrdiff_t>(index));
    DeferredRelease::release(std::move(removed));
}

void StandardArray::replaceObjectAtIndex(size_t index, Id object)
{
    checkMutable();
    if (!object)
        throw Exception("NSInvalidArgumentException", "object cannot be nil");
    if (index >= m_objects.size())
        throwIndexBeyondBounds(index);
    // The old object is released only once its slot already holds the new one.
    Id old = std::exchange(m_objects[index], std::move(object));
    DeferredRelease::release(std::move(old));
}

void StandardArray::removeAllObjects()
{
    checkMutable();
    // A moved-from vector is in a valid but unspecified state; clear() guarantees the array is
    // empty afterwards.
    auto old = std::move(m_objects);
    m_objects.clear();
    DeferredRelease::releaseAll(old);
}

}
