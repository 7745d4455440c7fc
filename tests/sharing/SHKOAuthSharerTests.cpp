/*
 * A loopback OAuth 1.0 service that verifies each request's HMAC-SHA1 signature from its own
 * parameters, against which a test sharer runs the request-token, web authorisation, access-token
 * and signed update steps. OAuthService registers handlers on a LoopbackServer whose threads read
 * the Answers under a lock that tests change through answer(). The handlers record problems, the
 * token shown on the authorisation page, the token used for access and the posted statuses. The
 * sharer reaches the service through a global pointer that the fixture sets on construction and
 * clears on destruction, with sharer registration and cookie wiping at both ends. Tests run the
 * main loop until a condition holds, then check paths, delegate events, stored credentials, alerts
 * and cookies.
 */
#include "SharingScreenTest.h"

#include "platform/crypto/Base64.h"
#include "platform/crypto/Digest.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/String.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalPanelRegistry.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/NavigationController.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKOAuthSharer.h"
#include "sharing/ui/SHKSharerDelegate.h"
#include "sharing/oauth/OAAsynchronousDataFetcher.h"
#include "sharing/oauth/OAConsumer.h"
#include "sharing/oauth/OAMutableURLRequest.h"
#include "sharing/oauth/OAToken.h"
#include "sharing/ui/SHKActivityIndicator.h"
#include "sharing/ui/SHKOAuthView.h"
#include "support/HttpForm.h"
#include "support/LoopbackServer.h"

#include <algorithm>
#include <map>
#include <mutex>

using brenzo::testing::LoopbackRequest;
using brenzo::testing::LoopbackResponse;
using brenzo::testing::LoopbackServer;
using brenzo::testing::SharingScreenTest;

namespace {

// The service's side of OAuth 1.0, written from the RFC rather than from the client: parameters
// of the header and of a form body, each percent-encoded, sorted by name then value.
std::string serviceEncode(std::string_view text)
{
    // Letters, digits and -._~ pass through; every other byte becomes % and two uppercase hex
    // digits, from the high nibble (byte >> 4) and the low nibble (byte & 15). For example, '+'
    // (0x2B) gives "%2B" and a space gives "%20".
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    // Reading bytes as unsigned char keeps isalnum's argument and the shifts non-negative for
    // bytes above 127.
    for (unsigned char byte : text) {
        if (std::isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            encoded += static_cast<char>(byte);
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 15];
        }
    }
    return encoded;
}

using ParameterList = std::vector<std::pair<std::string, std::string>>;

// The header's fields; the test server hands it over with its escapes already replaced.
ParameterList headerParameters(const std::string& header)
{
    ParameterList fields;
    // Anything not starting with "OAuth " yields no fields, which makes the signature check fail.
    if (header.rfind("OAuth ", 0) != 0)
        return fields;
    // Six is the length of "OAuth ". Each name="value" pair is then taken verbatim, so OAuth
    // a="1", b="2" gives {a,1},{b,2}.
    size_t position = 6;
    while (position < header.size()) {
        auto equals = header.find("=\"", position);
        auto close = header.find('"', equals + 2);
        if (equals == std::string::npos || close == std::string::npos)
            break;
        fields.emplace_back(header.substr(position, equals - position), header.substr(equals + 2, close - equals - 2));
        position = close + 1;
        // Skips the comma and spaces between pairs; parsing stops at the first pair without =" or
        // a closing quote.
        while (position < header.size() && (header[position] == ',' || header[position] == ' '))
            ++position;
    }
    return fields;
}

// Returns the first match, or an empty string, so a missing field and an empty one look the same
// to callers.
std::string fieldOf(const ParameterList& fields, std::string_view name)
{
    for (auto& [field, value] : fields) {
        if (field == name)
            return value;
    }
    return {};
}

// What one request of the service was signed with, and whether the signature holds.
struct SignedCall {
    bool valid = false;
    std::string token;
    std::string timestamp;
};

SignedCall checkSignature(const LoopbackRequest& request, const std::string& address, const std::string& consumerSecret,
    const std::string& tokenSecret)
{
    auto fields = headerParameters(request.header("Authorization").value_or(""));
    ParameterList signedParameters;
    for (auto& field : fields) {
        // realm and the signature itself are not part of what is signed.
        if (field.first != "realm" && field.first != "oauth_signature")
            signedParameters.push_back(field);
    }
    // Form body fields are signed only when the body is declared as a URL-encoded form; other
    // bodies add nothing.
    if (request.header("Content-Type").value_or("") == "application/x-www-form-urlencoded") {
        for (auto& [name, value] : brenzo::testing::decodeForm(request.body))
            signedParameters.emplace_back(name, value);
    }
    std::vector<std::pair<std::string, std::string>> encoded;
    for (auto& [name, value] : signedParameters)
        encoded.emplace_back(serviceEncode(name), serviceEncode(value));
    // Pairs are sorted after encoding, by encoded name and then by encoded value.
    std::sort(encoded.begin(), encoded.end());
    std::string joined;
    for (auto& [name, value] : encoded)
        joined += (joined.empty() ? "" : "&") + name + "=" + value;

    // Base string: METHOD&enc(URL)&enc(joined parameters), with the joined string encoded a second
    // time.
    auto baseString = request.method + "&" + serviceEncode(address) + "&" + serviceEncode(joined);
    // With no token, as on the request-token call, the key is "CS&".
    auto key = serviceEncode(consumerSecret) + "&" + serviceEncode(tokenSecret);
    auto expected = crypto::base64Encode(crypto::hmacSha1(key, baseString));
    // Valid only when a signature was sent and matches, so an absent signature never equals an
    // empty expectation.
    return { !fieldOf(fields, "oauth_signature").empty() && fieldOf(fields, "oauth_signature") == expected, fieldOf(fields, "oauth_token"),
        fieldOf(fields, "oauth_timestamp") };
}

// Plays a service with the OAuth 1.0 login on 127.0.0.1: its authorisation page is served as
// "localhost" so that its cookies can be told apart from the API's.
class OAuthService {
public:
    // The sharer's init uses the same key and secret, so the signatures agree unless a test
    // changes secretOfConsumer.
    static constexpr std::string_view consumerKey = "CK";
    static constexpr std::string_view consumerSecret = "CS";
    // No handler serves this address; in the whole-dance test the flow goes from the allow
    // redirect straight to the access token.
    static constexpr std::string_view callback = "http://callback.test/done";

    OAuthService()
    {
        m_server.post("/oauth/request_token", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            std::lock_guard guard(m_lock);
            // The cookie is set on the API host before verification, so it appears even when the
            // signature fails.
            response.setHeader("Set-Cookie", "api=1; Path=/");
            // Signed with the consumer secret alone; a token on this call is recorded as a
            // problem.
            auto call = verify(request, "/oauth/request_token", "", response);
            if (!call.token.empty())
                m_problems.push_back("request token asked with a token");
            // verify has already written the 401 answer.
            if (!call.valid)
                return;
            response.status = m_answers.requestTokenStatus;
            response.setContent(m_answers.requestTokenReply, "text/plain");
        });
        m_server.get("/oauth/authorize", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            std::lock_guard guard(m_lock);
            // Recorded as the server decoded it, which lets a test compare it with the token the
            // service gave out.
            m_authorizedToken = request.param("oauth_token");
            // This cookie belongs to the localhost web host, which the logout test expects to be
            // cleared.
            response.setHeader("Set-Cookie", "login=secret; Path=/");
            response.setContent("<html><head><title>Allow?</title></head><body><a href='/oauth/allow'>Allow</a></body></html>", "text/html");
        });
        m_server.get("/oauth/allow", [this](const LoopbackRequest&, LoopbackResponse& response) {
            std::lock_guard guard(m_lock);
            response.setRedirect(std::string(callback) + "?" + m_answers.callbackQuery);
        });
        m_server.post("/oauth/access_token", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            std::lock_guard guard(m_lock);
            // In the normal dance the request token's secret RTS signs this call; when refreshing,
            // the stored access secret ATS does.
            auto secret = m_answers.refreshing ? std::string("ATS") : std::string("RTS");
            auto call = verify(request, "/oauth/access_token", secret, response);
            // Recorded before the validity check, so a rejected call still shows which token it
            // carried.
            m_accessTokenAskedWith = call.token;
            if (!call.valid)
                return;
            response.status = m_answers.accessTokenStatus;
            response.setContent(m_answers.accessTokenReply, "text/plain");
        });
        m_server.post("/update", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            std::lock_guard guard(m_lock);
            // Updates must be signed with ATS and carry token AT; a wrong token is recorded but
            // still accepted.
            auto call = verify(request, "/update", "ATS", response);
            if (!call.valid)
                return;
            if (call.token != "AT")
                m_problems.push_back("update signed with token " + call.token);
            m_updates.push_back(request.param("status"));
            response.setContent("{}", "application/json");
        });
        // Routes are registered before the server starts taking requests.
        m_server.start();
    }

    std::string apiURL(const std::string& path) const { return m_server.url(path); }
    // Same server and port as apiURL, but under another host name, so the cookie store keeps the
    // two apart.
    std::string webURL(const std::string& path) const { return "http://localhost:" + std::to_string(m_server.port()) + path; }

    std::vector<std::string> problems() const
    {
        std::lock_guard guard(m_lock);
        return m_problems;
    }
    std::vector<std::string> paths() const
    {
        std::vector<std::string> paths;
        // Reads the server's own request log, not state guarded by m_lock.
        for (auto& request : m_server.requests())
            paths.push_back(request.method + " " + request.path);
        return paths;
    }

    std::string authorizedToken() const
    {
        std::lock_guard guard(m_lock);
        return m_authorizedToken;
    }
    std::string accessTokenAskedWith() const
    {
        std::lock_guard guard(m_lock);
        return m_accessTokenAskedWith;
    }
    std::vector<std::string> updates() const
    {
        std::lock_guard guard(m_lock);
        return m_updates;
    }

    // What the service answers.
    struct Answers {
        int requestTokenStatus = 200;
        // Token and verifier are escaped here; the tests expect the decoded form "RT+1/&" on the
        // page and in the sharer.
        std::string requestTokenReply = "oauth_token=RT%2B1%2F%26&oauth_token_secret=RTS&oauth_callback_confirmed=true";
        std::string callbackQuery = "oauth_token=RT%2B1%2F%26&oauth_verifier=V";
        int accessTokenStatus = 200;
        std::string accessTokenReply = "oauth_token=AT&oauth_token_secret=ATS&oauth_session_handle=SH";
        // Chooses which token secret the access-token handler expects.
        bool refreshing = false;
        // The consumer secret the service knows.
        std::string secretOfConsumer { consumerSecret };
    };
    // Changes the answers under the lock that the server's threads read them with.
    template<typename Change>
    void answer(Change&& change)
    {
        std::lock_guard guard(m_lock);
        change(m_answers);
    }

private:
    // Answers 401 itself when the signature does not hold.
    SignedCall verify(const LoopbackRequest& request, const std::string& path, const std::string& tokenSecret, LoopbackResponse& response)
    {
        // Reads m_answers and writes m_problems, so callers must hold m_lock, as every handler
        // does.
        auto call = checkSignature(request, m_server.url(path), m_answers.secretOfConsumer, tokenSecret);
        if (!call.valid) {
            m_problems.push_back("bad signature on " + path + ": " + request.header("Authorization").value_or(""));
            response.status = 401;
            response.setContent("oauth_problem=signature_invalid", "text/plain");
        }
        return call;
    }

    // Mutable so the const getters can lock it.
    mutable std::mutex m_lock;
    Answers m_answers;
    std::vector<std::string> m_problems;
    std::string m_authorizedToken;
    std::string m_accessTokenAskedWith;
    std::vector<std::string> m_updates;
    // Declared last, so it is built after and destroyed before the state its handlers use.
    LoopbackServer m_server;
};

OAuthService*& currentService()
{
    // The sharer's init and send dereference this, so it must be set before any sharer is made.
    static OAuthService* service = nullptr;
    return service;
}

class LoopbackOAuthSharer : public SHKOAuthSharer {
public:
    // Used both to unregister the class in the fixture's destructor and as the sharer's name.
    static constexpr std::string_view sharerClassName = "LoopbackOAuthSharer";
    static std::string sharerTitle() { return "Loopback Service"; }
    static bool canShareText() { return true; }

    bool send() override
    {
        // The update is signed with the consumer and the current access token.
        auto request = OAMutableURLRequest::createWithURL(fnd::URL::create(currentService()->apiURL("/update")), consumer(), accessToken(),
            std::nullopt, signatureProvider());
        request->setHTTPMethod("POST");
        request->setParameters({ OARequestParameter::requestParameterWithNameValue("status", item()->text().value_or("")) });
        // The callbacks hold this pointer, which keeps the sharer alive until the fetch ends.
        auto self = sharedAs<LoopbackOAuthSharer>();
        OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(
            request,
            [self](OAServiceTicket& ticket, const fnd::Ref<fnd::Data>&) {
                // A non-success answer is turned into a "rejected" error; transport failures pass
                // their own error on.
                if (ticket.didSucceed())
                    self->sendDidFinish();
                else
                    self->sendDidFailWithError(SHK::error("rejected"));
            },
            [self](OAServiceTicket&, const fnd::Ref<fnd::Error>& error) { self->sendDidFailWithError(error); })
            ->start();
        // Called after the fetch starts; returning true marks the send as begun.
        sendDidStart();
        return true;
    }

    void init() override
    {
        // The base init runs first, then the service's keys and URLs are set.
        SHKOAuthSharer::init();
        auto& service = *currentService();
        setConsumerKey(std::string(OAuthService::consumerKey));
        setSecretKey(std::string(OAuthService::consumerSecret));
        setAuthorizeCallbackURL(fnd::URL::create(OAuthService::callback));
        setRequestURL(fnd::URL::create(service.apiURL("/oauth/request_token")));
        // The authorisation page is on the web host, so its cookie lands under localhost.
        setAuthorizeURL(fnd::URL::create(service.webURL("/oauth/authorize")));
        setAccessURL(fnd::URL::create(service.apiURL("/oauth/access_token")));
    }
};

class RecordingDelegate : public SHKSharerDelegate {
public:
    void sharerStartedSending(SHKSharer&) override { events.push_back("started"); }
    void sharerFinishedSending(SHKSharer&) override { events.push_back("finished"); }
    // Only the description is kept, and an empty one when no error is given; the relogin flag is
    // ignored.
    void sharerFailedWithErrorShouldRelogin(SHKSharer&, const fnd::Ref<fnd::Error>& error, bool) override
    {
        events.push_back("failed: " + (error ? error->localizedDescription() : std::string()));
    }
    void sharerCancelledSending(SHKSharer&) override { events.push_back("cancelled"); }
    // Records an event whether or not authorisation succeeded.
    void sharerAuthDidFinishSuccess(SHKSharer&, bool success) override { events.push_back(success ? "auth yes" : "auth no"); }

    std::vector<std::string> events;
};

class SHKOAuthSharerTest : public SharingScreenTest {
protected:
    SHKOAuthSharerTest()
    {
        // Set before registration so that any sharer made during the test finds the service.
        currentService() = &m_service;
        SHKSharerClass::registerSharer<LoopbackOAuthSharer>();
        // Cookies are wiped so that the domain checks see only this test's cookies.
        fnd::HTTPCookieStorage::shared()->deleteAllCookies();
    }

    // Undoes the constructor in reverse order, so no sharer class outlives the service it points
    // at.
    ~SHKOAuthSharerTest() override
    {
        fnd::HTTPCookieStorage::shared()->deleteAllCookies();
        rt::ClassRegistry::shared().unregisterClass(LoopbackOAuthSharer::sharerClassName);
        currentService() = nullptr;
    }

    std::shared_ptr<LoopbackOAuthSharer> makeSharer(std::string text = "Hello from the board")
    {
        auto sharer = SHKSharer::create<LoopbackOAuthSharer>();
        sharer->setItem(SHKItem::createWithText(std::move(text)));
        sharer->setShareDelegate(m_delegate);
        return sharer;
    }

    bool waitFor(const std::function<bool()>& condition)
    {
        // Runs the main loop until the condition holds or the limit passes, then settles either
        // way.
        bool met = fnd::RunLoop::main().runUntil(condition, 10);
        settle();
        return met;
    }

    // The web view the helper shows, once it is on screen.
    std::shared_ptr<SHKOAuthView> shownAuthorizeView()
    {
        settle();
        // The helper shows the OAuth view inside a navigation controller; anything else gives
        // null.
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(SHK::currentHelper().currentView());
        return navigation ? std::dynamic_pointer_cast<SHKOAuthView>(navigation->topViewController()) : nullptr;
    }

    std::shared_ptr<SHKOAuthView> waitForAuthorizePage()
    {
        std::shared_ptr<SHKOAuthView> view;
        waitFor([&] {
            view = shownAuthorizeView();
            // A page counts only once loading has stopped and at least one page has been shown.
            return view && !view->webView()->isLoading() && !view->webView()->shownPages().empty();
        });
        // May be null, or a view without a page, if the wait timed out.
        return view;
    }

    static std::optional<std::string> stored(std::string_view account)
    {
        // Credentials are stored per account name under the sharer's name.
        return SHK::getAuthValueForKeyForSharer(account, "LoopbackOAuthSharer");
    }

    static std::vector<std::string> cookieDomains()
    {
        std::vector<std::string> domains;
        for (auto& cookie : fnd::HTTPCookieStorage::shared()->cookies())
            domains.push_back(cookie.domain + " " + cookie.name);
        std::sort(domains.begin(), domains.end());
        return domains;
    }

    // Runs a share from the start to the authorisation page and lets the user allow it.
    std::shared_ptr<LoopbackOAuthSharer> shareUpToTheCallback()
    {
        auto sharer = makeSharer();
        sharer->share();
        auto view = waitForAuthorizePage();
        // Without a page, nothing is clicked, so a caller's later wait fails rather than this
        // call.
        if (!view)
            return sharer;
        view->webView()->clickLink("/oauth/allow");
        return sharer;
    }

    OAuthService m_service;
    std::shared_ptr<RecordingDelegate> m_delegate = std::make_shared<RecordingDelegate>();
};

}

TEST_F(SHKOAuthSharerTest, WholeDanceStoresTheTokenSendsSignedAndLogoutForgetsIt)
{
    auto sharer = makeSharer();
    EXPECT_FALSE(sharer->isAuthorized());
    sharer->share();
    // While authorising, the sharer holds the share as its pending action.
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionShare);
    EXPECT_EQ(SHKActivityIndicator::currentIndicator().subMessageLabel()->text(), "Connecting...");

    auto view = waitForAuthorizePage();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->webView()->shownPages().front().title, "Allow?");
    // Reserved characters of the token reach the authorisation page as they were given.
    EXPECT_EQ(m_service.authorizedToken(), "RT+1/&");
    EXPECT_EQ(sharer->requestToken()->key(), "RT+1/&");
    EXPECT_EQ(sharer->requestToken()->secret(), "RTS");

    view->webView()->clickLink("/oauth/allow");
    ASSERT_TRUE(waitFor([&] { return m_service.updates().size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return m_delegate->events.size() >= 3; }));

    // Every step, including the refresh-free access call, must have carried a valid signature.
    EXPECT_TRUE(m_service.problems().empty()) << m_service.problems().front();
    // The access call carried the request token decoded from the service's reply.
    EXPECT_EQ(m_service.accessTokenAskedWith(), "RT+1/&");
    EXPECT_EQ(m_service.updates(), std::vector<std::string> { "Hello from the board" });
    EXPECT_EQ(m_service.paths(), (std::vector<std::string> { "POST /oauth/request_token", "GET /oauth/authorize", "GET /oauth/allow",
                                     "POST /oauth/access_token", "POST /update" }));
    // Authorisation is reported between the start and the finish of the send.
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "started", "auth yes", "finished" }));
    EXPECT_EQ(sharer->authorizeResponseQueryVars()->stringForKey("oauth_verifier"), "V");
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionNone);
    EXPECT_FALSE(SHK::currentHelper().currentView());
    EXPECT_TRUE(alertTexts().empty());

    EXPECT_EQ(stored("accessKey"), "AT");
    EXPECT_EQ(stored("accessSecret"), "ATS");
    EXPECT_EQ(stored("sessionHandle"), "SH");
    // The API host's and the web host's cookies are kept apart.
    EXPECT_EQ(cookieDomains(), (std::vector<std::string> { "127.0.0.1 api", "localhost login" }));

    auto later = makeSharer("Again");
    EXPECT_TRUE(later->isAuthorized());
    EXPECT_EQ(later->accessToken()->sessionHandle(), "SH");

    SHK::setAuthValueForKeyForSharer("joe", "username", "LoopbackOAuthSharer");
    // Logout forgets the token, secret and session handle but keeps other stored values, and
    // clears the web host's login cookie while the API cookie stays.
    SHKSharerClass::of<LoopbackOAuthSharer>().logout();
    EXPECT_FALSE(stored("accessKey"));
    EXPECT_FALSE(stored("accessSecret"));
    EXPECT_FALSE(stored("sessionHandle"));
    EXPECT_EQ(stored("username"), "joe");
    EXPECT_EQ(cookieDomains(), std::vector<std::string> { "127.0.0.1 api" });
    EXPECT_FALSE(makeSharer()->isAuthorized());
    // A sharer that holds its token keeps it until it goes.
    EXPECT_TRUE(later->isAuthorized());
}

TEST_F(SHKOAuthSharerTest, RefusedRequestTokenIsARequestError)
{
    // A different consumer secret makes the first call fail with 401.
    m_service.answer([](auto& answers) { answers.secretOfConsumer = "another secret"; });
    auto sharer = makeSharer();
    sharer->share();
    ASSERT_TRUE(waitFor([] { return !alertTexts().empty(); }));

    // The flow stops at the request token: no page, no delegate events, a single request.
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "Request Error: There was a problem requesting authorization from Loopback Service [Close]" });
    EXPECT_EQ(m_service.problems().size(), 1u);
    EXPECT_EQ(m_service.paths(), std::vector<std::string> { "POST /oauth/request_token" });
    EXPECT_FALSE(shownAuthorizeView());
    EXPECT_TRUE(m_delegate->events.empty());
    // Advancing time lets the activity indicator leave the screen.
    m_time.advance(1);
    EXPECT_FALSE(SHKActivityIndicator::currentIndicator().superview());
}

TEST_F(SHKOAuthSharerTest, RequestTokenReplyWithoutATokenIsARequestError)
{
    // A 200 reply without oauth_token fails in the same way as a refused call.
    m_service.answer([](auto& answers) { answers.requestTokenReply = "oauth_token_secret=RTS"; });
    makeSharer()->share();
    ASSERT_TRUE(waitFor([] { return !alertTexts().empty(); }));
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "Request Error: There was a problem requesting authorization from Loopback Service [Close]" });
    EXPECT_FALSE(shownAuthorizeView());
}

TEST_F(SHKOAuthSharerTest, ProblemInTheCallbackIsAnAuthorizeError)
{
    // oauth_problem in the callback ends the flow before the access token is asked for.
    m_service.answer([](auto& answers) { answers.callbackQuery = "oauth_problem=user_refused&oauth_token=RT"; });
    shareUpToTheCallback();
    ASSERT_TRUE(waitFor([&] { return !m_delegate->events.empty(); }));

    EXPECT_EQ(alertTexts(), std::vector<std::string> { "Authorize Error: There was an error while authorizing [Close]" });
    EXPECT_EQ(m_delegate->events, std::vector<std::string> { "auth no" });
    EXPECT_EQ(m_service.paths().back(), "GET /oauth/allow");
    EXPECT_FALSE(SHK::currentHelper().currentView());
    EXPECT_TRUE(m_service.problems().empty());
}

TEST_F(SHKOAuthSharerTest, FailedWebStepShowsItsErrorAndCancelShowsNothing)
{
    auto sharer = makeSharer();
    sharer->share();
    auto view = waitForAuthorizePage();
    ASSERT_TRUE(view);
    // A web-step failure shows the error's own description.
    sharer->tokenAuthorizeViewDidFinishWithSuccessQueryParamsError(*view, false, nullptr, SHK::error("The page went away"));
    settle();
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "Authorize Error: The page went away [Close]" });
    EXPECT_EQ(m_delegate->events, std::vector<std::string> { "auth no" });

    // Clears the first alert so that the cancel case can be checked for showing none.
    ui::ModalPanelRegistry::shared().resetForTesting();
    m_delegate->events.clear();
    auto again = makeSharer();
    again->share();
    m_time.advance(1);
    view = waitForAuthorizePage();
    ASSERT_TRUE(view);
    // The left bar button cancels the page: no alert, only a failed authorisation.
    view->navigationItem()->leftBarButtonItem()->action().send();
    settle();
    EXPECT_TRUE(alertTexts().empty());
    EXPECT_EQ(m_delegate->events, std::vector<std::string> { "auth no" });
    EXPECT_FALSE(SHK::currentHelper().currentView());
}

TEST_F(SHKOAuthSharerTest, RefusedAccessTokenIsAnAccessErrorEvenForAQuietSharer)
{
    m_service.answer([](auto& answers) { answers.accessTokenStatus = 401; });
    auto sharer = makeSharer();
    // Being quiet does not suppress the access error alert.
    sharer->setQuiet(true);
    sharer->share();
    auto view = waitForAuthorizePage();
    ASSERT_TRUE(view);
    view->webView()->clickLink("/oauth/allow");
    ASSERT_TRUE(waitFor([&] { return !m_delegate->events.empty(); }));

    EXPECT_EQ(alertTexts(), std::vector<std::string> { "Access Error: There was a problem requesting access from Loopback Service [Close]" });
    EXPECT_EQ(m_delegate->events, std::vector<std::string> { "auth no" });
    EXPECT_TRUE(m_service.updates().empty());
    EXPECT_FALSE(stored("accessKey"));
    EXPECT_FALSE(sharer->accessToken());
}

TEST_F(SHKOAuthSharerTest, AccessTokenReplyWithoutASecretIsNoLogin)
{
    // Without a secret the reply counts as no login: nothing is stored and no token is kept.
    m_service.answer([](auto& answers) { answers.accessTokenReply = "oauth_token=AT"; });
    auto sharer = shareUpToTheCallback();
    ASSERT_TRUE(waitFor([&] { return !m_delegate->events.empty(); }));

    EXPECT_EQ(alertTexts(), std::vector<std::string> { "Access Error: There was a problem requesting access from Loopback Service [Close]" });
    EXPECT_EQ(m_delegate->events, std::vector<std::string> { "auth no" });
    EXPECT_FALSE(sharer->accessToken());
    EXPECT_FALSE(stored("accessKey"));
    EXPECT_FALSE(sharer->isAuthorized());
    EXPECT_TRUE(m_service.updates().empty());
}

TEST_F(SHKOAuthSharerTest, StoredKeyWithoutSecretStartsTheWebFlow)
{
    // A stored key without a secret is not enough to be authorised.
    SHK::setAuthValueForKeyForSharer("AT", "accessKey", "LoopbackOAuthSharer");
    auto sharer = makeSharer();
    EXPECT_FALSE(sharer->isAuthorized());
    EXPECT_EQ(sharer->consumer()->key(), "CK");
    sharer->share();
    EXPECT_TRUE(waitForAuthorizePage());
    EXPECT_EQ(m_service.paths().front(), "POST /oauth/request_token");
}

TEST_F(SHKOAuthSharerTest, NewLoginWithoutSessionHandleForgetsThePreviousOne)
{
    SHK::setAuthValueForKeyForSharer("OLD", "sessionHandle", "LoopbackOAuthSharer");
    // This login's reply has no session handle, so the handle stored earlier must be removed.
    m_service.answer([](auto& answers) { answers.accessTokenReply = "oauth_token=AT&oauth_token_secret=ATS"; });
    shareUpToTheCallback();
    ASSERT_TRUE(waitFor([&] { return m_delegate->events.size() == 3; }));

    EXPECT_EQ(stored("accessKey"), "AT");
    EXPECT_FALSE(stored("sessionHandle"));
    auto later = makeSharer();
    ASSERT_TRUE(later->isAuthorized());
    EXPECT_FALSE(later->accessToken()->sessionHandle());
}

TEST_F(SHKOAuthSharerTest, RefreshSignsWithTheAccessTokenAndSendsAgain)
{
    SHK::setAuthValueForKeyForSharer("AT", "accessKey", "LoopbackOAuthSharer");
    SHK::setAuthValueForKeyForSharer("ATS", "accessSecret", "LoopbackOAuthSharer");
    // The access call is now expected to be signed with the stored access secret, and it returns a
    // new session handle.
    m_service.answer([](auto& answers) {
        answers.refreshing = true;
        answers.accessTokenReply = "oauth_token=AT&oauth_token_secret=ATS&oauth_session_handle=NEW";
    });
    auto sharer = makeSharer("Refreshed");
    ASSERT_TRUE(sharer->isAuthorized());

    sharer->refreshToken();
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionRefreshToken);
    // The refresh ends by sending the item, so three delegate events are expected.
    ASSERT_TRUE(waitFor([&] { return m_delegate->events.size() == 3; }));

    EXPECT_TRUE(m_service.problems().empty()) << m_service.problems().front();
    EXPECT_EQ(m_service.accessTokenAskedWith(), "AT");
    EXPECT_EQ(m_service.updates(), std::vector<std::string> { "Refreshed" });
    EXPECT_EQ(stored("sessionHandle"), "NEW");
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionNone);
}
