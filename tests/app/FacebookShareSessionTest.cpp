#include "ScriptedSession.h"

#include "platform/graphics/Image.h"
#include "support/LoopbackServer.h"

#include <algorithm>
#include <fstream>
#include <mutex>

namespace brenzo::testing {

namespace {

// Plays Facebook's mobile site: the feed dialog answers by sending the browser to the dialog's
// success address, as the service does once the post is made, or shows its page and waits.
class FacebookSite {
public:
    enum class Feed { PostsAtOnce, ShowsItsPage };

    explicit FacebookSite(Feed feed = Feed::PostsAtOnce)
    {
        m_server.get("/dialog/feed", [this, feed](const LoopbackRequest& request, LoopbackResponse& response) {
            std::lock_guard guard(m_lock);
            m_feeds.push_back(request.params);
            if (feed == Feed::PostsAtOnce)
                response.setRedirect("fbconnect://success?post_id=1");
            else
                response.setContent("<html><body><p>Post to your wall</p></body></html>", "text/html");
        });
        m_server.start();
    }

    std::filesystem::path writeServicesFile(const std::filesystem::path& folder) const
    {
        auto path = folder / "services.txt";
        std::ofstream file(path);
        for (auto key : { "fb.graph", "fb.rest", "fb.m", "fb.login" })
            file << key << "=" << m_server.url("") << "\n";
        return path;
    }

    std::string url(const std::string& path) const { return m_server.url(path); }

    std::vector<LoopbackRequest::Parameters> feeds() const
    {
        std::lock_guard guard(m_lock);
        return m_feeds;
    }

private:
    mutable std::mutex m_lock;
    std::vector<LoopbackRequest::Parameters> m_feeds;
    // Last, so it stops before what its handlers touch goes away.
    LoopbackServer m_server;
};

std::string param(const LoopbackRequest::Parameters& params, const std::string& name)
{
    auto found = params.find(name);
    return found == params.end() ? "<absent>" : found->second;
}

}

TEST_F(ScriptedSession, TheShareButtonPostsToFacebookAfterALoginThatReturnsThroughAnIncomingAddress)
{
    FacebookSite site;
    auto services = site.writeServicesFile(m_folder.path());
    auto session = run("press \"action\"\n"
                       "press \"Facebook\"\n"
                       "wait 1\n"
                       "open-url fb517390286044913://authorize#access_token=TERMINALTOKEN&expires_in=3600\n"
                       "wait 0\n"
                       "tree\n"
                       "quit\n",
        "--services '" + services.string() + "'");
    EXPECT_EQ(session.status, 0) << log();
    ASSERT_FALSE(session.lines.empty());
    EXPECT_EQ(session.lines.front(), "action sheet \"Share\" [Facebook] [Twitter] [SMS] [More...] [Cancel]");

    // No Facebook application here: the login goes to the browser, which returns to the
    // application's own address.
    EXPECT_TRUE(session.containsLine(
        "refused URL fbauth://authorize?client_id=517390286044913&type=user_agent&redirect_uri=fbconnect%3A%2F%2Fsuccess&display=touch&sdk=ios"
        "&scope=publish_stream%2Coffline_access"));
    EXPECT_TRUE(session.containsLine("opened URL " + site.url("/dialog/oauth")
        + "?client_id=517390286044913&type=user_agent&redirect_uri=fb517390286044913%3A%2F%2Fauthorize&display=touch&sdk=ios"
          "&scope=publish_stream%2Coffline_access"));

    auto feeds = site.feeds();
    ASSERT_EQ(feeds.size(), 1u) << log();
    EXPECT_EQ(param(feeds.front(), "access_token"), "TERMINALTOKEN");
    EXPECT_EQ(param(feeds.front(), "link"), "https://store.example.com/apps/brenzo");
    EXPECT_EQ(param(feeds.front(), "app_id"), "517390286044913");
    EXPECT_TRUE(session.containsLine("text=\"Saved!\""));

    auto preferences = readFile(home() / "Library" / "Preferences" / "com.brenzo.Brenzo.plist");
    EXPECT_NE(preferences.find("TERMINALTOKEN"), std::string::npos);
    EXPECT_EQ(preferences.find("kSHKStoredItem"), std::string::npos);
}

TEST_F(ScriptedSession, TheFacebookDialogsRoundCloseButtonLiesOverThePageAndClosesIt)
{
    FacebookSite site(FacebookSite::Feed::ShowsItsPage);
    auto services = "--services '" + site.writeServicesFile(m_folder.path()).string() + "'";
    auto shot = (m_folder.path() / "dialog.png").string();
    auto first = run("press \"action\"\n"
                     "press \"Facebook\"\n"
                     "wait 1\n"
                     "open-url fb517390286044913://authorize#access_token=TERMINALTOKEN&expires_in=3600\n"
                     "wait 1\n"
                     "tree\n"
                     "screenshot "
            + shot
            + "\n"
              "tap 16 36\n"
              "wait 1\n"
              "tree\n"
              "quit\n",
        services);
    EXPECT_EQ(first.status, 0) << log();
    EXPECT_EQ(site.feeds().size(), 1u);
    EXPECT_TRUE(first.containsLine("Button (2, 2, 29, 29) label=\"Close\" image=\"FBDialog.bundle/images/close.png\""));
    auto image = gfx::Image::createWithContentsOfFile(shot);
    ASSERT_TRUE(image);
    // The dialog fills the application frame; the button's middle is the white cross, and beside it,
    // over the page's corner, the dark disc; the page itself is white.
    auto cross = image->pixelAt(16, 36);
    auto disc = image->pixelAt(23, 36);
    auto page = image->pixelAt(60, 60);
    EXPECT_GT(cross.red, 200);
    EXPECT_LT(disc.red, 90);
    EXPECT_EQ(page.red, 255);
    // The tap on the button closed the dialog: only the first tree shows it.
    EXPECT_EQ(std::count_if(first.lines.begin(), first.lines.end(), [](auto& line) { return line.find("FBDialog (") != std::string::npos; }), 1);

    // Logged in by now, the next share shows the page at once; pressing "Close" closes it.
    auto second = run("press \"action\"\npress \"Facebook\"\nwait 1\ntree\npress \"Close\"\nwait 1\ntree\nquit\n", services);
    EXPECT_EQ(second.status, 0) << log();
    EXPECT_EQ(site.feeds().size(), 2u);
    auto dialog = std::find_if(second.lines.begin(), second.lines.end(), [](auto& line) { return line.find("FBDialog (") != std::string::npos; });
    auto lastTree = std::find(second.lines.rbegin(), second.lines.rend(), "Window (0, 0, 320, 480)");
    ASSERT_NE(dialog, second.lines.end()) << ::testing::PrintToString(second.lines);
    ASSERT_NE(lastTree, second.lines.rend());
    EXPECT_LT(dialog, lastTree.base() - 1);
    EXPECT_EQ(std::find_if(lastTree.base(), second.lines.end(), [](auto& line) { return line.find("FBDialog") != std::string::npos; }), second.lines.end());
}

TEST_F(ScriptedSession, ALoginExpiringPastWhatThePreferencesHoldLosesNoLaterPreference)
{
    FacebookSite site;
    auto services = site.writeServicesFile(m_folder.path());
    auto preferencesFile = home() / "Library" / "Preferences" / "com.brenzo.Brenzo.plist";
    // The login's answer says the token lasts some sixty years: its expiry lies past 2069.
    auto session = run("press \"action\"\n"
                       "press \"Facebook\"\n"
                       "wait 1\n"
                       "open-url fb517390286044913://authorize#access_token=FARTOKEN&expires_in=2000000000\n"
                       "wait 0\n"
                       "quit\n",
        "--services '" + services.string() + "' --date 2027-01-15");
    ASSERT_EQ(session.status, 0) << log();
    EXPECT_EQ(site.feeds().size(), 1u) << log();
    EXPECT_EQ(log().find("User defaults: Could not write"), std::string::npos) << log();

    // The token, the removal of the parked share and the launch count all reached the file.
    auto preferences = readFile(preferencesFile);
    EXPECT_NE(preferences.find("FARTOKEN"), std::string::npos) << preferences;
    EXPECT_EQ(preferences.find("kSHKStoredItem"), std::string::npos) << preferences;
    EXPECT_NE(preferences.find("<key>kRatingPromptUseCount</key>\n\t<integer>1</integer>"), std::string::npos) << preferences;

    ASSERT_EQ(run("quit\n", "--date 2027-01-16").status, 0) << log();
    preferences = readFile(preferencesFile);
    EXPECT_NE(preferences.find("FARTOKEN"), std::string::npos) << preferences;
    EXPECT_NE(preferences.find("<key>kRatingPromptUseCount</key>\n\t<integer>2</integer>"), std::string::npos) << preferences;
}

}
