/*
 * Tests how address book people are ordered by name. makePerson builds people with rising ids from
 * an optional first name, last name and organization. sortedDescriptions stable-sorts copies with
 * Person::compareByName and keeps each description past its first colon and the next character.
 * The cases cover both orderings, folding of case and accents with a fixed tie-break, fallback to
 * an organization or a single name, agreement of Person::nameOrder with compareByName, and empty
 * image data counting as no photo.
 */
#include "platform/addressbook/AddressBook.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ab::Person;
using ab::SortOrdering;

fnd::Ref<Person> makePerson(const char* first, const char* last, const char* organization = nullptr)
{
    // Static, so ids keep rising across tests in one run, and a null argument leaves that field
    // unset.
    static ab::RecordId nextId = 1;
    ab::PersonDetails details;
    if (first)
        details.firstName = fnd::String::create(first);
    if (last)
        details.lastName = fnd::String::create(last);
    if (organization)
        details.organization = fnd::String::create(organization);
    return Person::create(nextId++, std::move(details));
}

std::vector<std::string> sortedDescriptions(std::vector<fnd::Ref<Person>> people, SortOrdering ordering)
{
    std::stable_sort(people.begin(), people.end(), [&](auto& a, auto& b) { return Person::compareByName(*a, *b, ordering) < 0; });
    std::vector<std::string> names;
    for (auto& person : people)
        names.push_back(person->description().substr(person->description().find(':') + 2));
    return names;
}

TEST(PersonComparison, FollowsTheSortOrdering)
{
    std::vector<fnd::Ref<Person>> people {
        makePerson("Zoë", "Adams"),
        makePerson("Adam", "Zimmer"),
        makePerson("Bob", "Adams"),
    };
    // With last name first, both Adams come before Zimmer and Bob before Zoë between them; with
    // first name first, Adam comes first.
    EXPECT_EQ(sortedDescriptions(people, SortOrdering::LastNameFirst), (std::vector<std::string> { "Adams Bob>", "Adams Zoë>", "Zimmer Adam>" }));
    EXPECT_EQ(sortedDescriptions(people, SortOrdering::FirstNameFirst), (std::vector<std::string> { "Zimmer Adam>", "Adams Bob>", "Adams Zoë>" }));
}

TEST(PersonComparison, IgnoresCaseAndAccentsButStaysDeterministic)
{
    auto elan = makePerson("élan", "Smith");
    auto elanPlain = makePerson("Elan", "Smith");
    auto ellen = makePerson("Ellen", "Smith");
    auto emile = makePerson("Émile", "Smith");
    auto lukasz = makePerson("Łukasz", nullptr);
    auto mark = makePerson("Mark", nullptr);
    auto kate = makePerson("kate", nullptr);

    EXPECT_TRUE(Person::compareByName(*elan, *ellen, SortOrdering::FirstNameFirst) < 0);
    EXPECT_TRUE(Person::compareByName(*ellen, *emile, SortOrdering::FirstNameFirst) < 0);
    // Letters with strokes sort with their base letter, not after Z.
    EXPECT_TRUE(Person::compareByName(*kate, *lukasz, SortOrdering::FirstNameFirst) < 0);
    EXPECT_TRUE(Person::compareByName(*lukasz, *mark, SortOrdering::FirstNameFirst) < 0);
    // Names equal but for case and accents still have one order, both ways round.
    auto forward = Person::compareByName(*elan, *elanPlain, SortOrdering::FirstNameFirst);
    auto backward = Person::compareByName(*elanPlain, *elan, SortOrdering::FirstNameFirst);
    EXPECT_TRUE(forward != 0);
    EXPECT_EQ(forward < 0, backward > 0);
    auto twin = makePerson("élan", "Smith");
    // Equal names compare equal even with different ids, so the tie-break uses the names alone.
    EXPECT_TRUE(Person::compareByName(*elan, *twin, SortOrdering::LastNameFirst) == 0);
}

TEST(PersonComparison, SortsNamelessPeopleByOrganisationAndSingleNamesByThatName)
{
    std::vector<fnd::Ref<Person>> people {
        makePerson(nullptr, "Baker"),
        makePerson(nullptr, nullptr, "Acme"),
        makePerson("Carla", nullptr, "Zeta Corp"),
        makePerson("Anna", "Baker"),
        makePerson("", "", ""),
    };
    // The person with three empty strings sorts first. A person with no name goes by organization
    // (Acme), a last name alone goes by that name, and Carla, with only a first name, sorts by
    // Carla rather than by Zeta Corp.
    EXPECT_EQ(sortedDescriptions(people, SortOrdering::LastNameFirst),
        (std::vector<std::string> { ">", "Acme>", "Baker>", "Baker Anna>", "Carla>" }));
}

TEST(PersonComparison, NameOrderIsTheOrderOfCompareByName)
{
    // Names that meet every rule of the comparison: case and accents alone, ligatures and strokes,
    // one name or none, organisations, texts that are prefixes of others, bytes that are not UTF-8,
    // a zero byte, and long names.
    const std::vector<const char*> names { "Anna", "anna", "Ánna", "ANNA", "Annа", "Ann", "Anne", "Annabelle", "Æsa", "Aesa", "Łukasz", "Lukasz",
        "lukasz", "Zoë", "Zoe", "zoe", "Øyvind", "Oyvind", "straße", "strasse", "Ström", "Strom", "\xff\xfe", "\xc3", "a\x01b", "",
        "Maximilian-Alexander von Hohenzollern-Sigmaringen" };
    std::vector<fnd::Ref<Person>> people;
    // A fixed seed and a linear congruential step make the 600 people the same on every run. The
    // low bits are dropped because they cycle quickly.
    uint32_t seed = 7;
    auto next = [&seed](size_t limit) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % limit;
    };
    auto pick = [&]() -> const char* {
        // Two of the 29 choices give null, so some fields stay unset.
        size_t choice = next(names.size() + 2);
        return choice < names.size() ? names[choice] : nullptr;
    };
    for (int index = 0; index < 600; ++index) {
        const char* first = pick();
        const char* last = pick();
        // next(3) is zero about one time in three, and only then does the person get an
        // organization.
        people.push_back(makePerson(first, last, next(3) ? nullptr : pick()));
    }
    // The explicit lengths keep the embedded zero bytes, which a C string would cut off, and ids
    // from 9000 up stay clear of makePerson's.
    for (std::string_view withZeroBytes : { std::string_view("An\0na", 5), std::string_view("Anna\0", 5), std::string_view("Anna\0\1", 6), std::string_view("Anna") }) {
        ab::PersonDetails details;
        details.firstName = fnd::String::create(withZeroBytes);
        people.push_back(Person::create(ab::RecordId(9000 + people.size()), std::move(details)));
    }

    for (auto ordering : { SortOrdering::LastNameFirst, SortOrdering::FirstNameFirst }) {
        auto expected = people;
        std::stable_sort(expected.begin(), expected.end(), [&](auto& a, auto& b) { return Person::compareByName(*a, *b, ordering) < 0; });
        // nameOrder answers indices into people, and each must pick the person the stable sort
        // puts at that place, so equal names must keep their input order.
        auto order = Person::nameOrder(people, ordering);
        ASSERT_EQ(order.size(), people.size());
        for (size_t index = 0; index < order.size(); ++index)
            ASSERT_EQ(people[order[index]], expected[index]) << "at " << index << ": " << people[order[index]]->description() << " against " << expected[index]->description();
    }
    // An empty input gives an empty order.
    EXPECT_TRUE(Person::nameOrder({}, SortOrdering::LastNameFirst).empty());
}

TEST(Person, PhotosAreAbsentWhenEmpty)
{
    ab::PersonDetails details;
    // An image set to zero bytes counts as no image, both for the flag and for the thumbnail.
    details.imageData = fnd::Data::create(std::vector<uint8_t> {});
    auto person = Person::create(1, std::move(details));
    EXPECT_FALSE(person->hasImageData());
    EXPECT_FALSE(person->imageData(ab::ImageFormat::Thumbnail));
}

}
