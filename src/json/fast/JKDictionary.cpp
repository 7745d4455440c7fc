#include "json/fast/JKDictionary.h"

#include "platform/foundation/Assertion.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/Format.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace {

// 2^64 / capacity, rounded up, for each capacity.
constexpr auto capacityReciprocals = [] {
    constexpr auto& capacities = JKDictionary::capacities;
    std::array<uint64_t, capacities.size()> reciprocals {};
    for (size_t index = 1; index < capacities.size(); ++index)
        reciprocals[index] = UINT64_MAX / capacities[index] + 1;
    return reciprocals;
}();

constexpr const char* assertionFile = "JKDictionary";

// The first table size not below floor(count x 1.33), or past the table.
constexpr size_t searchCapacityIndex(size_t count)
{
    // floor(count x 1.33) in integers, without the floating-point conversions.
    size_t wanted = count / 100 * 133 + count % 100 * 133 / 100;
    constexpr auto& capacities = JKDictionary::capacities;
    for (size_t index = 0; index < capacities.size(); ++index) {
        if (capacities[index] >= wanted)
            return index;
    }
    return capacities.size();
}

// Decoded objects are mostly small: their sizes are looked up rather than searched for.
constexpr auto smallCapacityIndices = [] {
    std::array<uint8_t, 64> indices {};
    for (size_t count = 0; count < indices.size(); ++count)
        indices[count] = static_cast<uint8_t>(searchCapacityIndex(count));
    return indices;
}();

}

void JKDictionary::alloc()
{
    throw fnd::Exception("NSInvalidArgumentException",
        fnd::format("*** - [%@ %@]: The %@ class is private to FastJSON and should not be used in this fashion.", "JKDictionary", "allocWithZone:", "JKDictionary"));
}

size_t JKDictionary::capacityForCount(size_t count)
{
    return capacities[capacityIndexForCount(count)];
}

uint8_t JKDictionary::capacityIndexForCount(size_t count)
{
    if (count < smallCapacityIndices.size())
        return smallCapacityIndices[count];
    size_t index = searchCapacityIndex(count);
    if (index == capacities.size())
        throw fnd::Exception("NSMallocException", "Unable to allocate memory for hash table.");
    return static_cast<uint8_t>(index);
}

JKDictionary* JKDictionary::create(JKDocument& document, std::span<fnd::Object* const> objects, std::span<const JKPendingKey> keys, bool isMutable)
{
    uint8_t capacityIndex = capacityIndexForCount(objects.size());
    if (isMutable)
        return document.makeDestroyedWithDocument<JKDictionary>(sizeof(MutableState), ConstructionKey(), document, capacityIndex, objects, keys, true);
    size_t bytes = storageBytes(capacities[capacityIndex], objects.size());
    return document.make<JKDictionary>(bytes, ConstructionKey(), document, capacityIndex, objects, keys, false);
}

// A mutable dictionary's table is in storage of its own from the start, since changes may move it.
JKDictionary::JKDictionary(ConstructionKey, JKDocument& document, uint8_t capacityIndex, std::span<fnd::Object* const> objects, std::span<const JKPendingKey> keys, bool isMutable)
    : m_document(&document)
    , m_slots(reinterpret_cast<Slot*>(this + 1))
    , m_entryCapacity(static_cast<uint32_t>(objects.size()))
    , m_mutations(isMutable ? 1 : 0)
    , m_capacityIndex(capacityIndex)
{
    if (isMutable) {
        auto* state = new (&mutableState()) MutableState;
        try {
            state->storage = std::make_unique<std::byte[]>(storageBytes(capacity(), objects.size()));
            state->references.resize(objects.size());
        } catch (...) {
            std::destroy_at(state);
            throw;
        }
        m_slots = reinterpret_cast<Slot*>(state->storage.get());
    }
    std::fill_n(m_slots, capacity(), Slot {});
    size_t index = 0;
    while (index < objects.size() && addWithNewHash(keys, index, objects[index]))
        ++index;
    // From the first key whose hash an earlier key has on, members take the general path, which
    // replaces a duplicate key's earlier entry.
    for (; index < objects.size(); ++index)
        addObject(keys[index].hash, keys[index].key, objects[index], References());
}

// Adds member `index` when no earlier member's key has the same hash. Until then entry i holds member
// i, so probing compares the hashes at hand in `keys` instead of asking each entry's key.
[[gnu::always_inline]] inline bool JKDictionary::addWithNewHash(std::span<const JKPendingKey> keys, size_t index, fnd::Object* object)
{
    size_t keyHash = keys[index].hash;
    // The table is larger than the member count, so a free slot is always found.
    for (size_t slot = homeSlot(keyHash);; slot = nextSlot(slot)) {
        Slot candidate = m_slots[slot];
        if (!candidate) {
            appendEntry(m_slots[slot], keys[index].key, object, References());
            return true;
        }
        if (keys[positionOf(candidate)].hash == keyHash)
            return false;
    }
}

JKDictionary::~JKDictionary()
{
    if (!isMutable())
        return;
    // Members that callers put in may be deep trees of their own.
    for (References& references : mutableState().references) {
        fnd::DeferredRelease::release(std::move(references.key));
        fnd::DeferredRelease::release(std::move(references.object));
    }
    std::destroy_at(&mutableState());
}

JKDictionary::Slot* JKDictionary::slotForKey(const fnd::Object& key) const
{
    size_t capacity = this->capacity();
    if (!capacity)
        return nullptr;
    size_t hash = key.hash();
    size_t slot = homeSlot(hash);
    for (size_t probe = 0; probe < capacity; ++probe, slot = nextSlot(slot)) {
        Slot& candidate = m_slots[slot];
        if (!candidate)
            return nullptr;
        if (isSameKey(*entries()[positionOf(candidate)].key, key, hash))
            return &candidate;
    }
    return nullptr;
}

// Entries are packed: a new one goes after the last, and the free slot refers to it.
void JKDictionary::appendEntry(Slot& freeSlot, fnd::Object* key, fnd::Object* object, References&& references)
{
    entries()[m_count] = { key, object };
    if (isMutable())
        mutableState().references[m_count] = std::move(references);
    freeSlot = ++m_count;
}

bool JKDictionary::isSameKey(const fnd::Object& candidate, const fnd::Object& key, size_t keyHash)
{
    return &candidate == &key || (candidate.hash() == keyHash && candidate.isEqual(key));
}

// Needs room for one more entry, which the constructor and makeRoomForOneMore() provide.
void JKDictionary::addObject(size_t keyHash, fnd::Object* key, fnd::Object* object, References&& references)
{
    size_t capacity = this->capacity();
    size_t slot = homeSlot(keyHash);
    for (size_t probe = 0; probe < capacity;) {
        Slot& candidate = m_slots[slot];
        if (!candidate) {
            appendEntry(candidate, key, object, std::move(references));
            return;
        }
        // An equal key goes first, so that a later duplicate replaces the earlier one; the removal
        // may shift another entry into this slot, so it is looked at again.
        if (isSameKey(*entries()[positionOf(candidate)].key, *key, keyHash)) {
            removeEntryInSlot(candidate);
            continue;
        }
        ++probe;
        slot = nextSlot(slot);
    }
    // The table is always sized to hold every member, so this means the table is corrupt.
    FND_ASSERT(false, assertionFile, "Invalid parameter not satisfying: %s", "count < capacity");
}

void JKDictionary::removeEntryInSlot(Slot& removed)
{
    Entry* entries = this->entries();
    size_t position = positionOf(removed);
    References* references = isMutable() ? mutableState().references.data() : nullptr;
    References old;
    if (references)
        old = std::move(references[position]);
    removed = Slot();
    --m_count;
    // Backward shift: every slot of the rest of the cluster goes back to the first free slot from its
    // home, so that no lookup chain is broken.
    size_t slot = static_cast<size_t>(&removed - m_slots);
    for (size_t step = 1; step < capacity(); ++step) {
        slot = nextSlot(slot);
        Slot moved = m_slots[slot];
        if (!moved)
            break;
        m_slots[slot] = Slot();
        placeInFirstFreeSlot(moved);
    }
    // The last entry fills the hole, so that the entries stay packed.
    if (position != m_count) {
        Entry& last = entries[m_count];
        size_t lastSlot = homeSlot(last.key->hash());
        while (m_slots[lastSlot] != m_count + 1)
            lastSlot = nextSlot(lastSlot);
        m_slots[lastSlot] = static_cast<Slot>(position + 1);
        entries[position] = last;
        if (references)
            references[position] = std::move(references[m_count]);
    }
    entries[m_count] = Entry();
    fnd::DeferredRelease::release(std::move(old.key));
    fnd::DeferredRelease::release(std::move(old.object));
}

void JKDictionary::placeInFirstFreeSlot(Slot moved)
{
    size_t slot = homeSlot(entries()[positionOf(moved)].key->hash());
    for (size_t probe = 0; probe < capacity(); ++probe, slot = nextSlot(slot)) {
        if (!m_slots[slot]) {
            m_slots[slot] = moved;
            return;
        }
    }
}

// Only mutable dictionaries grow; their table is in storage of its own.
void JKDictionary::makeRoomForOneMore()
{
    uint8_t wantedIndex = capacityIndexForCount(m_count + 1);
    if (m_capacityIndex >= wantedIndex && m_count < m_entryCapacity)
        return;
    uint8_t oldCapacityIndex = m_capacityIndex;
    uint8_t capacityIndex = std::max(wantedIndex, oldCapacityIndex);
    size_t capacity = capacities[capacityIndex];
    MutableState& state = mutableState();
    auto storage = std::make_unique<std::byte[]>(storageBytes(capacity, capacity));
    std::vector<References> references(capacity);

    Slot* oldSlots = m_slots;
    Entry* oldEntries = entries();
    size_t oldCapacity = this->capacity();
    size_t count = m_count;
    std::vector<References> oldReferences = std::exchange(state.references, std::move(references));
    std::unique_ptr<std::byte[]> oldStorage = std::exchange(state.storage, std::move(storage));
    m_slots = reinterpret_cast<Slot*>(state.storage.get());
    m_entryCapacity = static_cast<uint32_t>(capacity);
    m_capacityIndex = capacityIndex;
    if (capacityIndex == oldCapacityIndex) {
        // Only the entries needed room: the slots stay as they are, and with them the order.
        std::copy_n(oldSlots, oldCapacity, m_slots);
        std::copy_n(oldEntries, count, entries());
        std::move(oldReferences.begin(), oldReferences.begin() + static_cast<ptrdiff_t>(count), state.references.begin());
    } else {
        m_count = 0;
        for (size_t slot = 0; slot < oldCapacity; ++slot) {
            if (Slot entry = oldSlots[slot]) {
                Entry moved = oldEntries[positionOf(entry)];
                addObject(moved.key->hash(), moved.key, moved.object, std::move(oldReferences[positionOf(entry)]));
            }
        }
    }
}

// The low 32 bits of the hash modulo the capacity (which fits 32 bits), by multiplying with a
// reciprocal fixed with the capacity instead of dividing: 64 bits of the reciprocal keep every 32-bit
// remainder exact.
size_t JKDictionary::homeSlot(size_t keyHash) const
{
    __extension__ using UInt128 = unsigned __int128;
    uint64_t fraction = capacityReciprocals[m_capacityIndex] * static_cast<uint32_t>(keyHash);
    return static_cast<size_t>((static_cast<UInt128>(fraction) * capacity()) >> 64);
}

fnd::Id JKDictionary::keyOf(const Entry& entry) const
{
    if (isMutable()) {
        if (const fnd::Id& reference = mutableState().references[static_cast<size_t>(&entry - entries())].key)
            return reference;
    }
    return m_document->referenceTo(*entry.key);
}

fnd::Id JKDictionary::objectOf(const Entry& entry) const
{
    if (isMutable()) {
        if (const fnd::Id& reference = mutableState().references[static_cast<size_t>(&entry - entries())].object)
            return reference;
    }
    return m_document->referenceTo(*entry.object);
}

fnd::Id JKDictionary::objectForKey(const fnd::Object& key) const
{
    Slot* slot = slotForKey(key);
    return slot ? objectOf(entries()[positionOf(*slot)]) : nullptr;
}

void JKDictionary::forEachEntry(const std::function<void(const fnd::Id&, const fnd::Id&, bool&)>& body) const
{
    uint32_t mutations = m_mutations;
    bool stop = false;
    for (size_t slot = 0; slot < capacity() && !stop; ++slot) {
        const Entry* entry = entryAtSlot(slot);
        if (!entry)
            continue;
        body(keyOf(*entry), objectOf(*entry), stop);
        if (m_mutations != mutations) {
            throw fnd::Exception("NSGenericException",
                fnd::format("*** Collection <%@: %p> was mutated while being enumerated.", className(), static_cast<const void*>(this)));
        }
    }
}

void JKDictionary::getObjectsAndKeys(fnd::Id* objects, fnd::Id* keys) const
{
    size_t position = 0;
    for (size_t slot = 0; slot < capacity(); ++slot) {
        const Entry* entry = entryAtSlot(slot);
        if (!entry)
            continue;
        if (objects)
            objects[position] = objectOf(*entry);
        if (keys)
            keys[position] = keyOf(*entry);
        ++position;
    }
}

// A value of the dictionary's own document is kept alive by it already; holding a reference to it
// would keep the document alive for ever.
fnd::Id JKDictionary::referenceHolding(fnd::Id&& value) const
{
    if (m_document->holdsValue(value))
        return nullptr;
    return std::move(value);
}

void JKDictionary::setObjectForKey(fnd::Id object, fnd::Id key)
{
    checkMutable("setObject:forKey:");
    if (!key)
        throw fnd::Exception("NSInvalidArgumentException", fnd::format("*** -[%@ %@]: attempt to insert nil key", className(), "setObject:forKey:"));
    if (!object) {
        throw fnd::Exception("NSInvalidArgumentException",
            fnd::format("*** -[%@ %@]: attempt to insert nil value (key: %@)", className(), "setObject:forKey:", key));
    }
    makeRoomForOneMore();
    fnd::Id storedKey = fnd::copyOf(key);
    fnd::Object* keyPointer = storedKey.get();
    fnd::Object* objectPointer = object.get();
    size_t keyHash = keyPointer->hash();
    addObject(keyHash, keyPointer, objectPointer, { referenceHolding(std::move(storedKey)), referenceHolding(std::move(object)) });
    advanceMutations();
}

void JKDictionary::removeObjectForKey(const fnd::Object& key)
{
    checkMutable("removeObjectForKey:");
    if (Slot* slot = slotForKey(key)) {
        removeEntryInSlot(*slot);
        advanceMutations();
    }
}
void JKDictionary::checkMutable(std::string_view operation) const
{
    if (!m_mutations) {
        throw fnd::Exception("NSInternalInconsistencyException",
            fnd::format("*** -[%@ %@]: mutating method sent to immutable object", className(), operation));
    }
}

void JKDictionary::advanceMutations()
{
    // Wraps to 1, never to 0, which would mean immutable.
    if (++m_mutations == 0)
        m_mutations = 1;
}
