/*
 * Screen-level checks of the scripted app: the composers' Send button looks enabled only while it
 * has a recipient, a press on a row out of sight gives a hint that works, numbers are parsed the
 * same way by every command, and --help starts nothing. frameOnLine reads a view's frame from the
 * printed tree, and pixelsIn takes that area from a screenshot. Together they let a test compare
 * how one control looks in screenshots taken at different steps of the same run.
 */
#include "ScriptedSession.h"

#include "platform/graphics/Image.h"

#include <cstdio>

#include <sys/wait.h>

namespace brenzo::testing {

namespace {

// The frame "(x, y, width, height)" on the first line of a tree that holds the fragment.
std::optional<gfx::Rect> frameOnLine(const Session& session, std::string_view fragment)
{
    // Lines that hold the fragment but have no frame that can be parsed are skipped, and the
    // search goes on to the next line.
    for (auto& line : session.lines) {
        if (line.find(fragment) == std::string::npos)
            continue;
        double x = 0, y = 0, width = 0, height = 0;
        auto open = line.find('(');
        // All four numbers must be read from the first "(" on the line; sscanf returning 4 is the
        // only success.
        if (open != std::string::npos && std::sscanf(line.c_str() + open, "(%lf, %lf, %lf, %lf)", &x, &y, &width, &height) == 4)
            return gfx::Rect { x, y, width, height };
    }
    return std::nullopt;
}

// The pixels of a screenshot's area, row by row.
std::vector<gfx::Pixel> pixelsIn(const std::filesystem::path& screenshot, const gfx::Rect& area)
{
    // EXPECT_TRUE records a missing image without stopping the test. The "image &&" guard in the
    // loop then leaves the vector empty.
    auto image = gfx::Image::createWithContentsOfFile(screenshot);
    EXPECT_TRUE(image) << screenshot;
    std::vector<gfx::Pixel> pixels;
    // Rows run from top to bottom, each from left to right. Fractional coordinates are truncated
    // when cast to size_t.
    for (double y = area.minY(); image && y < area.maxY(); ++y) {
        for (double x = area.minX(); x < area.maxX(); ++x)
            pixels.push_back(image->pixelAt(size_t(x), size_t(y)));
    }
    return pixels;
}

// The composers' To field and Send button, in screen points: both composers lay their screens
// out alike, under the status bar and a navigation bar.
constexpr auto recipientField = "160 129";
// The point (288, 42) is also checked below to lie inside the Send button's frame, so the tap
// lands on the button.
constexpr auto sendButton = "288 42";

}

TEST_F(ScriptedSession, TheComposersSendButtonLooksEnabledExactlyWhileThereIsARecipient)
{
    struct Composer {
        std::string opening;
        std::string recipient;
        std::string sentLine;
    };
    // The SMS composer opens straight from the share sheet, while the mail composer sits under
    // "More...".
    for (auto& composer : { Composer { "press \"SMS\"\n", "555 0100", "text message sent to 555 0100" },
             Composer { "press \"More...\"\npress \"Email\"\n", "anne@example.com", "mail sent to anne@example.com" } }) {
        SCOPED_TRACE(composer.recipient);
        auto shot = [&](const char* name) { return (m_folder.path() / name).string(); };
        // Three screenshots are taken: before typing, with the recipient typed, and after
        // clearing. The recipient is then typed again and Send is tapped.
        auto session = run("press \"action\"\n" + composer.opening + "wait 1\n"
            + "tree\n"
              "screenshot "
            + shot("empty.png") + "\ntap " + recipientField + "\ntype \"" + composer.recipient + "\"\nscreenshot " + shot("typed.png")
            + "\nclear\nscreenshot " + shot("emptied.png") + "\ntype \"" + composer.recipient + "\"\ntap " + sendButton + "\nquit\n");
        EXPECT_EQ(session.status, 0) << log();

        // The navigation bar lies under the 20-point status bar.
        auto button = frameOnLine(session, "item=\"Send\"");
        ASSERT_TRUE(button);
        // Moves the frame from the tree's coordinates into the screenshot's coordinates.
        auto area = button->offsetBy(0, 20);
        EXPECT_TRUE(area.containsPoint({ 288, 42 }));
        auto empty = pixelsIn(shot("empty.png"), area);
        // Typing a recipient must change how the button looks, and clearing it must bring back
        // exactly the empty look.
        EXPECT_NE(pixelsIn(shot("typed.png"), area), empty);
        EXPECT_EQ(pixelsIn(shot("emptied.png"), area), empty);
        // Drawn enabled, it takes the tap too.
        EXPECT_TRUE(session.containsLine(composer.sentLine)) << ::testing::PrintToString(session.lines);
    }
}

TEST_F(ScriptedSession, APressForAContactOutOfSightGivesTheDragsThatBringItIntoSight)
{
    auto session = run("tap 55 68\nwait 0.5\npress \"Zoé Zimmermann\"\npress \"Nobody Here\"\nquit\n");
    // Any failed script line makes the app exit with status 1, yet the later lines still run.
    EXPECT_EQ(WEXITSTATUS(session.status), 1) << log();
    ASSERT_EQ(session.lines.size(), 2u) << ::testing::PrintToString(session.lines);
    const std::string prefix = "error: line 3: row \"Zoé Zimmermann\" lies outside the visible rows; scroll to it first with drag (";
    ASSERT_EQ(session.lines[0].rfind(prefix, 0), 0u) << session.lines[0];
    EXPECT_EQ(session.lines[1], "error: line 4: nothing to press for \"Nobody Here\"");

    // The drags it names, as often as it says, bring the row into sight, where a press picks it.
    auto hint = session.lines[0].substr(prefix.size(), session.lines[0].size() - prefix.size() - 1);
    auto comma = hint.find(", ");
    // Without a comma the drag is done once.
    int times = comma == std::string::npos ? 1 : std::stoi(hint.substr(comma + 2));
    std::string script = "tap 55 68\nwait 0.5\n";
    for (int drag = 0; drag < times; ++drag)
        script += hint.substr(0, comma) + "\n";
    auto picked = run(script + "press \"Zoé Zimmermann\"\nwait 1\nquit\n");
    EXPECT_EQ(picked.status, 0) << ::testing::PrintToString(picked.lines);
    // The board stores the picked contact's title with the family name first.
    EXPECT_NE(readFile(boardFile()).find("<title>Zimmermann Zoé</title>"), std::string::npos);
}

TEST_F(ScriptedSession, NumbersAreReadAlikeByEveryCommandAndErrorsStayOneLine)
{
    // The leading UTF-8 byte order mark must be skipped, so the first line still parses as a
    // location command.
    auto session = run("\xEF\xBB\xBFlocation 52.5 4.25\n"
                       "location nan nan\n"
                       "location -inf 0\n"
                       "location 1e999 0\n"
                       "location 0 1e-400\n"
                       "tap 1e999 10\n"
                       "wait 1e-400\n"
                       "press \"Two\\nlines\"\n"
                       "location\n"
                       "quit\n");
    EXPECT_EQ(WEXITSTATUS(session.status), 1) << log();
    std::string at = "at 52.50000,4.25000 \u00B110 m";
    // Each bad number gives one error, and a bad location leaves the last good fix in place, which
    // the final bare "location" prints again. The "\n" inside the pressed label is echoed as those
    // two characters, so the error stays on one line.
    EXPECT_EQ(session.lines, (std::vector<std::string> {
                                 "location services on, not-determined, significant changes available, " + at,
                                 "error: line 2: \"nan\" is not a finite number",
                                 "error: line 3: \"-inf\" is not a finite number",
                                 "error: line 4: \"1e999\" is out of range for a number",
                                 "error: line 5: \"1e-400\" is out of range for a number",
                                 "error: line 6: \"1e999\" is out of range for a number",
                                 "error: line 7: \"1e-400\" is out of range for a number",
                                 "error: line 8: nothing to press for \"Two\\nlines\"",
                                 "location services on, not-determined, significant changes available, " + at,
                             }));
}

TEST_F(ScriptedSession, HelpPrintsTheUsageAndStartsNothing)
{
    for (auto option : { "--help", "-h" }) {
        // Runs the app binary directly with stderr discarded and stdin at /dev/null, so only the
        // usage line is captured.
        auto help = runShellCommand(std::string("'") + BRENZO_APP_PATH + "' " + option + " --home '" + home().string() + "' 2>/dev/null </dev/null");
        EXPECT_EQ(help.status, 0) << option;
        ASSERT_EQ(help.lines.size(), 1u) << option;
        EXPECT_EQ(help.lines[0].rfind("usage: ", 0), 0u) << help.lines[0];
        EXPECT_NE(help.lines[0].find("[--script FILE"), std::string::npos) << help.lines[0];
        // The home folder that the option names must not even be created.
        EXPECT_FALSE(std::filesystem::exists(home())) << option;
    }
}

}
