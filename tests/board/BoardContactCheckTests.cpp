/*
 * Exercises BoardContactCheck, which compares a calling picture's record id, title and tel:
 * parameters with an address book. The fixture fills an empty book for each test and builds
 * 90-point Phone pictures. Each test runs one check, then reads the picture and the shared log. A
 * picture whose id is in the book stays as it is. One whose id is gone is found again by title and
 * number or else reset to a placeholder with one log line, and a missing book or a web-address
 * picture is not touched.
 */
#include "BoardTest.h"

#include "board/BoardContactCheck.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/PhoneLabel.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/String.h"

namespace brenzo::testing {

class BoardContactCheckTest : public BoardTest {
protected:
    // Stores each number under the mobile label and returns the id the book assigns;
    // numbersUnreadable travels in the record so a test can model a person whose numbers the check
    // cannot read.
    ab::RecordId addPerson(const char* first, const char* last, std::vector<const char*> numbers, bool numbersUnreadable = false)
    {
        std::vector<ab::MultiValue::Entry> entries;
        for (auto* number : numbers)
            entries.push_back({ fnd::String::create(ab::PhoneLabel::mobile), fnd::String::create(number) });
        return m_book->addPerson({ fnd::String::create(first), fnd::String::create(last), nullptr, std::move(entries), nullptr, numbersUnreadable });
    }

    // A calling picture as a board written before record ids were stable has it.
    std::shared_ptr<TouchImageView> contactPicture(ab::RecordId id, std::string title = "Smith John", std::string parameters = "tel:0612345678")
    {
        auto picture = TouchImageView::create({ 0, 0, 90, 90 });
        picture->setKind(TouchImageView::Kind::Phone);
        picture->setTitle(std::move(title));
        picture->setParameters(std::move(parameters));
        picture->setId(id);
        return picture;
    }

    // All three must hold, so a reset has to clear the id and the title as well as switch the
    // kind.
    bool isPlaceholder(const TouchImageView& picture) const
    {
        return picture.kind() == TouchImageView::Kind::Placeholder && picture.id() == 0 && picture.title() == "";
    }

    std::shared_ptr<ab::AddressBook> m_book = ab::AddressBook::createEmpty();
};

TEST_F(BoardContactCheckTest, APictureWhoseContactIsThereIsLeftAlone)
{
    // The book's number differs from the picture's tel: parameter, so a record id that is present
    // is enough and no number is compared.
    auto id = addPerson("John", "Smith", { "06 00 00 00 00" });
    auto picture = contactPicture(id);
    BoardContactCheck(m_book).check(*picture);
    EXPECT_EQ(picture->id(), id);
    EXPECT_EQ(picture->kind(), TouchImageView::Kind::Phone);
    EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(BoardContactCheckTest, AContactUnderANewRecordIdIsFoundAgainByItsNameAndNumberWithoutBlanks)
{
    addPerson("Ann", "Abel", { "06 12 34 56 78" });
    auto id = addPerson("John", "Smith", { "01 11", "06 12 34 56 78" });
    // The stored id is 100 past the one given, so it names nobody; another person shares the
    // number, yet the match lands on the one whose name fits, through the second of that person's
    // numbers with blanks removed.
    auto picture = contactPicture(id + 100);
    BoardContactCheck(m_book).check(*picture);
    EXPECT_EQ(picture->id(), id);
    EXPECT_EQ(picture->title(), "Smith John");
    EXPECT_EQ(picture->kind(), TouchImageView::Kind::Phone);
    EXPECT_TRUE(m_log.contains(fnd::format("contact Smith John found again under record id %d", id)));
}

TEST_F(BoardContactCheckTest, AGoneContactThatCannotBeToldApartTurnsBackIntoAPlaceholder)
{
    auto first = addPerson("John", "Smith", { "0612345678" });
    addPerson("John", "Smith", { "06 12 34 56 78" });
    addPerson("Jane", "Smith", { "0699999999" });
    addPerson("Jack", "Smith", { "0688888888" }, true);
    std::vector<std::shared_ptr<TouchImageView>> pictures {
        // Two people have that name and number.
        contactPicture(first + 100),
        // Someone has the name, nobody that number.
        contactPicture(first + 100, "Smith Jane", "tel:0611111111"),
        // The only person of that name has numbers that cannot be read.
        contactPicture(first + 100, "Smith Jack", "tel:0688888888"),
        // No title, or parameters that call nobody.
        contactPicture(first + 100, "", "tel:0699999999"),
        contactPicture(first + 100, "Smith Jane", "0699999999"),
    };
    for (auto& picture : pictures) {
        BoardContactCheck(m_book).check(*picture);
        EXPECT_TRUE(isPlaceholder(*picture)) << picture->title().value_or("") << " " << picture->parameters().value_or("");
    }
    // One reset log line per picture, five here.
    EXPECT_EQ(m_log.count("effacer"), pictures.size());
    EXPECT_TRUE(m_log.contains("effacer Smith Jane"));
}

TEST_F(BoardContactCheckTest, WithoutAnAddressBookOrAContactNothingChanges)
{
    auto picture = contactPicture(77);
    BoardContactCheck(nullptr).check(*picture);
    EXPECT_EQ(picture->id(), 77);

    // From here on, opening the book fails, so the check keeps the picture and logs that contacts
    // were not checked.
    ab::AddressBook::useOpenFailure();
    BoardContactCheck::openForReading().check(*picture);
    EXPECT_EQ(picture->id(), 77);
    EXPECT_TRUE(m_log.contains("contacts not checked, every contact picture kept"));

    // Id 0 with an http parameter: the check neither changes the title nor logs a reset.
    auto web = contactPicture(0, "Door", "http://example.org/door");
    BoardContactCheck(m_book).check(*web);
    EXPECT_EQ(web->title(), "Door");
    EXPECT_EQ(m_log.count("effacer"), 0u);
}

}
