/*
 * Checks that launches of the app keep the board, its picture files, the defaults and the links to
 * contacts intact when those inputs are damaged, oversized, empty, reordered or cannot be written.
 * The helpers build board XML and vCards as plain text and write them under the session's home
 * before a run. DataSafetySession adds the Documents folder, the defaults plist path and the
 * contacts launch option to ScriptedSession. Each test then drives one or more runs through run()
 * and judges the exit status, the log, the printed tree lines and the files left on disk, often
 * over a second launch to show the first one's result holds.
 */
#include "ScriptedSession.h"

#include <algorithm>
#include <fstream>
#include <regex>

namespace brenzo::testing {

namespace {

// The sample contacts ship with the sources; the path is built at compile time by joining the
// BRENZO_SOURCE_DIR literal with the rest.
constexpr std::string_view sampleContacts = BRENZO_SOURCE_DIR "/resources/contacts.vcf";
// Taps the first tile at (55, 68), which opens the contact picker, taps (160, 86), types "joel"
// and presses the row with Joel's mobile number, then waits a second so the chosen picture has
// time to be stored.
constexpr std::string_view pickJoelsMobile = "tap 55 68\n"
                                             "wait 0.5\n"
                                             "tap 160 86\n"
                                             "type \"joel\"\n"
                                             "press \"06 12 34 56 78\"\n"
                                             "wait 1\n";

// Parent folders are made first because a fresh home has no Documents or Library/Preferences
// folder yet; binary mode writes the text byte for byte, so vCard "\r\n" endings reach the file as
// given.
void writeText(const std::filesystem::path& path, std::string_view text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Builds one floor element. The center (55, 48), the "mobile" badge and the 90 by 90 size are the
// same for every floor. The children are placed inside the element, which is how the background
// floor holds a picture floor.
std::string floor(std::string_view image, std::string_view type, std::string_view parameters, std::string_view title, std::string_view id,
    std::string_view transform, std::string_view children = "")
{
    return "<floor><background>" + std::string(image) + "</background><type>" + std::string(type) + "</type><parameters>" + std::string(parameters)
        + "</parameters><title>" + std::string(title) + "</title><id>" + std::string(id)
        + "</id><center x=\"55\" y=\"48\"/><badge string=\"mobile\"/><size width=\"90\" height=\"90\"/><transform " + std::string(transform) + "/>"
        + std::string(children) + "</floor>";
}

// The attributes of an identity transform: a and d are 1, everything else is 0.
constexpr std::string_view identity = "a=\"1\" b=\"0\" c=\"0\" d=\"1\" tx=\"0\" ty=\"0\"";

// The root floor always has id 0, type "background" and no title. An empty picture gives a board
// with the background alone.
std::string boardWithOnePicture(std::string_view picture)
{
    return floor("defaultbackground.png", "background", "", "", "0", identity, picture);
}

// Returns the digits of the id that follows the given title, allowing whitespace between the two
// elements, or an empty string when there is no match. The title goes into the pattern unescaped,
// so it may only use characters that have no meaning in a regex.
std::string idOf(const std::string& board, std::string_view title)
{
    std::smatch match;
    std::regex pattern("<title>" + std::string(title) + "</title>\\s*<id>(-?[0-9]+)</id>");
    return std::regex_search(board, match, pattern) ? match[1].str() : "";
}

// A version 3.0 card with CRLF line endings, a name and one cell number, and no UID line.
std::string vCard(std::string_view last, std::string_view first, std::string_view number)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + std::string(last) + ";" + std::string(first) + ";;;\r\nTEL;TYPE=CELL:" + std::string(number)
        + "\r\nEND:VCARD\r\n";
}

}

class DataSafetySession : public ScriptedSession {
protected:
    std::filesystem::path documents() const { return home() / "Documents"; }
    std::filesystem::path defaultsFile() const { return home() / "Library" / "Preferences" / "com.brenzo.Brenzo.plist"; }
    // Replaces any earlier launch options completely. The quotes keep a path that contains spaces
    // together for the shell.
    void useContacts(const std::filesystem::path& file) { m_launchOptions = "--contacts '" + file.string() + "'"; }
};

TEST_F(DataSafetySession, ADamagedPictureFileKeepsItsContactWhereItWasAndLeftoverTemporaryFilesGo)
{
    // A contact picture scaled to twice its size in edit mode, whose picture file was damaged,
    // saved when the record id was the card's place in the file (1).
    auto scaled = "a=\"2\" b=\"0\" c=\"0\" d=\"2\" tx=\"0\" ty=\"0\"";
    // The picture floor keeps the old record id "1", and its transform doubles its size.
    writeText(documents() / "main.xml", boardWithOnePicture(floor("image001.png", "tel", "tel:0612345678", "Martin Joël", "1", scaled)));
    // Three thousand 'x' bytes stand in for a damaged PNG, which cannot be decoded.
    writeText(documents() / "image001.png", std::string(3000, 'x'));
    // Dot-named files with a random suffix look like unfinished saves, one beside the board and
    // one beside the defaults; the run must delete both.
    writeText(documents() / ".main.xml.Ab12Cd", "<flo");
    writeText(defaultsFile().parent_path() / ".com.brenzo.Brenzo.plist.x9Y8z7", "");
    useContacts(sampleContacts);

    auto first = run("tree\nquit\n");
    ASSERT_EQ(first.status, 0) << log();
    EXPECT_NE(log().find("picture file image001.png unreadable, shown as a placeholder"), std::string::npos) << log();
    // No removal line may appear, because a picture that cannot be read does not mean its contact
    // is gone.
    EXPECT_EQ(log().find("effacer"), std::string::npos) << log();
    EXPECT_FALSE(std::filesystem::exists(documents() / ".main.xml.Ab12Cd"));
    EXPECT_FALSE(std::filesystem::exists(defaultsFile().parent_path() / ".com.brenzo.Brenzo.plist.x9Y8z7"));

    // Title and badge sit in the picture's own 90-point square, under and inside it.
    EXPECT_TRUE(first.containsLine("TouchImageView (-35, -42, 180, 180) transform=[2 0 0 2 0 0] type=\"tel\" image=\"image001.png\""));
    // The image's frame is the 90-point square scaled by 2 about the center (55, 48): its origin
    // is 55 − 90 = −35 and 48 − 90 = −42, and its size is 180.
    EXPECT_TRUE(first.containsLine("Label (18, 90, 54, 12) text=\"Martin Joël\""));
    EXPECT_TRUE(first.containsLine("TouchImageBadgeView (38, 71, 47, 13) badge=\"mobile\""));

    // The entry stays, with its file name, and now with the card's stable id.
    auto board = readFile(boardFile());
    EXPECT_NE(board.find("<background>image001.png</background>"), std::string::npos) << board;
    auto id = idOf(board, "Martin Joël");
    // The id must have changed from the record index 1, and it may not be 0, which belongs to the
    // background floor.
    EXPECT_FALSE(id.empty() || id == "0" || id == "1") << board;

    auto second = run("tree\nquit\n");
    ASSERT_EQ(second.status, 0) << log();
    // A second launch changes nothing: it prints the same tree and leaves the board byte for byte
    // the same.
    EXPECT_EQ(second.lines, first.lines);
    EXPECT_EQ(readFile(boardFile()), board);
}

TEST_F(DataSafetySession, ABoardFileThatIsNoBoardOrTooLargeIsKeptAsideAndTheDefaultBoardIsBuilt)
{
    std::string foreign = "<html><body>not a board</body></html>";
    writeText(boardFile(), foreign);
    ASSERT_EQ(run("quit\n").status, 0) << log();
    // The foreign file is moved aside as it was, under the ".corrupt" suffix.
    EXPECT_EQ(readFile(documents() / "main.xml.corrupt"), foreign);
    // The default board that replaces it has twelve empty floors of type "unknown".
    EXPECT_EQ(occurrences(readFile(boardFile()), "<type>unknown</type>"), 12u);

    // A real board padded to 33 MiB, which must be refused by size rather than parsed.
    std::string huge = boardWithOnePicture("") + std::string(33 * 1024 * 1024, ' ');
    writeText(boardFile(), huge);
    ASSERT_EQ(run("quit\n").status, 0) << log();
    EXPECT_NE(log().find("board file not read"), std::string::npos) << log();
    // ".corrupt" already exists from the first half of the test, so the second file aside gets
    // "-2". Only the sizes are compared, so the test never reads the 33 MiB file back.
    EXPECT_EQ(std::filesystem::file_size(documents() / "main.xml.corrupt-2"), huge.size());
    EXPECT_EQ(occurrences(readFile(boardFile()), "<type>unknown</type>"), 12u);
}

TEST_F(DataSafetySession, AContactsFileWithoutAnyCardLeavesEveryContactPictureAlone)
{
    std::string board = boardWithOnePicture(floor("contact-placeholder.png", "tel", "tel:0123", "Doe Jane", "12345", identity));
    auto contacts = m_folder.path() / "contacts.vcf";
    useContacts(contacts);
    // Each of the three inputs has no card the app accepts: an empty file, a CSV file and a vCard
    // whose version is 7.0.
    for (std::string_view contents : { "", "Name,Phone\nJane Doe,0123\n", "BEGIN:VCARD\nVERSION:7.0\nN:Doe;Jane;;;\nEND:VCARD\n" }) {
        writeText(boardFile(), board);
        writeText(contacts, contents);
        ASSERT_EQ(run("quit\n").status, 0) << log();
        EXPECT_EQ(idOf(readFile(boardFile()), "Doe Jane"), "12345") << contents;
        // Expects one occurrence on each pass, which holds only if log() covers the latest run
        // alone.
        EXPECT_EQ(occurrences(log(), "contacts not checked, every contact picture kept"), 1u) << log();
        EXPECT_EQ(log().find("effacer"), std::string::npos) << log();
    }
}

TEST_F(DataSafetySession, AContactKeepsItsPictureWhenOtherCardsAreRemovedAddedOrReordered)
{
    auto contacts = m_folder.path() / "contacts.vcf";
    useContacts(contacts);
    // Cards without UIDs: their ids come from their names.
    writeText(contacts, vCard("Abel", "Ann", "01 11") + vCard("Martin", "Joel", "06 12 34 56 78") + vCard("Zed", "Zoe", "03 33"));
    // The first run links Joel's card to a new floor through the picker script.
    ASSERT_EQ(run(std::string(pickJoelsMobile) + "quit\n").status, 0) << log();
    auto id = idOf(readFile(boardFile()), "Martin Joel");
    ASSERT_FALSE(id.empty() || id == "0") << readFile(boardFile());

    // Ann is removed, Yan is added and the order changes. Joel's card must still map to the same
    // id.
    writeText(contacts, vCard("Young", "Yan", "05 55") + vCard("Zed", "Zoe", "03 33") + vCard("Martin", "Joel", "06 12 34 56 78"));
    ASSERT_EQ(run("tree\nquit\n").status, 0) << log();
    EXPECT_EQ(log().find("effacer"), std::string::npos) << log();
    EXPECT_EQ(idOf(readFile(boardFile()), "Martin Joel"), id);

    // The person gone from the file: the picture turns back into a placeholder.
    writeText(contacts, vCard("Zed", "Zoe", "03 33"));
    ASSERT_EQ(run("quit\n").status, 0) << log();
    EXPECT_NE(log().find("effacer Martin Joel"), std::string::npos) << log();
    // With the last card linked to a picture gone, the board returns to the default twelve empty
    // floors.
    EXPECT_EQ(occurrences(readFile(boardFile()), "<type>unknown</type>"), 12u);
}

TEST_F(DataSafetySession, APictureThatCannotBeWrittenLeavesTheBoardAsItWasAndSaysSo)
{
    // A first plain run writes the default board, which the failed save must leave unchanged.
    ASSERT_EQ(run("quit\n").status, 0) << log();
    auto board = readFile(boardFile());

    // No file may grow beyond 1 KB: the picture's write fails (and so does the board's).
    m_shellPrefix = "trap '' XFSZ; ulimit -f 1; ";
    useContacts(sampleContacts);
    auto session = run(std::string(pickJoelsMobile) + "tree\nquit\n");
    ASSERT_EQ(session.status, 0) << log();
    // The failure is reported to the user, and no floor points at the file that could not be
    // written.
    EXPECT_TRUE(session.containsLine("alert \"Picture Not Saved\""));
    EXPECT_FALSE(session.containsLine("image=\"image001.png\""));
    EXPECT_FALSE(std::filesystem::exists(documents() / "image001.png"));
    EXPECT_EQ(readFile(boardFile()), board);

    // Once the limit is lifted, a normal run still finds the untouched default board.
    m_shellPrefix.clear();
    ASSERT_EQ(run("quit\n").status, 0) << log();
    EXPECT_EQ(occurrences(readFile(boardFile()), "<type>unknown</type>"), 12u);
}

TEST_F(DataSafetySession, QuittingAtOnceStillCountsTheLaunchWithLargeDefaultsAndContacts)
{
    // The use count starts at 5, so the two launches below must leave 7.
    std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                        "<key>kRatingPromptCurrentVersion</key><string>1.0</string>\n"
                        "<key>kRatingPromptUseCount</key><integer>5</integer>\n";
    // Twenty thousand filler keys make the defaults file large. The last key, filler19999, shows
    // that the rewrite kept every one of them.
    for (int index = 0; index < 20000; ++index)
        plist += "<key>filler" + std::to_string(index) + "</key><string>some setting of another part</string>\n";
    plist += "</dict>\n</plist>\n";
    writeText(defaultsFile(), plist);
    std::string cards;
    // Three thousand cards make reading the contacts slow enough to be still underway when the
    // script quits.
    for (int index = 0; index < 3000; ++index)
        cards += vCard("Person" + std::to_string(index), "Some", "01 23 45 " + std::to_string(index));
    auto contacts = m_folder.path() / "contacts.vcf";
    writeText(contacts, cards);
    useContacts(contacts);

    ASSERT_EQ(run("quit\n").status, 0) << log();
    ASSERT_EQ(run("quit\n").status, 0) << log();
    auto defaults = readFile(defaultsFile());
    // The expected newline and tab before the integer follow the layout that the app's plist
    // writer produces.
    EXPECT_NE(defaults.find("<key>kRatingPromptUseCount</key>\n\t<integer>7</integer>"), std::string::npos) << defaults.substr(0, 600);
    EXPECT_NE(defaults.find("<key>filler19999</key>"), std::string::npos);
    // Neither run may end while its background work is still going.
    EXPECT_EQ(log().find("worker threads still running"), std::string::npos) << log();
}

TEST_F(DataSafetySession, TokensInAnIncomingAddressNeverReachTheLog)
{
    // The login's answer goes through the Facebook session, which keeps the token, and on to
    // the stored share; none of it may write the token into the log.
    auto session = run("open-url fb517390286044913://authorize#access_token=SECRET-TOKEN-42&expires_in=0\nquit\n");
    ASSERT_EQ(session.status, 0);
    // The session's own output does show the address with the token in it, while the log checked
    // next must not, so the two outputs are kept apart.
    EXPECT_TRUE(session.containsLine("application accepted URL fb517390286044913://authorize#access_token=SECRET-TOKEN-42&expires_in=0"));
    EXPECT_EQ(log().find("SECRET-TOKEN-42"), std::string::npos) << log();
}

}
