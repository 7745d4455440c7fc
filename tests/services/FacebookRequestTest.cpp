/*
 * Tests FBRequest at three levels: the static URL serializer and multipart body builder, the
 * static JSON reply parser that turns the service's error shapes into fnd::Error, and full loads
 * against a loopback server. The helpers in the anonymous namespace build parameter dictionaries,
 * render a POST body from a request that is never connected, and run the parser into a Reply. The
 * load fixture registers all routes before startServer. Each load records state changes through a
 * key-value observer on "state" and waits with settle until the recording delegate has seen an
 * event other than "loading".
 */
#include "FacebookTestSupport.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/URLError.h"
#include "platform/graphics/Image.h"
#include "services/facebook/FBRequest.h"
#include "services/facebook/Facebook.h"

#include <gtest/gtest.h>

using namespace brenzo::testing;

namespace {

// The multipart delimiter that generatePostBody writes. The expected bodies below are rebuilt from
// it, so it must match the one FBRequest uses.
constexpr std::string_view boundary = "3i2ndDfv2rTHiSisAbouNdArYfORhtTPEefj3q2f";

// Sets each pair in turn on a fresh MutableDictionary. An empty list gives an empty dictionary
// rather than null, which serializeURL treats the same way as null.
fnd::Ref<fnd::MutableDictionary> params(std::vector<std::pair<std::string, fnd::Id>> entries)
{
    auto dictionary = fnd::MutableDictionary::create();
    for (auto& [key, value] : entries)
        dictionary->setObjectForKey(value, key);
    return dictionary;
}

fnd::Id text(std::string_view value)
{
    return fnd::String::create(value);
}

// The request only supplies generatePostBody. It is never connected, so its method and address
// only satisfy the constructor.
std::string bodyOf(fnd::Ref<fnd::MutableDictionary> parameters)
{
    FBRequest request(std::move(parameters), "POST", {}, "http://127.0.0.1/me/photos");
    return std::string(request.generatePostBody()->asStringView());
}

// Keeps the callbacks in order in events. The raw-response callback stores the body without adding
// an event, so a test can check raw alongside "failed".
class RecordingRequestDelegate : public FBRequestDelegate {
public:
    void requestLoading(FBRequest&) override { events.push_back("loading"); }
    void requestDidFailWithError(FBRequest&, const fnd::Ref<fnd::Error>& failure) override
    {
        events.push_back("failed");
        error = failure;
    }
    void requestDidLoad(FBRequest&, const fnd::Id& loaded) override
    {
        events.push_back("loaded");
        result = loaded;
    }
    void requestDidLoadRawResponse(FBRequest&, const fnd::Ref<fnd::Data>& data) override { raw = std::string(data->asStringView()); }

    // True once the last event is "loaded" or "failed". The wait in load relies on "loading"
    // coming first and never last after completion.
    bool finished() const { return !events.empty() && events.back() != "loading"; }

    std::vector<std::string> events;
    fnd::Ref<fnd::Error> error;
    fnd::Id result;
    std::string raw;
};

struct Reply {
    std::string body;
    fnd::Ref<fnd::Error> error;
    fnd::Id result;
};

// Error starts null, so a test can tell whether parseJsonResponse filled it. Result is whatever
// the parser returned.
Reply parse(std::string_view body)
{
    Reply reply { std::string(body), nullptr, nullptr };
    reply.result = FBRequest::parseJsonResponse(*fnd::Data::create(body), &reply.error);
    return reply;
}

}

TEST(FacebookRequestAddressTest, QueryTextEscapesValuesAndKeepsTheSeparatorRules)
{
    // Values are percent-encoded: the space becomes %20.
    EXPECT_EQ(FBRequest::serializeURL("https://graph.example/me", params({ { "a", text("x y") } })), "https://graph.example/me?a=x%20y");
    // An address that already has a query is joined with "&" instead of "?".
    EXPECT_EQ(FBRequest::serializeURL("https://graph.example/me?b=1", params({ { "a", text("x") } })), "https://graph.example/me?b=1&a=x");
    // With no parameters, or a null dictionary, the "?" separator is still appended.
    EXPECT_EQ(FBRequest::serializeURL("https://graph.example/me", params({})), "https://graph.example/me?");
    EXPECT_EQ(FBRequest::serializeURL("https://graph.example/me", nullptr), "https://graph.example/me?");
    // Every reserved character is encoded. Only ~ - . _ pass through, and é is written as its two
    // UTF-8 bytes, %C3%A9.
    EXPECT_EQ(FBRequest::serializeURL("https://g/me", params({ { "q", text("!*'();:@&=+$,/?%#[]~-._é") } })),
        "https://g/me?q=%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D~-._%C3%A9");

    // Pictures and data never go into a query; a GET says it cannot carry them.
    fnd::LogCapture log;
    // Mixes an image and raw Data with two strings. The serializer leaves both binary values out
    // of the query and keeps message and n.
    auto withFile = params({ { "message", text("hi") }, { "picture", solidImage(2, 2, 1, 0, 0) }, { "blob", fnd::Data::create("xyz") }, { "n", text("1") } });
    // With POST the binary values are dropped silently.
    EXPECT_EQ(FBRequest::serializeURL("https://g/me/photos", withFile, "POST"), "https://g/me/photos?message=hi&n=1");
    EXPECT_TRUE(log.lines().empty());
    // Without a method the request counts as a GET, and one warning is logged for each binary
    // value. The picture and the blob give the two lines.
    EXPECT_EQ(FBRequest::serializeURL("https://g/me/photos", withFile), "https://g/me/photos?message=hi&n=1");
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "can not use GET to upload a file", "can not use GET to upload a file" }));
}

TEST(FacebookRequestBodyTest, MultipartBodyPutsTextFirstThenFilesAndAlwaysCloses)
{
    auto picture = solidImage(3, 2, 0, 0, 1);
    auto png = picture->pngRepresentation();
    std::string B(boundary);
    // The picture is listed first, yet the expected body puts the string fields first (message,
    // caption) and the files after them (picture, raw). The CRLF inside the caption is copied
    // without escaping.
    auto body = bodyOf(params({ { "picture", picture }, { "message", text("Café") }, { "raw", fnd::Data::create(std::string_view("\x00\x01", 2)) }, { "caption", text("a\r\nb") } }));
    // Text parts use name=. File parts use filename= and a Content-Type: image/png for images,
    // encoded via pngRepresentation, and content/unknown for Data. Every later part is preceded by
    // CRLF, "--", the boundary and CRLF, and the closing boundary ends in "--" and CRLF.
    std::string expected = "--" + B + "\r\n"
        + "Content-Disposition: form-data; name=\"message\"\r\n\r\nCafé"
        + "\r\n--" + B + "\r\n"
        + "Content-Disposition: form-data; name=\"caption\"\r\n\r\na\r\nb"
        + "\r\n--" + B + "\r\n"
        + "Content-Disposition: form-data; filename=\"picture\"\r\nContent-Type: image/png\r\n\r\n" + std::string(png->asStringView())
        + "\r\n--" + B + "\r\n"
        + "Content-Disposition: form-data; filename=\"raw\"\r\nContent-Type: content/unknown\r\n\r\n" + std::string("\x00\x01", 2)
        + "\r\n--" + B + "--\r\n";
    EXPECT_EQ(body, expected);

    // A single text field yields one part followed directly by the closing delimiter.
    EXPECT_EQ(bodyOf(params({ { "message", text("x") } })), "--" + B + "\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\nx\r\n--" + B + "--\r\n");
    // No parameters at all: the body still ends with its closing delimiter.
    EXPECT_EQ(bodyOf(params({})), "--" + B + "\r\n\r\n--" + B + "--\r\n");
}

TEST(FacebookRequestReplyTest, ReplyRulesTurnServiceErrorsIntoFailures)
{
    // A bare true is wrapped in a dictionary whose "result" is the string "true", with no error.
    auto yes = parse("true");
    ASSERT_TRUE(fnd::as<fnd::Dictionary>(yes.result));
    EXPECT_EQ(fnd::as<fnd::Dictionary>(yes.result)->stringForKey("result"), "true");
    EXPECT_FALSE(yes.error);

    // A bare false gives no result and an error in facebookErrDomain with code 10000 and a fixed
    // error_msg.
    auto no = parse("false");
    EXPECT_FALSE(no.result);
    ASSERT_TRUE(no.error);
    EXPECT_EQ(no.error->domain(), "facebookErrDomain");
    EXPECT_EQ(no.error->code(), 10000);
    EXPECT_EQ(no.error->userInfo()->stringForKey("error_msg"), "This operation can not be completed");

    // An array is returned as-is. An "error" key nested in one of its elements is not inspected.
    auto list = parse("[1,{\"error\":\"inside\"}]");
    EXPECT_TRUE(fnd::as<fnd::Array>(list.result));
    EXPECT_FALSE(list.error);

    // A Graph-style "error" object yields code 10000 and no result. The whole object is kept under
    // userInfo "error", so the service's own code, 190, stays reachable there.
    auto graphError = parse("{\"error\":{\"type\":\"OAuthException\",\"code\":190,\"message\":\"Invalid token\"}}");
    EXPECT_FALSE(graphError.result);
    ASSERT_TRUE(graphError.error);
    EXPECT_EQ(graphError.error->code(), 10000);
    auto detail = graphError.error->userInfo()->objectForKeyAs<fnd::Dictionary>("error");
    ASSERT_TRUE(detail);
    EXPECT_EQ(fnd::as<fnd::Number>(detail->objectForKey("code"))->longLongValue(), 190);

    auto restError = parse("{\"error_code\":190,\"error_msg\":\"Session expired\"}");
    ASSERT_TRUE(restError.error);
    EXPECT_EQ(restError.error->code(), 190);
    EXPECT_EQ(restError.error->userInfo()->stringForKey("error_msg"), "Session expired");
    EXPECT_EQ(parse("{\"error_code\":\"17\"}").error->code(), 17);

    // error_msg or error_reason without an error_code still sets an error with code 10000, while
    // the decoded dictionary is also returned. Callers must therefore check the error, not only
    // the result.
    auto decodedButFailed = parse("{\"id\":\"1\",\"error_msg\":\"x\"}");
    EXPECT_TRUE(decodedButFailed.result);
    ASSERT_TRUE(decodedButFailed.error);
    EXPECT_EQ(decodedButFailed.error->code(), 10000);
    EXPECT_TRUE(parse("{\"id\":\"1\",\"error_reason\":\"user_denied\"}").error);

    auto plain = parse("{\"id\":\"42\",\"name\":\"Ann\"}");
    EXPECT_FALSE(plain.error);
    EXPECT_EQ(fnd::as<fnd::Dictionary>(plain.result)->stringForKey("name"), "Ann");

    // Text that is not JSON gives neither a result nor an error. The load test below shows such a
    // body reaching the delegate as raw Data.
    auto html = parse("<html><body>Down</body></html>");
    EXPECT_FALSE(html.result);
    EXPECT_FALSE(html.error);
    // A null error pointer is accepted, and false still produces no result.
    EXPECT_FALSE(FBRequest::parseJsonResponse(*fnd::Data::create("false"), nullptr));
}

// m_server covers an HTML 200, a plain-text 500, a JSON 400 and a JSON /me. m_elsewhere is a
// second server that answers any GET or POST; it serves as the redirect target, and its request
// count shows it was never reached.
class FacebookRequestLoadTest : public FacebookTest {
protected:
    FacebookRequestLoadTest()
    {
        // answer captures status, body and type by value, so each route keeps its own reply after
        // this constructor returns.
        auto answer = [](int status, std::string body, std::string type) {
            return [status, body, type](const LoopbackRequest&, LoopbackResponse& response) {
                response.status = status;
                response.setContent(body, type);
            };
        };
        m_server.get("/ok-html", answer(200, "<html>fine</html>", "text/html"));
        m_server.get("/down", answer(500, "Internal error", "text/plain"));
        m_server.get("/bad-json", answer(400, "{\"error\":{\"code\":190}}", "application/json"));
        m_server.get("/me", answer(200, "{\"id\":\"7\"}", "application/json"));
        m_elsewhere.get(".*", answer(200, "{\"id\":\"elsewhere\"}", "application/json"));
        m_elsewhere.post(".*", answer(200, "{\"id\":\"elsewhere\"}", "application/json"));
        // The moved handler builds its target from m_elsewhere.url, so m_elsewhere is started
        // here, before m_server can receive any request.
        m_elsewhere.start();
        auto moved = [this](const LoopbackRequest& request, LoopbackResponse& response) {
            // POST is redirected with 307, which keeps the method, and GET with 302. Both must
            // still end as failures.
            response.setRedirect(m_elsewhere.url("/me/feed"), request.method == "POST" ? 307 : 302);
        };
        m_server.get("/moved", moved);
        m_server.post("/moved", moved);
        startServer();
    }

    // Sends x=1 to path on m_server unless base is given. The state observer captures a plain
    // pointer rather than the shared_ptr, and its token is kept in m_observer, so observation
    // continues after load returns; the next load replaces it.
    std::shared_ptr<FBRequest> load(const std::string& path, std::string base = {}, std::string method = "GET")
    {
        auto request = FBRequest::getRequestWithParams(params({ { "x", text("1") } }), method, m_delegate, (base.empty() ? m_server.url("") : base) + path);
        m_observer = request->addObserverForKey("state", [this, raw = request.get()](std::string_view, fnd::KeyValueChange change) {
            if (change == fnd::KeyValueChange::DidChange)
                m_states.push_back(raw->state());
        });
        request->connect();
        // A timeout reports the path, so a failing call can be identified.
        EXPECT_TRUE(settle([&] { return m_delegate->finished(); })) << path;
        return request;
    }

    LoopbackServer m_elsewhere;
    std::shared_ptr<RecordingRequestDelegate> m_delegate = std::make_shared<RecordingRequestDelegate>();
    // Every state reported after a change. The tests expect {1, 2} for a load that succeeded and
    // {1, 3} for one that failed.
    std::vector<uint32_t> m_states;
    fnd::ObserverToken m_observer;
};

TEST_F(FacebookRequestLoadTest, HtmlWithStatus200IsDeliveredRaw)
{
    // An HTML 200 is not JSON and carries no error, so the raw Data is delivered as the loaded
    // result.
    auto request = load("/ok-html");
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "loading", "loaded" }));
    auto data = fnd::as<fnd::Data>(m_delegate->result);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->asStringView(), "<html>fine</html>");
    EXPECT_EQ(m_states, (std::vector<uint32_t> { 1, 2 }));
    EXPECT_FALSE(request->loading());
}

TEST_F(FacebookRequestLoadTest, ErrorStatusWithoutJsonErrorFailsWithTheStatus)
{
    // A 500 whose body is not JSON fails with the HTTP status as its code. The raw body is still
    // handed to the delegate.
    load("/down");
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "loading", "failed" }));
    ASSERT_TRUE(m_delegate->error);
    EXPECT_EQ(m_delegate->error->domain(), "facebookErrDomain");
    EXPECT_EQ(m_delegate->error->code(), 500);
    EXPECT_EQ(m_delegate->raw, "Internal error");
    EXPECT_EQ(m_states, (std::vector<uint32_t> { 1, 3 }));

    // A fresh delegate and cleared states keep the second load's record apart from the first.
    m_delegate = std::make_shared<RecordingRequestDelegate>();
    m_states.clear();
    // A 400 with a JSON error fails with the parsed error, code 10000, instead of the status 400.
    load("/bad-json");
    ASSERT_TRUE(m_delegate->error);
    EXPECT_EQ(m_delegate->error->code(), 10000);
    EXPECT_TRUE(m_delegate->error->userInfo()->objectForKey("error"));
    EXPECT_EQ(m_states, (std::vector<uint32_t> { 1, 3 }));
}

TEST_F(FacebookRequestLoadTest, ARedirectToAnotherSiteIsAFailureNotItsAnswer)
{
    // Each method fails with a platform URL error, whatever redirect code it received.
    for (std::string method : { "GET", "POST" }) {
        m_delegate = std::make_shared<RecordingRequestDelegate>();
        load("/moved", {}, method);
        EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "loading", "failed" })) << method;
        ASSERT_TRUE(m_delegate->error) << method;
        EXPECT_EQ(m_delegate->error->domain(), fnd::URLError::domain);
    }
    // Neither redirect reached the other server.
    EXPECT_EQ(m_elsewhere.requestCount(), 0u);
}

TEST_F(FacebookRequestLoadTest, RefusedConnectionReportsThePlatformError)
{
    // closedPort gives a port with no listener, so the connection is refused and the platform
    // error is passed on unchanged.
    load("/me", "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()));
    ASSERT_TRUE(m_delegate->error);
    EXPECT_EQ(m_delegate->error->domain(), fnd::URLError::domain);
    EXPECT_EQ(m_states, (std::vector<uint32_t> { 1, 3 }));
}
