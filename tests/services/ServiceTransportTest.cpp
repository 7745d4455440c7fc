/*
 * Drives the bookmark sharers SHKPinboard, SHKDiigo, SHKInstapaper and SHKReadItLater through
 * their login and share forms against peers that misbehave. A RawHTTPPeer scripts raw answers,
 * either a status then a reset or an endless drip. The fixture's loopback peer sends redirects
 * toward a second server, m_elsewhere, whose request count shows whether anything was forwarded.
 * The base fixture points all four endpoint keys at its own peer, and pointAt moves one key to a
 * raw peer for a single test. Results are read from the delegate's events, the alerts, the stored
 * credentials and the activity indicator.
 */
#include "ServiceSharerTest.h"

#include "platform/foundation/URLRequest.h"
#include "services/bookmarks/SHKDiigo.h"
#include "services/bookmarks/SHKInstapaper.h"
#include "services/bookmarks/SHKPinboard.h"
#include "services/bookmarks/SHKReadItLater.h"
#include "sharing/core/MySHKConfigurator.h"
#include "support/RawHTTPPeer.h"

#include <gtest/gtest.h>

namespace brenzo::testing {

namespace {

// Supplies fixed keys for the two services whose key methods are overridden; everything else comes
// from MySHKConfigurator.
class BookmarkKeys : public MySHKConfigurator {
public:
    std::string diigoKey() const override { return "diigo-key"; }
    std::string readItLaterKey() const override { return "ril-key"; }
};

// Stands for a peer that never finishes: every exchange ends when the test does.
void dripForever(RawHTTPPeer::Exchange& exchange)
{
    // The request is read in full before any reply bytes go out.
    exchange.readBody();
    // Announces 100000 body bytes but sends one byte every 20 ms, which would take about 2000
    // seconds, so only the client's own deadline can end the exchange.
    exchange.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
    // The loop stops as soon as a send or a pause returns false.
    while (exchange.send("2") && exchange.pause(std::chrono::milliseconds(20))) { }
}

// Sends a complete status line and announces 200 body bytes, but only 22 follow before the
// connection is reset, so the status is whole and the body is cut off.
void answerThenReset(RawHTTPPeer::Exchange& exchange, std::string_view status)
{
    exchange.readBody();
    exchange.send("HTTP/1.1 " + std::string(status) + "\r\nContent-Length: 200\r\n\r\n<result code=\"done\" />");
    exchange.reset();
}

// The bookmark services' requests against peers that misbehave: cut off, redirected elsewhere,
// dripped (the floods are met by a scripted session of the application). The sharers are driven through their forms, as the user would.
class ServiceTransportTest : public ServiceSharerTest {
protected:
    ServiceTransportTest()
        : ServiceSharerTest(std::make_shared<BookmarkKeys>(), { "instapaper", "pinboard", "diigo", "ril" })
    {
        // Answers every GET and POST with "Saved!", so a request that reached it after a redirect
        // could pass for a success; tests assert that its request count stays at 0.
        m_elsewhere.get(".*", [](const LoopbackRequest&, LoopbackResponse& response) { response.setContent("Saved!", "text/plain"); });
        m_elsewhere.post(".*", [](const LoopbackRequest&, LoopbackResponse& response) { response.setContent("Saved!", "text/plain"); });
        m_elsewhere.start();
    }

    // Restores the deadline captured in m_defaultDeadline, because a test may shorten it with
    // setDefaultDeadlineInterval.
    ~ServiceTransportTest() override { fnd::URLRequest::setDefaultDeadlineInterval(m_defaultDeadline); }

    // Overrides a single key; the other keys keep the base fixture's address.
    static void pointAt(const std::string& key, const std::string& address) { EXPECT_FALSE(ServiceEndpoints::shared().apply({ { key, address } })); }

    template<typename Sharer>
    void logInWith(std::string_view password)
    {
        // Without stored credentials the sharer opens the login form that logIn then fills as user
        // "ada".
        makeSharer<Sharer>(SHKItem::createWithURL(fnd::URL::create("http://example.org/page"), std::string("Page")))->share();
        logIn("ada", password);
    }

    // Shares a link with a stored login, through the share form when the sharer has one.
    template<typename Sharer>
    void shareWithStoredLogin(std::string_view sharerId, std::string_view sendButton = {})
    {
        // The credentials are stored under the sharer's id before share is called, so no login
        // form is expected.
        SHK::setAuthValueForKeyForSharer("ada", "username", sharerId);
        SHK::setAuthValueForKeyForSharer("s3cret", "password", sharerId);
        makeSharer<Sharer>(SHKItem::createWithURL(fnd::URL::create("http://example.org/page"), std::string("Page")))->share();
        // An empty sendButton means the sharer is expected to send without a share form.
        if (!sendButton.empty())
            press(sendButton);
    }

    bool waitForEvents(size_t count)
    {
        // Counts every event since the last clear, not only new ones, which is why each round
        // clears events() first.
        return waitUntil([&] { return events().size() >= count; });
    }

    LoopbackServer m_elsewhere;
    // Captured when the fixture is built, before any test changes the deadline.
    double m_defaultDeadline = fnd::URLRequest::defaultDeadlineInterval();
};

}

// Every service's login check gets a full 200 status and then a cut-off body, and each must end as
// a failed login with one alert, no stored password and the indicator hidden.
TEST_F(ServiceTransportTest, ALoginCheckCutOffAfterASuccessfulStatusStoresNothing)
{
    RawHTTPPeer peer([](RawHTTPPeer::Exchange& exchange) { answerThenReset(exchange, "200 OK"); });
    auto check = [&](auto logInAs, std::string_view endpoint, std::string_view sharerId) {
        events().clear();
        // Only this service's key moves to the raw peer.
        pointAt(std::string(endpoint), peer.url(""));
        logInAs();
        ASSERT_TRUE(waitForEvents(1)) << sharerId;
        EXPECT_EQ(events(), std::vector<std::string> { "auth no" }) << sharerId;
        auto alerts = takeAlerts();
        ASSERT_EQ(alerts.size(), 1u) << sharerId;
        EXPECT_TRUE(alerts[0].starts_with("Login Error: ")) << alerts[0];
        EXPECT_FALSE(SHK::getAuthValueForKeyForSharer("password", sharerId)) << sharerId;
        EXPECT_EQ(indicatorText(), "(hidden)");
        // Closes the login form left on screen, so the next round starts from a fresh sharer.
        press("Cancel");
    };
    check([&] { logInWith<SHKPinboard>("s3cret"); }, "pinboard", "SHKPinboard");
    check([&] { logInWith<SHKDiigo>("s3cret"); }, "diigo", "SHKDiigo");
    check([&] { logInWith<SHKInstapaper>("s3cret"); }, "instapaper", "SHKInstapaper");
    check([&] { logInWith<SHKReadItLater>("s3cret"); }, "ril", "SHKReadItLater");
    // One connection per check means each service tried once, with no retry after the reset.
    EXPECT_EQ(peer.connectionCount(), 4u);
}

TEST_F(ServiceTransportTest, ASaveCutOffAfterItsStatusIsAFailureNotSaved)
{
    RawHTTPPeer peer([](RawHTTPPeer::Exchange& exchange) { answerThenReset(exchange, "201 Created"); });
    pointAt("instapaper", peer.url(""));
    shareWithStoredLogin<SHKInstapaper>("SHKInstapaper");
    ASSERT_TRUE(waitForEvents(2));
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[0], "started");
    EXPECT_TRUE(events()[1].starts_with("failed: ")) << events()[1];
    EXPECT_EQ(takeAlerts().size(), 1u);
}

TEST_F(ServiceTransportTest, APasswordIsNeverSentOnToAnotherSite)
{
    // The login check, redirected with its body kept (307) or as a GET (302).
    for (int status : { 307, 302 }) {
        events().clear();
        // The fields in order are the status, an empty body, no error header, and a location on
        // m_elsewhere.
        reply("/api/authenticate", { status, "", std::nullopt, m_elsewhere.url("/api/authenticate") });
        logInWith<SHKInstapaper>("s3cret");
        ASSERT_TRUE(waitForEvents(1)) << status;
        EXPECT_EQ(events(), std::vector<std::string> { "auth no" }) << status;
        EXPECT_EQ(takeAlerts().size(), 1u);
        EXPECT_FALSE(SHK::getAuthValueForKeyForSharer("password", "SHKInstapaper"));
        press("Cancel");
    }

    // The save, whose body holds the password: a 302 must not turn into a GET elsewhere that
    // answers "Saved!".
    events().clear();
    reply("/api/add", { 302, "", std::nullopt, m_elsewhere.url("/api/add") });
    shareWithStoredLogin<SHKInstapaper>("SHKInstapaper");
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(events()[0], "started");
    EXPECT_TRUE(events()[1].starts_with("failed: ")) << events()[1];
    takeAlerts();

    // Pinboard's login check, a GET with the login in the address: the other site's answer
    // stores no credentials.
    events().clear();
    reply("/v1/posts/get", { 302, "", std::nullopt, m_elsewhere.url("/v1/posts/get") });
    logInWith<SHKPinboard>("s3cret");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events(), std::vector<std::string> { "auth no" });
    EXPECT_FALSE(SHK::getAuthValueForKeyForSharer("password", "SHKPinboard"));
    takeAlerts();

    // Across all three redirected requests m_elsewhere saw nothing.
    EXPECT_EQ(m_elsewhere.requestCount(), 0u);
}

TEST_F(ServiceTransportTest, ADrippedLoginCheckEndsAtTheDeadlineAndSaysSo)
{
    // Half a second, against a drip that would last about 2000 seconds.
    fnd::URLRequest::setDefaultDeadlineInterval(0.5);
    RawHTTPPeer peer(dripForever);
    pointAt("pinboard", peer.url(""));
    logInWith<SHKPinboard>("s3cret");
    // Checked right after Login is pressed, while the dripping request is still open.
    EXPECT_EQ(indicatorText(), "Logging In...");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events(), std::vector<std::string> { "auth no" });
    EXPECT_EQ(indicatorText(), "(hidden)");
    auto alerts = takeAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].starts_with("Login Error: ")) << alerts[0];
    EXPECT_FALSE(SHK::getAuthValueForKeyForSharer("password", "SHKPinboard"));
}

}
