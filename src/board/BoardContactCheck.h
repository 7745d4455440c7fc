#pragma once

#include <memory>

class TouchImageView;

namespace ab {
class AddressBook;
}

// Checks the contact pictures of a board being read against the address book: a picture whose
// contact has gone turns back into a placeholder, unless one person has the picture's title as
// name and its number, whose record id the picture then takes.
class BoardContactCheck {
public:
    // With the address book opened for one reading of the board file; when it cannot be opened, a
    // log line says why.
    static BoardContactCheck openForReading();
    // Without an address book nothing is checked: resetting every contact would lose them.
    explicit BoardContactCheck(std::shared_ptr<ab::AddressBook>);

    void check(TouchImageView&) const;

private:
    std::shared_ptr<ab::AddressBook> m_addressBook;
};
