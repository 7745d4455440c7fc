/*
 * Checks how redirects are handled when they lead to another origin, using two loopback servers on
 * different ports of one host. The first server answers `/redirect/<status>?to=<target>` with that
 * status and a Location of the target. Both servers echo the method and body at `/landing`, so a
 * test can see what reached each one. The tests cover several cases: a 307 or 308 that would carry
 * a body elsewhere is refused, and credentials and cookies are dropped on a cross-origin 302. A
 * request may also forbid every cross-origin redirect. Finally, origin comparison itself is
 * checked on URLs and on `refusalOfRedirect`.
 */
#include "LoadRecorder.h"

#include "platform/foundation/HTTPCookieStorage.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

using namespace fnd;
using brenzo::testing::LoadRecorder;
using brenzo::testing::LoopbackRequest;
using brenzo::testing::LoopbackResponse;
using brenzo::testing::LoopbackServer;
using brenzo::testing::requestFor;

namespace {

// The body of every POST here; `/landing` echoes it back, which shows whether it arrived.
constexpr std::string_view passwordBody = "user=ada&password=s3cret";

// A site that sends every request on to the address its path names, with the status its path
// names ("/redirect/307?to=..."), and a second site on another port of the same host: another
// origin, which records whatever reaches it.
class RedirectOriginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main();
        // Stored cookies are cleared so that none from an earlier test is attached, which would
        // upset the Cookie header check.
        HTTPCookieStorage::shared()->deleteAllCookies();
        auto redirect = [](const LoopbackRequest& request, LoopbackResponse& response) {
            // The status comes from the digits in the path. For example, "/redirect/307?to=X"
            // gives status 307 with Location X.
            response.status = std::stoi(request.matches[1]);
            response.setHeader("Location", request.param("to"));
            response.setContent("moved", "text/plain");
        };
        m_site.get(R"(/redirect/(\d+))", redirect);
        // POST is routed too, so a POST can be redirected with 307 or 308.
        m_site.post(R"(/redirect/(\d+))", redirect);
        auto echo = [](const LoopbackRequest& request, LoopbackResponse& response) {
            // A request with no body echoes as "GET ", with the trailing space.
            response.setContent(request.method + " " + request.body, "text/plain");
        };
        // Only the first server has the redirect routes; the other one only lands and records.
        for (auto* server : { &m_site, &m_elsewhere }) {
            server->get("/landing", echo);
            server->post("/landing", echo);
            server->start();
        }
    }

    // The target is appended as it stands to `?to=`. redirectVia(302, t) gives the first server's
    // "/redirect/302?to=" followed by t.
    std::string redirectVia(int status, const std::string& target) { return m_site.url("/redirect/" + std::to_string(status) + "?to=" + target); }

    static URLRequest post(const std::string& address)
    {
        auto request = requestFor(address);
        request.setHTTPMethod("POST");
        request.setHTTPBody(Data::create(passwordBody));
        return request;
    }

    LoopbackServer m_site;
    LoopbackServer m_elsewhere;
};

}

TEST_F(RedirectOriginTest, ABodyIsNeverSentOnToAnotherOrigin)
{
    // 307 and 308 keep the method and body, so a cross-origin target must be refused for both.
    for (int status : { 307, 308 }) {
        auto recorder = brenzo::testing::load(post(redirectVia(status, m_elsewhere.url("/landing"))));
        EXPECT_FALSE(recorder->finished) << status;
        EXPECT_EQ(recorder->errorCode(), URLError::RedirectWithBodyToOtherOrigin) << status;
        EXPECT_EQ(recorder->error->localizedDescription(), "The server sent the request on to another site; what it carried was not sent there.");
        // The failing URL is the redirect's target, not the URL first requested.
        EXPECT_EQ(recorder->error->userInfo()->stringForKey(URLError::failingURLStringKey), m_elsewhere.url("/landing"));
    }
    // A 302 after a POST becomes a GET without the body, which a browser may follow anywhere.
    auto recorder = brenzo::testing::load(post(redirectVia(302, m_elsewhere.url("/landing"))));
    EXPECT_TRUE(recorder->finished);
    EXPECT_EQ(recorder->body, "GET ");
    // Only the 302's GET has reached the other server by this point.
    ASSERT_EQ(m_elsewhere.requestCount(), 1u) << "the 307 and 308 never reached the other site";
    EXPECT_EQ(m_elsewhere.lastRequest()->body, "");

    // The same site gets the body again on a 307, as the status asks.
    recorder = brenzo::testing::load(post(redirectVia(307, m_site.url("/landing"))));
    EXPECT_EQ(recorder->body, "POST " + std::string(passwordBody));
}

TEST_F(RedirectOriginTest, AnotherPortOfTheSameHostIsAnotherOrigin)
{
    // A GET with no body, so the cross-origin 302 is followed; only the headers it carried are
    // checked.
    auto request = requestFor(redirectVia(302, m_elsewhere.url("/landing")));
    request.setValueForHTTPHeaderField("Basic YWRhOnMzY3JldA==", "Authorization");
    request.setValueForHTTPHeaderField("session=abc", "Cookie");
    auto recorder = brenzo::testing::load(request);
    EXPECT_TRUE(recorder->finished);
    auto reached = m_elsewhere.lastRequest();
    ASSERT_TRUE(reached);
    EXPECT_FALSE(reached->header("Authorization"));
    EXPECT_FALSE(reached->header("Cookie"));

    auto withBody = post(redirectVia(307, m_elsewhere.url("/landing")));
    withBody.setValueForHTTPHeaderField("Basic YWRhOnMzY3JldA==", "Authorization");
    EXPECT_EQ(brenzo::testing::load(withBody)->errorCode(), URLError::RedirectWithBodyToOtherOrigin);
    // Still the one request from the 302 above; the refused 307 added none.
    EXPECT_EQ(m_elsewhere.requestCount(), 1u);

    // On its own origin the request keeps what it carries.
    recorder = brenzo::testing::load([&] {
        auto same = requestFor(redirectVia(302, m_site.url("/landing")));
        same.setValueForHTTPHeaderField("Basic YWRhOnMzY3JldA==", "Authorization");
        return same;
    }());
    EXPECT_EQ(m_site.lastRequest()->header("Authorization"), "Basic YWRhOnMzY3JldA==");
}

TEST_F(RedirectOriginTest, ACallThatMustStayWithItsServiceFailsOnARedirectElsewhere)
{
    auto request = post(redirectVia(302, m_elsewhere.url("/landing")));
    // With this off, any redirect that crosses origins fails, even a 302 that would drop the body.
    request.setAllowsRedirectsToOtherOrigins(false);
    auto recorder = brenzo::testing::load(request);
    EXPECT_EQ(recorder->errorCode(), URLError::RedirectToOtherOrigin);
    EXPECT_FALSE(recorder->response) << "the redirect is not taken for the answer";

    Ref<HTTPURLResponse> response;
    Ref<Error> error;
    auto getRequest = requestFor(redirectVia(301, m_elsewhere.url("/landing")));
    getRequest.setAllowsRedirectsToOtherOrigins(false);
    // The synchronous call keeps the same rule as a delegate-driven load.
    EXPECT_FALSE(URLConnection::sendSynchronousRequest(getRequest, &response, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), URLError::RedirectToOtherOrigin);
    // None of this test's loads reached the other server, including the POST above.
    EXPECT_EQ(m_elsewhere.requestCount(), 0u);

    // Within the service's own origin it is followed.
    auto same = post(redirectVia(307, m_site.url("/landing")));
    same.setAllowsRedirectsToOtherOrigins(false);
    EXPECT_EQ(brenzo::testing::load(same)->body, "POST " + std::string(passwordBody));
}

TEST(URLOrigin, SchemeHostAndPortMakeTheOrigin)
{
    auto origin = [](const char* first, const char* second) { return URL::create(first)->hasSameOrigin(*URL::create(second)); };
    // Host case and the default port 443 do not change the origin.
    EXPECT_TRUE(origin("https://api.example.com/a", "https://API.Example.com:443/b?c"));
    // User info does not count, and port 80 is http's default.
    EXPECT_TRUE(origin("http://user:pw@api.example.com/a", "http://api.example.com:80/"));
    EXPECT_FALSE(origin("https://api.example.com/a", "http://api.example.com/a"));
    EXPECT_FALSE(origin("http://127.0.0.1:8080/", "http://127.0.0.1:8081/"));
    EXPECT_FALSE(origin("http://api.example.com/", "http://api.example.com.evil.example/"));
    // The text before the @ is user info; the real host is the one after it.
    EXPECT_FALSE(origin("http://api.example.com:80@evil.example/", "http://api.example.com/"));

    URLRequest current(URL::create("https://api.example.com/login"));
    current.setHTTPBody(Data::create(passwordBody));
    // The copy keeps the body, so the downgrade from https to http is a cross-origin redirect that
    // carries a body.
    URLRequest downgraded = current;
    downgraded.setURL(URL::create("http://api.example.com/login"));
    ASSERT_TRUE(URLConnection::refusalOfRedirect(current, downgraded));
    EXPECT_EQ(URLConnection::refusalOfRedirect(current, downgraded)->code(), URLError::RedirectWithBodyToOtherOrigin);
}
