/*
 * Reconciles contact pictures read from a board with the address book. openForReading opens the
 * book once, logging why and keeping a null book when that fails. check then runs per picture: a
 * picture with a nonzero id whose record still exists is left alone. Otherwise
 * personCalledByPicture looks for a single person whose composed name equals the title and who has
 * a number matching the picture's "tel:" parameters. A unique match gives the picture that
 * person's record id; no match, or two different people, turns the picture into the placeholder
 * through setDefault.
 */
#include "board/BoardContactCheck.h"

#include "board/BoardFile.h"
#include "board/KPhoneNumber.h"
#include "board/TouchImageView.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"

namespace {

// The one person whose name is the picture's title and who has the number the picture calls.
fnd::Ref<ab::Person> personCalledByPicture(const ab::AddressBook& book, const TouchImageView& picture)
{
    // Only titled pictures whose parameters begin with "tel:" can be matched; any other picture
    // finds nobody, so check resets it.
    auto& parameters = picture.parameters();
    if (!picture.title() || picture.title()->empty() || !parameters || !parameters->starts_with("tel:"))
        return nullptr;
    fnd::Ref<ab::Person> found;
    for (auto& person : book.copyAllPeople()) {
        // The person's names go through a KPhoneNumber record so that compositeName composes them
        // before they are compared with the title.
        auto record = KPhoneNumber::create();
        record->setFirstName(person->firstName() ? std::optional(person->firstName()->utf8()) : std::nullopt);
        record->setLastName(person->lastName() ? std::optional(person->lastName()->utf8()) : std::nullopt);
        record->setOrganization(person->organization() ? std::optional(person->organization()->utf8()) : std::nullopt);
        if (record->compositeName() != *picture.title())
            continue;
        std::shared_ptr<const ab::MultiValue> numbers;
        // A person whose numbers cannot be read is skipped rather than ending the search.
        try {
            numbers = person->phoneNumbers();
        } catch (const std::exception&) {
            continue;
        }
        for (size_t index = 0; numbers && index < numbers->count(); ++index) {
            auto value = numbers->valueAtIndex(index);
            // Numbers are compared in the form phoneParameters gives them, so "12 34" matches the
            // parameters "tel:1234".
            if (!value || BoardFile::phoneParameters(value->utf8()) != *parameters)
                continue;
            // A second, different person with the same name and number makes the match ambiguous,
            // so nothing is found; the same person holding the number twice is no conflict.
            if (found && found != person)
                return nullptr;
            found = person;
        }
    }
    return found;
}

}

BoardContactCheck BoardContactCheck::openForReading()
{
    fnd::Ref<fnd::Error> error;
    auto addressBook = ab::AddressBook::open(&error);
    if (!addressBook)
        fnd::Log::format("contacts not checked, every contact picture kept: %@", error ? fnd::FormatArgument(error->localizedDescription()) : fnd::FormatArgument());
    return BoardContactCheck(std::move(addressBook));
}

BoardContactCheck::BoardContactCheck(std::shared_ptr<ab::AddressBook> addressBook)
    : m_addressBook(std::move(addressBook))
{
}

void BoardContactCheck::check(TouchImageView& picture) const
{
    // Id 0 means the picture names no contact, a missing book means nothing can be checked, and a
    // record that still resolves needs no change.
    if (picture.id() == 0 || !m_addressBook || m_addressBook->personWithRecordId(picture.id()))
        return;
    if (auto person = personCalledByPicture(*m_addressBook, picture)) {
        // Boards written before record ids were stable name contacts by position in the file.
        fnd::Log::format("contact %@ found again under record id %d", picture.title().value_or(""), person->recordId());
        picture.setId(person->recordId());
    } else {
        fnd::Log::format("effacer %@", picture.title() ? fnd::FormatArgument(*picture.title()) : fnd::FormatArgument());
        picture.setDefault();
    }
}
