/*
 * Runs the application through scripted sessions whose services file sends chosen endpoint keys to
 * local servers, then checks the endpoint listing, the rating prompt's connection probe, a login
 * the keychain cannot store, and that sharers left pending at exit are freed. ServiceSession
 * writes that file into the test folder and returns the option to pass to run; output joins the
 * captured lines with the log for failure messages. LeakSession switches leak detection on through
 * the shell prefix and expects the log to hold no LeakSanitizer report. A canary test first shows
 * that such a report does appear when memory is really lost. Each LoopbackServer gets its routes
 * before start is called.
 */
#include "ScriptedSession.h"

#include "platform/network/Reachability.h"
#include "support/LoopbackServer.h"

#include <netinet/in.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace brenzo::testing {

namespace {

// The keys of the README's list of service endpoints, in order.
std::vector<std::string> keysListedInTheReadme()
{
    // The section runs from its heading to the next level-two heading; with no later heading find
    // returns npos and substr keeps the rest of the file, while a README without the heading makes
    // substr throw std::out_of_range.
    auto readme = readFile(BRENZO_SOURCE_DIR "/README.md");
    auto start = readme.find("## Service endpoints");
    auto end = readme.find("\n## ", start + 1);
    std::istringstream section(readme.substr(start, end - start));
    std::vector<std::string> keys;
    // Matches lines indented by exactly four spaces whose key starts lowercase and holds only
    // letters and dots, followed by spaces and a non-blank description; "    a.b  text" yields
    // "a.b", while a key with a digit or hyphen is not matched.
    std::regex entry("^    ([a-z][A-Za-z.]+) +[^ ].*");
    std::smatch match;
    for (std::string line; std::getline(section, line);) {
        if (std::regex_match(line, match, entry))
            keys.push_back(match[1]);
    }
    return keys;
}

// Gives false when no reachability object or no flags are obtained, and also when the address is
// reachable only after a connection is set up.
bool internetLooksReachable()
{
    // A zeroed IPv4 address with only its family set; Reachability is asked about it rather than
    // about any particular host.
    sockaddr_in any {};
    any.sin_family = AF_INET;
    auto reachability = net::Reachability::createWithAddress(reinterpret_cast<const sockaddr*>(&any), sizeof any);
    auto flags = reachability ? reachability->flags() : std::nullopt;
    return flags && flags->contains(net::ReachabilityFlag::Reachable) && !flags->contains(net::ReachabilityFlag::ConnectionRequired);
}

// Shared by the service tests; the services file and option it makes are handed to run by each
// test.
class ServiceSession : public ScriptedSession {
protected:
    std::string servicesOption(const std::vector<std::pair<std::string, std::string>>& endpoints)
    {
        // Every call rewrites the same services.txt, so only the endpoints of the last call are in
        // effect.
        auto path = m_folder.path() / "services.txt";
        // The stream is closed when the function returns, so the file is complete before the
        // returned option is used.
        std::ofstream file(path);
        for (auto& [key, address] : endpoints)
            file << key << "=" << address << "\n";
        // The path is wrapped in single quotes so that it stays one word.
        return "--services '" + path.string() + "'";
    }

    // Captured output first, then the log, so a failed expectation shows both.
    std::string output(const Session& session) const
    {
        std::string text;
        for (auto& line : session.lines)
            text += line + "\n";
        return text + log();
    }
};

}

TEST_F(ServiceSession, EndpointWithoutAKeyListsEveryKeyAndItsAddressAsTheReadmeNamesThem)
{
    // Only one key is overridden, so every other key must appear with its built-in address.
    auto session = run("endpoint\nquit\n", servicesOption({ { "rating.connectionTest", "http://127.0.0.1:9/probe" } }));
    ASSERT_EQ(session.status, 0) << output(session);
    std::vector<std::string> keys;
    std::regex listed("^endpoint ([^ ]+) ([^ ]+)$");
    std::smatch match;
    for (auto& line : session.lines) {
        // Any line that is not exactly "endpoint KEY ADDRESS" stops the test, so the listing may
        // print nothing else.
        ASSERT_TRUE(std::regex_match(line, match, listed)) << line;
        keys.push_back(match[1]);
    }
    // A key missing from the services file keeps its built-in address.
    EXPECT_TRUE(session.containsLine("endpoint fb.graph https://graph.facebook.com"));
    EXPECT_TRUE(session.containsLine("endpoint rating.connectionTest http://127.0.0.1:9/probe"));
    // A set the same size as the vector means no key is listed twice.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
    // Order matters here: the listing must follow the README section line for line.
    EXPECT_EQ(keysListedInTheReadme(), keys);
}

TEST_F(ServiceSession, TheRatingPromptTestsTheConnectionWhereTheServicesFileSays)
{
    LoopbackServer page;
    // Answers the probe with "ok"; requestCount then tells whether the application probed at all.
    page.get("/probe", [](const LoopbackRequest&, LoopbackResponse& response) { response.setContent("ok", "text/plain"); });
    page.start();
    // Twenty launches since 16 days before 2027-01-15T10:00:00Z: this launch may ask for a rating.
    auto preferences = home() / "Library" / "Preferences";
    std::filesystem::create_directories(preferences);
    // The temporary stream is flushed and closed at the end of this statement, before the
    // application starts.
    std::ofstream(preferences / "com.brenzo.Brenzo.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                                                "<key>kRatingPromptCurrentVersion</key><string>1.0</string>\n"
                                                                "<key>kRatingPromptFirstUseDate</key><real>1798624800</real>\n"
                                                                "<key>kRatingPromptUseCount</key><integer>20</integer>\n"
                                                                "</dict>\n</plist>\n";

    // --date fixes the application's clock, so the prompt's timing does not depend on when the
    // test runs.
    auto session = run("wait 1\nwait 1\nquit\n", "--date 2027-01-15T10:00:00Z " + servicesOption({ { "rating.connectionTest", page.url("/probe") } }));
    ASSERT_EQ(session.status, 0) << output(session);
    // The prompt asks only when this machine has a way out, as a device would.
    if (internetLooksReachable()) {
        // Exactly one probe, sent to the services-file address, and the prompt shown after it.
        EXPECT_EQ(page.requestCount(), 1u) << output(session);
        EXPECT_TRUE(session.containsLine("alert \"Rate Brenzo\"")) << output(session);
    } else {
        // Without a way out no probe is sent.
        EXPECT_EQ(page.requestCount(), 0u);
    }
}

TEST_F(ServiceSession, ALoginTheKeychainCannotKeepIsSaidAndTheLoginFormDoesNotComeBack)
{
    LoopbackServer pinboard;
    // The route pattern accepts either path, and both answer success, so the login check itself
    // succeeds.
    pinboard.get("/v1/posts/(get|add)", [](const LoopbackRequest&, LoopbackResponse& response) {
        response.setContent("<result code=\"done\" />", "text/xml");
    });
    pinboard.start();
    // Where the keychain's folder should be stands a file: no keychain can be opened.
    std::filesystem::create_directories(home() / "Library");
    // A regular file named like the keychain folder; the application cannot open a keychain below
    // it.
    std::ofstream(home() / "Library" / "Keychains") << "not a folder";

    // Opens the share menu, scrolls the extra services into view with the drag, picks the service,
    // fills user name and password (the tap moves focus to the second field), logs in and dumps
    // the screen tree.
    auto session = run("press \"action\"\n"
                       "press \"More...\"\n"
                       "wait 1\n"
                       "drag 160 400 160 250 10\n"
                       "wait 1\n"
                       "press \"Pinboard\"\n"
                       "wait 1\n"
                       "type \"joe@example.com\"\n"
                       "tap 160 140\n"
                       "type \"secret\"\n"
                       "press \"Login\"\n"
                       "wait 2\n"
                       "wait 1\n"
                       "tree\n"
                       "quit\n",
        servicesOption({ { "pinboard", pinboard.url("") } }));
    EXPECT_EQ(session.status, 0) << output(session);
    // One request: the login check, and no share afterwards.
    EXPECT_EQ(pinboard.requestCount(), 1u);
    EXPECT_TRUE(session.containsLine("alert \"Error\" \"The login for Pinboard could not be stored on this device.\"")) << output(session);
    // With the login unsaved the form must not be offered again, and the service's send form must
    // not open.
    EXPECT_FALSE(session.containsLine("title=\"Login\"")) << output(session);
    EXPECT_FALSE(session.containsLine("Send to Pinboard")) << output(session);
}

// Loses memory on purpose; run only by the test below, to see that LeakSanitizer reports it here.
TEST(LeakCanary, DISABLED_LosesMemoryOnPurpose)
{
    // 64 vectors of 32 ints, none deleted, so the leak report has something to find.
    for (int index = 0; index < 64; ++index) {
        auto* lost = new std::vector<int>(32, index);
        EXPECT_EQ(lost->size(), 32u);
    }
}

// Sharers that hold themselves while a login, a request or a screen is pending, whose flow ends
// another way than the one they wait for: at exit LeakSanitizer finds none of them.
class LeakSession : public ServiceSession {
protected:
    // The prefix is added in front of every shell command that run builds for this fixture.
    LeakSession()
    {
        // Leak checking on, whatever else the caller's options say.
        m_shellPrefix = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1\" ";
    }

    void expectNoLeak(const Session& session)
    {
        EXPECT_EQ(session.status, 0) << output(session);
        // A leak report goes to stderr, which is read back here through log; any mention of
        // LeakSanitizer fails.
        EXPECT_EQ(log().find("LeakSanitizer"), std::string::npos) << log();
    }
};

TEST_F(LeakSession, LeakSanitizerReportsHere)
{
#if defined(__SANITIZE_ADDRESS__)
    // Runs this same test binary from /proc/self/exe with the leak-detection prefix, choosing only
    // the disabled canary, with stderr merged into the captured lines.
    auto canary = runShellCommand(m_shellPrefix + "'" + std::filesystem::read_symlink("/proc/self/exe").string()
        + "' --gtest_also_run_disabled_tests --gtest_filter=LeakCanary.DISABLED_LosesMemoryOnPurpose 2>&1");
    // A leak report makes the process exit with a nonzero status.
    EXPECT_NE(canary.status, 0);
    EXPECT_TRUE(canary.containsLine("ERROR: LeakSanitizer: detected memory leaks"));
#else
    GTEST_SKIP() << "a build without AddressSanitizer";
#endif
}

TEST_F(LeakSession, AWebLoginThatNeverAnswersLeavesNoSharerBehind)
{
    // An address on a port nothing listens on, so the web login opened for every endpoint key
    // never gets an answer.
    auto nowhere = "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort());
    // The same share is started twice, so the first sharer, still waiting for its login, is
    // replaced by the second.
    auto session = run("press \"action\"\n"
                       "press \"Facebook\"\n"
                       "wait 1\n"
                       "press \"action\"\n"
                       "press \"Facebook\"\n"
                       "wait 1\n"
                       "quit\n",
        servicesOption({ { "fb.graph", nowhere }, { "fb.rest", nowhere }, { "fb.m", nowhere }, { "fb.login", nowhere } }));
    // Two opened dialog URLs show that both shares reached the web login.
    EXPECT_EQ(occurrences(output(session), "opened URL " + nowhere + "/dialog/oauth"), 2u) << output(session);
    expectNoLeak(session);
}

TEST_F(LeakSession, AMicroBlogRequestUnderWayWhenTheSessionEndsLeavesNoSharerBehind)
{
    // The service answers the login and then holds every request it is sent next.
    LoopbackServer twitter;
    // Atomic because the server thread reads it inside the handler while the test thread changes
    // it between the two launches.
    std::atomic<bool> holdsTheLogin = true;
    // Blocks the handler thread for up to 60 seconds or until releaseWaiters, then answers 503;
    // the application has quit long before either happens.
    auto hold = [&](LoopbackResponse& response) {
        twitter.waitUntilReleased(std::chrono::seconds(60));
        response.status = 503;
    };
    twitter.post("/oauth/request_token", [&](const LoopbackRequest&, LoopbackResponse& response) {
        // In the first launch the request-token call is held, so the login never gets past its
        // first step.
        if (holdsTheLogin)
            return hold(response);
        response.setContent("oauth_token=RT&oauth_token_secret=RTS&oauth_callback_confirmed=true", "text/plain");
    });
    twitter.get("/oauth/authorize", [](const LoopbackRequest&, LoopbackResponse& response) {
        response.setContent("<html><head><title>Authorize Brenzo</title></head><body><a href='/oauth/allow'>Allow</a></body></html>", "text/html");
    });
    twitter.get("/oauth/allow", [](const LoopbackRequest&, LoopbackResponse& response) {
        response.setRedirect("http://brenzo.example.com/twitter-callback?oauth_token=RT&oauth_verifier=V");
    });
    twitter.post("/oauth/access_token", [](const LoopbackRequest&, LoopbackResponse& response) {
        response.setContent("oauth_token=AT&oauth_token_secret=ATS", "text/plain");
    });
    // Every status update is held, whichever launch sends it.
    twitter.post("/1/statuses/update.json", [&](const LoopbackRequest&, LoopbackResponse& response) { hold(response); });
    twitter.start();
    auto services = servicesOption({ { "tw.api", twitter.url("") } });

    // The login's first request under way.
    auto loggingIn = run("press \"action\"\npress \"Twitter\"\ntree\nquit\n", services);
    EXPECT_TRUE(loggingIn.containsLine("text=\"Connecting...\"")) << output(loggingIn);
    expectNoLeak(loggingIn);

    // The status under way, sent by the sharer that holds itself until it is answered.
    holdsTheLogin = false;
    // The login now completes through the consent page; the status is sent and quits unanswered.
    auto posting = run("press \"action\"\n"
                       "press \"Twitter\"\n"
                       "wait 2\n"
                       "press \"Allow\"\n"
                       "wait 2\n"
                       "wait 1\n"
                       "press \"Send to Twitter\"\n"
                       "tree\n"
                       "quit\n",
        services);
    EXPECT_TRUE(posting.containsLine("text=\"Saving to Twitter\"")) << output(posting);
    expectNoLeak(posting);
    // Also frees the request-token handler held since the first launch.
    twitter.releaseWaiters();
}

TEST_F(LeakSession, AShareStartedBeforeTheMailScreenOpensLeavesNoSharerBehind)
{
    // Chooses mail and then, before the mail screen appears, starts a text message share; Cancel
    // closes the text message composer before quitting.
    auto session = run("press \"action\"\n"
                       "press \"More...\"\n"
                       "press \"Email\"\n"
                       "press \"action\"\n"
                       "press \"SMS\"\n"
                       "wait 2\n"
                       "tree\n"
                       "press \"Cancel\"\n"
                       "wait 1\n"
                       "quit\n");
    // Only the second share's composer is shown.
    EXPECT_TRUE(session.containsLine("controller=SHKMessageComposeViewController")) << output(session);
    EXPECT_FALSE(session.containsLine("controller=SHKMailComposeViewController")) << output(session);
    expectNoLeak(session);
}

TEST_F(LeakSession, AShareStartedOverAnotherSharesComposerEndsThatShareAndLeavesNoSharerBehind)
{
    // The second share starts while the first one's composer is coming up; its menu then takes the
    // composer's place, and the composer never reports. Each composer in turn, mail and text message.
    for (auto first : { "Email", "SMS" }) {
        // Starts the composer, then at once sends wifiAction: and opens the extra services menu
        // while the composer is still coming up.
        auto session = run(std::string("press \"action\"\n"
                                       "press \"More...\"\n"
                                       "press \"")
            + first + "\"\n"
                      "send wifiAction:\n"
                      "wait 1\n"
                      "press \"More...\"\n"
                      "wait 1\n"
                      "tree\n"
                      "quit\n");
        // The first output line must be the share sheet, unchanged for both composers.
        EXPECT_EQ(session.lines.front(), "action sheet \"Share\" [Facebook] [Twitter] [SMS] [More...] [Cancel]") << output(session);
        // The extra services menu took the composer's place.
        EXPECT_TRUE(session.containsLine("controller=SHKCustomShareMenu")) << output(session);
        expectNoLeak(session);
    }
}

}
