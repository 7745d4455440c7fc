/*
 * Tests how the board is written to and read from main.xml in the documents folder: a
 * byte-for-byte match with a golden first-launch file, lossless rewrites, per-picture fields, and
 * reading files with missing, garbled or hostile parts without losing entries. Boards are built
 * with boardWith and the fixture's floorElement, written with writeBoardFile, loaded with
 * showBoard and read back with boardFileText. Setting m_window to nullptr before another showBoard
 * makes the next board load from the file again. Other tests call BoardFile helpers directly for
 * picture names, colours and text bounds, and one runs under a decimal-comma locale.
 */
#include "BoardTest.h"

#include "board/BoardFile.h"
#include "platform/addressbook/AddressBook.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/String.h"
#include "support/FileContents.h"

#include "platform/ui/BundleImages.h"

#include <clocale>
#include <cstdlib>
#include <fstream>

namespace brenzo::testing {

namespace {

// Switches the numeric locale to German (decimal comma) for its lifetime, building it with
// localedef into a temporary folder when the system has none.
class ScopedCommaLocale {
public:
    // Copies the current LC_NUMERIC name before any change, since setlocale may reuse the buffer
    // it returned. It then tries the installed locale and, failing that, compiles one into the
    // temporary folder; if both fail, m_active stays false and the test skips.
    ScopedCommaLocale()
        : m_previous(std::setlocale(LC_NUMERIC, nullptr))
    {
        if (std::setlocale(LC_NUMERIC, name)) {
            m_active = true;
            return;
        }
        auto command = "localedef -i de_DE -f UTF-8 '" + (m_folder.path() / name).string() + "' >/dev/null 2>&1";
        // A non-zero exit is still accepted when the compiled LC_NUMERIC file exists; only a
        // failed command with no file gives up.
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(m_folder.path() / name / "LC_NUMERIC"))
            return;
        // LOCPATH makes the C library look for locales in the temporary folder; it is set only
        // around this one setlocale call and cleared again.
        setenv("LOCPATH", m_folder.path().c_str(), 1);
        m_active = std::setlocale(LC_NUMERIC, name) != nullptr;
        unsetenv("LOCPATH");
    }
    ~ScopedCommaLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }

    bool isActive() const { return m_active; }

private:
    static constexpr const char* name = "de_DE.UTF-8";
    std::string m_previous;
    TemporaryDirectory m_folder;
    bool m_active = false;
};

// Wraps the given pictures in a root element of type background with id 0 and no title, which
// becomes the board's top picture.
std::string boardWith(const std::string& children, const std::string& backgroundImage = "defaultbackground.png")
{
    return floorElement(backgroundImage, "background", 0, "", children);
}

}

class BoardFileTest : public BoardTest {
protected:
    // Adds a person with no numbers and installs the book with useBook, so the contact check run
    // while a board loads finds that id; id receives the assigned record id.
    std::shared_ptr<ab::AddressBook> bookWithOnePerson(ab::RecordId& id)
    {
        auto book = ab::AddressBook::createEmpty();
        id = book->addPerson({ fnd::String::create("John"), fnd::String::create("Smith"), nullptr, {}, nullptr, false });
        ab::AddressBook::useBook(book);
        return book;
    }
};

TEST_F(BoardFileTest, TheFirstLaunchWritesTheDefaultBoardByteForByte)
{
    showBoard();
    auto text = boardFileText();
    ASSERT_TRUE(text);
    auto golden = readFile(std::string(BRENZO_SOURCE_DIR) + "/tests/board/first-launch-main.xml");
    EXPECT_EQ(*text, golden);
}

}

namespace brenzo::testing {

// Write, load and write again: the second text must equal the first, so reading the default board
// loses and adds nothing.
TEST_F(BoardFileTest, WritingReadingAndWritingAgainGivesTheSameText)
{
    showBoard();
    auto first = boardFileText();
    ASSERT_TRUE(first);
    m_window = nullptr;
    auto board = showBoard();
    EXPECT_EQ(board->mainTouchImageView()->children().size(), 12u);
    EXPECT_EQ(boardFileText(), first);
}

TEST_F(BoardFileTest, AContactPictureWritesItsIdCentreAndBadgeColour)
{
    ab::RecordId id = 0;
    auto book = bookWithOnePerson(id);
    auto board = showBoard();
    auto picture = board->mainTouchImageView()->children()[0];
    picture->setId(42);
    picture->setCenter({ 160, 85 });
    picture->setBadgeString("mobile");
    picture->setBadgeColor(gfx::Color(1, 0.8, 0, 1));
    board->saveXML();

    auto text = *boardFileText();
    // Numbers are written with six decimals, in this element order and indentation, and colour
    // parts are comma-separated.
    EXPECT_NE(text.find("<id>42</id>\n    <center x=\"160.000000\" y=\"85.000000\"></center>\n"
                        "    <badge string=\"mobile\" color=\"1.000000,0.800000,0.000000,1.000000\"></badge>"),
        std::string::npos)
        << text;

    // Read back (person 42 does not exist: the check resets it, so give the picture the real id).
    picture->setId(id);
    board->saveXML();
    m_window = nullptr;
    auto reread = showBoard()->mainTouchImageView()->children()[0];
    EXPECT_EQ(reread->id(), id);
    EXPECT_EQ(reread->badgeString(), "mobile");
    ASSERT_TRUE(reread->badgeColor());
    EXPECT_NEAR(reread->badgeColor()->green, 0.8, 1e-6);
    EXPECT_EQ(reread->center(), (gfx::Point { 160, 85 }));
}

// Colour text is read as red, green, blue, alpha; a missing or empty part reads as 0 and a fifth
// is ignored, so "0.25,1,,0.5,9" gives (0.25, 1, 0, 0.5) and "1,0.5" gives (1, 0.5, 0, 0).
TEST_F(BoardFileTest, ABadgeWithoutColourReadsAsTheTransparentColourAndShortColoursReadMissingPartsAsZero)
{
    writeBoardFile(boardWith(floorElement("contact-placeholder.png", "none") + floorElement("contact-placeholder.png", "none", 0, "", "",
        "<badge string=\"x\" color=\"1,0.5\"/>")));
    auto children = showBoard()->mainTouchImageView()->children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->badgeColor(), gfx::Color(0, 0, 0, 0));
    EXPECT_EQ(children[1]->badgeColor(), gfx::Color(1, 0.5, 0, 0));
    EXPECT_EQ(BoardFile::parseColor("0.25,1,,0.5,9"), gfx::Color(0.25, 1, 0, 0.5));
}

TEST_F(BoardFileTest, APictureWhoseImageCannotBeFoundKeepsItsEntryAsAPlaceholder)
{
    ab::RecordId id = 0;
    bookWithOnePerson(id);
    // No name, an empty one, a path, a name that is no picture and a file that does not exist.
    std::string nameless = floorElement("x", "tel", id, "No Name");
    // Removes the background element, so this picture has no image name at all, unlike the entry
    // with an empty name.
    nameless.replace(nameless.find("<background>x</background>"), std::string_view("<background>x</background>").size(), "");
    std::vector<std::string> names { "", "sub/image001.png", "notes.txt", "image005.png" };
    std::string pictures = floorElement("contact-placeholder.png", "tel", 0, "First") + nameless;
    for (auto& name : names)
        pictures += floorElement(name, "tel", id, "Kept " + name);
    writeBoardFile(boardWith(pictures));

    // Runs on the first load and again after a reload from the file written in between; each bad
    // picture keeps every field it had but shows the bundled placeholder at 90 by 90.
    auto check = [&](const std::vector<std::shared_ptr<TouchImageView>>& children) {
        ASSERT_EQ(children.size(), 2 + names.size());
        EXPECT_EQ(children[1]->title(), "No Name");
        EXPECT_EQ(children[1]->imageName().value_or(""), "");
        for (size_t index = 0; index < names.size(); ++index) {
            auto& picture = *children[index + 2];
            EXPECT_EQ(picture.title(), "Kept " + names[index]);
            EXPECT_EQ(picture.imageName(), names[index]) << "the name stays, should the file come back";
            EXPECT_EQ(picture.type(), "tel");
            EXPECT_EQ(picture.parameters(), "tel:0612345678");
            EXPECT_EQ(picture.id(), id);
            EXPECT_EQ(picture.image(), ui::BundleImages::imageNamed(TouchImageView::placeholderImageName));
            EXPECT_EQ(picture.frame().size, (gfx::Size { 90, 90 }));
        }
    };
    check(showBoard()->mainTouchImageView()->children());
    EXPECT_TRUE(m_log.contains("picture \"image005.png\" not found, shown as a placeholder"));
    auto written = boardFileText();
    EXPECT_NE(written->find("<title>Kept image005.png</title>"), std::string::npos);

    m_window = nullptr;
    check(showBoard()->mainTouchImageView()->children());
    // The placeholder stands in only for display: the rewritten file equals the one written after
    // the first load.
    EXPECT_EQ(boardFileText(), written);
}

TEST_F(BoardFileTest, OnlyTheDirectChildrenOfTheRootAreReadButTheTreeIsWrittenWhole)
{
    writeBoardFile(boardWith(floorElement("contact-placeholder.png", "none", 0, "Child", floorElement("contact-placeholder.png", "none", 0, "Grandchild"))));
    auto board = showBoard();
    auto children = board->mainTouchImageView()->children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_TRUE(children[0]->children().empty());
    EXPECT_EQ(board->boardPictures().size(), 2u);

    auto grandchild = TouchImageView::create({ 0, 0, 10, 10 });
    grandchild->setTitle("Deep");
    children[0]->addChild(grandchild);
    // The writer recurses, so a grandchild added in code is written even though loading skipped
    // the one in the file.
    auto element = board->xmlFromTouchImageView(*board->mainTouchImageView());
    auto written = element->XMLStringWithOptions(DDXMLNodePrettyPrint);
    EXPECT_NE(written.find("<title>Deep</title>"), std::string::npos);
}

// nextImageAvailable first takes the lowest number from 001 whose file does not exist and that the
// given set does not name; only when every file exists does it take the first name that neither
// the set nor the board file uses. With image002 on disk the first pass gives image001, and naming
// image001 skips it and image002 to give image003.
TEST_F(BoardFileTest, TheNextPictureFileNameIsTheFirstFreeNumberThenOneNoPictureUses)
{
    std::set<std::string, std::less<>> none;
    EXPECT_EQ(BoardFile::nextImageAvailable(none), "image001.png");
    std::ofstream(documents() / "image002.png") << "x";
    EXPECT_EQ(BoardFile::nextImageAvailable(none), "image001.png");
    // A picture whose file is missing still owns its name.
    EXPECT_EQ(BoardFile::nextImageAvailable({ "image001.png" }), "image003.png");
    std::ofstream(documents() / "image001.png") << "x";
    EXPECT_EQ(BoardFile::nextImageAvailable(none), "image003.png");
    for (int number = 3; number <= 998; ++number)
        std::ofstream(documents() / fnd::format("image%03d.png", number)) << "x";
    EXPECT_EQ(BoardFile::nextImageAvailable(none), "image999.png") << "every number is tried before any is reused";
    std::ofstream(documents() / "image999.png") << "x";

    // Every file exists: the first that neither the board nor the board file names.
    std::set<std::string, std::less<>> used;
    for (int number = 1; number <= 999; ++number) {
        if (number != 500)
            used.insert(fnd::format("image%03d.png", number));
    }
    EXPECT_EQ(BoardFile::nextImageAvailable({ "image001.png", "image002.png" }), "image003.png");
    // The board file names image003 directly and image004 inside a nested picture, so both count
    // as taken.
    writeBoardFile(boardWith(floorElement("image003.png", "tel") + floorElement("x", "tel", 0, "", floorElement("image004.png", "tel"))));
    EXPECT_EQ(BoardFile::nextImageAvailable({ "image001.png", "image002.png" }), "image005.png") << "the file's pictures count, nested ones too";
    EXPECT_EQ(BoardFile::nextImageAvailable(used), "image500.png");
    used.insert("image500.png");
    // image000 is offered only once every name from 001 to 999 is in use; after it, the empty
    // string means no name is left.
    EXPECT_EQ(BoardFile::nextImageAvailable(used), "image000.png");
    used.insert("image000.png");
    EXPECT_EQ(BoardFile::nextImageAvailable(used), "") << "no name left that no picture uses";
}

// Every file exists, so names come from the second pass: the board's names, the background's
// included, and the file's names both block a number.
TEST_F(BoardFileTest, ANewPictureNeverTakesTheFileOfAPictureOnTheBoard)
{
    for (int number = 1; number <= 999; ++number)
        std::ofstream(documents() / fnd::format("image%03d.png", number)) << "x";
    auto red = gfx::Image::createWithContentsOfFile(std::string(BRENZO_SOURCE_DIR) + "/resources/heart.png");
    ASSERT_TRUE(BoardFile::writePicture(*red, "image001.png"));
    ASSERT_TRUE(BoardFile::writePicture(*red, "image002.png"));
    writeBoardFile(boardWith(floorElement("image001.png", "tel", 0, "One") + floorElement("image002.png", "tel", 0, "Two")));
    auto board = showBoard();
    EXPECT_EQ(board->imageNamesInUse(), (std::set<std::string, std::less<>> { "defaultbackground.png", "image001.png", "image002.png" }));
    EXPECT_EQ(board->NextImageAvailable(), "image003.png");
    // A picture deleted but not saved yet is still in the file, so its name is not taken either.
    board->setSelectedTouchImage(board->mainTouchImageView()->children()[0]);
    board->deleteAction(nullptr);
    EXPECT_EQ(board->NextImageAvailable(), "image003.png");
    board->saveXML();
    // After the save neither the file nor the board names image001, so it is free again though its
    // file still exists.
    EXPECT_EQ(board->NextImageAvailable(), "image001.png");
}

// A name the bundle holds loads the bundle's 90 by 90 picture even when a 20 by 20 file of that
// name was written to documents; a name found only in documents loads that file.
TEST_F(BoardFileTest, ABundleImageWinsOverADocumentsFileOfTheSameName)
{
    auto red = gfx::Image::createWithContentsOfFile(std::string(BRENZO_SOURCE_DIR) + "/resources/heart.png");
    ASSERT_TRUE(red);
    ASSERT_TRUE(BoardFile::writePicture(*red, "contact-placeholder.png"));
    auto loaded = BoardFile::loadPicture("contact-placeholder.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), (gfx::Size { 90, 90 }));
    ASSERT_TRUE(BoardFile::writePicture(*red, "image001.png"));
    EXPECT_EQ(BoardFile::loadPicture("image001.png")->size(), (gfx::Size { 20, 20 }));
}

// Only bare file names are looked up, so subfolder paths, paths leaving the folder, dot names and
// the empty name load nothing, even where a file exists; board entries with such names show the
// placeholder.
TEST_F(BoardFileTest, ImageNamesThatAreNotBareFileNamesAreIgnored)
{
    auto red = gfx::Image::createWithContentsOfFile(std::string(BRENZO_SOURCE_DIR) + "/resources/heart.png");
    std::filesystem::create_directories(documents() / "sub");
    ASSERT_TRUE(fnd::FileManager::writeAtomically(documents() / "sub" / "image001.png", red->pngRepresentation()->span()));
    for (auto name : { "sub/image001.png", "../Documents/image001.png", "..", ".", "/etc/passwd", "" })
        EXPECT_FALSE(BoardFile::loadPicture(name)) << name;
    writeBoardFile(boardWith(floorElement("sub/image001.png", "tel") + floorElement("../../resources/heart.png", "tel")));
    auto children = showBoard()->mainTouchImageView()->children();
    ASSERT_EQ(children.size(), 2u);
    for (auto& child : children)
        EXPECT_EQ(child->image(), ui::BundleImages::imageNamed(TouchImageView::placeholderImageName));
}

// Record id+7 does not exist and the book has no numbers to match, so that picture becomes type
// unknown with id 0 and one reset is logged. The existing id is kept, and the file is rewritten
// with the new type after loading.
TEST_F(BoardFileTest, AVanishedContactTurnsBackIntoAPlaceholder)
{
    ab::RecordId id = 0;
    bookWithOnePerson(id);
    writeBoardFile(boardWith(floorElement("contact-placeholder.png", "tel", id, "Smith John") + floorElement("contact-placeholder.png", "tel", id + 7, "Gone Person")));
    auto children = showBoard()->mainTouchImageView()->children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->type(), "tel");
    EXPECT_EQ(children[0]->id(), id);
    EXPECT_EQ(children[1]->type(), "unknown");
    EXPECT_EQ(children[1]->id(), 0);
    EXPECT_TRUE(m_log.contains("effacer Gone Person"));
    EXPECT_EQ(m_log.count("effacer"), 1u);
    EXPECT_NE(boardFileText()->find("<type>unknown</type>"), std::string::npos);
}

TEST_F(BoardFileTest, WithoutAnAddressBookNoContactIsReset)
{
    // Opening the book fails, so the stored id 12 is kept although no book confirms it.
    ab::AddressBook::useOpenFailure();
    writeBoardFile(boardWith(floorElement("contact-placeholder.png", "tel", 12, "Smith John")));
    auto children = showBoard()->mainTouchImageView()->children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->type(), "tel");
    EXPECT_EQ(children[0]->id(), 12);
    EXPECT_FALSE(m_log.contains("effacer"));
}

TEST_F(BoardFileTest, AKindTheBoardDoesNotKnowDoesNothingWhenTappedAndIsWrittenBackAsItWasRead)
{
    // Known names in another case or with a blank, another name, and none at all.
    std::vector<std::string> kinds { "TEL", "http ", "ftp", "" };
    std::string pictures;
    for (auto& kind : kinds)
        pictures += floorElement("contact-placeholder.png", kind, 0, "Kind " + kind);
    writeBoardFile(boardWith(pictures));
    auto board = showBoard();
    auto children = board->mainTouchImageView()->children();
    ASSERT_EQ(children.size(), kinds.size());
    m_effects.clear();
    for (size_t index = 0; index < kinds.size(); ++index) {
        EXPECT_EQ(children[index]->type(), kinds[index]);
        children[index]->launchAction();
    }
    // Lets time pass so that a delayed reaction to the taps would show up in the effects, the log
    // or a presented controller.
    advance(1);
    EXPECT_TRUE(m_effects.lines().empty());
    EXPECT_FALSE(m_log.contains("opening"));
    EXPECT_FALSE(board->presentedViewController());
    auto text = *boardFileText();
    for (auto& kind : kinds)
        EXPECT_NE(text.find("<type>" + kind + "</type>"), std::string::npos) << kind;
}

// A file that does not parse is moved aside as main.xml.corrupt, and the default board is built
// and written, matching the golden first-launch text.
TEST_F(BoardFileTest, AnUnreadableBoardFileIsKeptAsideAndTheDefaultBoardIsBuilt)
{
    writeBoardFile("<floor><background>defaultbackground.png</back");
    auto board = showBoard();
    EXPECT_EQ(board->mainTouchImageView()->children().size(), 12u);
    EXPECT_EQ(readFile(documents() / "main.xml.corrupt"), "<floor><background>defaultbackground.png</back");
    EXPECT_EQ(boardFileText(), readFile(std::string(BRENZO_SOURCE_DIR) + "/tests/board/first-launch-main.xml"));

    // A second unreadable file does not replace the first one kept.
    writeBoardFile("not xml");
    m_window = nullptr;
    showBoard();
    EXPECT_EQ(readFile(documents() / "main.xml.corrupt"), "<floor><background>defaultbackground.png</back");
    // The next free suffix is used, here -2, so a file already kept aside is not overwritten.
    EXPECT_EQ(readFile(documents() / "main.xml.corrupt-2"), "not xml");
}

// image077.png is neither bundled nor in documents, so the root shows the default background but
// keeps its type and children, which stay parented to it.
TEST_F(BoardFileTest, AMissingBackgroundImageFallsBackToTheDefaultBackgroundAndKeepsThePictures)
{
    writeBoardFile(boardWith(floorElement("contact-placeholder.png", "tel", 0, "Kept"), "image077.png"));
    auto board = showBoard();
    auto background = board->mainTouchImageView();
    ASSERT_TRUE(background);
    EXPECT_EQ(background->imageName(), "defaultbackground.png");
    EXPECT_EQ(background->type(), "background");
    ASSERT_EQ(background->children().size(), 1u);
    EXPECT_EQ(background->children()[0]->title(), "Kept");
    EXPECT_EQ(background->children()[0]->parent(), background);
    EXPECT_NE(boardFileText()->find("<title>Kept</title>"), std::string::npos);
}

// The title and badge are given bytes XML cannot hold; saving drops them, so the next load still
// parses the file and finds all twelve pictures while the other characters stay.
TEST_F(BoardFileTest, CharactersXmlCannotHoldAreDroppedSoTheNextLaunchReadsTheBoard)
{
    auto board = showBoard();
    auto picture = board->mainTouchImageView()->children()[0];
    picture->setTitle(std::string("Smi\x01th \xEF\xBF\xBE\x1FJohn \xC3\xA9"));
    picture->setBadgeString(std::string("mo\x02" "bile"));
    board->saveXML();
    m_window = nullptr;
    auto reread = showBoard()->mainTouchImageView()->children();
    ASSERT_EQ(reread.size(), 12u);
    EXPECT_EQ(reread[0]->title(), "Smith John \xC3\xA9");
    EXPECT_EQ(reread[0]->badgeString(), "mobile");
    // Tab, newline, carriage return, 0x7F and a four-byte UTF-8 character are all kept.
    EXPECT_EQ(BoardFile::xmlSafeText("a\tb\nc\rd\x7F\xF0\x9F\x98\x80"), "a\tb\nc\rd\x7F\xF0\x9F\x98\x80");
}

// Titles, badges and parameters are cut to BoardFile's maximum lengths when read from the file and
// again in the setters, so every way into the board applies the same bound.
TEST_F(BoardFileTest, TextsAreCutToTheBoundsOfTheBoardAsTheyEnterIt)
{
    // From the board file.
    std::string longTitle(3000, 'T');
    writeBoardFile(boardWith(floorElement("contact-placeholder.png", "none", 0, longTitle, "", "<badge string=\"" + std::string(500, 'b') + "\"/>")));
    auto board = showBoard();
    auto picture = board->mainTouchImageView()->children()[0];
    EXPECT_EQ(picture->title(), std::string(BoardFile::maximumTitleLength, 'T'));
    EXPECT_EQ(picture->badgeString(), std::string(BoardFile::maximumBadgeLength, 'b'));

    // From a picker or the settings screen: the same doors.
    picture->setParameters("http://example.com/" + std::string(5000, 'p'));
    EXPECT_EQ(picture->parameters()->size(), BoardFile::maximumParametersLength);
    picture->setTitle(std::string("Zo\xC3\xAB"));
    EXPECT_EQ(picture->title(), "Zo\xC3\xAB") << "short texts are left alone";

    // Counted in UTF-16 units, never cutting a character in two.
    std::string emoji = "\xF0\x9F\x98\x80";
    // maximumTitleLength - 1 letters plus a character of two UTF-16 units is one unit over; the
    // character cannot be split, so it is dropped whole and the title ends one unit short.
    std::string title = std::string(BoardFile::maximumTitleLength - 1, 'a') + emoji;
    picture->setTitle(title);
    EXPECT_EQ(picture->title(), std::string(BoardFile::maximumTitleLength - 1, 'a'));
    // Each two-byte letter is one UTF-16 unit, so a bound of 2 keeps two of three; each four-byte
    // character is two units, so the bound keeps one.
    EXPECT_EQ(BoardFile::boundedText("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(BoardFile::boundedText(emoji + emoji, 2), emoji);
}

// The root has no center or transform; the child has only x of its center, only a and d of its
// transform, and no title or size.
TEST_F(BoardFileTest, AMissingTransformReadsAsTheIdentityAndMissingNumbersAsZero)
{
    writeBoardFile("<floor><background>defaultbackground.png</background><type>background</type><size width=\"320\" height=\"460\"/>"
                   "<floor><background>contact-placeholder.png</background><type>none</type><center x=\"10\"/>"
                   "<transform a=\"2\" d=\"2\"/></floor></floor>");
    auto background = showBoard()->mainTouchImageView();
    EXPECT_TRUE(background->originalTransform().isIdentity());
    EXPECT_EQ(background->center(), (gfx::Point { 0, 0 }));
    ASSERT_EQ(background->children().size(), 1u);
    auto child = background->children()[0];
    // Missing transform parts read as 0, so a=2 and d=2 give {2, 0, 0, 2, 0, 0}, and the view's
    // current transform starts equal to it.
    EXPECT_EQ(child->originalTransform(), (gfx::AffineTransform { 2, 0, 0, 2, 0, 0 }));
    EXPECT_EQ(child->transform(), child->originalTransform());
    EXPECT_EQ(child->center(), (gfx::Point { 10, 0 }));
    EXPECT_EQ(child->title(), std::nullopt);
    EXPECT_EQ(child->frame().size, (gfx::Size { 0, 0 }));
}

// Under a locale whose decimal separator is a comma, numbers are still written with a point and
// read back exactly; without such a locale the test is skipped.
TEST_F(BoardFileTest, NumbersAreWrittenAndReadWithADecimalPointWhateverTheLocale)
{
    ScopedCommaLocale locale;
    if (!locale.isActive())
        GTEST_SKIP() << "no locale with a decimal comma can be had here";
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");

    auto board = showBoard();
    auto picture = board->mainTouchImageView()->children()[0];
    picture->setCenter({ 160.5, 85.25 });
    picture->setBadgeColor(gfx::Color(1, 0.8, 0, 1));
    board->saveXML();
    auto text = *boardFileText();
    EXPECT_NE(text.find("<center x=\"160.500000\" y=\"85.250000\">"), std::string::npos);
    EXPECT_NE(text.find("color=\"1.000000,0.800000,0.000000,1.000000\""), std::string::npos);

    m_window = nullptr;
    auto reread = showBoard()->mainTouchImageView()->children()[0];
    EXPECT_EQ(reread->center(), (gfx::Point { 160.5, 85.25 }));
    EXPECT_NEAR(reread->badgeColor()->green, 0.8, 1e-9);
}

}
