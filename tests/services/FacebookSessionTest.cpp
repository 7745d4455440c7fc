/*
 * Tests the Facebook session object. It covers how handleOpenURL turns a returning address into a
 * token and expiry or a cancelled or failed login, and how authorize chooses between the app
 * scheme, the browser and the in-app login dialog. It also checks that requests made through the
 * session carry the token and parameters, and that an OAuth refusal invalidates the session. The
 * fixture's loopback routes record every call in m_calls, so tests can wait for calls and inspect
 * them. RecordingSessionDelegate turns each session callback into an event string.
 */
#include "FacebookTestSupport.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/String.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "services/facebook/Facebook.h"

#include <gtest/gtest.h>

using namespace brenzo::testing;

namespace {

// The app id used to create every session. The accepted returning scheme is "fb" followed by this
// id.
constexpr std::string_view appId = "517390286044913";

class RecordingSessionDelegate : public FBSessionDelegate {
public:
    void fbDidLogin() override { events.push_back("login"); }
    void fbDidNotLogin(bool cancelled) override { events.push_back(cancelled ? "cancelled" : "failed"); }
    void fbDidLogout() override { events.push_back("logout"); }
    void fbSessionInvalidated() override { events.push_back("invalidated"); }

    std::vector<std::string> events;
};

// Only sets done. Tests reset it before each new request and wait on it with settle.
class RecordingRequestDelegate : public FBRequestDelegate {
public:
    void requestDidFailWithError(FBRequest&, const fnd::Ref<fnd::Error>&) override { done = true; }
    void requestDidLoad(FBRequest&, const fnd::Id&) override { done = true; }
    bool done = false;
};

class FacebookSessionTest : public FacebookTest {
protected:
    FacebookSessionTest()
    {
        m_server.get("/me", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            m_calls.record(request);
            // Sets a cookie, so the last test can show that invalidating the session empties the
            // shared cookie store.
            response.setHeader("Set-Cookie", "datr=abc; Path=/");
            response.setContent("{\"id\":\"7\",\"name\":\"Ann\"}", "application/json");
        });
        m_server.post("/me/feed", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            m_calls.record(request);
            response.status = 400;
            // A 400 carrying a Graph OAuth error with code 190. It is the reply that makes the
            // session invalidate itself.
            response.setContent("{\"error\":{\"type\":\"OAuthException\",\"code\":190}}", "application/json");
        });
        m_server.get("/method/users.getInfo", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            m_calls.record(request);
            response.setContent("[]", "application/json");
        });
        m_server.get("/dialog/oauth", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            m_calls.record(request);
            response.setContent("<html><title>Log in</title></html>", "text/html");
        });
        startServer();
    }

    // Without a suffix, the session's own return address is fb<appId>://authorize. With one, the
    // suffix follows the id.
    std::shared_ptr<Facebook> session(std::optional<std::string> suffix = std::nullopt)
    {
        return Facebook::create(std::string(appId), std::move(suffix), m_delegate);
    }

    // A token valid for 60 seconds, long enough for isSessionValid to hold while a test runs.
    void logIn(Facebook& facebook)
    {
        facebook.setAccessToken("TOKEN");
        facebook.setExpirationDate(fnd::Date::now()->addingTimeInterval(60));
    }

    std::shared_ptr<RecordingSessionDelegate> m_delegate = std::make_shared<RecordingSessionDelegate>();
    CallLog m_calls;
};

}

TEST_F(FacebookSessionTest, ReturningAddressCompletesTheLoginWithItsExpiry)
{
    auto facebook = session();
    // Another app id's scheme is refused. So is an address that only contains the scheme inside
    // its path. Neither reaches the delegate.
    EXPECT_FALSE(facebook->handleOpenURL(*fnd::URL::create("fb123://authorize#access_token=T")));
    EXPECT_FALSE(facebook->handleOpenURL(*fnd::URL::create("http://example.com/fb517390286044913://authorize")));
    EXPECT_TRUE(m_delegate->events.empty());

    double now = fnd::Date::now()->timeIntervalSince1970();
    // The token is percent-decoded (%2F becomes /). expires_in=3600 gives an expiry of now plus
    // 3600 seconds.
    EXPECT_TRUE(facebook->handleOpenURL(*fnd::URL::create("fb517390286044913://authorize#access_token=AB%2FC&expires_in=3600")));
    EXPECT_EQ(facebook->accessToken(), "AB/C");
    ASSERT_TRUE(facebook->expirationDate());
    EXPECT_DOUBLE_EQ(facebook->expirationDate()->timeIntervalSince1970(), now + 3600);
    EXPECT_TRUE(facebook->isSessionValid());

    // expires_in=0, or no expires_in at all, stores distantFuture. The second address shows that
    // parameters are also read from the query, with the malformed pieces skipped.
    for (auto address : { "fb517390286044913://authorize#access_token=T&expires_in=0", "fb517390286044913://authorize?access_token=T&junk&=&x==y" }) {
        EXPECT_TRUE(facebook->handleOpenURL(*fnd::URL::create(address)));
        EXPECT_TRUE(facebook->expirationDate()->isEqual(*Facebook::distantFuture())) << address;
    }
    // Each of the three accepted logins is reported once.
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "login", "login", "login" }));

    // An expiry of exactly now is over.
    facebook->setExpirationDate(fnd::Date::now());
    // Validity needs the expiry to be strictly later than now.
    EXPECT_FALSE(facebook->isSessionValid());
}

TEST_F(FacebookSessionTest, ReturningErrorsTellCancelledFromFailed)
{
    auto facebook = session();
    // access_denied with no error_code, an address with no parameters, and an empty fragment all
    // count as cancelled. access_denied with an error_code, or any other error, counts as failed.
    for (auto address : { "fb517390286044913://authorize?error=access_denied", "fb517390286044913://authorize", "fb517390286044913://authorize#",
             "fb517390286044913://authorize?error=access_denied&error_code=200", "fb517390286044913://authorize?error=other" })
        EXPECT_TRUE(facebook->handleOpenURL(*fnd::URL::create(address))) << address;
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "cancelled", "cancelled", "cancelled", "failed", "failed" }));
    // No token is stored by any of these.
    EXPECT_FALSE(facebook->accessToken());

    // Pieces are split on "&", then on "=". "b" has no "=" and the empty piece is dropped.
    // "c=x%20y=z" keeps only the decoded second field "x y", and "=v" gives an empty key.
    auto pieces = Facebook::parseURLParams("a=1&&b&c=x%20y=z&=v");
    EXPECT_EQ(pieces, (std::vector<std::pair<std::string, std::string>> { { "a", "1" }, { "c", "x y" }, { "", "v" } }));
}

TEST_F(FacebookSessionTest, LoginGoesToTheApplicationThenTheBrowserThenTheDialog)
{
    auto& application = ui::Application::shared();
    application.setCanOpenScheme("fbauth", true);
    auto facebook = session();
    facebook->authorize({ "publish_stream", "offline_access" });
    ASSERT_EQ(openedURLs().size(), 1u);
    EXPECT_EQ(openedURLs().back(),
        "fbauth://authorize?client_id=517390286044913&type=user_agent&redirect_uri=fbconnect%3A%2F%2Fsuccess&display=touch&sdk=ios"
        "&scope=publish_stream%2Coffline_access");

    // The Facebook application answers that its service is off: the browser instead.
    EXPECT_TRUE(facebook->handleOpenURL(*fnd::URL::create("fb517390286044913://authorize?error=service_disabled_use_browser")));
    ASSERT_EQ(openedURLs().size(), 2u);
    EXPECT_EQ(openedURLs().back(), m_server.url("/dialog/oauth") + "?client_id=517390286044913&type=user_agent"
        "&redirect_uri=fb517390286044913%3A%2F%2Fauthorize&display=touch&sdk=ios&scope=publish_stream%2Coffline_access");

    // Turned off altogether: the in-app login page.
    EXPECT_TRUE(facebook->handleOpenURL(*fnd::URL::create("fb517390286044913://authorize?error=service_disabled")));
    EXPECT_EQ(openedURLs().size(), 2u);
    ASSERT_TRUE(facebook->loginDialog());
    EXPECT_EQ(facebook->loginDialog()->className(), "FBLoginDialog");
    EXPECT_EQ(facebook->loginDialog()->superview(), m_window);
    ASSERT_TRUE(settle([&] { return m_calls.count() == 1; }));
    EXPECT_EQ(m_calls.calls().front().param("redirect_uri"), "fbconnect://success");
    EXPECT_TRUE(m_delegate->events.empty());
}

TEST_F(FacebookSessionTest, SuffixAndMissingMultitaskingChooseTheirRoutes)
{
    ui::Application::shared().setCanOpenScheme("fbauth2", true);
    auto withSuffix = session("free");
    // The suffix is appended directly after the app id in the session's own scheme.
    EXPECT_EQ(withSuffix->getOwnBaseUrl(), "fb517390286044913free://authorize");
    withSuffix->authorize({});
    ASSERT_EQ(openedURLs().size(), 1u);
    // With fbauth2 openable and a suffix set, authorize uses the fbauth2 scheme and adds
    // local_client_id.
    EXPECT_EQ(openedURLs().back(),
        "fbauth2://authorize?client_id=517390286044913&type=user_agent&redirect_uri=fbconnect%3A%2F%2Fsuccess&display=touch&sdk=ios&local_client_id=free");
    // A session with a suffix refuses the return address that lacks it.
    EXPECT_FALSE(withSuffix->handleOpenURL(*fnd::URL::create("fb517390286044913://authorize#access_token=T")));

    // Without multitasking, no URL is opened even though fbauth2 is still openable. The count
    // stays at the one from the suffixed session, and the dialog is used instead.
    ui::Device::current().setMultitaskingSupported(false);
    auto facebook = session();
    facebook->authorize({ "publish_stream" });
    EXPECT_EQ(openedURLs().size(), 1u);
    ASSERT_TRUE(facebook->loginDialog());
    ASSERT_TRUE(settle([&] { return m_calls.count() == 1; }));
    auto call = m_calls.calls().front();
    EXPECT_EQ(call.path, "/dialog/oauth");
    EXPECT_EQ(call.param("scope"), "publish_stream");
    EXPECT_EQ(call.param("client_id"), "517390286044913");

    // The login page gave no lifetime: the token is kept as one that does not expire.
    facebook->fbDialogLogin("T2", nullptr);
    EXPECT_TRUE(facebook->isSessionValid());
    EXPECT_TRUE(facebook->expirationDate()->isEqual(*Facebook::distantFuture()));
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "login" }));
}

TEST_F(FacebookSessionTest, RequestsCarryTheSessionAndAFailureDropsIt)
{
    auto facebook = session();
    logIn(*facebook);
    auto delegate = std::make_shared<RecordingRequestDelegate>();

    auto me = facebook->requestWithGraphPath("me", delegate);
    // The session counts a request while it is in flight and stops counting it once the delegate
    // has been told.
    EXPECT_EQ(facebook->openRequestCount(), 1u);
    ASSERT_TRUE(settle([&] { return delegate->done; }));
    EXPECT_EQ(facebook->openRequestCount(), 0u);
    EXPECT_EQ(me->state(), FBRequest::StateComplete);
    auto call = m_calls.calls().back();
    EXPECT_EQ(call.path, "/me");
    EXPECT_EQ(call.userAgent, "FacebookConnect");
    // Every request carries these four parameters and the "FacebookConnect" user agent.
    for (auto [name, value] : { std::pair { "format", "json" }, { "sdk", "ios" }, { "sdk_version", "2" }, { "access_token", "TOKEN" } })
        EXPECT_EQ(call.param(name), value) << name;
    // The cookie set by /me is now held in the shared store.
    EXPECT_FALSE(fnd::HTTPCookieStorage::shared()->cookies().empty());

    fnd::LogCapture log;
    // Without a "method" entry, requestWithParams returns null and logs the reason.
    EXPECT_FALSE(facebook->requestWithParams(fnd::MutableDictionary::create(), delegate));
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "API Method must be specified" }));
    auto restParams = fnd::MutableDictionary::create();
    restParams->setObjectForKey(fnd::String::create("users.getInfo"), "method");
    delegate->done = false;
    // The method name becomes the path /method/users.getInfo, and the test expects it not to be
    // sent as a parameter.
    facebook->requestWithParams(restParams, delegate);
    ASSERT_TRUE(settle([&] { return delegate->done; }));
    EXPECT_EQ(m_calls.calls().back().path, "/method/users.getInfo");
    EXPECT_EQ(m_calls.calls().back().param("method"), "<absent>");

    auto post = fnd::MutableDictionary::create();
    post->setObjectForKey(fnd::String::create("hello"), "message");
    delegate->done = false;
    // The POST goes out as a multipart body with the fixed boundary, and message is its own part.
    auto feed = facebook->requestWithGraphPath("me/feed", post, "POST", delegate);
    ASSERT_TRUE(settle([&] { return delegate->done; }));
    call = m_calls.calls().back();
    EXPECT_EQ(call.param("message"), "hello");
    EXPECT_EQ(call.contentType, "multipart/form-data; boundary=3i2ndDfv2rTHiSisAbouNdArYfORhtTPEefj3q2f");
    ASSERT_EQ(call.parts.count("message"), 1u);
    EXPECT_EQ(call.parts.find("message")->second.body, "hello");

    // The 190 refusal leaves the request in StateError. The session reports fbSessionInvalidated,
    // forgets the token, empties the cookie store and keeps no request open.
    EXPECT_EQ(feed->state(), FBRequest::StateError);
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "invalidated" }));
    EXPECT_FALSE(facebook->accessToken());
    EXPECT_EQ(facebook->openRequestCount(), 0u);
    EXPECT_TRUE(fnd::HTTPCookieStorage::shared()->cookies().empty());
}
