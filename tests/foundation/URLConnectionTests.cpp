#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/String.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLError.h"

#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

using namespace fnd;
using brenzo::testing::LoopbackRequest;
using brenzo::testing::LoopbackResponse;
using brenzo::testing::LoopbackServer;

namespace {

constexpr double patience = 10;

// Records every callback in order and checks that each came on the main thread.
class RecordingDelegate final : public URLConnectionDelegate {
public:
    std::optional<URLRequest> willSendRequest(URLConnection&, const URLRequest& proposed, const Ref<HTTPURLResponse>& redirectResponse) override
    {
        noteThread();
        events.push_back("redirect " + std::to_string(redirectResponse->statusCode()) + " " + proposed.url()->absoluteString());
        if (redirectDecision)
            return redirectDecision(proposed, redirectResponse);
        return proposed;
    }

    void didReceiveResponse(URLConnection&, const Ref<HTTPURLResponse>& received) override
    {
        noteThread();
        events.push_back("response " + std::to_string(received->statusCode()));
        response = received;
        body.clear();
    }

    void didReceiveData(URLConnection&, const Ref<Data>& data) override
    {
        noteThread();
        if (events.empty() || events.back() != "data")
            events.push_back("data");
        body += data->asStringView();
    }

    void didFinishLoading(URLConnection&) override
    {
        noteThread();
        events.push_back("finish");
        done = true;
    }

    void didFailWithError(URLConnection&, const Ref<Error>& failure) override
    {
        noteThread();
        events.push_back("fail " + std::to_string(failure->code()));
        error = failure;
        done = true;
    }

    std::function<std::optional<URLRequest>(const URLRequest&, const Ref<HTTPURLResponse>&)> redirectDecision;
    std::vector<std::string> events;
    Ref<HTTPURLResponse> response;
    std::string body;
    Ref<Error> error;
    bool done = false;
    bool calledOffMainThread = false;

private:
    void noteThread()
    {
        if (!RunLoop::isMainThread())
            calledOffMainThread = true;
    }
};

URLRequest requestFor(const std::string& address)
{
    auto url = URL::create(address);
    EXPECT_TRUE(url) << address;
    return URLRequest(url);
}

class URLConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunLoop::main();
        HTTPCookieStorage::shared()->deleteAllCookies();
        server.get("/hello", [](const LoopbackRequest&, LoopbackResponse& response) {
            response.setHeader("X-Service", "test");
            response.setContent("Hello", "application/x-greeting; charset=utf-8");
        });
        server.post("/echo", [](const LoopbackRequest& request, LoopbackResponse& response) {
            response.status = 201;
            response.setContent(request.body, "application/octet-stream");
        });
        server.get(R"(/status/(\d+))", [](const LoopbackRequest& request, LoopbackResponse& response) {
            response.status = std::stoi(request.matches[1]);
            response.setContent("status body", "text/plain");
        });
        server.get("/large", [](const LoopbackRequest&, LoopbackResponse& response) {
            response.setContent(std::string(5000, 'z'), "text/plain");
        });
        server.get("/binary", [](const LoopbackRequest&, LoopbackResponse& response) {
            std::string bytes;
            for (int value = 0; value < 256; ++value)
                bytes.push_back(char(value));
            response.setContent(bytes + bytes, "application/octet-stream");
        });
        server.get("/old", [this](const LoopbackRequest&, LoopbackResponse& response) {
            response.setRedirect(server.url("/hello"), 302);
            response.setContent("moved", "text/plain");
        });
        server.post("/old", [](const LoopbackRequest&, LoopbackResponse& response) {
            response.setRedirect("/hello", 302);
        });
        server.get("/loop", [](const LoopbackRequest&, LoopbackResponse& response) {
            response.setRedirect("/loop", 302);
        });
        server.get("/slow", [this](const LoopbackRequest&, LoopbackResponse& response) {
            server.waitUntilReleased(std::chrono::seconds(5));
            response.setContent("late", "text/plain");
        });
        server.get("/set-cookie", [](const LoopbackRequest&, LoopbackResponse& response) {
            response.setHeader("Set-Cookie", "session=abc123; Path=/");
            response.setContent("set", "text/plain");
        });
        server.get("/cookie", [](const LoopbackRequest& request, LoopbackResponse& response) {
            response.setContent(request.header("Cookie").value_or(""), "text/plain");
        });
        server.get("/private", [](const LoopbackRequest& request, LoopbackResponse& response) {
            if (request.header("Authorization").value_or("") != "Basic dXNlcjpwQHNz") {
                response.status = 401;
                return;
            }
            response.setContent("secret", "text/plain");
        });
        server.start();
    }

    void TearDown() override
    {
        server.releaseWaiters();
        RunLoop::main().runUntilIdle();
    }

    std::shared_ptr<RecordingDelegate> load(const URLRequest& request)
    {
        auto delegate = std::make_shared<RecordingDelegate>();
        auto connection = URLConnection::create(request, delegate);
        EXPECT_TRUE(connection);
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return delegate->done; }, patience));
        EXPECT_FALSE(delegate->calledOffMainThread);
        return delegate;
    }

    std::shared_ptr<RecordingDelegate> load(const std::string& path)
    {
        return load(requestFor(server.url(path)));
    }

    LoopbackServer server;
};

}

TEST_F(URLConnectionTest, GetDeliversResponseDataAndFinishInOrder)
{
    auto delegate = load("/hello");
    EXPECT_EQ(delegate->events, std::vector<std::string>({ "response 200", "data", "finish" }));
    ASSERT_TRUE(delegate->response);
    EXPECT_EQ(delegate->body, "Hello");
    EXPECT_EQ(delegate->response->url()->absoluteString(), server.url("/hello"));
    EXPECT_EQ(delegate->response->valueForHTTPHeaderField("x-SERVICE"), "test");
    EXPECT_EQ(delegate->response->valueForHTTPHeaderField("Content-Encoding"), std::nullopt);
    EXPECT_EQ(delegate->response->expectedContentLength(), 5);
    EXPECT_EQ(delegate->response->mimeType(), "application/x-greeting");
    EXPECT_EQ(delegate->response->textEncodingName(), "utf-8");
    auto recorded = server.lastRequest();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->method, "GET");
    EXPECT_EQ(recorded->header("User-Agent"), "Brenzo/1.0");
}

TEST_F(URLConnectionTest, CompressedBodiesArriveDecoded)
{
    std::string text(5000, 'z');
    auto delegate = load("/large");
    ASSERT_TRUE(delegate->response);
    EXPECT_TRUE(delegate->response->valueForHTTPHeaderField("Content-Encoding"));
    EXPECT_EQ(delegate->body, text);
    EXPECT_EQ(delegate->response->expectedContentLength(), -1) << "the header's length is that of the compressed bytes";
}

TEST_F(URLConnectionTest, TheConnectionKeepsItselfAndItsDelegateAliveOnlyWhileLoading)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    std::weak_ptr<RecordingDelegate> weakDelegate = delegate;
    std::weak_ptr<URLConnection> weakConnection = URLConnection::create(requestFor(server.url("/hello")), delegate);
    auto* observed = delegate.get();
    delegate.reset();
    EXPECT_FALSE(weakDelegate.expired()) << "held by the running connection";
    EXPECT_FALSE(weakConnection.expired()) << "keeps itself alive while loading";
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return weakDelegate.expired() || observed->done; }, patience));
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(weakDelegate.expired());
    EXPECT_TRUE(weakConnection.expired());
}

TEST_F(URLConnectionTest, PostSendsTheMethodHeadersAndBodyBytes)
{
    auto request = requestFor(server.url("/echo"));
    request.setHTTPMethod("POST");
    request.setValueForHTTPHeaderField("application/x-custom", "Content-Type");
    request.setValueForHTTPHeaderField("yes", "X-Extra");
    std::string body = "caf\u00e9=\xF0\x9F\x98\x80&x=1";
    request.setHTTPBody(Data::create(body));
    auto delegate = load(request);
    ASSERT_TRUE(delegate->response);
    EXPECT_EQ(delegate->response->statusCode(), 201);
    EXPECT_EQ(delegate->body, body);
    auto recorded = server.lastRequest();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->method, "POST");
    EXPECT_EQ(recorded->body, body);
    EXPECT_EQ(recorded->header("Content-Type"), "application/x-custom");
    EXPECT_EQ(recorded->header("X-Extra"), "yes");
    EXPECT_EQ(recorded->header("Content-Length"), std::to_string(body.size()));
}

TEST_F(URLConnectionTest, AFormBodyWithoutContentTypeIsSentAsAForm)
{
    auto request = requestFor(server.url("/echo"));
    request.setHTTPMethod("POST");
    request.setHTTPBody(Data::create(std::string_view("a=1")));
    load(request);
    auto recorded = server.lastRequest();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(recorded->header("Expect"));
}

TEST_F(URLConnectionTest, ErrorStatusesAreResponsesNotFailures)
{
    for (int status : { 201, 404, 500 }) {
        auto delegate = load("/status/" + std::to_string(status));
        EXPECT_EQ(delegate->events, std::vector<std::string>({ "response " + std::to_string(status), "data", "finish" }));
        EXPECT_EQ(delegate->body, "status body");
        EXPECT_FALSE(delegate->error);
    }
}

TEST_F(URLConnectionTest, ANonUTF8BodyArrivesByteForByte)
{
    auto delegate = load("/binary");
    ASSERT_EQ(delegate->body.size(), 512u);
    for (size_t index = 0; index < delegate->body.size(); ++index)
        ASSERT_EQ(uint8_t(delegate->body[index]), index % 256) << index;
}

TEST_F(URLConnectionTest, RedirectsAreOfferedThenFollowed)
{
    auto delegate = load("/old");
    EXPECT_EQ(delegate->events, std::vector<std::string>({ "redirect 302 " + server.url("/hello"), "response 200", "data", "finish" }));
    EXPECT_EQ(delegate->body, "Hello");
    EXPECT_EQ(delegate->response->url()->absoluteString(), server.url("/hello"));
}

TEST_F(URLConnectionTest, APostRedirectedWith302BecomesAGetWithoutBody)
{
    auto request = requestFor(server.url("/old"));
    request.setHTTPMethod("POST");
    request.setHTTPBody(Data::create(std::string_view("a=1")));
    auto delegate = load(request);
    EXPECT_EQ(delegate->body, "Hello");
    auto recorded = server.lastRequest();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->method, "GET");
    EXPECT_EQ(recorded->path, "/hello");
    EXPECT_EQ(recorded->body, "");
}

TEST_F(URLConnectionTest, ARefusedRedirectIsTheAnswer)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->redirectDecision = [](const URLRequest&, const Ref<HTTPURLResponse>&) -> std::optional<URLRequest> { return std::nullopt; };
    URLConnection::create(requestFor(server.url("/old")), delegate);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->done; }, patience));
    EXPECT_EQ(delegate->events, std::vector<std::string>({ "redirect 302 " + server.url("/hello"), "response 302", "data", "finish" }));
    EXPECT_EQ(delegate->body, "moved");
    EXPECT_EQ(delegate->response->valueForHTTPHeaderField("Location"), server.url("/hello"));
    EXPECT_EQ(server.requestCount(), 1u) << "the new address is never asked for";
}

TEST_F(URLConnectionTest, TheDelegateMayChangeTheRedirectedRequest)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->redirectDecision = [](const URLRequest& proposed, const Ref<HTTPURLResponse>&) -> std::optional<URLRequest> {
        URLRequest changed = proposed;
        changed.setValueForHTTPHeaderField("hop", "X-Hop");
        return changed;
    };
    auto connection = URLConnection::create(requestFor(server.url("/old")), delegate);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->done; }, patience));
    EXPECT_EQ(server.lastRequest()->header("X-Hop"), "hop");
    EXPECT_EQ(connection->currentRequest().url()->absoluteString(), server.url("/hello"));
    EXPECT_EQ(connection->originalRequest().url()->absoluteString(), server.url("/old"));
}

TEST_F(URLConnectionTest, EndlessRedirectsFail)
{
    auto delegate = load("/loop");
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->domain(), URLError::domain);
    EXPECT_EQ(delegate->error->code(), URLError::HTTPTooManyRedirects);
    EXPECT_EQ(server.requestCount(), size_t(URLConnection::maximumRedirects + 1));
}

TEST_F(URLConnectionTest, ASilentServerTimesOut)
{
    auto request = requestFor(server.url("/slow"));
    request.setTimeoutInterval(0.3);
    auto started = std::chrono::steady_clock::now();
    auto delegate = load(request);
    auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(delegate->events, std::vector<std::string>({ "fail -1001" }));
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->localizedDescription(), "The request timed out.");
    EXPECT_EQ(delegate->error->userInfo()->stringForKey(URLError::failingURLStringKey), server.url("/slow"));
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}

TEST_F(URLConnectionTest, AddressesThatCannotBeLoadedFail)
{
    auto refused = load(requestFor("http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/"));
    ASSERT_TRUE(refused->error);
    EXPECT_EQ(refused->error->code(), URLError::CannotConnectToHost);

    auto unsupported = load(requestFor("ftp://127.0.0.1/file"));
    ASSERT_TRUE(unsupported->error);
    EXPECT_EQ(unsupported->error->code(), URLError::UnsupportedURL);

    auto hostless = load(requestFor("http:///path"));
    ASSERT_TRUE(hostless->error);
    EXPECT_EQ(hostless->error->code(), URLError::BadURL);

    EXPECT_FALSE(URLConnection::create(URLRequest(), std::make_shared<RecordingDelegate>())) << "no address, no connection";
}

TEST_F(URLConnectionTest, CancelStopsEveryCallback)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    std::weak_ptr<RecordingDelegate> weakDelegate = delegate;
    auto connection = URLConnection::create(requestFor(server.url("/slow")), delegate);
    connection->cancel();
    server.releaseWaiters();
    EXPECT_TRUE(weakDelegate.lock()) << "still ours";
    RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(delegate->events.empty());
    std::weak_ptr<URLConnection> weakConnection = connection;
    connection.reset();
    delegate.reset();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(weakDelegate.expired()) << "a cancelled connection lets its delegate go";
}

TEST_F(URLConnectionTest, CookiesAreStoredSentAndDeletedByURL)
{
    load("/set-cookie");
    auto cookies = HTTPCookieStorage::shared()->cookies();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].name, "session");
    EXPECT_EQ(cookies[0].value, "abc123");
    EXPECT_EQ(cookies[0].domain, "127.0.0.1");
    EXPECT_EQ(cookies[0].path, "/");
    EXPECT_FALSE(cookies[0].expiresDate);

    EXPECT_EQ(load("/cookie")->body, "session=abc123");

    auto withoutCookies = requestFor(server.url("/cookie"));
    withoutCookies.setHTTPShouldHandleCookies(false);
    EXPECT_EQ(load(withoutCookies)->body, "");

    HTTPCookieStorage::shared()->deleteCookiesForURL(*URL::create("http://other.example/"));
    EXPECT_EQ(HTTPCookieStorage::shared()->cookies().size(), 1u) << "another host's cookies stay";
    HTTPCookieStorage::shared()->deleteCookiesForURL(*URL::create("http://127.0.0.1/any/path"));
    EXPECT_TRUE(HTTPCookieStorage::shared()->cookies().empty());
    EXPECT_EQ(load("/cookie")->body, "");
}

TEST_F(URLConnectionTest, UserInformationInTheAddressBecomesBasicAuthentication)
{
    auto delegate = load(requestFor("http://user:p%40ss@127.0.0.1:" + std::to_string(server.port()) + "/private"));
    ASSERT_TRUE(delegate->response);
    EXPECT_EQ(delegate->response->statusCode(), 200);
    EXPECT_EQ(delegate->body, "secret");
    EXPECT_EQ(load("/private")->response->statusCode(), 401);
}

TEST_F(URLConnectionTest, StartingFromAnotherThreadStillReportsOnTheMainLoop)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto connection = URLConnection::create(requestFor(server.url("/hello")), delegate, false);
    std::thread([connection] { connection->start(); }).join();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->done; }, patience));
    EXPECT_EQ(delegate->body, "Hello");
    EXPECT_FALSE(delegate->calledOffMainThread);
}

TEST_F(URLConnectionTest, CompletionHandlersGetTheWholeBody)
{
    Ref<HTTPURLResponse> response;
    Ref<Data> data;
    Ref<Error> error;
    bool called = false;
    URLConnection::sendAsynchronousRequest(requestFor(server.url("/old")), [&](const Ref<HTTPURLResponse>& r, const Ref<Data>& d, const Ref<Error>& e) {
        EXPECT_TRUE(RunLoop::isMainThread());
        response = r;
        data = d;
        error = e;
        called = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return called; }, patience));
    EXPECT_FALSE(error);
    ASSERT_TRUE(response && data);
    EXPECT_EQ(response->statusCode(), 200);
    EXPECT_EQ(data->asStringView(), "Hello");

    called = false;
    URLConnection::sendAsynchronousRequest(URLRequest(), [&](const Ref<HTTPURLResponse>& r, const Ref<Data>& d, const Ref<Error>& e) {
        EXPECT_FALSE(r || d);
        error = e;
        called = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return called; }, patience));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), URLError::BadURL);
}

TEST_F(URLConnectionTest, SynchronousLoadsBlockAndFollowRedirects)
{
    Ref<HTTPURLResponse> response;
    Ref<Error> error;
    auto data = URLConnection::sendSynchronousRequest(requestFor(server.url("/old")), &response, &error);
    ASSERT_TRUE(data);
    EXPECT_FALSE(error);
    EXPECT_EQ(data->asStringView(), "Hello");
    EXPECT_EQ(response->url()->absoluteString(), server.url("/hello"));

    // Off the main thread too, with nothing running the main loop.
    std::thread([&] {
        data = URLConnection::sendSynchronousRequest(requestFor(server.url("/status/404")), &response, &error);
    }).join();
    ASSERT_TRUE(data);
    EXPECT_EQ(response->statusCode(), 404);

    data = URLConnection::sendSynchronousRequest(requestFor("http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/"), &response, &error);
    EXPECT_FALSE(data);
    EXPECT_FALSE(response);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), URLError::CannotConnectToHost);

    data = URLConnection::sendSynchronousRequest(requestFor(server.url("/loop")), &response, &error);
    EXPECT_FALSE(data);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), URLError::HTTPTooManyRedirects);
}

TEST(URLRedirect, TheNextRequestFollowsTheStatusRules)
{
    URLRequest post(URL::create("https://api.example.com/a/b?x=1"));
    post.setHTTPMethod("POST");
    post.setHTTPBody(Data::create(std::string_view("body")));
    post.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    post.setValueForHTTPHeaderField("OAuth x", "Authorization");

    auto redirect = [](int status, const char* location) {
        return HTTPURLResponse(URL::create("https://api.example.com/a/b"), status, HTTPHeaderFields { { "Location", location } });
    };
    auto seeOther = URLConnection::requestForRedirect(post, redirect(303, "c"));
    ASSERT_TRUE(seeOther);
    EXPECT_EQ(seeOther->url()->absoluteString(), "https://api.example.com/a/c");
    EXPECT_EQ(seeOther->httpMethod(), "GET");
    EXPECT_FALSE(seeOther->httpBody());
    EXPECT_FALSE(seeOther->valueForHTTPHeaderField("Content-Type"));
    EXPECT_EQ(seeOther->valueForHTTPHeaderField("Authorization"), "OAuth x") << "same site keeps its credentials";

    auto temporary = URLConnection::requestForRedirect(post, redirect(307, "/d"));
    ASSERT_TRUE(temporary);
    EXPECT_EQ(temporary->url()->absoluteString(), "https://api.example.com/d");
    EXPECT_EQ(temporary->httpMethod(), "POST");
    EXPECT_EQ(temporary->httpBody()->asStringView(), "body");

    auto elsewhere = URLConnection::requestForRedirect(post, redirect(307, "https://evil.example/"));
    ASSERT_TRUE(elsewhere);
    EXPECT_FALSE(elsewhere->valueForHTTPHeaderField("Authorization")) << "credentials are not handed to another site";

    EXPECT_FALSE(URLConnection::requestForRedirect(post, redirect(302, "ftp://files.example/")));
    EXPECT_FALSE(URLConnection::requestForRedirect(post, redirect(302, "bad address")));
}

TEST(URLConnectionSecurity, AnUntrustedCertificateIsRefused)
{
    LoopbackServer server(LoopbackServer::Transport::SelfSignedTLS);
    server.get("/", [](const LoopbackRequest&, LoopbackResponse& response) {
        response.setContent("should not be read", "text/plain");
    });
    server.start();
    Ref<HTTPURLResponse> response;
    Ref<Error> error;
    auto data = URLConnection::sendSynchronousRequest(URLRequest(URL::create(server.url("/"))), &response, &error);
    EXPECT_FALSE(data);
    EXPECT_FALSE(response);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), URLError::domain);
    EXPECT_EQ(error->code(), URLError::ServerCertificateUntrusted);
    EXPECT_EQ(server.requestCount(), 0u);
}
