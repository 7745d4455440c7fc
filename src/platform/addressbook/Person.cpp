#include "platform/addressbook/Person.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/Format.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <vector>

namespace ab {

namespace {

bool hasText(const fnd::Ref<fnd::String>& text)
{
    return text && !text->isEmpty();
}

// The texts a person is sorted by, most significant first: at most two, viewing the person's own
// strings. Sorting compares these by the million, so they take no allocation.
struct NameTexts {
    std::array<std::string_view, 2> texts;
    size_t count = 0;

    void add(std::string_view text) { texts[count++] = text; }
    size_t size() const { return count; }
    std::string_view operator[](size_t index) const { return texts[index]; }
    auto begin() const { return texts.begin(); }
    auto end() const { return texts.begin() + count; }
};

NameTexts nameTexts(const Person& person, SortOrdering ordering)
{
    const auto& first = ordering == SortOrdering::FirstNameFirst ? person.firstName() : person.lastName();
    const auto& second = ordering == SortOrdering::FirstNameFirst ? person.lastName() : person.firstName();
    NameTexts texts;
    if (hasText(first))
        texts.add(first->view());
    if (hasText(second))
        texts.add(second->view());
    if (!texts.size() && hasText(person.organization()))
        texts.add(person.organization()->view());
    return texts;
}

// Collators are not shared between threads; each thread makes its own, once. Nothing when ICU
// cannot make one: texts then compare by their bytes.
icu::Collator* collator(icu::Collator::ECollationStrength strength)
{
    thread_local std::unique_ptr<icu::Collator> collators[2];
    thread_local bool unavailable[2] = {};
    size_t index = strength == icu::Collator::PRIMARY ? 0 : 1;
    auto& collator = collators[index];
    if (!collator && !unavailable[index]) {
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !collator) {
            collator.reset();
            unavailable[index] = true;
            return nullptr;
        }
        collator->setStrength(strength);
    }
    return collator.get();
}

int compareWithCollator(std::string_view a, std::string_view b, icu::Collator::ECollationStrength strength)
{
    auto* textCollator = collator(strength);
    if (!textCollator)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    auto result = textCollator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    return U_FAILURE(status) ? a.compare(b) : static_cast<int>(result);
}

// The text's bytes, then an end that sorts below any text continuing past it: the escaped texts of
// a key compare as the texts do, and where one ends is never in doubt.
void appendEscapedText(std::string& key, std::string_view text)
{
    for (char byte : text) {
        key += byte;
        if (byte == '\0')
            key += '\xff';
    }
    key += '\0';
    key += '\1';
}

// The collator's sort key of the text, ending in its single zero byte: keys compare by their bytes
// as the collator compares the texts. The escaped text when there is no collator.
void appendSortKey(std::string& key, std::string_view text, icu::Collator::ECollationStrength strength)
{
    auto* textCollator = collator(strength);
    if (!textCollator) {
        appendEscapedText(key, text);
        return;
    }
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    size_t start = key.size();
    size_t room = 2 * text.size() + 16;
    key.resize(start + room);
    int32_t length = textCollator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data() + start), static_cast<int32_t>(room));
    if (size_t(length) > room) {
        key.resize(start + size_t(length));
        length = textCollator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data() + start), length);
    }
    key.resize(start + size_t(length));
    // ICU answers no key at all when it fails inside.
    if (!length)
        appendEscapedText(key, text);
}

enum class KeyComparison {
    IgnoringCaseAndAccents,
    Exact,
};

std::weak_ordering compareTexts(const NameTexts& a, const NameTexts& b, KeyComparison comparison)
{
    for (size_t index = 0; index < a.size() && index < b.size(); ++index) {
        int order = 0;
        if (comparison == KeyComparison::IgnoringCaseAndAccents)
            order = compareWithCollator(a[index], b[index], icu::Collator::PRIMARY);
        else {
            order = compareWithCollator(a[index], b[index], icu::Collator::TERTIARY);
            if (order == 0)
                order = a[index].compare(b[index]);
        }
        if (order != 0)
            return order < 0 ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return a.size() <=> b.size();
}

// The person's place in name order as one string of bytes: two keys compare as compareByName()
// compares the people. Each text ignoring case and accents, marked as one more text, then a mark
// lower than that, so that fewer texts come first when the texts agree; then each text exactly and
// its bytes.
void appendNameOrderKey(std::string& key, const NameTexts& texts)
{
    for (auto text : texts) {
        key += '\2';
        appendSortKey(key, text, icu::Collator::PRIMARY);
    }
    key += '\1';
    for (auto text : texts) {
        appendSortKey(key, text, icu::Collator::TERTIARY);
        appendEscapedText(key, text);
    }
}

}

fnd::Ref<Person> Person::create(RecordId recordId, PersonDetails details)
{
    return std::make_shared<Person>(recordId, std::move(details));
}

Person::Person(RecordId recordId, PersonDetails details)
    : m_recordId(recordId)
    , m_firstName(std::move(details.firstName))
    , m_lastName(std::move(details.lastName))
    , m_organization(std::move(details.organization))
    , m_phoneNumbers(std::make_shared<const MultiValue>(std::move(details.phoneNumbers)))
    , m_imageData(std::move(details.imageData))
    , m_phoneNumbersUnreadable(details.phoneNumbersUnreadable)
{
}

std::shared_ptr<const MultiValue> Person::phoneNumbers() const
{
    if (m_phoneNumbersUnreadable)
        throw fnd::Exception("AddressBookReadException", fnd::format("The phone numbers of person %d cannot be read", m_recordId));
    return m_phoneNumbers;
}

fnd::Ref<fnd::Data> Person::imageData(ImageFormat) const
{
    return hasImageData() ? m_imageData : nullptr;
}

std::weak_ordering Person::compareByName(const Person& a, const Person& b, SortOrdering ordering)
{
    auto textsOfA = nameTexts(a, ordering);
    auto textsOfB = nameTexts(b, ordering);
    auto order = compareTexts(textsOfA, textsOfB, KeyComparison::IgnoringCaseAndAccents);
    if (order != 0)
        return order;
    return compareTexts(textsOfA, textsOfB, KeyComparison::Exact);
}

std::vector<uint32_t> Person::nameOrder(const std::vector<fnd::Ref<Person>>& people, SortOrdering ordering)
{
    // Each person's names are collated once, into a key that compares by its bytes; most
    // comparisons are settled by the first eight of them, kept beside the person's number.
    struct Entry {
        uint64_t leadingBytes;
        uint32_t person;
        size_t offset;
        size_t length;
    };
    std::string keys;
    std::vector<Entry> entries;
    entries.reserve(people.size());
    for (uint32_t index = 0; index < people.size(); ++index) {
        size_t offset = keys.size();
        appendNameOrderKey(keys, nameTexts(*people[index], ordering));
        size_t length = keys.size() - offset;
        uint64_t leadingBytes = 0;
        for (size_t byte = 0; byte < sizeof(leadingBytes); ++byte)
            leadingBytes = (leadingBytes << 8) | (byte < length ? uint8_t(keys[offset + byte]) : 0);
        entries.push_back({ leadingBytes, index, offset, length });
    }
    auto keyOf = [&](const Entry& entry) { return std::string_view(keys).substr(entry.offset, entry.length); };
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.leadingBytes != b.leadingBytes)
            return a.leadingBytes < b.leadingBytes;
        return keyOf(a) < keyOf(b);
    });
    std::vector<uint32_t> order;
    order.reserve(entries.size());
    for (auto& entry : entries)
        order.push_back(entry.person);
    return order;
}

std::string Person::description() const
{
    std::string name;
    for (auto key : nameTexts(*this, SortOrdering::LastNameFirst)) {
        if (!name.empty())
            name += ' ';
        name += key;
    }
    return fnd::format("<Person %d: %s>", m_recordId, name);
}

}
