/*
 * Tests SHKRequest against a local HTTP server. A request is created with a URL, an optional body,
 * an owner object and one member function of it, and either starts at once or waits for start().
 * When the exchange ends, the request calls that member, calls it a second time with a failure if
 * the first call throws bad_alloc, and then drops its hold on the owner, which several tests
 * observe through weak pointers. Success needs a 200 or 201 status and a complete reply; the reply
 * bytes, headers, response and error stay readable on the request afterward.
 */
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/String.h"
#include "sharing/core/SHKRequest.h"
#include "sharing/core/SHKXMLResponseParser.h"
#include "platform/foundation/URLError.h"
#include "support/LoopbackServer.h"
#include "support/RawHTTPPeer.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <new>

using brenzo::testing::LoopbackRequest;
using brenzo::testing::LoopbackResponse;
using brenzo::testing::LoopbackServer;
using brenzo::testing::RawHTTPPeer;

namespace {

// The limit handed to runUntil for every wait in this file.
constexpr double patience = 10;

// Stands for a sharer waiting for its request: counts the calls of its finished operation.
class RequestOwner {
public:
    // Copies success and result when called, so the test later reads exactly what the owner heard.
    void sendFinished(SHKRequest& request)
    {
        ++finishedCount;
        success = request.success();
        result = request.getResult();
    }
    // Never handed to a request; its count staying at zero shows that only the chosen member is
    // called.
    void otherFinished(SHKRequest&) { ++otherCount; }

    int finishedCount = 0;
    int otherCount = 0;
    bool success = false;
    std::optional<std::string> result;
};

class SHKRequestTest : public ::testing::Test {
protected:
    SHKRequestTest()
    {
        // POST /status/N answers with status N, an X-Error header naming N, and a text body,
        // except 304, which gets no body.
        m_server.post("/status/(\\d+)", [](const LoopbackRequest& request, LoopbackResponse& response) {
            response.status = std::stoi(request.matches[1]);
            response.setHeader("X-Error", "reason " + request.matches[1]);
            if (response.status != 304)
                response.setContent("reply " + request.matches[1], "text/plain");
        });
        // GET on the same path answers with a different body, so a test can tell which method
        // arrived.
        m_server.get("/status/(\\d+)", [](const LoopbackRequest& request, LoopbackResponse& response) {
            response.status = std::stoi(request.matches[1]);
            response.setContent("got " + request.matches[1], "text/plain");
        });
        m_server.get("/binary", [](const LoopbackRequest&, LoopbackResponse& response) {
            // The explicit length 12 keeps every byte, the escaped ones included, in the string.
            response.setContent(std::string("\xff\xfe\x80 not text", 12), "application/octet-stream");
        });
        m_server.get("/error.xml", [](const LoopbackRequest&, LoopbackResponse& response) {
            response.setContent("<?xml version=\"1.0\"?>\n<hash>\n  <request>/1/statuses/update.xml</request>\n  <error code=\"187\">Status is a duplicate.</error>\n</hash>\n",
                "application/xml");
        });
        m_server.start();
    }

    fnd::Ref<fnd::URL> url(const std::string& path) { return fnd::URL::create(m_server.url(path)); }

    // Spins the main run loop until the condition holds or the patience limit runs out.
    bool waitFor(const std::function<bool()>& condition) { return fnd::RunLoop::main().runUntil(condition, patience); }

    brenzo::testing::VirtualTime m_time;
    LoopbackServer m_server;
};

TEST_F(SHKRequestTest, SendsTheBodyWithItsMethodAndCallsTheChosenOperationOnce)
{
    auto owner = std::make_shared<RequestOwner>();
    // The last argument true starts the request at once.
    auto request = SHKRequest::create(url("/status/201"), std::string("title=Caf\xc3\xa9&note=\xe2\x9c\x93"), owner, &RequestOwner::sendFinished, "POST", true);

    ASSERT_TRUE(waitFor([&] { return owner->finishedCount > 0; }));
    // Runs any leftover work, so a second call, if one were made, would be counted.
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(owner->finishedCount, 1);
    EXPECT_EQ(owner->otherCount, 0);
    EXPECT_TRUE(owner->success);
    EXPECT_EQ(owner->result, "reply 201");

    auto sent = m_server.lastRequest();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->path, "/status/201");
    EXPECT_EQ(sent->body, "title=Caf\xc3\xa9&note=\xe2\x9c\x93");
    // Content-Length counts bytes, each escape being one byte: 9 + 2 + 6 + 3 = 20.
    EXPECT_EQ(sent->header("Content-Length"), "20");

    ASSERT_TRUE(request->response());
    EXPECT_EQ(request->response()->statusCode(), 201);
    // Header lookup ignores case: the server set X-Error.
    EXPECT_EQ(request->headers().value("x-error"), "reason 201");
    // The owner has been released now that its member was called.
    EXPECT_FALSE(request->hasDelegate());
}

TEST_F(SHKRequestTest, SuccessIsStatus200Or201Only)
{
    struct Case {
        int status;
        bool success;
    };
    // Only 200 and 201 count as success; 202, 304, 403 and 500 do not.
    for (auto [status, expected] : { Case { 200, true }, Case { 201, true }, Case { 202, false }, Case { 304, false }, Case { 403, false }, Case { 500, false } }) {
        auto owner = std::make_shared<RequestOwner>();
        auto request = SHKRequest::create(url("/status/" + std::to_string(status)), std::string("a=1"), owner, &RequestOwner::sendFinished, "POST", true);
        ASSERT_TRUE(waitFor([&] { return owner->finishedCount > 0; })) << status;
        EXPECT_EQ(owner->success, expected) << status;
        ASSERT_TRUE(request->response()) << status;
        EXPECT_EQ(request->response()->statusCode(), status);
        // A failed status still leaves its reply to read.
        if (status != 304) {
            EXPECT_EQ(request->getResult(), "reply " + std::to_string(status));
        }
        EXPECT_EQ(request->headers().value("X-Error"), "reason " + std::to_string(status));
    }
}

TEST_F(SHKRequestTest, APostWithoutABodyGoesOutAsAGet)
{
    auto owner = std::make_shared<RequestOwner>();
    // POST is asked for, but there is no body to send.
    SHKRequest::create(url("/status/200"), std::nullopt, owner, &RequestOwner::sendFinished, "POST", true);
    ASSERT_TRUE(waitFor([&] { return owner->finishedCount > 0; }));

    auto sent = m_server.lastRequest();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "GET");
    EXPECT_TRUE(sent->body.empty());
    // The GET route's body confirms which method arrived.
    EXPECT_EQ(owner->result, "got 200");
}

TEST_F(SHKRequestTest, HeaderFieldsReplaceTheRequestsOwnAndWaitForStart)
{
    auto owner = std::make_shared<RequestOwner>();
    // False: the request is built but not sent.
    auto request = SHKRequest::create(url("/status/200"), std::string("x=1"), owner, &RequestOwner::sendFinished, "POST", false);
    fnd::RunLoop::main().runUntilIdle();
    // Nothing reaches the server before start().
    EXPECT_EQ(m_server.requestCount(), 0u);

    // Set before start(); the given Content-Type replaces the one the request would use for its
    // body.
    request->setHeaderFields(fnd::HTTPHeaderFields {
        { "Authorization", "GoogleLogin auth=token" },
        { "Content-Type", "text/plain" },
        { "Cookie", "SID=abc" },
    });
    request->start();
    ASSERT_TRUE(waitFor([&] { return owner->finishedCount > 0; }));

    auto sent = m_server.lastRequest();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->header("Authorization"), "GoogleLogin auth=token");
    EXPECT_EQ(sent->header("Cookie"), "SID=abc");
    EXPECT_EQ(sent->header("Content-Type"), "text/plain");
}

TEST_F(SHKRequestTest, AFailedConnectionEndsWithoutSuccessOrResponse)
{
    auto owner = std::make_shared<RequestOwner>();
    std::weak_ptr<RequestOwner> weakOwner = owner;
    // A port with nothing listening, so the connection fails.
    auto address = fnd::URL::create("http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/nothing");
    auto request = SHKRequest::create(address, std::string("a=1"), owner, &RequestOwner::sendFinished, "POST", true);
    // From here the request holds the only reference to the owner.
    owner = nullptr;
    // The request alone keeps its delegate until the one call.
    EXPECT_FALSE(weakOwner.expired());
    ASSERT_TRUE(waitFor([&] { return !request->hasDelegate(); }));
    EXPECT_TRUE(weakOwner.expired());
    EXPECT_FALSE(request->success());
    EXPECT_FALSE(request->response());
    // The data is empty, not missing.
    EXPECT_EQ(request->data()->length(), 0u);
}

TEST_F(SHKRequestTest, AReplyCutOffAfterASuccessfulStatusIsNoSuccess)
{
    RawHTTPPeer peer([](RawHTTPPeer::Exchange& exchange) {
        exchange.readBody();
        // Promises 40 bytes, sends 6, then resets the connection.
        exchange.send("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n200 OK");
        exchange.reset();
    });
    auto owner = std::make_shared<RequestOwner>();
    auto request = SHKRequest::create(fnd::URL::create(peer.url("/api/authenticate")), std::string("username=ada&password=pw"), owner,
        &RequestOwner::sendFinished, "POST", true);
    ASSERT_TRUE(waitFor([&] { return owner->finishedCount > 0; }));
    EXPECT_FALSE(owner->success);
    ASSERT_TRUE(request->response()) << "the status line came";
    EXPECT_EQ(request->response()->statusCode(), 200);
    ASSERT_TRUE(request->error());
    // The cut-off reply shows up as a lost connection, even though the status line said 200.
    EXPECT_EQ(request->error()->code(), fnd::URLError::NetworkConnectionLost);
}

TEST_F(SHKRequestTest, ADelegateThatRunsOutOfMemoryOnTheReplyHearsOfAFailure)
{
    // Throws bad_alloc only on the successful call, so a second call can be recorded without
    // throwing.
    struct Owner {
        void finished(SHKRequest& request)
        {
            outcomes.push_back(request.success() ? "success" : "failure " + std::to_string(request.error() ? request.error()->code() : 0));
            if (request.success())
                throw std::bad_alloc();
        }
        std::vector<std::string> outcomes;
    };
    auto owner = std::make_shared<Owner>();
    auto request = SHKRequest::create(url("/status/200"), std::string("a=1"), owner, &Owner::finished, "POST", true);
    ASSERT_TRUE(waitFor([&] { return !request->hasDelegate(); }));
    // The first call throws; the request then calls again, reporting NotEnoughMemory.
    EXPECT_EQ(owner->outcomes, (std::vector<std::string> { "success", "failure " + std::to_string(fnd::URLError::NotEnoughMemory) }));
    // After the throw, the request itself no longer counts as a success.
    EXPECT_FALSE(request->success());
}

TEST_F(SHKRequestTest, ARequestWithoutAnAddressFailsAtOnceAndLetsItsDelegateGo)
{
    auto owner = std::make_shared<RequestOwner>();
    std::weak_ptr<RequestOwner> weakOwner = owner;
    // The text does not parse, so create receives a null URL.
    ASSERT_FALSE(fnd::URL::create("not an address"));
    auto request = SHKRequest::create(fnd::URL::create("not an address"), std::string("a=1"), owner, &RequestOwner::sendFinished, "POST", true);
    // The call happens inside create, before it returns.
    EXPECT_EQ(owner->finishedCount, 1);
    EXPECT_FALSE(owner->success);
    EXPECT_FALSE(request->hasDelegate());
    EXPECT_FALSE(request->response());
    owner = nullptr;
    EXPECT_TRUE(weakOwner.expired());

    // Started by hand, after header fields were set, it ends the same way.
    auto second = std::make_shared<RequestOwner>();
    auto unstarted = SHKRequest::create<RequestOwner>(nullptr, std::nullopt, second, &RequestOwner::sendFinished, "GET", false);
    unstarted->setHeaderFields(fnd::HTTPHeaderFields());
    // Setting header fields alone does not trigger the call.
    EXPECT_EQ(second->finishedCount, 0);
    unstarted->start();
    // start() ends it at once and releases the owner.
    EXPECT_EQ(second->finishedCount, 1);
    EXPECT_FALSE(unstarted->hasDelegate());
}

TEST_F(SHKRequestTest, ADelegateWithoutAnOperationHearsNothingAndIsStillLetGo)
{
    auto owner = std::make_shared<RequestOwner>();
    std::weak_ptr<RequestOwner> weakOwner = owner;
    // A null member: there is nothing to call, but the owner is still released.
    auto request = SHKRequest::create<RequestOwner>(url("/status/200"), std::string("a=1"), owner, nullptr, "POST", true);
    owner = nullptr;
    ASSERT_TRUE(waitFor([&] { return !request->hasDelegate(); }));
    EXPECT_TRUE(weakOwner.expired());
    EXPECT_TRUE(request->success());
}

TEST_F(SHKRequestTest, AReplyThatIsNotUTF8HasNoResultText)
{
    auto owner = std::make_shared<RequestOwner>();
    auto request = SHKRequest::create(url("/binary"), std::nullopt, owner, &RequestOwner::sendFinished, "GET", true);
    ASSERT_TRUE(waitFor([&] { return owner->finishedCount > 0; }));
    EXPECT_TRUE(owner->success);
    // A reply that cannot be read as text has no result, while success and data are kept.
    EXPECT_EQ(owner->result, std::nullopt);
    EXPECT_EQ(request->data()->length(), 12u);
}

TEST_F(SHKRequestTest, AnXMLReplyReadsAsAFlatDictionary)
{
    auto owner = std::make_shared<RequestOwner>();
    auto request = SHKRequest::create(url("/error.xml"), std::nullopt, owner, &RequestOwner::sendFinished, "GET", true);
    ASSERT_TRUE(waitFor([&] { return owner->finishedCount > 0; }));

    // The code attribute becomes a key of the error element's dictionary.
    auto error = fnd::as<fnd::Dictionary>(SHKXMLResponseParser::getValueForElementFromResponse("error", request->data()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->stringForKey("code"), "187");
    // Lookup by name reaches elements nested at any depth, and the attribute code as well.
    EXPECT_EQ(fnd::descriptionOf(SHKXMLResponseParser::getValueForElementFromResponse("request", request->data())), "/1/statuses/update.xml");
    EXPECT_EQ(fnd::descriptionOf(SHKXMLResponseParser::getValueForElementFromResponse("code", request->data())), "187");
}

TEST_F(SHKRequestTest, ItsDescriptionHoldsTheBodyButNeverReachesTheLog)
{
    fnd::LogCapture log;
    auto owner = std::make_shared<RequestOwner>();
    auto request = SHKRequest::create(url("/status/403"), std::string("username=joe&password=s3cret"), owner, &RequestOwner::sendFinished, "POST", true);
    ASSERT_TRUE(waitFor([&] { return owner->finishedCount > 0; }));

    // The description carries method, URL, body, status and reply text.
    EXPECT_EQ(request->description(), "method: POST\nurl: " + m_server.url("/status/403") + "\nparams: username=joe&password=s3cret\nresponse: 403 (forbidden)\ndata: reply 403");
    // Even so, the password from the body never shows up in the captured log.
    EXPECT_EQ(log.count("s3cret"), 0u);
}

}
