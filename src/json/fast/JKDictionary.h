#pragma once

#include "json/fast/JKDocument.h"
#include "json/fast/JKPendingKey.h"
#include "platform/foundation/Dictionary.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The fast decoder's dictionary: an open-addressing hash table with linear probing and prime
// capacities. It is an ordinary platform mutable dictionary to its users, but accepts changes only
// when the parse asked for mutable containers. Entries enumerate in slot order. Only the decoder
// creates instances, in the document it decodes, which keeps the dictionary and its members alive.
//
// Entries hold their key and object as plain pointers. A mutable dictionary keeps its table in
// storage of its own, and beside it a reference to each key and object that a caller put in, which
// are held the ordinary way.
class JKDictionary final : public fnd::MutableDictionary {
    class ConstructionKey {
        friend class JKDictionary;
        ConstructionKey() = default;
    };

public:
    struct Entry {
        fnd::Object* key;
        fnd::Object* object;
    };

    // The class is private to the decoder: asking for an instance any other way throws.
    [[noreturn]] static void alloc();
    // Prime table sizes; a table for n members has the first size not below floor(n * 1.33).
    static constexpr std::array<uint32_t, 40> capacities = {
        0, 3, 7, 13, 23, 41, 71, 127, 191, 251, 383, 631, 1087, 1723, 2803, 4523, 7351, 11959, 19447, 31231,
        50683, 81919, 132607, 214519, 346607, 561109, 907759, 1468927, 2376191, 3845119, 6221311, 10066421,
        16287743, 26354171, 42641881, 68996069, 111638519, 180634607, 292272623, 472907251,
    };
    // The table size for `count` members; throws past the largest size.
    static size_t capacityForCount(size_t count);

    // Makes the dictionary of the members whose objects and keys pair up by position, values that
    // `document` holds or keeps alive, in the document. A later duplicate key replaces an earlier one.
    static JKDictionary* create(JKDocument&, std::span<fnd::Object* const> objects, std::span<const JKPendingKey> keys, bool isMutable);

    JKDictionary(ConstructionKey, JKDocument&, uint8_t capacityIndex, std::span<fnd::Object* const> objects, std::span<const JKPendingKey> keys, bool isMutable);
    ~JKDictionary() override;

    size_t count() const override { return m_count; }
    fnd::Id objectForKey(const fnd::Object& key) const override;
    // Visits the entries in slot order; changing the dictionary meanwhile throws.
    void forEachEntry(const std::function<void(const fnd::Id& key, const fnd::Id& value, bool& stop)>&) const override;
    // Writes the i-th entry's object and key to position i of each array that is given.
    void getObjectsAndKeys(fnd::Id* objects, fnd::Id* keys) const;

    void setObjectForKey(fnd::Id object, fnd::Id key) override;
    void removeObjectForKey(const fnd::Object& key) override;

    using fnd::Dictionary::objectForKey;
    using fnd::MutableDictionary::removeObjectForKey;
    using fnd::MutableDictionary::setObjectForKey;

    // A slot of the table holds the position of its entry plus one, or 0 when the slot is free.
    // Entries themselves are kept packed after the slots, so a table costs four bytes per free slot
    // rather than an entry. Probing reads a key's hash from the key, which strings compute once.
    using Slot = uint32_t;

    // The table as a walk in slot order needs it, read from the dictionary once.
    struct SlotTable {
        const Slot* slots = nullptr;
        const Entry* entries = nullptr;
        size_t capacity = 0;

        // The slot's entry, or nothing for a free slot or a slot past the end.
        const Entry* entryAtSlot(size_t slot) const
        {
            if (slot >= capacity || !slots[slot])
                return nullptr;
            return &entries[slots[slot] - 1];
        }
    };

    size_t capacity() const { return capacities[m_capacityIndex]; }
    SlotTable slotTable() const { return { m_slots, entries(), capacity() }; }
    const Entry* entryAtSlot(size_t slot) const { return slotTable().entryAtSlot(slot); }
    // 0 for an immutable dictionary; advanced by every change.
    uint32_t mutations() const { return m_mutations; }
    // The key or the object of an entry, as a reference.
    fnd::Id keyOf(const Entry&) const;
    fnd::Id objectOf(const Entry&) const;

    std::string_view className() const override { return "JKDictionary"; }
    bool isMutable() const override { return m_mutations != 0; }

private:
    // The references a mutable dictionary holds for an entry, each empty when the dictionary's own
    // document keeps that value alive.
    struct References {
        fnd::Id key;
        fnd::Id object;
    };
    // What only a mutable dictionary needs, right after it in its block: its table, and the
    // references beside its entries.
    struct MutableState {
        std::unique_ptr<std::byte[]> storage;
        std::vector<References> references;
    };
    MutableState& mutableState() const { return *reinterpret_cast<MutableState*>(const_cast<JKDictionary*>(this) + 1); }

    // The entries start eight-byte aligned after the slots.
    static size_t slotBytes(size_t capacity) { return (capacity * sizeof(Slot) + 7) & ~size_t(7); }
    static size_t storageBytes(size_t capacity, size_t entryCapacity) { return slotBytes(capacity) + entryCapacity * sizeof(Entry); }
    Entry* entries() const { return reinterpret_cast<Entry*>(reinterpret_cast<char*>(m_slots) + slotBytes(capacity())); }
    size_t positionOf(Slot slot) const { return slot - 1; }
    size_t nextSlot(size_t slot) const { return slot + 1 == capacity() ? 0 : slot + 1; }
    size_t homeSlot(size_t keyHash) const;
    static uint8_t capacityIndexForCount(size_t count);
    static bool isSameKey(const fnd::Object& candidate, const fnd::Object& key, size_t keyHash);
    Slot* slotForKey(const fnd::Object& key) const;
    bool addWithNewHash(std::span<const JKPendingKey> keys, size_t index, fnd::Object* object);
    void addObject(size_t keyHash, fnd::Object* key, fnd::Object* object, References&&);
    void appendEntry(Slot& freeSlot, fnd::Object* key, fnd::Object* object, References&&);
    void removeEntryInSlot(Slot&);
    void placeInFirstFreeSlot(Slot);
    void makeRoomForOneMore();
    fnd::Id referenceHolding(fnd::Id&&) const;
    void checkMutable(std::string_view operation) const;
    void advanceMutations();

    // Where the dictionary lives, and whose count its references share.
    JKDocument* m_document;
    // The table, then its entries: in the dictionary's own block, or for a mutable one in storage of
    // its own.
    Slot* m_slots;
    uint32_t m_count { 0 };
    uint32_t m_entryCapacity;
    uint32_t m_mutations;
    // The capacity's position among the table sizes.
    uint8_t m_capacityIndex;
};
