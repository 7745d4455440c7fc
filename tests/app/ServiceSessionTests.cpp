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
    auto readme = readFile(BRENZO_SOURCE_DIR "/README.md");
    auto start = readme.find("## Service endpoints");
    auto end = readme.find("\n## ", start + 1);
    std::istringstream section(readme.substr(start, end - start));
    std::vector<std::string> keys;
    std::regex entry("^    ([a-z][A-Za-z.]+) +[^ ].*");
    std::smatch match;
    for (std::string line; std::getline(section, line);) {
        if (std::regex_match(line, match, entry))
            keys.push_back(match[1]);
    }
    return keys;
}

bool internetLooksReachable()
{
    sockaddr_in any {};
    any.sin_family = AF_INET;
    auto reachability = net::Reachability::createWithAddress(reinterpret_cast<const sockaddr*>(&any), sizeof any);
    auto flags = reachability ? reachability->flags() : std::nullopt;
    return flags && flags->contains(net::ReachabilityFlag::Reachable) && !flags->contains(net::ReachabilityFlag::ConnectionRequired);
}

class ServiceSession : public ScriptedSession {
protected:
    std::string servicesOption(const std::vector<std::pair<std::string, std::string>>& endpoints)
    {
        auto path = m_folder.path() / "services.txt";
        std::ofstream file(path);
        for (auto& [key, address] : endpoints)
            file << key << "=" << address << "\n";
        return "--services '" + path.string() + "'";
    }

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
    auto session = run("endpoint\nquit\n", servicesOption({ { "rating.connectionTest", "http://127.0.0.1:9/probe" } }));
    ASSERT_EQ(session.status, 0) << output(session);
    std::vector<std::string> keys;
    std::regex listed("^endpoint ([^ ]+) ([^ ]+)$");
    std::smatch match;
    for (auto& line : session.lines) {
        ASSERT_TRUE(std::regex_match(line, match, listed)) << line;
        keys.push_back(match[1]);
    }
    EXPECT_TRUE(session.containsLine("endpoint fb.graph https://graph.facebook.com"));
    EXPECT_TRUE(session.containsLine("endpoint rating.connectionTest http://127.0.0.1:9/probe"));
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
    EXPECT_EQ(keysListedInTheReadme(), keys);
}

TEST_F(ServiceSession, TheRatingPromptTestsTheConnectionWhereTheServicesFileSays)
{
    LoopbackServer page;
    page.http().Get("/probe", [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
    page.start();
    // Twenty launches since 16 days before 2027-01-15T10:00:00Z: this launch may ask for a rating.
    auto preferences = home() / "Library" / "Preferences";
    std::filesystem::create_directories(preferences);
    std::ofstream(preferences / "com.brenzo.Brenzo.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                                                "<key>kRatingPromptCurrentVersion</key><string>1.0</string>\n"
                                                                "<key>kRatingPromptFirstUseDate</key><real>1798624800</real>\n"
                                                                "<key>kRatingPromptUseCount</key><integer>20</integer>\n"
                                                                "</dict>\n</plist>\n";

    auto session = run("wait 1\nwait 1\nquit\n", "--date 2027-01-15T10:00:00Z " + servicesOption({ { "rating.connectionTest", page.url("/probe") } }));
    ASSERT_EQ(session.status, 0) << output(session);
    // The prompt asks only when this machine has a way out, as a device would.
    if (internetLooksReachable()) {
        EXPECT_EQ(page.requestCount(), 1u) << output(session);
        EXPECT_TRUE(session.containsLine("alert \"Rate Brenzo\"")) << output(session);
    } else {
        EXPECT_EQ(page.requestCount(), 0u);
    }
}

TEST_F(ServiceSession, ALoginTheKeychainCannotKeepIsSaidAndTheLoginFormDoesNotComeBack)
{
    LoopbackServer pinboard;
    pinboard.http().Get("/v1/posts/(get|add)", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<result code=\"done\" />", "text/xml");
    });
    pinboard.start();
    // Where the keychain's folder should be stands a file: no keychain can be opened.
    std::filesystem::create_directories(home() / "Library");
    std::ofstream(home() / "Library" / "Keychains") << "not a folder";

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
    EXPECT_EQ(pinboard.requestCount(), 1u);
    EXPECT_TRUE(session.containsLine("alert \"Error\" \"The login for Pinboard could not be stored on this device.\"")) << output(session);
    EXPECT_FALSE(session.containsLine("title=\"Login\"")) << output(session);
    EXPECT_FALSE(session.containsLine("Send to Pinboard")) << output(session);
}

}
