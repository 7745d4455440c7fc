/*
 * Drives one share from login to posted status against a local peer that acts as the service's
 * side of OAuth 1.0 and checks each request's signature with the independent OAuth1Checker.
 * TwitterPeer registers its five routes and starts its server when it is built; handlers run on
 * server threads and record statuses and signature problems under a mutex that the test's getters
 * also take. TwitterSession builds one peer per test, writes a services file pointing the API key
 * at it and a script file, and launches the application with a shell command, stderr going to
 * log.txt. The test then compares the peer's call order, the posted text and screen lines.
 */
#include "ScriptedSession.h"

#include "support/HttpForm.h"
#include "support/LoopbackServer.h"
#include "support/OAuth1Checker.h"

#include <fstream>
#include <mutex>

namespace brenzo::testing {

namespace {

// The application's own Twitter keys and callback.
constexpr const char* consumerKey = "brenzo-twitter-consumer";
// The checker needs the same consumer secret to recompute the signatures.
constexpr const char* consumerSecret = "brenzo-twitter-secret";
// The allow route redirects here, so the application can tell the consent page has finished.
constexpr const char* callback = "http://brenzo.example.com/twitter-callback";

// The service side of the whole road: request token, the consent page, access token and the
// status update, each signature checked with the independent checker.
class TwitterPeer {
public:
    TwitterPeer()
    {
        // No token exists yet, so the request-token call must be signed with an empty token
        // secret.
        m_server.post("/oauth/request_token", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            if (check(request, "", response))
                response.setContent("oauth_token=RT&oauth_token_secret=RTS&oauth_callback_confirmed=true", "text/plain");
        });
        m_server.get("/oauth/authorize", [](const LoopbackRequest&, LoopbackResponse& response) {
            response.setContent("<html><head><title>Authorize Brenzo</title></head><body><a href='/oauth/allow'>Allow</a></body></html>", "text/html");
        });
        m_server.get("/oauth/allow", [](const LoopbackRequest&, LoopbackResponse& response) {
            // Carries the request token and a verifier that the access-token step must then use.
            response.setRedirect(std::string(callback) + "?oauth_token=RT&oauth_verifier=V");
        });
        m_server.post("/oauth/access_token", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            // Must be signed with RTS, the secret handed out with the request token.
            if (check(request, "RTS", response))
                response.setContent("oauth_token=AT&oauth_token_secret=ATS", "text/plain");
        });
        m_server.post("/1/statuses/update.json", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            // Only a request signed with the access token's secret ATS may post a status.
            if (!check(request, "ATS", response))
                return;
            std::lock_guard guard(m_lock);
            m_statuses.push_back(formValue(decodeForm(request.body), "status").value_or("<none>"));
            response.setContent(R"({"id":1})", "application/json");
        });
        m_server.start();
    }

    std::string url() const { return m_server.url(""); }
    std::vector<std::string> statuses() const
    {
        std::lock_guard guard(m_lock);
        return m_statuses;
    }
    std::string problems() const
    {
        std::lock_guard guard(m_lock);
        return m_problems;
    }
    // Built from the server's record of requests, so calls whose signature failed are listed too.
    std::vector<std::string> calls() const
    {
        std::vector<std::string> calls;
        for (auto& request : m_server.requests())
            calls.push_back(request.method + " " + request.path);
        return calls;
    }

private:
    bool check(const LoopbackRequest& request, const std::string& tokenSecret, LoopbackResponse& response)
    {
        // The full URL is rebuilt from the request target, path and query, because the signature
        // covers it.
        OAuth1Request signedRequest { request.method, m_server.url(request.target), request.header("Authorization").value_or(""),
            request.header("Content-Type").value_or(""), request.body, true };
        // The token secret changes with each step: empty, RTS, then ATS.
        auto result = OAuth1Checker(consumerSecret, tokenSecret).check(signedRequest);
        // A valid signature made with another consumer key is refused as well.
        if (result.ok && result.parameter("oauth_consumer_key") == consumerKey)
            return true;
        std::lock_guard guard(m_lock);
        // Problems pile up as "path: reason" lines, one per refused request, for the test to
        // print.
        m_problems += request.path + ": " + result.reason + "\n";
        // A 401 with no body is what the application receives for a refused signature.
        response.status = 401;
        return false;
    }

    // Mutable so the const getters can lock it.
    mutable std::mutex m_lock;
    std::vector<std::string> m_statuses;
    std::string m_problems;
    // Declared after the state its handlers touch, so it is destroyed before that state.
    LoopbackServer m_server;
};

class TwitterSession : public ScriptedSession {
protected:
    // One launch with the Twitter endpoints pointed at the peer.
    Session runWithPeer(const std::string& script)
    {
        auto services = m_folder.path() / "services.txt";
        // Only the API key is redirected; every other endpoint keeps its built-in address.
        std::ofstream(services) << "tw.api=" << m_peer.url() << "\n";
        auto scriptPath = m_folder.path() / "session.txt";
        std::ofstream(scriptPath) << script;
        // Home, services and script are passed explicitly, and stderr is written to log.txt in the
        // test folder.
        return runShellCommand(std::string("'") + BRENZO_APP_PATH + "' --home '" + home().string() + "' --services '" + services.string() + "' --script '"
            + scriptPath.string() + "' 2>'" + (m_folder.path() / "log.txt").string() + "'");
    }

    // Built with the fixture, so its server is listening before the test body runs.
    TwitterPeer m_peer;
};

}

TEST_F(TwitterSession, ShareToTwitterLogsInComposesAndPostsASignedStatus)
{
    // Opens the consent page, allows, waits for the composer, sends and dumps the tree at once
    // with wait 0 and again later.
    auto session = runWithPeer("press \"action\"\n"
                               "press \"Twitter\"\n"
                               "wait 2\n"
                               "tree\n"
                               "press \"Allow\"\n"
                               "wait 2\n"
                               "wait 1\n"
                               "tree\n"
                               "press \"Send to Twitter\"\n"
                               "wait 0\n"
                               "tree\n"
                               "wait 2\n"
                               "quit\n");
    std::string output;
    for (auto& line : session.lines)
        output += line + "\n";
    EXPECT_EQ(session.status, 0) << output << log();

    // An empty string means every request was signed as expected.
    EXPECT_EQ(m_peer.problems(), "");
    // Exactly these five calls in this order: no retry, no extra request, nothing skipped.
    EXPECT_EQ(m_peer.calls(), (std::vector<std::string> { "POST /oauth/request_token", "GET /oauth/authorize", "GET /oauth/allow",
                                  "POST /oauth/access_token", "POST /1/statuses/update.json" }));
    // One status with the exact default share text and store link.
    EXPECT_EQ(m_peer.statuses(), std::vector<std::string> { "\"Geek or not, everyone needs Brenzo!\" 12 contacts ready to be dialed in only 2 taps "
                                                            "https://store.example.com/apps/brenzo" });
    EXPECT_TRUE(session.containsLine("title=\"Authorize Brenzo\"")) << log();
    EXPECT_TRUE(session.containsLine("controller=SHKCustomFormControllerLargeTextField")) << log();
    EXPECT_TRUE(session.containsLine("text=\"Saved!\"")) << log();
}

}
