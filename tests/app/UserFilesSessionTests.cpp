/*
 * Checks how the application treats the files under its home folder: the board file, numbered
 * picture files in Documents, the preferences list, the offline share queue, and command-line
 * checks of the home and contacts options. Helpers build board XML from picture entries, empty
 * placeholders and the outer background floor, and build scripts that pick a contact into a
 * placeholder. UserFilesSession adds the usual paths, and useContacts sets the launch options used
 * by later runs. Most tests write a file, run, then run again to check that what was written reads
 * back byte for byte.
 */
#include "ScriptedSession.h"

#include "platform/graphics/Image.h"

#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace brenzo::testing {

namespace {

constexpr std::string_view sampleContacts = BRENZO_SOURCE_DIR "/resources/contacts.vcf";
constexpr std::string_view heartPicture = BRENZO_SOURCE_DIR "/resources/heart.png";

// A tap on a placeholder, a search in the picker that opens, and a number picked there.
std::string pickInPlaceholder(std::string_view tap, std::string_view search, std::string_view number)
{
    // For example ("160 68", "ann", "555") gives "tap 160 68", a half-second wait, a tap at 160 86
    // in the picker, typing "ann", pressing "555" and a one-second wait.
    return "tap " + std::string(tap) + "\nwait 0.5\ntap 160 86\ntype \"" + std::string(search) + "\"\npress \"" + std::string(number) + "\"\nwait 1\n";
}

// The first placeholder of the default board.
const std::string pickJoelsMobile = pickInPlaceholder("55 68", "joel", "06 12 34 56 78");

void writeText(const std::filesystem::path& path, std::string_view text)
{
    // Creates missing parent folders first, so files can be written into a fresh home.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string pictureFileName(int number)
{
    char name[32];
    // Three digits with leading zeros: 7 gives image007.png, 12 gives image012.png.
    std::snprintf(name, sizeof name, "image%03d.png", number);
    return name;
}

// A picture that calls a fixed number, 90 by 90, centred at 160,300 unless another center is
// given.
std::string entry(std::string_view image, std::string_view title, std::string_view center = "x=\"160\" y=\"300\"")
{
    return "<floor><background>" + std::string(image) + "</background><type>tel</type><parameters>tel:0612345678</parameters><title>"
        + std::string(title) + "</title><id>0</id><center " + std::string(center) + "/><badge string=\"\"/><size width=\"90\" height=\"90\"/></floor>";
}

std::string placeholderAt(std::string_view center)
{
    // An empty slot: placeholder image, unknown type, no title or number.
    return "<floor><background>contact-placeholder.png</background><type>unknown</type><center " + std::string(center)
        + "/><size width=\"90\" height=\"90\"/></floor>";
}

std::string board(const std::string& pictures)
{
    // The outer 320 by 460 background floor, which holds every picture as a child.
    return "<floor><background>defaultbackground.png</background><type>background</type><center x=\"160\" y=\"230\"/>"
           "<size width=\"320\" height=\"460\"/>"
        + pictures + "</floor>";
}

mode_t modeOf(const std::filesystem::path& path)
{
    // lstat reports a FIFO or link as itself without opening it; on failure status stays zeroed,
    // so mode 0 matches neither S_ISFIFO nor S_ISDIR.
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode;
}

}

class UserFilesSession : public ScriptedSession {
protected:
    std::filesystem::path documents() const { return home() / "Documents"; }
    std::filesystem::path preferences() const { return home() / "Library" / "Preferences" / "com.brenzo.Brenzo.plist"; }
    // Replaces all launch options, not only the contacts.
    void useContacts(const std::filesystem::path& file) { m_launchOptions = "--contacts '" + file.string() + "'"; }

    // Problems must be written as readable sentences, never as a raw error object's description.
    void expectNoErrorObjectInTheLog()
    {
        auto text = log();
        EXPECT_EQ(text.find("Error Domain="), std::string::npos) << text;
        EXPECT_EQ(text.find("UserInfo="), std::string::npos) << text;
    }
};

TEST_F(UserFilesSession, ATenMebibyteContactNameIsPickedAndTheBoardReadsBackWholeAtTheNextLaunch)
{
    auto contacts = m_folder.path() / "contacts.vcf";
    // 10 MiB: 10 * 1024 * 1024 = 10485760 characters.
    std::string name(10 * 1024 * 1024, 'M');
    writeText(contacts, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + name + ";Joel;;;\r\nTEL;TYPE=CELL:06 12 34 56 78\r\nEND:VCARD\r\n");
    useContacts(contacts);

    auto first = run(pickJoelsMobile + "quit\n");
    ASSERT_EQ(first.status, 0) << log();
    auto written = readFile(boardFile());
    // Only the first 1000 characters are stored as the title.
    EXPECT_NE(written.find("<title>" + std::string(1000, 'M') + "</title>"), std::string::npos) << "the name is cut to 1,000 characters";
    // With the name cut, the whole board stays under 16 KiB.
    EXPECT_LT(written.size(), 16u * 1024);

    auto second = run("tree\nquit\n");
    ASSERT_EQ(second.status, 0) << log();
    EXPECT_EQ(log().find("board file not read"), std::string::npos) << log();
    // The second launch rewrites the board identically.
    EXPECT_EQ(readFile(boardFile()), written);
    EXPECT_TRUE(second.containsLine("type=\"tel\" image=\"image001.png\""));
    // A board that reads back is never moved aside as corrupt.
    EXPECT_FALSE(std::filesystem::exists(documents() / "main.xml.corrupt"));
}

TEST_F(UserFilesSession, FortyThousandPicturesAreWrittenAndReadBackWhole)
{
    std::string pictures;
    // All 40000 placeholders share one center, so only their count and order are checked.
    for (int index = 0; index < 40000; ++index)
        pictures += placeholderAt("x=\"55\" y=\"48\"");
    writeText(boardFile(), board(pictures));

    ASSERT_EQ(run("quit\n").status, 0) << log();
    auto written = readFile(boardFile());
    // Every placeholder from the input survives the rewrite.
    EXPECT_EQ(occurrences(written, "<type>unknown</type>"), 40000u);
    ASSERT_EQ(run("quit\n").status, 0) << log();
    // Reading the rewritten file and writing it again gives the same bytes.
    EXPECT_EQ(readFile(boardFile()), written);
    EXPECT_FALSE(std::filesystem::exists(documents() / "main.xml.corrupt"));
}

TEST_F(UserFilesSession, ABoardTooLargeToBeReadBackIsNotSavedAndItsFileStaysAsItWas)
{
    // Each title is as long as a title may be and doubles in the file; written in full the
    // pictures grow past what the reader takes.
    std::string pictures;
    // Each '<' becomes "&lt;", so one escaped title takes 4000 bytes of XML.
    auto title = std::string(1000, '<');
    std::string escaped;
    for (char character : title)
        escaped += character == '<' ? "&lt;" : std::string(1, character);
    auto picture = entry("contact-placeholder.png", escaped);
    constexpr size_t readLimit = 32 * 1024 * 1024;
    // The 400 bytes keep room for the board's own wrapper, so the file is just under the 32 MiB
    // reader limit.
    while (pictures.size() + picture.size() + 400 < readLimit)
        pictures += picture;
    auto original = board(pictures);
    ASSERT_LE(original.size(), readLimit);
    writeText(boardFile(), original);

    // Two launches: the refusal happens again each time and the file on disk never changes.
    for (int launch = 0; launch < 2; ++launch) {
        auto session = run("quit\n");
        ASSERT_EQ(session.status, 0) << log();
        EXPECT_TRUE(session.containsLine("alert \"Board Not Saved\"")) << launch;
        EXPECT_NE(log().find("board file not written"), std::string::npos) << launch;
        EXPECT_TRUE(readFile(boardFile()) == original) << "the board on disk is the one that reads back";
    }
    EXPECT_FALSE(std::filesystem::exists(documents() / "main.xml.corrupt"));
}

TEST_F(UserFilesSession, PicturesWhoseImageCannotBeFoundKeepTheirTitleNumberAndPlace)
{
    std::string nameless = entry("", "No Name", "x=\"55\" y=\"48\"");
    // Removes the background element altogether, so the first picture has no image name at all.
    nameless.replace(nameless.find("<background></background>"), std::string_view("<background></background>").size(), "");
    // Four unusable images: none named, an empty name, a text file, and image005.png, which does
    // not exist.
    writeText(boardFile(), board(nameless + entry("", "Empty Name", "x=\"160\" y=\"48\"") + entry("notes.txt", "Not A Picture", "x=\"265\" y=\"48\"")
        + entry("image005.png", "File Gone", "x=\"55\" y=\"156\"")));

    auto first = run("tree\nquit\n");
    ASSERT_EQ(first.status, 0) << log();
    for (auto title : { "No Name", "Empty Name", "Not A Picture", "File Gone" })
        EXPECT_TRUE(first.containsLine("text=\"" + std::string(title) + "\"")) << title;
    EXPECT_NE(log().find("picture \"image005.png\" not found, shown as a placeholder"), std::string::npos) << log();
    auto written = readFile(boardFile());
    // Image names are written back as they were, not replaced by the placeholder.
    EXPECT_NE(written.find("<background>image005.png</background>"), std::string::npos) << written;
    EXPECT_NE(written.find("<background>notes.txt</background>"), std::string::npos) << written;

    // A tap still calls the number.
    auto second = run("tap 55 176\nwait 0.5\nquit\n");
    ASSERT_EQ(second.status, 0) << log();
    EXPECT_TRUE(second.containsLine("opened URL tel:0612345678"));
    // All four pictures keep their number and their type.
    EXPECT_EQ(occurrences(readFile(boardFile()), "<type>tel</type>"), 4u);
}

TEST_F(UserFilesSession, WithOverAThousandPictureFilesANewPickGetsAFileOfItsOwn)
{
    // Eleven contacts with photos of their own and every other number taken by a stray file.
    auto heart = readFile(std::string(heartPicture));
    ASSERT_FALSE(heart.empty());
    std::string pictures = placeholderAt("x=\"55\" y=\"48\"");
    // Every number from 000 to 999 has a file: 001 to 011 hold the heart picture, the rest stray
    // text.
    for (int number = 0; number <= 999; ++number)
        writeText(documents() / pictureFileName(number), number >= 1 && number <= 11 ? heart : "stray file");
    for (int number = 1; number <= 11; ++number)
        pictures += entry(pictureFileName(number), "Contact " + std::to_string(number));
    writeText(boardFile(), board(pictures));
    useContacts(sampleContacts);

    ASSERT_EQ(run(pickJoelsMobile + "quit\n").status, 0) << log();
    auto written = readFile(boardFile());
    // 012 is the first number whose file no picture uses, so its stray file is replaced.
    EXPECT_EQ(occurrences(written, "<background>image012.png</background>"), 1u) << written;
    // Number 000 is never handed out.
    EXPECT_EQ(written.find("image000.png"), std::string::npos);
    for (int number = 1; number <= 11; ++number)
        EXPECT_EQ(readFile(documents() / pictureFileName(number)), heart) << number;

    // Joël's own photo, not a heart.
    auto photo = gfx::Image::createWithContentsOfFile(documents() / "image012.png");
    ASSERT_TRUE(photo);
    // A different size shows the picked contact's own photo was stored, not a copy of the heart.
    EXPECT_NE(photo->size(), gfx::Image::createWithContentsOfFile(heartPicture)->size());
    auto relaunch = run("tree\nquit\n");
    ASSERT_EQ(relaunch.status, 0) << log();
    EXPECT_TRUE(relaunch.containsLine("type=\"tel\" image=\"image012.png\""));
    EXPECT_EQ(readFile(boardFile()), written);
}

TEST_F(UserFilesSession, TheLastNumberIsHandedOutBeforeAnyIsReused)
{
    // Files 001 to 998 exist but the board references none of them, since no board file is
    // written.
    for (int number = 1; number <= 998; ++number)
        writeText(documents() / pictureFileName(number), "old picture nobody shows");
    useContacts(sampleContacts);

    auto session = run(pickJoelsMobile + pickInPlaceholder("160 68", "bob", "555-0134") + "quit\n");
    ASSERT_EQ(session.status, 0) << log();
    auto written = readFile(boardFile());
    // The first pick gets 999, the only number without a file, and the board is written with
    // four-space indented elements.
    EXPECT_NE(written.find("<background>image999.png</background>\n    <type>tel</type>\n    <parameters>tel:0612345678</parameters>"),
        std::string::npos)
        << written;
    // Then the first number whose file no picture uses.
    EXPECT_NE(written.find("<background>image001.png</background>\n    <type>tel</type>\n    <parameters>tel:555-0134</parameters>"), std::string::npos)
        << written;
    EXPECT_FALSE(std::filesystem::exists(documents() / "image000.png"));
}

// Opening a FIFO for reading could block the launch, so the application must notice it is not a
// regular file.
TEST_F(UserFilesSession, AFifoInPlaceOfTheBoardOrThePreferencesIsKeptAsideAndTheLaunchFinishes)
{
    std::filesystem::create_directories(documents());
    std::filesystem::create_directories(preferences().parent_path());
    ASSERT_EQ(::mkfifo(boardFile().c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(preferences().c_str(), 0600), 0);

    auto first = run("quit\n");
    ASSERT_EQ(first.status, 0) << log();
    // Both FIFOs are moved aside under a .corrupt name, and stay FIFOs.
    EXPECT_TRUE(S_ISFIFO(modeOf(documents() / "main.xml.corrupt")));
    EXPECT_TRUE(S_ISFIFO(modeOf(preferences().string() + ".corrupt")));
    // A fresh default board with 12 placeholders replaces the board that could not be read.
    EXPECT_EQ(occurrences(readFile(boardFile()), "<type>unknown</type>"), 12u);
    // New preferences are written, with the use count.
    EXPECT_NE(readFile(preferences()).find("kRatingPromptUseCount"), std::string::npos);
    EXPECT_NE(log().find("Not a regular file"), std::string::npos) << log();
    expectNoErrorObjectInTheLog();

    // A FIFO named by a picture: the picture stays, as a placeholder.
    writeText(boardFile(), board(entry("image001.png", "Piped")));
    ASSERT_EQ(::mkfifo((documents() / "image001.png").c_str(), 0600), 0);
    auto second = run("tree\nquit\n");
    ASSERT_EQ(second.status, 0) << log();
    EXPECT_TRUE(second.containsLine("text=\"Piped\""));
    EXPECT_NE(log().find("picture file image001.png unreadable, shown as a placeholder"), std::string::npos) << log();
    // A picture whose file is a FIFO is left on disk as it was.
    EXPECT_TRUE(S_ISFIFO(modeOf(documents() / "image001.png")));
}

TEST_F(UserFilesSession, EverythingWrittenUnderTheHomeIsTheOwnersOnly)
{
    // Run once under a common umask and once under a strict one; the resulting modes must be the
    // same under both.
    for (mode_t mask : { 0022, 0077 }) {
        // Each round starts from an empty home, so every file checked was created in that round.
        std::filesystem::remove_all(home());
        char prefix[32];
        // For example 0022 gives "umask 022; " in front of the launch command.
        std::snprintf(prefix, sizeof prefix, "umask %03o; ", unsigned(mask));
        m_shellPrefix = prefix;
        useContacts(sampleContacts);
        auto session = run(pickJoelsMobile + "quit\n");
        ASSERT_EQ(session.status, 0) << log();

        size_t files = 0;
        for (auto& item : std::filesystem::recursive_directory_iterator(home())) {
            auto mode = modeOf(item.path());
            if (S_ISDIR(mode)) {
                EXPECT_EQ(mode & 0777, 0700u) << item.path() << " under umask " << mask;
            } else {
                ++files;
                EXPECT_EQ(mode & 0777, 0600u) << item.path() << " under umask " << mask;
            }
        }
        EXPECT_EQ(modeOf(home()) & 0777, 0700u);
        EXPECT_TRUE(std::filesystem::exists(documents() / "image001.png"));
        EXPECT_TRUE(std::filesystem::exists(preferences()));
        // At least the board, the picked picture and the preferences.
        EXPECT_GE(files, 3u);
    }

    // Preferences left readable by others (they hold the Facebook token) are narrowed.
    m_shellPrefix.clear();
    // A wider mode set between launches must be narrowed by the next launch.
    ASSERT_EQ(::chmod(preferences().c_str(), 0644), 0);
    ASSERT_EQ(run("quit\n").status, 0) << log();
    EXPECT_EQ(modeOf(preferences()) & 0777, 0600u);
}

TEST_F(UserFilesSession, QueuedShareDataThatNoListNamesIsRemovedAtLaunch)
{
    auto queue = home() / "Library" / "Caches" / "SHK";
    // The list names only the -1 data file.
    writeText(queue / "SHKOfflineQueue.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array><dict><key>sharer</key><string>SHKTwitter</string>"
        "<key>uid</key><string>SHKTwitter-4-1700000000-1</string><key>item</key><dict><key>shareType</key><string>4</string></dict></dict></array>\n</plist>\n");
    writeText(queue / "SHKTwitter-4-1700000000-1", "queued data");
    // An orphan: it exists on disk but the list does not name it.
    writeText(queue / "SHKTwitter-4-1700000000-2", "left by a kill before the list was written");
    writeText(queue / "SHKOfflineQueue.plist.corrupt", "a damaged list kept earlier");

    ASSERT_EQ(run("quit\n").status, 0) << log();
    EXPECT_FALSE(std::filesystem::exists(queue / "SHKTwitter-4-1700000000-2"));
    EXPECT_EQ(readFile(queue / "SHKTwitter-4-1700000000-1"), "queued data");
    // A list kept aside earlier as corrupt is not treated as orphan data.
    EXPECT_EQ(readFile(queue / "SHKOfflineQueue.plist.corrupt"), "a damaged list kept earlier");
    // The log reports the number of files removed, here 1.
    EXPECT_NE(log().find("removed 1 offline queue files that no queued share named"), std::string::npos) << log();
}

TEST_F(UserFilesSession, AContactsFileOrAHomeThatCannotServeIsACommandLineError)
{
    auto file = m_folder.path() / "a-file";
    writeText(file, "not a folder");
    struct Case {
        std::string options;
        std::string message;
    };
    // A missing contacts file, a folder as contacts, a regular file as home, and a home below a
    // regular file.
    std::vector<Case> cases {
        { "--contacts '" + (m_folder.path() / "missing.vcf").string() + "'",
            "the contacts file \"" + (m_folder.path() / "missing.vcf").string() + "\" cannot be read: No such file or directory" },
        { "--contacts '" + m_folder.path().string() + "'", "the contacts file \"" + m_folder.path().string() + "\" cannot be read: Is a directory" },
        { "--home '" + file.string() + "'", "the home folder \"" + file.string() + "\" is not a folder" },
        { "--home '" + (file / "below").string() + "'", "the home folder \"" + (file / "below").string() + "\" cannot be used: Not a directory" },
    };
    for (auto& problem : cases) {
        auto session = run("quit\n", problem.options);
        // status is a raw wait status, so the exit code is taken with WEXITSTATUS; every case must
        // exit with 2.
        EXPECT_EQ(WEXITSTATUS(session.status), 2) << problem.options;
        EXPECT_TRUE(session.lines.empty()) << problem.options;
        // The sanitizers' own report may follow; the application says one line.
        auto said = log();
        said = said.substr(0, said.find("-----"));
        // The log starts with exactly one line: the application path, a colon and the message.
        EXPECT_EQ(said, std::string(BRENZO_APP_PATH) + ": " + problem.message + "\n") << problem.options;
        // The check happens before anything is created, so the home folder never appears.
        EXPECT_FALSE(std::filesystem::exists(home())) << "nothing is written: " << problem.options;
        EXPECT_EQ(readFile(file), "not a folder");
    }
}

}
