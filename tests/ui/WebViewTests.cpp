/*
 * Loads pages from local loopback servers into a web view and checks the order of delegate
 * callbacks, the pages shown and the error domains and codes reported. WebViewTest registers
 * routes on two servers, starts them and builds a key window that holds the view.
 * RecordingWebDelegate logs each decision, start, finish and failure, and its ended count is what
 * waitForLoads waits on. The second server serves the target of a redirect to another host.
 */
#include "UITest.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLError.h"
#include "platform/ui/PressFinder.h"
#include "platform/ui/WebPage.h"
#include "platform/ui/WebView.h"
#include "support/LoopbackServer.h"
#include "support/TemporaryDirectory.h"

namespace brenzo::testing {
namespace {

using Log = std::vector<std::string>;

// Logs each navigation as "should", the navigation type as a number, and the URL. It refuses any
// URL that contains refusing when refusing is non-empty, and it refuses link clicks while
// refuseLinks is set.
class RecordingWebDelegate : public ui::WebViewDelegate {
public:
    bool shouldStartLoadWithRequest(ui::WebView&, const fnd::URLRequest& request, ui::WebViewNavigationType type) override
    {
        auto url = request.url()->absoluteString();
        log.push_back("should " + std::to_string(static_cast<int>(type)) + " " + url);
        if (!refusing.empty() && url.find(refusing) != std::string::npos)
            return false;
        return !(refuseLinks && type == ui::WebViewNavigationType::LinkClicked);
    }
    void webViewDidStartLoad(ui::WebView&) override { log.push_back("start"); }
    void webViewDidFinishLoad(ui::WebView& view) override
    {
        // The finish entry carries the page title read through script, so the log shows which page
        // ended.
        log.push_back("finish " + view.stringByEvaluatingJavaScriptFromString("document.title"));
        ++ended;
    }
    void didFailLoadWithError(ui::WebView&, const fnd::Ref<fnd::Error>& error) override
    {
        log.push_back("fail " + error->domain() + " " + std::to_string(error->code()));
        // Finishes and failures both raise ended, so waitForLoads cannot tell them apart; only the
        // log shows which one happened.
        ++ended;
    }
    Log log;
    std::string refusing;
    bool refuseLinks = false;
    int ended = 0;
};

class WebViewTest : public UITest {
protected:
    WebViewTest()
    {
        m_server.get("/page", [](const LoopbackRequest&, LoopbackResponse& response) {
            response.setContent("<html><head><title>Sign in</title></head><body><p>Hello</p><div id=\"oauth_pin\">12<b>34</b></div>"
                                 "<a href=\"/next\">Next page</a><a href=\"http://elsewhere.invalid/\">Away</a></body></html>",
                "text/html; charset=utf-8");
        });
        m_server.get("/next", [](const LoopbackRequest&, LoopbackResponse& response) {
            response.setContent("<title>Next</title>", "text/html");
        });
        m_server.get("/start", [](const LoopbackRequest&, LoopbackResponse& response) { response.setRedirect("/middle"); });
        m_server.get("/middle", [](const LoopbackRequest&, LoopbackResponse& response) { response.setRedirect("/page"); });
        // Redirects to the callback with an escaped slash in the token, so the logged URL must
        // keep that escaping.
        m_server.get("/authorize", [this](const LoopbackRequest&, LoopbackResponse& response) {
            response.setRedirect(m_server.url("/callback?oauth_token=a%2Fb&oauth_verifier=v"));
        });
        m_server.get("/callback", [](const LoopbackRequest&, LoopbackResponse& response) { response.setContent("<title>Callback</title>", "text/html"); });
        // Holds the handler until it is released or ten seconds pass, which keeps the load running
        // for the cancel test.
        m_server.get("/slow", [this](const LoopbackRequest&, LoopbackResponse& response) {
            m_server.waitUntilReleased(std::chrono::seconds(10));
            response.setContent("<title>Slow</title>", "text/html");
        });
        m_server.get("/huge", [](const LoopbackRequest&, LoopbackResponse& response) {
            // A title plus maximumPageLength further bytes is longer than the limit, so loading
            // this page must fail.
            response.setContent("<title>Huge</title>" + std::string(ui::WebView::maximumPageLength, 'x'), "text/html");
        });
        m_elsewhere.get("/welcome", [](const LoopbackRequest&, LoopbackResponse& response) {
            response.setContent("<title>Elsewhere</title>", "text/html");
        });
        m_elsewhere.start();
        m_server.get("/away", [this](const LoopbackRequest&, LoopbackResponse& response) { response.setRedirect(m_elsewhere.url("/welcome")); });
        m_server.start();
        m_window = makeKeyWindow();
        m_view = ui::WebView::create({ 0, 20, 320, 460 });
        m_view->setDelegate(m_delegate);
        m_window->addSubview(m_view);
    }
    // Releases any /slow handler still waiting, so teardown does not sit out the ten-second hold.
    ~WebViewTest() override { m_server.releaseWaiters(); }

    void load(const std::string& path) { m_view->loadRequest(fnd::URLRequest(fnd::URL::create(m_server.url(path)))); }
    void waitForLoads(int count)
    {
        // Runs the main loop until count loads have ended or the limit of 20 runs out, then drains
        // any remaining work before the checks.
        fnd::RunLoop::main().runUntil([&] { return m_delegate->ended >= count; }, 20);
        runUntilIdle();
    }
    std::string url(const std::string& path) { return m_server.url(path); }

    LoopbackServer m_elsewhere;
    LoopbackServer m_server;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ui::WebView> m_view;
    std::shared_ptr<RecordingWebDelegate> m_delegate = std::make_shared<RecordingWebDelegate>();
};

TEST_F(WebViewTest, LoadsAPageAndAnswersScripts)
{
    load("/page");
    // The view reports that it is loading as soon as loadRequest returns.
    EXPECT_TRUE(m_view->isLoading());
    waitForLoads(1);
    // A direct load is logged with type 5, and the decision comes before start.
    EXPECT_EQ(m_delegate->log, (Log { "should 5 " + url("/page"), "start", "finish Sign in" }));
    EXPECT_FALSE(m_view->isLoading());
    // Script results are returned as markup, with or without a trailing semicolon and with either
    // quote style. A missing element, or a statement that yields no value, gives an empty string.
    EXPECT_EQ(m_view->stringByEvaluatingJavaScriptFromString("document.getElementById('oauth_pin').innerHTML"), "12<b>34</b>");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScriptFromString("document.getElementById(\"oauth_pin\").innerHTML;"), "12<b>34</b>");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScriptFromString("document.getElementById('missing').innerHTML"), "");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScriptFromString("document.body.setAttribute('orientation', 90);"), "");
    ASSERT_EQ(m_view->shownPages().size(), 1u);
    EXPECT_EQ(m_view->shownPages()[0].url, url("/page"));
    EXPECT_EQ(m_view->shownPages()[0].title, "Sign in");
    EXPECT_EQ(m_view->shownPages()[0].statusCode, 200);
}

TEST_F(WebViewTest, RedirectsAreOfferedHopByHop)
{
    load("/start");
    waitForLoads(1);
    // Each redirect hop is offered to the delegate after start, while start and finish are logged
    // once for the whole chain. request() then reports the final URL.
    EXPECT_EQ(m_delegate->log, (Log { "should 5 " + url("/start"), "start", "should 5 " + url("/middle"), "should 5 " + url("/page"), "finish Sign in" }));
    EXPECT_EQ(m_view->request().url()->absoluteString(), url("/page"));
    EXPECT_EQ(m_view->shownPages().size(), 1u);
}

TEST_F(WebViewTest, ARefusedRedirectInterruptsTheLoad)
{
    m_delegate->refusing = "/callback";
    load("/authorize");
    waitForLoads(1);
    // Refusing the hop ends the load with a WebKitErrorDomain failure and no finish.
    EXPECT_EQ(m_delegate->log, (Log { "should 5 " + url("/authorize"), "start", "should 5 " + url("/callback?oauth_token=a%2Fb&oauth_verifier=v"),
                                   "fail WebKitErrorDomain 102" }));
    // Nothing late arrives from the abandoned hop, and the callback was never fetched.
    fnd::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(m_delegate->ended, 1);
    EXPECT_TRUE(m_view->shownPages().empty());
    for (auto& request : m_server.requests())
        EXPECT_NE(request.path, "/callback");
}

TEST_F(WebViewTest, RedirectsToAnotherSiteAreFollowedAsABrowserDoes)
{
    load("/away");
    waitForLoads(1);
    // The hop to the other host is offered like any other hop and followed once it is allowed.
    EXPECT_EQ(m_delegate->log, (Log { "should 5 " + url("/away"), "start", "should 5 " + m_elsewhere.url("/welcome"), "finish Elsewhere" }));
}

TEST_F(WebViewTest, APageOverItsLimitFailsToLoad)
{
    load("/huge");
    waitForLoads(1);
    EXPECT_EQ(m_delegate->log.back(), "fail NSURLErrorDomain " + std::to_string(fnd::URLError::DataLengthExceedsMaximum));
    EXPECT_TRUE(m_view->shownPages().empty());
}

TEST_F(WebViewTest, ANewLoadCancelsTheRunningOne)
{
    load("/slow");
    load("/next");
    // Index 3 comes after the decision and start for /slow and the decision for /next. The cancel
    // failure is therefore logged before the new load starts.
    EXPECT_EQ(m_delegate->log.at(3), "fail NSURLErrorDomain -999");
    waitForLoads(2);
    // Releasing the held handler after /next finishes must not add a third ended callback, as the
    // wait below confirms.
    m_server.releaseWaiters();
    EXPECT_EQ(m_delegate->log.back(), "finish Next");
    fnd::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(m_delegate->ended, 2);
}

TEST_F(WebViewTest, LinksArePressedByTheirTextAndOfferedAsTapped)
{
    load("/page");
    waitForLoads(1);
    m_delegate->refuseLinks = true;
    // A pressed link is offered with type 0. Once refused, it never starts loading.
    EXPECT_EQ(ui::PressFinder::press("Away").status, ui::PressFinder::Result::Status::Pressed);
    EXPECT_EQ(m_delegate->log.back(), "should 0 http://elsewhere.invalid/");
    EXPECT_FALSE(m_view->isLoading());

    m_delegate->refuseLinks = false;
    // When allowed, the link load has already started by the time press returns.
    ui::PressFinder::press("Next page");
    EXPECT_EQ(m_delegate->log.back(), "start");
    waitForLoads(2);
    EXPECT_EQ(m_delegate->log.back(), "finish Next");
    EXPECT_TRUE(m_view->canGoBack());
    // Going back offers /page again with type 2, and that decision is logged just before start and
    // finish.
    m_view->goBack();
    waitForLoads(3);
    EXPECT_EQ(m_delegate->log.back(), "finish Sign in");
    EXPECT_EQ(m_delegate->log.at(m_delegate->log.size() - 3), "should 2 " + url("/page"));
}

TEST_F(WebViewTest, FailuresCarryThePlatformCodes)
{
    TemporaryDirectory directory;
    // A file URL for a file that does not exist fails in NSURLErrorDomain.
    m_view->loadRequest(fnd::URLRequest(fnd::URL::fileURL((directory.path() / "missing.html").string())));
    waitForLoads(1);
    EXPECT_EQ(m_delegate->log.back(), "fail NSURLErrorDomain -1100");

    // This custom-scheme URL fails in WebKitErrorDomain rather than NSURLErrorDomain.
    m_view->loadRequest(fnd::URLRequest(fnd::URL::create("fbconnect://success")));
    waitForLoads(2);
    EXPECT_EQ(m_delegate->log.back(), "fail WebKitErrorDomain 101");

    ASSERT_TRUE(fnd::FileManager::writeAtomically(directory.path() / "page.html", std::string_view("<title>From a file</title><a href=\"other.html\">Other</a>")));
    m_view->loadRequest(fnd::URLRequest(fnd::URL::fileURL((directory.path() / "page.html").string())));
    waitForLoads(3);
    EXPECT_EQ(m_delegate->log.back(), "finish From a file");

    // The HTML string loads against the given base URL, which page() then reports as its URL.
    m_view->loadHTMLString("<html><title>Inline</title><body><div id='x'>y</div></body></html>", fnd::URL::create(url("/base/")));
    waitForLoads(4);
    EXPECT_EQ(m_view->stringByEvaluatingJavaScriptFromString("document.getElementById('x').innerHTML"), "y");
    EXPECT_EQ(m_view->page()->url()->absoluteString(), url("/base/"));
}

}
}
