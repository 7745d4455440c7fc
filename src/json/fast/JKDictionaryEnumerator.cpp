/*
 * Hands out the keys of a JKDictionary one at a time, in slot order, as references from keyOf().
 * nextObject() and allObjects() share the position m_nextSlot, so allObjects() gathers only the
 * keys that nextObject() has not yet returned.
 */
#include "json/fast/JKDictionaryEnumerator.h"

#include "json/fast/JKDictionary.h"
#include "platform/foundation/Assertion.h"

fnd::Ref<JKDictionaryEnumerator> JKDictionaryEnumerator::createWithJKDictionary(fnd::Ref<JKDictionary> dictionary)
{
    if (!FND_ASSERT(dictionary, "JKDictionaryEnumerator", "Invalid parameter not satisfying: %s", "collection != NULL"))
        return nullptr;
    return std::make_shared<JKDictionaryEnumerator>(ConstructionKey(), std::move(dictionary));
}

JKDictionaryEnumerator::JKDictionaryEnumerator(ConstructionKey, fnd::Ref<JKDictionary> dictionary)
    : m_collection(std::move(dictionary))
{
}

fnd::Id JKDictionaryEnumerator::nextObject()
{
    // Free slots are passed over; the position only advances, so past the capacity every call
    // answers null.
    while (m_nextSlot < m_collection->capacity()) {
        const JKDictionary::Entry* entry = m_collection->entryAtSlot(m_nextSlot++);
        if (entry)
            return m_collection->keyOf(*entry);
    }
    return nullptr;
}

fnd::Ref<fnd::Array> JKDictionaryEnumerator::allObjects()
{
    std::vector<fnd::Id> keys;
    // Never more keys than the dictionary counts.
    size_t limit = m_collection->count();
    while (keys.size() < limit) {
        fnd::Id key = nextObject();
        if (!key)
            break;
        keys.push_back(std::move(key));
    }
    return fnd::Array::create(std::move(keys));
}
