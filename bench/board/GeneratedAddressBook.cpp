/*
 * Builds a reproducible address book of generated people for the board benchmarks. One local
 * generator, seeded with a constant, makes every random choice, so the same count always gives the
 * same book. Each person draws a last name, a first name and their phone numbers in turn, and
 * every third person also gets one of the three photos.
 */
#include "GeneratedAddressBook.h"

#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/PhoneLabel.h"
#include "platform/graphics/ImageContext.h"

#include <array>
#include <string>
#include <string_view>

namespace {

// A 64 by 64 PNG: the whole image filled with the given colour, then a white 32 by 32 square at
// its centre.
fnd::Ref<fnd::Data> photo(double red, double green, double blue)
{
    auto context = gfx::ImageContext::create({ 64, 64 }, true, 1);
    context->setFillColor({ red, green, blue, 1 });
    context->fillRect({ 0, 0, 64, 64 });
    context->setFillColor({ 1, 1, 1, 1 });
    context->fillRect({ 16, 16, 32, 32 });
    return context->image()->pngRepresentation();
}

}

std::shared_ptr<ab::AddressBook> generateAddressBook(int personCount)
{
    static const std::array<std::string_view, 16> firstNames { "Anna", "Bruno", "Chloé", "David", "Élodie", "Farid", "Greta", "Hugo", "Inès",
        "Jonas", "Kenji", "Léa", "Marta", "Noah", "Øyvind", "Zoë" };
    static const std::array<std::string_view, 16> lastSyllables { "mar", "tin", "ber", "ro", "lan", "do", "ström", "vik", "el", "sa", "no",
        "ka", "ri", "zu", "pé", "ga" };
    // Five standard labels and one custom label, so the loader also meets a label of its own.
    static const std::array<std::string_view, 6> labels { ab::PhoneLabel::mobile, ab::PhoneLabel::home, ab::PhoneLabel::work, ab::PhoneLabel::iPhone,
        ab::PhoneLabel::main, "Cottage" };
    // The three photos are made once per call and the same data objects are shared by every person
    // who gets one.
    const std::array<fnd::Ref<fnd::Data>, 3> photos { photo(0.8, 0.2, 0.2), photo(0.2, 0.6, 0.3), photo(0.2, 0.3, 0.8) };

    auto book = ab::AddressBook::createEmpty();
    uint32_t seed = 2024;
    // next(limit) advances the 32-bit seed by a fixed multiply and add that wraps, drops its low 8
    // bits and returns a value in [0, limit). Drawing in a different order changes every person
    // after that point.
    auto next = [&seed](uint32_t limit) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % limit;
    };
    for (int index = 0; index < personCount; ++index) {
        std::string last;
        // Two or three syllables, for example "ber" then "vik" giving "bervik".
        for (uint32_t syllable = 0, count = 2 + next(2); syllable < count; ++syllable)
            last += lastSyllables[next(uint32_t(lastSyllables.size()))];
        // Every syllable starts with a lowercase ASCII letter, so this shift gives its capital,
        // for example "bervik" becomes "Bervik".
        last[0] = char(last[0] - 'a' + 'A');
        ab::PersonDetails details;
        details.firstName = fnd::String::create(firstNames[next(uint32_t(firstNames.size()))]);
        details.lastName = fnd::String::create(last);
        // One to three numbers, each "06 " followed by three groups of 10 to 99.
        for (uint32_t number = 0, count = 1 + next(3); number < count; ++number) {
            details.phoneNumbers.push_back({ fnd::String::create(labels[next(uint32_t(labels.size()))]),
                fnd::String::create("06 " + std::to_string(10 + next(90)) + " " + std::to_string(10 + next(90)) + " " + std::to_string(10 + next(90))) });
        }
        // Indices 0, 3, 6 and so on, which is a third of the people, rounded up.
        if (index % 3 == 0)
            details.imageData = photos[size_t(index) % photos.size()];
        book->addPerson(std::move(details));
    }
    return book;
}
