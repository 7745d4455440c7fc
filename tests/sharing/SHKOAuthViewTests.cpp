/*
 * Tests SHKOAuthView, the web screen that loads an authorization page and tells its delegate when
 * navigation reaches the delegate's callback URL. A fixture runs a loopback server with four
 * routes. One redirects to the callback, one serves a login page, one serves a PIN page, and one
 * stalls until released. A recording delegate counts successes, failures and cancels, and keeps
 * the last parameters and error. Each test drives the main run loop with settle until a condition
 * holds, then drains queued work, so delegate state is read only after loads have stopped.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/String.h"
#include "platform/foundation/URLError.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKOAuthView.h"
#include "sharing/ui/SHKOAuthViewDelegate.h"
#include "support/LoopbackServer.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <atomic>

using brenzo::testing::LoopbackRequest;
using brenzo::testing::LoopbackResponse;
using brenzo::testing::LoopbackServer;
using brenzo::testing::VirtualTime;

namespace {

// Successes and failures arrive through one callback split by its flag. Only the last parameters
// and error are kept, so tests that expect several calls check counts first.
class RecordingAuthorizeDelegate : public SHKOAuthViewDelegate {
public:
    explicit RecordingAuthorizeDelegate(std::string callback)
        : m_callback(fnd::URL::create(callback))
    {
    }

    fnd::Ref<fnd::URL> authorizeCallbackURL() const override { return m_callback; }
    void tokenAuthorizeViewDidFinishWithSuccessQueryParamsError(SHKOAuthView&, bool success, const fnd::Ref<fnd::Dictionary>& queryParams,
        const fnd::Ref<fnd::Error>& error) override
    {
        (success ? successes : failures)++;
        lastQueryParams = queryParams;
        lastError = error;
    }
    void tokenAuthorizeCancelledView(SHKOAuthView&) override { ++cancels; }
    // Empty unless a test sets pinHost, which the PIN test does before opening each view.
    std::string pinPageHost() const override { return pinHost; }

    // Two different marker strings separate "no dictionary was reported" from "the key is
    // missing", so a failed expectation shows which case happened.
    std::string parameter(std::string_view name) const
    {
        return lastQueryParams ? lastQueryParams->stringForKey(name).value_or("<absent>") : "<no parameters>";
    }

    int successes = 0;
    int failures = 0;
    int cancels = 0;
    std::string pinHost;
    fnd::Ref<fnd::Dictionary> lastQueryParams;
    fnd::Ref<fnd::Error> lastError;

private:
    fnd::Ref<fnd::URL> m_callback;
};

class SHKOAuthViewTest : public ::testing::Test {
protected:
    SHKOAuthViewTest()
    {
        // The next_token value is copied into the callback query as the server decodes it. For
        // a%252Fb the test expects the view to report a%2Fb, with no second round of decoding.
        m_server.get("/authorize", [](const LoopbackRequest& request, LoopbackResponse& response) {
            response.setRedirect("http://callback.test/cb?oauth_token=" + request.param("next_token") + "&oauth_verifier=v");
        });
        m_server.get("/page", [](const LoopbackRequest&, LoopbackResponse& response) {
            response.setContent("<html><head><title>Log in</title></head><body><a href='/authorize?next_token=a%252Fb'>Allow</a></body></html>",
                "text/html");
        });
        m_server.get("/pin", [](const LoopbackRequest&, LoopbackResponse& response) {
            response.setContent("<html><body><div id='oauth_pin'>1234</div></body></html>", "text/html");
        });
        // Flags the arrival, then blocks this server thread for up to five seconds, so the view's
        // load stays in flight until another navigation replaces it.
        m_server.get("/slow", [this](const LoopbackRequest&, LoopbackResponse& response) {
            m_slowRequestArrived = true;
            m_server.waitUntilReleased(std::chrono::seconds(5));
            response.setContent("<html></html>", "text/html");
        });
        m_server.start();
    }

    // Frees any handler still blocked in /slow so the server can shut down without waiting out its
    // five seconds.
    ~SHKOAuthViewTest() override { m_server.releaseWaiters(); }

    std::shared_ptr<SHKOAuthView> open(const std::string& path)
    {
        return SHKOAuthView::createWithURLDelegate(fnd::URL::create(m_server.url(path)), m_delegate);
    }

    // Returns false when the run loop's limit given here passes before the condition holds; tests
    // wrap it in ASSERT_TRUE.
    bool settle(const std::function<bool()>& condition)
    {
        return fnd::RunLoop::main().runUntil(condition, 10);
    }

    // Waiting for isLoading alone is not enough: the idle run lets delegate calls posted after the
    // load ends run before any assertion.
    void settleLoads(const SHKOAuthView& view)
    {
        settle([&] { return !view.webView()->isLoading(); });
        fnd::RunLoop::main().runUntilIdle();
    }

    VirtualTime m_time;
    // Atomic because the /slow handler sets it on a server thread while the test polls it on the
    // main run loop.
    std::atomic<bool> m_slowRequestArrived { false };
    LoopbackServer m_server;
    // Tests that need another callback replace this before opening a view, because the view takes
    // the delegate at creation.
    std::shared_ptr<RecordingAuthorizeDelegate> m_delegate = std::make_shared<RecordingAuthorizeDelegate>("http://callback.test/cb");
};

}

TEST_F(SHKOAuthViewTest, RedirectToTheCallbackReportsItsQueryUndecodedWithoutLoadingIt)
{
    // The weak reference shows who keeps the delegate alive. Once the fixture lets go, only the
    // recorder should own it, not the view.
    std::weak_ptr<SHKOAuthViewDelegate> delegate = m_delegate;
    auto view = open("/authorize?next_token=a%252Fb");
    auto recorder = std::exchange(m_delegate, nullptr);
    EXPECT_FALSE(delegate.expired());
    ASSERT_TRUE(settle([&] { return recorder->successes > 0; }));
    settleLoads(*view);

    EXPECT_EQ(recorder->successes, 1);
    EXPECT_EQ(recorder->failures, 0);
    ASSERT_TRUE(recorder->lastQueryParams);
    EXPECT_EQ(recorder->lastQueryParams->count(), 2u);
    EXPECT_EQ(recorder->parameter("oauth_token"), "a%2Fb");
    EXPECT_EQ(recorder->parameter("oauth_verifier"), "v");
    // No page was shown, because the redirect to the callback was intercepted instead of loaded.
    EXPECT_TRUE(view->webView()->shownPages().empty());
    // After a success the view has dropped its delegate, which is why resetting the recorder then
    // expires the weak reference.
    EXPECT_FALSE(view->delegate());
    recorder.reset();
    EXPECT_TRUE(delegate.expired());
}

TEST_F(SHKOAuthViewTest, CallbackWrittenInUpperCaseStillMatches)
{
    // Scheme, host and path are all upper case here, yet the lower-case redirect built by the
    // server still matches.
    m_delegate = std::make_shared<RecordingAuthorizeDelegate>("HTTP://CALLBACK.TEST/CB");
    auto view = open("/page");
    settleLoads(*view);
    EXPECT_EQ(m_delegate->successes, 0);
    ASSERT_EQ(view->webView()->shownPages().size(), 1u);
    EXPECT_EQ(view->webView()->shownPages()[0].title, "Log in");

    // The relative link resolves against the served page, so it reaches the server's /authorize
    // route.
    view->webView()->clickLink("/authorize?next_token=T");
    ASSERT_TRUE(settle([&] { return m_delegate->successes > 0; }));
    EXPECT_EQ(m_delegate->parameter("oauth_token"), "T");
}

TEST_F(SHKOAuthViewTest, PageThatMerelyMentionsTheCallbackIsNotTheCallback)
{
    // The callback appears only inside this page's query, so loading the page must not count as
    // reaching it.
    auto view = open("/page?redirect_uri=http://callback.test/cb?oauth_token=forged");
    settleLoads(*view);
    EXPECT_EQ(m_delegate->successes, 0);
    EXPECT_EQ(view->webView()->shownPages().size(), 1u);

    auto callback = fnd::URL::create("http://callback.test/cb");
    // Host case is ignored.
    EXPECT_TRUE(SHKOAuthView::isCallbackURL(*fnd::URL::create("http://Callback.Test/cb"), *callback));
    // A fragment does not stop the match.
    EXPECT_TRUE(SHKOAuthView::isCallbackURL(*fnd::URL::create("http://callback.test/cb#x"), *callback));
    // A deeper path under the callback path matches.
    EXPECT_TRUE(SHKOAuthView::isCallbackURL(*fnd::URL::create("http://callback.test/cb/more"), *callback));
    // A path that only shares a prefix with the callback, without a segment break, does not.
    EXPECT_FALSE(SHKOAuthView::isCallbackURL(*fnd::URL::create("http://callback.test/cbx?oauth_token=t"), *callback));
    // The host must equal the callback host, not merely start with it.
    EXPECT_FALSE(SHKOAuthView::isCallbackURL(*fnd::URL::create("http://callback.test.evil.example/cb"), *fnd::URL::create("http://callback.test")));
    // Custom schemes are matched the same way.
    EXPECT_TRUE(SHKOAuthView::isCallbackURL(*fnd::URL::create("myapp://oauth?oauth_token=t"), *fnd::URL::create("myapp://oauth")));
}

TEST_F(SHKOAuthViewTest, QueryPiecesNeedExactlyOneEqualsSign)
{
    // "x=" gives an empty value. "flag" has no equals sign and "a=b=c" has two, so both are
    // dropped. The repeated n keeps its last value, which leaves two keys.
    auto parameters = SHKOAuthView::queryParametersOf(*fnd::URL::create("http://callback.test/cb?x=&flag&a=b=c&n=1&n=2"));
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->count(), 2u);
    EXPECT_EQ(parameters->stringForKey("x"), "");
    EXPECT_EQ(parameters->stringForKey("n"), "2");
    EXPECT_FALSE(parameters->objectForKey("flag"));
    EXPECT_FALSE(parameters->objectForKey("a"));

    // A URL with no query gives null, not an empty dictionary.
    EXPECT_FALSE(SHKOAuthView::queryParametersOf(*fnd::URL::create("http://callback.test/cb")));

    m_delegate = std::make_shared<RecordingAuthorizeDelegate>("http://callback.test/cb");
    // Opening the callback URL itself reports success during creation, with null parameters since
    // that URL has no query.
    auto view = SHKOAuthView::createWithURLDelegate(fnd::URL::create("http://callback.test/cb"), m_delegate);
    EXPECT_EQ(m_delegate->successes, 1);
    EXPECT_FALSE(m_delegate->lastQueryParams);
}

TEST_F(SHKOAuthViewTest, PINPageFromTheAPIHostIsAConfigurationFailure)
{
    // A delegate without a PIN page host, or with another host, sees no PIN page.
    auto withoutHost = open("/pin");
    settleLoads(*withoutHost);
    m_delegate->pinHost = "LOCALHOST";
    auto elsewhere = open("/pin");
    settleLoads(*elsewhere);
    EXPECT_EQ(m_delegate->failures, 0);

    // With the server's own address as the PIN host, the oauth_pin page is reported once as a
    // configuration failure.
    m_delegate->pinHost = "127.0.0.1";
    auto view = open("/pin");
    settleLoads(*view);
    ASSERT_EQ(m_delegate->failures, 1);
    ASSERT_TRUE(m_delegate->lastError);
    EXPECT_EQ(m_delegate->lastError->domain(), "sharing");
    EXPECT_EQ(m_delegate->lastError->localizedDescription(),
        "Your SHKTwitter config is incorrect.  You must set your application type to Browser and define a callback url.  "
        "See SHKConfig for more details");
    EXPECT_FALSE(m_delegate->lastQueryParams);
    // Unlike a success, a failure leaves the delegate attached to the view.
    EXPECT_TRUE(view->delegate());
}

TEST_F(SHKOAuthViewTest, ReplacedLoadIsNoFailureButARefusedConnectionIsAndACallbackStillSucceeds)
{
    auto view = open("/slow");
    ASSERT_TRUE(settle([&] { return m_slowRequestArrived.load(); }));
    // Navigating away while /slow is still stalled replaces that load, and the replaced load must
    // not be reported as a failure.
    view->webView()->clickLink("/page");
    settleLoads(*view);
    EXPECT_EQ(m_delegate->failures, 0);

    // Starting and destroying a second server yields a URL on a port where nothing listens, so the
    // next load is refused.
    auto closedPort = std::make_unique<LoopbackServer>();
    closedPort->start();
    auto gone = closedPort->url("/gone");
    closedPort.reset();
    view->webView()->clickLink(gone);
    ASSERT_TRUE(settle([&] { return m_delegate->failures > 0; }));
    ASSERT_TRUE(m_delegate->lastError);
    EXPECT_EQ(m_delegate->lastError->code(), fnd::URLError::CannotConnectToHost);
    EXPECT_TRUE(view->delegate());
    // The spinner stops after a failed load as well as after a finished one.
    EXPECT_FALSE(view->spinner()->isAnimating());

    // After a failure the view still follows navigation and still recognises the callback.
    view->webView()->clickLink(m_server.url("/authorize?next_token=later"));
    ASSERT_TRUE(settle([&] { return m_delegate->successes > 0; }));
    EXPECT_EQ(m_delegate->parameter("oauth_token"), "later");
}

TEST_F(SHKOAuthViewTest, ScreenHasCancelAndASpinnerWhileLoading)
{
    auto view = open("/page");
    auto item = view->navigationItem();
    ASSERT_TRUE(item->leftBarButtonItem());
    EXPECT_EQ(item->leftBarButtonItem()->systemItem(), ui::BarButtonSystemItem::Cancel);
    ASSERT_TRUE(view->spinner());
    EXPECT_TRUE(view->spinner()->isAnimating());
    EXPECT_TRUE(view->spinner()->hidesWhenStopped());
    // The web view is the screen's root view.
    EXPECT_EQ(view->view(), view->webView());
    EXPECT_TRUE(view->webView()->scalesPageToFit());

    settleLoads(*view);
    EXPECT_FALSE(view->spinner()->isAnimating());

    // Sending the Cancel item's action reports a cancel and nothing else.
    item->leftBarButtonItem()->action().send();
    EXPECT_EQ(m_delegate->cancels, 1);
    EXPECT_EQ(m_delegate->successes + m_delegate->failures, 0);
}
