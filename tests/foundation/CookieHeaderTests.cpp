/*
 * Checks two small foundation behaviours. Cookie records passed to HTTPCookie::requestHeaderFields
 * reach a loopback server as one Cookie field, in the order given, next to other fields set on the
 * same request. The distant-future date prints as the start of the year 4001.
 */
#include "platform/foundation/Date.h"
#include "platform/foundation/HTTPCookie.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLRequest.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

namespace brenzo::testing {
namespace {

TEST(CookieHeader, CookieRecordsTravelAsOneFieldInTheirOrder)
{
    // An empty cookie list gives no header fields at all, not an empty Cookie field.
    EXPECT_TRUE(fnd::HTTPCookie::requestHeaderFields({}).isEmpty());

    LoopbackServer server;
    server.get("/token", [](const LoopbackRequest&, LoopbackResponse& response) { response.setContent("T", "text/plain"); });
    server.start();
    fnd::URLRequest request(fnd::URL::create(server.url("/token")));
    fnd::HTTPCookie session { .name = "SID", .value = "abc", .domain = "127.0.0.1", .path = "/" };
    fnd::HTTPCookie auth { .name = "LSID", .value = "x=y", .domain = "127.0.0.1", .path = "/" };
    auto fields = fnd::HTTPCookie::requestHeaderFields({ session, auth });
    // The returned fields can still be extended, and the server must receive both the added field
    // and the cookies.
    fields.set("Authorization", "GoogleLogin auth=Q");
    request.setAllHTTPHeaderFields(fields);
    fnd::Ref<fnd::HTTPURLResponse> response;
    fnd::Ref<fnd::Error> error;
    ASSERT_TRUE(fnd::URLConnection::sendSynchronousRequest(request, &response, &error));
    auto recorded = server.lastRequest();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->header("Cookie"), "SID=abc; LSID=x=y");
    EXPECT_EQ(recorded->header("Authorization"), "GoogleLogin auth=Q");
}

TEST(DistantFuture, IsTheStartOfTheYear4001)
{
    EXPECT_EQ(fnd::Date::distantFuture()->description(), "4001-01-01 00:00:00 +0000");
    // More than a thousand years of seconds lie ahead, so the date can serve as a deadline that is
    // never reached.
    EXPECT_GT(fnd::Date::distantFuture()->timeIntervalSinceNow(), 60.0 * 60 * 24 * 365 * 1000);
}

}
}
