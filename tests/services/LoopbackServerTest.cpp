#include "support/LoopbackServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

using namespace brenzo::testing;

TEST(LoopbackServerTest, AHandlerSeesTheRequestAsSentAndItsAnswerReachesTheClient)
{
    LoopbackServer server;
    server.get(R"(/items/(\d+))", [](const LoopbackRequest& request, LoopbackResponse& response) {
        response.status = request.matches == std::vector<std::string> { "/items/42", "42" } ? 201 : 500;
        response.setHeader("X-Answer", request.header("x-question").value_or("none") + " " + request.param("q") + "|" + request.param("missing"));
        // A field that would split the answer's head is not sent.
        response.setHeader("X-Split", "a\r\nX-Injected: b");
        response.setContent("first", "text/plain");
        response.setContent("second", "application/json");
    });
    server.post("/moved", [](const LoopbackRequest&, LoopbackResponse& response) { response.setRedirect("/elsewhere", 200); });
    server.start();

    httplib::Client client("127.0.0.1", server.port());
    auto answer = client.Get("/items/42?q=a%20b%26c", { { "X-Question", "asked" } });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 201);
    EXPECT_EQ(answer->get_header_value("X-Answer"), "asked a b&c|");
    EXPECT_FALSE(answer->has_header("X-Split"));
    EXPECT_FALSE(answer->has_header("X-Injected"));
    EXPECT_EQ(answer->body, "second");
    EXPECT_EQ(answer->get_header_value_count("Content-Type"), 1u);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");

    auto recorded = server.lastRequest();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->path, "/items/42");
    EXPECT_EQ(recorded->target, "/items/42?q=a%20b%26c");
    EXPECT_EQ(recorded->query, "q=a%20b%26c");
    EXPECT_EQ(recorded->header("X-QUESTION"), "asked");
    EXPECT_FALSE(recorded->header("X-Absent"));

    // A redirect with a status that is no redirect's goes out as 302.
    auto moved = client.Post("/moved", "", "text/plain");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 302);
    EXPECT_EQ(moved->get_header_value("Location"), "/elsewhere");
    EXPECT_EQ(server.requestCount(), 2u);
}

}
