#pragma once

#include "json/fast/JKDocument.h"
#include "json/fast/JKTokenValue.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/String.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

// Hands out one shared object for repeated strings and numbers, so that equal values decoded by one
// decoder are the same object until evicted. 1,024 slots with ages that rise on hits and decay on misses.
//
// New values are made in the current document. A slot holds its value as a plain pointer; the cache
// keeps each document that made a value in some slot alive, with one reference per document rather
// than per slot. When a document uses a value that an earlier one made, it keeps that earlier
// document alive.
class JKTokenCache {
public:
    static constexpr size_t slotCount = 1024;

    struct Lookup {
        fnd::Id object;
        // The slot now holding the value, or nothing.
        int slot = -1;
    };

    JKTokenCache();
    ~JKTokenCache();
    JKTokenCache(const JKTokenCache&) = delete;
    JKTokenCache& operator=(const JKTokenCache&) = delete;

    // Values made from now on go into `document`, which is kept alive as long as a slot holds one of
    // them. Without a document, the cache makes one of its own when it first needs it.
    void beginDocument(std::shared_ptr<JKDocument>);
    // Ends the current document. The values of a document that is given up (a failed parse) leave
    // the cache, so that it can go at once.
    void endDocument(bool keepsValues);

    // The object for the value: from a slot on a hit, newly made on a miss (and kept in a slot when
    // one is free or old enough). The reference shares the count of the current document, which keeps
    // the value alive.
    Lookup objectForValue(const JKTokenValue&);
    // The platform hash of the key object in the slot, which the object computes once and keeps.
    size_t keyHashForSlot(int slot) const;
    void clear();

    // The decoder's forms of objectForValue(): the object, owned or kept alive by the current
    // document. Inline: the decoder asks for nearly every value it reads.
    [[gnu::always_inline]] fnd::Object* objectForString(const JKTokenValue& value) { return lookUp<JKTokenValue::Type::String>(value).object; }
    // Doubles, nearly all the numbers of number-heavy input, take a lookup of their own with the type
    // and the length known.
    [[gnu::always_inline]] fnd::Object* objectForNumber(const JKTokenValue& value)
    {
        if (value.type == JKTokenValue::Type::Double)
            return lookUp<JKTokenValue::Type::Double>(value).object;
        return lookUp<JKTokenValue::Type::None>(value).object;
    }

private:
    static constexpr size_t mask = slotCount - 1;
    static constexpr int probeCount = 4;
    using OwnerIndex = uint16_t;
    static constexpr OwnerIndex noOwner = UINT16_MAX;

    // What probing compares, eight bytes a slot, so that all the keys stay in the nearest cache. The
    // value itself is compared against the slot's object, which a hit needs at hand anyway.
    struct SlotKey {
        uint32_t hash = 0;
        // The value type in the top byte and the length below it (capped), or 0 for a free slot.
        uint32_t typeAndLength = 0;

        // Compared as one word.
        bool operator==(const SlotKey& other) const { return std::bit_cast<uint64_t>(*this) == std::bit_cast<uint64_t>(other); }
    };
    struct RawLookup {
        fnd::Object* object;
        int slot;
    };
    // A document that made values held in slots.
    struct Owner {
        std::shared_ptr<JKDocument> document;
        // The number of the last current document that was made to keep this one alive.
        uint64_t keptByDocument = 0;
        // Whether some slot holds one of its values, when owners are counted up.
        bool holdsSlots = false;
    };

    static uint32_t typeAndLengthOf(JKTokenValue::Type, size_t length);
    static bool bytesEqual(const void*, const void*, size_t length);

    // The lookup's steps take the value's type as a parameter when the caller knows it, so that the
    // tests of the type fold away; None means the value's own type is read.
    template<JKTokenValue::Type knownType>
    static JKTokenValue::Type typeOf(const JKTokenValue& value) { return knownType == JKTokenValue::Type::None ? value.type : knownType; }
    // A number's bytes are always its eight.
    template<JKTokenValue::Type knownType>
    static size_t lengthOf(const JKTokenValue& value)
    {
        if constexpr (knownType == JKTokenValue::Type::None || knownType == JKTokenValue::Type::String)
            return value.length;
        else
            return sizeof value.number;
    }
    template<JKTokenValue::Type knownType>
    [[gnu::always_inline]] RawLookup lookUp(const JKTokenValue&);
    template<JKTokenValue::Type knownType>
    [[gnu::always_inline]] fnd::Object* makeObject(const JKTokenValue&);
    fnd::Object* makeString(const JKTokenValue&);
    fnd::Object* makeNumber(fnd::Number::Type, fnd::Number::Scalar);
    template<JKTokenValue::Type knownType>
    [[gnu::always_inline]] bool holdsValue(size_t index, const JKTokenValue&, SlotKey valueKey) const;
    void takeSlot(size_t index, SlotKey, fnd::Object*);
    void noteUseOfValueOf(OwnerIndex);
    OwnerIndex addOwner(std::shared_ptr<JKDocument>);
    void removeOwner(OwnerIndex);
    void removeOwnersWithoutSlots();
    void age();

    std::array<SlotKey, slotCount> m_keys;
    std::array<fnd::Object*, slotCount> m_objects {};
    std::array<OwnerIndex, slotCount> m_slotOwners {};
    std::array<uint8_t, slotCount> m_ages {};
    uint32_t m_lfsr { 1 };

    // Owners are not counted per slot as slots change hands, which would put a chain of dependent
    // counts on every new value; those no slot refers to any more are found when a document ends.
    std::vector<Owner> m_owners;
    std::vector<OwnerIndex> m_freeOwners;
    size_t m_ownerCount { 0 };
    // The document new values go into, as an owner, and as itself.
    OwnerIndex m_currentOwner { noOwner };
    JKDocument* m_document { nullptr };
    uint64_t m_documentNumber { 0 };
    bool m_currentOwnerTookSlot { false };
};

// Two words of the same width, one at each end of the bytes, cover any length from one to two words.
template<typename Word>
inline bool JKOverlappingWordsEqual(const uint8_t* a, const uint8_t* b, size_t length)
{
    Word a0, a1, b0, b1;
    std::memcpy(&a0, a, sizeof(Word));
    std::memcpy(&b0, b, sizeof(Word));
    std::memcpy(&a1, a + length - sizeof(Word), sizeof(Word));
    std::memcpy(&b1, b + length - sizeof(Word), sizeof(Word));
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Keys and short values are compared inline: two overlapping loads cover up to 16 bytes.
inline bool JKTokenCache::bytesEqual(const void* first, const void* second, size_t length)
{
    auto* a = static_cast<const uint8_t*>(first);
    auto* b = static_cast<const uint8_t*>(second);
    if (length >= 8 && length <= 16)
        return JKOverlappingWordsEqual<uint64_t>(a, b, length);
    if (length >= 4 && length < 8)
        return JKOverlappingWordsEqual<uint32_t>(a, b, length);
    if (length < 4) {
        for (size_t index = 0; index < length; ++index) {
            if (a[index] != b[index])
                return false;
        }
        return true;
    }
    return std::memcmp(a, b, length) == 0;
}

inline uint32_t JKTokenCache::typeAndLengthOf(JKTokenValue::Type type, size_t length)
{
    constexpr size_t longestExactLength = 0xFFFFFF;
    return static_cast<uint32_t>(type) << 24 | static_cast<uint32_t>(std::min(length, longestExactLength));
}

template<JKTokenValue::Type knownType>
[[gnu::always_inline]] inline bool JKTokenCache::holdsValue(size_t index, const JKTokenValue& value, SlotKey valueKey) const
{
    if (!(m_keys[index] == valueKey))
        return false;
    if (typeOf<knownType>(value) == JKTokenValue::Type::String) {
        // The key's length is capped, so the text's own length decides.
        const std::string& text = static_cast<const fnd::String&>(*m_objects[index]).utf8();
        return text.size() == value.length && bytesEqual(text.data(), value.bytes, value.length);
    }
    // Numbers are made only by makeObject(), which stores the token's eight bytes as they are.
    return static_cast<const fnd::Number&>(*m_objects[index]).scalar().unsignedValue() == value.number.unsignedValue;
}

[[gnu::always_inline]] inline fnd::Object* JKTokenCache::makeNumber(fnd::Number::Type type, fnd::Number::Scalar scalar)
{
    return fnd::Number::constructAt(m_document->allocate(sizeof(fnd::Number)), type, scalar);
}

// Numbers are made inline: in number-heavy input nearly every one is new.
template<JKTokenValue::Type knownType>
[[gnu::always_inline]] inline fnd::Object* JKTokenCache::makeObject(const JKTokenValue& value)
{
    using Type = fnd::Number::Type;
    switch (typeOf<knownType>(value)) {
    case JKTokenValue::Type::String:
        return makeString(value);
    case JKTokenValue::Type::SignedInteger:
        return makeNumber(Type::Int64, fnd::Number::Scalar::ofSigned(value.number.signedValue));
    case JKTokenValue::Type::UnsignedInteger:
        if (value.number.unsignedValue <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return makeNumber(Type::Int64, fnd::Number::Scalar::ofSigned(static_cast<int64_t>(value.number.unsignedValue)));
        return makeNumber(Type::UInt64, fnd::Number::Scalar::ofUnsigned(value.number.unsignedValue));
    case JKTokenValue::Type::Double:
        return makeNumber(Type::Double, fnd::Number::Scalar::ofDouble(value.number.doubleValue));
    case JKTokenValue::Type::None:
        break;
    }
    return nullptr;
}

template<JKTokenValue::Type knownType>
[[gnu::always_inline]] inline JKTokenCache::RawLookup JKTokenCache::lookUp(const JKTokenValue& value)
{
    JKTokenValue::Type type = typeOf<knownType>(value);
    size_t length = lengthOf<knownType>(value);
    if (type == JKTokenValue::Type::String && length == 0)
        return { fnd::String::empty().get(), -1 };

    const SlotKey valueKey { value.hash, typeAndLengthOf(type, length) };
    size_t step = length + static_cast<size_t>(type) + 3;
    auto probedSlot = [&](int probe) { return (value.hash + step * static_cast<size_t>(probe)) & mask; };
    auto hit = [&](size_t index) -> RawLookup {
        m_ages[index] = static_cast<uint8_t>(m_ages[index] * 2 + 1);
        // A value of an earlier document: the current one must keep that one alive.
        if (m_slotOwners[index] != m_currentOwner) [[unlikely]]
            noteUseOfValueOf(m_slotOwners[index]);
        return { m_objects[index], static_cast<int>(index) };
    };

    // An empty slot is taken at once. Until a slot is chosen, each other slot is either old enough to
    // be chosen (age 0) or ages; after that only a hit or an empty slot matters.
    int chosen = -1;
    int probe = 0;
    for (; probe < probeCount && chosen < 0; ++probe) {
        size_t index = probedSlot(probe);
        if (!m_keys[index].typeAndLength) {
            // Probing stops at an empty slot.
            chosen = static_cast<int>(index);
            probe = probeCount;
            break;
        }
        if (holdsValue<knownType>(index, value, valueKey))
            return hit(index);
        if (m_ages[index] == 0) {
            chosen = static_cast<int>(index);
        } else {
            m_ages[index] >>= 1;
            age();
            age();
        }
    }
    for (; probe < probeCount; ++probe) {
        size_t index = probedSlot(probe);
        if (!m_keys[index].typeAndLength) {
            chosen = static_cast<int>(index);
            break;
        }
        if (holdsValue<knownType>(index, value, valueKey))
            return hit(index);
    }

    fnd::Object* object = makeObject<knownType>(value);
    if (chosen >= 0)
        takeSlot(static_cast<size_t>(chosen), valueKey, object);
    return { object, chosen };
}

// The slot takes the current document's new value; the value it held before stays with its document.
[[gnu::always_inline]] inline void JKTokenCache::takeSlot(size_t index, SlotKey key, fnd::Object* object)
{
    m_keys[index] = key;
    m_objects[index] = object;
    m_slotOwners[index] = m_currentOwner;
    m_ages[index] = 0;
    m_currentOwnerTookSlot = true;
}

inline void JKTokenCache::age()
{
    bool lowBit = m_lfsr & 1;
    m_lfsr = (m_lfsr >> 1) ^ (lowBit ? 0x80200003u : 0u);
    m_ages[m_lfsr & mask] >>= 1;
}
