#include "json/fast/JKTokenCache.h"

#include <string>

namespace {

// What a string keeps inside itself; a longer one owns memory that its destructor frees.
const size_t inlineStringCapacity = std::string().capacity();

}

JKTokenCache::JKTokenCache()
{
    // Room for the owners a warm decoder usually has, so that parses soon allocate nothing here.
    m_owners.reserve(16);
    m_freeOwners.reserve(16);
}

JKTokenCache::~JKTokenCache() = default;

void JKTokenCache::beginDocument(std::shared_ptr<JKDocument> document)
{
    endDocument(true);
    m_document = document.get();
    m_currentOwner = addOwner(std::move(document));
    ++m_documentNumber;
}

void JKTokenCache::endDocument(bool keepsValues)
{
    if (m_currentOwner == noOwner)
        return;
    if (!keepsValues && m_currentOwnerTookSlot) {
        for (size_t index = 0; index < slotCount; ++index) {
            if (m_keys[index].typeAndLength && m_slotOwners[index] == m_currentOwner) {
                m_keys[index] = SlotKey();
                m_objects[index] = nullptr;
                m_ages[index] = 0;
            }
        }
    }
    bool currentHoldsSlots = keepsValues && m_currentOwnerTookSlot;
    OwnerIndex owner = m_currentOwner;
    m_currentOwner = noOwner;
    m_document = nullptr;
    m_currentOwnerTookSlot = false;
    // A decoder that made one document, as most do, needs no count of the others.
    if (m_ownerCount == 1) {
        if (!currentHoldsSlots)
            removeOwner(owner);
        return;
    }
    removeOwnersWithoutSlots();
}

void JKTokenCache::removeOwnersWithoutSlots()
{
    for (Owner& owner : m_owners)
        owner.holdsSlots = false;
    for (size_t index = 0; index < slotCount; ++index) {
        if (m_keys[index].typeAndLength)
            m_owners[m_slotOwners[index]].holdsSlots = true;
    }
    for (size_t index = 0; index < m_owners.size(); ++index) {
        if (m_owners[index].document && !m_owners[index].holdsSlots && index != m_currentOwner)
            removeOwner(static_cast<OwnerIndex>(index));
    }
}

JKTokenCache::OwnerIndex JKTokenCache::addOwner(std::shared_ptr<JKDocument> document)
{
    OwnerIndex index;
    if (!m_freeOwners.empty()) {
        index = m_freeOwners.back();
        m_freeOwners.pop_back();
    } else {
        // Owners without slots are removed whenever a document ends, so there is at most one per slot
        // and the current document.
        static_assert(slotCount + 1 < noOwner);
        m_freeOwners.reserve(m_owners.size() + 1);
        index = static_cast<OwnerIndex>(m_owners.size());
        m_owners.emplace_back();
    }
    m_owners[index] = { std::move(document), 0, false };
    ++m_ownerCount;
    return index;
}

void JKTokenCache::removeOwner(OwnerIndex index)
{
    // Reserved when the owner was added, so this cannot fail.
    m_freeOwners.push_back(index);
    --m_ownerCount;
    // The last: releasing may destroy the document.
    std::shared_ptr<JKDocument> document = std::move(m_owners[index].document);
}

[[gnu::noinline]] void JKTokenCache::noteUseOfValueOf(OwnerIndex index)
{
    Owner& owner = m_owners[index];
    if (owner.keptByDocument == m_documentNumber)
        return;
    m_document->keepAlive(owner.document);
    owner.keptByDocument = m_documentNumber;
}

[[gnu::noinline]] fnd::Object* JKTokenCache::makeString(const JKTokenValue& value)
{
    std::string text(reinterpret_cast<const char*>(value.bytes), value.length);
    if (text.capacity() > inlineStringCapacity)
        return m_document->makeDestroyedWithDocument<fnd::String>(0, std::move(text));
    return m_document->make<fnd::String>(0, std::move(text));
}

JKTokenCache::Lookup JKTokenCache::objectForValue(const JKTokenValue& value)
{
    if (m_currentOwner == noOwner)
        beginDocument(JKDocument::create(0));
    RawLookup lookup = lookUp<JKTokenValue::Type::None>(value);
    return { m_document->referenceTo(*lookup.object), lookup.slot };
}

size_t JKTokenCache::keyHashForSlot(int index) const
{
    return m_objects[static_cast<size_t>(index)]->hash();
}

void JKTokenCache::clear()
{
    m_keys.fill(SlotKey());
    m_objects.fill(nullptr);
    m_ages.fill(0);
    m_currentOwnerTookSlot = false;
    for (size_t index = 0; index < m_owners.size(); ++index) {
        if (m_owners[index].document && index != m_currentOwner)
            removeOwner(static_cast<OwnerIndex>(index));
    }
}
