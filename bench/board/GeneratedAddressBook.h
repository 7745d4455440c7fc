#pragma once

#include <memory>

namespace ab {
class AddressBook;
}

// A reproducible address book of generated people: first names from a short list (many people
// share one), last names of two or three syllables, one to three phone numbers each under the
// usual labels, and a photo for every third person.
std::shared_ptr<ab::AddressBook> generateAddressBook(int personCount);
