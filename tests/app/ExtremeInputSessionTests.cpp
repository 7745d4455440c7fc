/*
 * Drives the app with extreme inputs: a position accuracy of 1e200, a virtual clock run forward a
 * century, a preferences path that is a plain file, a contact name of two million characters and
 * 80,000 typed characters. Every test expects the session to end with status 0 and the app to stay
 * usable. The slow tests put hangGuard in front of the command through m_shellPrefix, so a run
 * that stops responding ends with timeout's failing status instead of blocking the suite.
 */
#include "ScriptedSession.h"

#include "platform/graphics/Image.h"

#include <cstdlib>
#include <fstream>

namespace brenzo::testing {

namespace {

// A session that does not end within this many real seconds has hung.
const std::string hangGuard = "timeout 300 ";

}

TEST_F(ScriptedSession, APositionOfAnySizePrintsEveryDigit)
{
    // The second command also gives an altitude of 0 with an accuracy of 10.
    auto session = run("location 0 0 1e200\n"
                       "location 0 0 1e200 0 10\n"
                       "quit\n");
    EXPECT_EQ(session.status, 0) << log();
    ASSERT_EQ(session.lines.size(), 2u);
    std::string prefix = "location services on, not-determined, significant changes available, at 0.00000,0.00000 \u00B1";
    for (auto& line : session.lines) {
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        // The accuracy text runs from the end of the prefix to the next space.
        auto accuracy = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
        // Two hundred characters that parse back exactly to 1e200 mean the accuracy is written out
        // in full, not in exponent form.
        EXPECT_EQ(accuracy.size(), 200u);
        EXPECT_EQ(std::strtod(accuracy.c_str(), nullptr), 1e200);
    }
    EXPECT_TRUE(session.lines[0].ends_with("8 m")) << session.lines[0];
    EXPECT_TRUE(session.lines[1].ends_with("8 m, altitude 0 \u00B110 m")) << session.lines[1];
}

TEST_F(ScriptedSession, TheVirtualClockRunsOnAfterACenturyOfUptime)
{
    std::string script;
    // One hundred years of 365 days, at 31,536,000 seconds each, add up to 3,153,600,000 seconds
    // of waiting. The 2,592,000.501 seconds after the loop add a little over thirty more days.
    for (int year = 0; year < 100; ++year)
        script += "wait 31536000\n";
    script += "wait 2592000.501\n"
              "tap 55 68\n"
              "wait 1\n"
              "tree\n"
              "press \"Cancel\"\n"
              "wait 0.7\n"
              "quit\n";
    m_shellPrefix = hangGuard;
    auto session = run(script);
    EXPECT_EQ(session.status, 0) << log();
    // The tap still opens the picker once that much time has passed.
    EXPECT_TRUE(session.containsLine("controller=PeopleListViewController"));
}

TEST_F(ScriptedSession, AHomeWhosePreferencesCannotBeWrittenEndsCleanly)
{
    std::filesystem::create_directories(home() / "Library");
    // A regular file where the Preferences folder belongs means the defaults can never be written.
    std::ofstream(home() / "Library" / "Preferences") << "not a folder";
    auto session = run("wait 1\nquit\n");
    EXPECT_EQ(session.status, 0) << log();
    // The failed write is logged as one to retry later, and the run still exits normally.
    EXPECT_NE(log().find("the next synchronization tries again"), std::string::npos) << log();
}

TEST_F(ScriptedSession, APickerRowShowsANameOfTwoMillionCharacters)
{
    auto contacts = m_folder.path() / "contacts.vcf";
    // Two million 'W' characters form the family name, and the card has one cell number.
    std::ofstream(contacts) << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:LONG-NAME\r\nN:" << std::string(2'000'000, 'W')
                            << ";Ann;;;\r\nTEL;TYPE=CELL:+1 555 0100\r\nEND:VCARD\r\n";
    m_launchOptions = "--contacts '" + contacts.string() + "'";
    m_shellPrefix = hangGuard;
    auto shot = (m_folder.path() / "picker.png").string();
    auto session = run("tap 55 68\nwait 1\nscreenshot " + shot + "\nquit\n");
    EXPECT_EQ(session.status, 0) << log();
    auto image = gfx::Image::createWithContentsOfFile(shot);
    ASSERT_TRUE(image);
    // The row's name is drawn: dark letters on the white cell, from its left to its right.
    size_t darkColumns = 0;
    // Scans x from 20 to 299 across rows 160 to 174. The break makes each column count at most
    // once, at its first dark pixel.
    for (size_t x = 20; x < 300; ++x) {
        for (size_t y = 160; y < 175; ++y) {
            auto pixel = image->pixelAt(x, y);
            if (pixel.red < 100 && pixel.green < 100) {
                ++darkColumns;
                break;
            }
        }
    }
    // More than 150 of the 280 columns must hold dark text, so the name is drawn across most of
    // the row and not cut off early.
    EXPECT_GT(darkColumns, 150u);
}

TEST_F(ScriptedSession, LongTextIsTypedAndClearedInTheMailComposerAndEditsElsewhereStay)
{
    // The same 80,000 characters are typed and cleared in the body, the To field and the Subject
    // field.
    std::string longText(80'000, 'w');
    m_shellPrefix = hangGuard;
    auto session = run("press \"compose\"\n"
                       "wait 1\n"
                       "tap 160 300\n"
                       "type \"" + longText + "\"\n"
                       "clear\n"
                       "type \"hello\"\n"
                       "press \"To\"\n"
                       "type \"" + longText + "\"\n"
                       "clear\n"
                       "type \"a@b.example\"\n"
                       "press \"Subject\"\n"
                       "type \"" + longText + "\"\n"
                       "clear\n"
                       "tree\n"
                       "quit\n");
    EXPECT_EQ(session.status, 0) << log();
    // Each field ends up holding what was typed after its own clear. The Subject field keeps the
    // focus after its last clear and shows an empty text.
    EXPECT_TRUE(session.containsLine("TextField (10, 50, 300, 31) text=\"a@b.example\" placeholder=\"To\""));
    EXPECT_TRUE(session.containsLine("TextField (10, 86, 300, 31) text=\"\" placeholder=\"Subject\" editing"));
    // The body typed before the recipients were edited is still there.
    EXPECT_TRUE(session.containsLine("TextView (0, 144, 320, 316) text=\"hello\""));
}

}
