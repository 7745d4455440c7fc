/*
 * Tests the asynchronous and synchronous OAuth data fetchers against a loopback HTTP server. The
 * fixture serves /status/N, which answers with status N and body "status N", and /slow, which
 * blocks until released. requestFor builds a request signed with a fixed consumer and token, fetch
 * starts an asynchronous fetcher that reports to a FetchRecorder, and waitForReport pumps the main
 * run loop until a report arrives. FixedOAuthMoment pins the timestamp and nonce while the fixture
 * lives. The tests cover the success threshold at status 400, transport failures, cross-origin
 * redirects, a throwing finish handler, a missing URL, cancellation and the synchronous
 * OADataFetcher.
 */
#include "OAuthTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLError.h"
#include "sharing/oauth/OAAsynchronousDataFetcher.h"
#include "sharing/oauth/OAConsumer.h"
#include "sharing/oauth/OADataFetcher.h"
#include "sharing/oauth/OAMutableURLRequest.h"
#include "sharing/oauth/OAToken.h"
#include "sharing/oauth/OAURLEncodingAdditions.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>

using brenzo::testing::FixedOAuthMoment;
using brenzo::testing::LoopbackRequest;
using brenzo::testing::LoopbackResponse;
using brenzo::testing::LoopbackServer;

namespace {

// Hears one fetch and remembers what it was told.
class FetchRecorder {
public:
    // Copies what the ticket holds when the finish report arrives. The status is 0 when the ticket
    // has no response. dataMatchesTicket compares the data argument with ticket.data() by Ref
    // equality.
    void didFinish(OAServiceTicket& ticket, const fnd::Ref<fnd::Data>& data)
    {
        ++finishes;
        succeeded = ticket.didSucceed();
        body = ticket.body();
        status = ticket.response() ? ticket.response()->statusCode() : 0;
        dataMatchesTicket = data == ticket.data();
    }
    // hadResponse records whether a failed fetch still had a response. Tests use it to tell a
    // failed load from one that never got an answer.
    void didFail(OAServiceTicket& ticket, const fnd::Ref<fnd::Error>& failure)
    {
        ++failures;
        succeeded = ticket.didSucceed();
        error = failure;
        hadResponse = static_cast<bool>(ticket.response());
    }
    // waitForReport polls this sum, so either kind of report ends the wait.
    int reports() const { return finishes + failures; }

    int finishes = 0;
    int failures = 0;
    bool succeeded = false;
    bool dataMatchesTicket = false;
    bool hadResponse = false;
    int status = 0;
    // The body stays empty until a finish report sets it.
    std::optional<std::string> body;
    fnd::Ref<fnd::Error> error;
};

class OAAsynchronousDataFetcherTest : public ::testing::Test {
protected:
    OAAsynchronousDataFetcherTest()
    {
        // The capture holds only digits. For example, /status/399 yields status 399 and body
        // "status 399".
        m_server.get(R"(/status/(\d+))", [](const LoopbackRequest& request, LoopbackResponse& response) {
            response.status = std::stoi(request.matches[1]);
            response.setContent("status " + std::string(request.matches[1]), "text/plain");
        });
        // The handler sets the flag, then holds its response for up to five seconds or until
        // releaseWaiters. This gives the cancel test a request that is known to be in flight.
        m_server.get("/slow", [this](const LoopbackRequest&, LoopbackResponse& response) {
            m_slowRequestArrived = true;
            m_server.waitUntilReleased(std::chrono::seconds(5));
            response.setContent("late", "text/plain");
        });
        // The routes are registered before start so that no request can arrive before its handler
        // exists.
        m_server.start();
    }

    // Both a consumer and a token are given, so the Authorization header carries oauth_token.
    std::shared_ptr<OAMutableURLRequest> requestFor(const std::string& path)
    {
        return OAMutableURLRequest::createWithURL(fnd::URL::create(m_server.url(path)), OAConsumer::createWithKeySecret("key", "secret"),
            OAToken::createWithKeySecret("token", "tokensecret"));
    }

    // Member function pointers are bound to the shared m_recorder. Some tests drop the returned
    // fetcher and still wait for a report.
    std::shared_ptr<OAAsynchronousDataFetcher> fetch(std::shared_ptr<OAMutableURLRequest> request)
    {
        auto fetcher = OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(std::move(request), m_recorder,
            &FetchRecorder::didFinish, &FetchRecorder::didFail);
        fetcher->start();
        return fetcher;
    }

    bool waitForReport()
    {
        // Gives up after a limit of 10 and returns false, which the tests turn into an ASSERT
        // failure.
        return fnd::RunLoop::main().runUntil([this] { return m_recorder->reports() > 0; }, 10);
    }

    // The atomic is declared before m_server, so it is destroyed after the server and outlives the
    // /slow handler that writes it.
    FixedOAuthMoment m_moment { 1300000000, "NONCE" };
    std::atomic<bool> m_slowRequestArrived { false };
    LoopbackServer m_server;
    std::shared_ptr<FetchRecorder> m_recorder = std::make_shared<FetchRecorder>();
};

}

TEST_F(OAAsynchronousDataFetcherTest, StatusBelow400IsSuccessAndTheServerSeesTheSignedHeader)
{
    auto request = requestFor("/status/399");
    fetch(request);
    // A weak reference lets the test check that nothing but the fixture keeps the recorder once
    // the report is in.
    std::weak_ptr<FetchRecorder> delegate = m_recorder;
    ASSERT_TRUE(waitForReport());

    EXPECT_EQ(m_recorder->finishes, 1);
    EXPECT_TRUE(m_recorder->succeeded);
    EXPECT_EQ(m_recorder->status, 399);
    EXPECT_EQ(m_recorder->body, "status 399");
    EXPECT_TRUE(m_recorder->dataMatchesTicket);
    // Let go after its one report.
    m_recorder.reset();
    EXPECT_TRUE(delegate.expired());
    ASSERT_TRUE(request->didPrepare());
    auto received = m_server.lastRequest();
    ASSERT_TRUE(received);
    // The test server hands its handlers header values with their escapes replaced.
    EXPECT_EQ(received->header("Authorization"), OAURLDecodedString(request->valueForHTTPHeaderField("Authorization").value_or("")));
    // The token key appears quoted, as OAuth header parameters are.
    EXPECT_NE(received->header("Authorization")->find("oauth_token=\"token\""), std::string::npos);
}

// A status of 400 or more still reaches the finish handler; only didSucceed turns false.
TEST_F(OAAsynchronousDataFetcherTest, StatusFrom400GoesToFinishAsFailureWithTheBody)
{
    fetch(requestFor("/status/400"));
    ASSERT_TRUE(waitForReport());
    EXPECT_EQ(m_recorder->finishes, 1);
    EXPECT_EQ(m_recorder->failures, 0);
    EXPECT_FALSE(m_recorder->succeeded);
    EXPECT_EQ(m_recorder->body, "status 400");
}

TEST_F(OAAsynchronousDataFetcherTest, TransportFailureGoesToFailWithTheError)
{
    // Starting and then destroying a server yields an address whose port no longer has a listener.
    auto closedPort = std::make_unique<LoopbackServer>();
    closedPort->start();
    auto url = closedPort->url("/gone");
    closedPort.reset();

    fetch(OAMutableURLRequest::createWithURL(fnd::URL::create(url), OAConsumer::createWithKeySecret("key", "secret")));
    ASSERT_TRUE(waitForReport());
    EXPECT_EQ(m_recorder->failures, 1);
    EXPECT_FALSE(m_recorder->succeeded);
    ASSERT_TRUE(m_recorder->error);
    EXPECT_EQ(m_recorder->error->domain(), fnd::URLError::domain);
}

TEST_F(OAAsynchronousDataFetcherTest, ARedirectToAnotherSiteGoesToFail)
{
    // The other server answers any path with a token-like body, so if it is ever reached it would
    // look like a success. The request count proves that it is not reached.
    LoopbackServer elsewhere;
    elsewhere.get(".*", [](const LoopbackRequest&, LoopbackResponse& response) { response.setContent("oauth_token=theirs", "text/plain"); });
    elsewhere.start();
    LoopbackServer service;
    // A different port is a different origin, so this 302 crosses origins.
    service.get("/moved", [&](const LoopbackRequest&, LoopbackResponse& response) { response.setRedirect(elsewhere.url("/token"), 302); });
    service.start();
    // Each fetcher gets a fresh request of its own.
    auto moved = [&] {
        return OAMutableURLRequest::createWithURL(fnd::URL::create(service.url("/moved")), OAConsumer::createWithKeySecret("key", "secret"));
    };
    fetch(moved());
    ASSERT_TRUE(waitForReport());
    EXPECT_EQ(m_recorder->failures, 1);
    ASSERT_TRUE(m_recorder->error);
    EXPECT_EQ(m_recorder->error->code(), fnd::URLError::RedirectToOtherOrigin);
    EXPECT_EQ(elsewhere.requestCount(), 0u);

    // The synchronous twin refuses the other site the same way.
    OADataFetcher synchronous;
    fnd::Ref<fnd::Error> error;
    // No finish handler is passed, and only the failure is recorded.
    synchronous.fetchDataWithRequest(moved(), nullptr, [&](OAServiceTicket&, const fnd::Ref<fnd::Error>& failure) { error = failure; });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), fnd::URLError::RedirectToOtherOrigin);
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

// The finish handler throws std::bad_alloc. The test expects the fail handler to follow with a
// NotEnoughMemory code and didSucceed false, so the second entry is "fail " plus that code with no
// " succeeded" suffix.
TEST_F(OAAsynchronousDataFetcherTest, AFinishHandlerOutOfMemoryIsFollowedByTheFailHandler)
{
    std::vector<std::string> reports;
    auto fetcher = OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(
        requestFor("/status/200"),
        [&](OAServiceTicket&, const fnd::Ref<fnd::Data>&) {
            reports.push_back("finish");
            throw std::bad_alloc();
        },
        [&](OAServiceTicket& ticket, const fnd::Ref<fnd::Error>& error) {
            reports.push_back("fail " + std::to_string(error ? error->code() : 0) + (ticket.didSucceed() ? " succeeded" : ""));
        });
    fetcher->start();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return reports.size() >= 2; }, 10));
    EXPECT_EQ(reports, (std::vector<std::string> { "finish", "fail " + std::to_string(fnd::URLError::NotEnoughMemory) }));
}

TEST_F(OAAsynchronousDataFetcherTest, RequestWithoutAddressFailsAtOnceWithoutError)
{
    // No run-loop wait is needed: the failure is expected inside start, with a null error and no
    // response.
    fetch(OAMutableURLRequest::createWithURL(nullptr, OAConsumer::createWithKeySecret("key", "secret")));
    EXPECT_EQ(m_recorder->failures, 1);
    EXPECT_FALSE(m_recorder->error);
    EXPECT_FALSE(m_recorder->hadResponse);
}

TEST_F(OAAsynchronousDataFetcherTest, CancelledFetchReportsNothingAndLetsTheDelegateGo)
{
    // The int captured by both handlers stands in as the delegate. After the reset, only the
    // handlers own it, so it expires only if cancel drops them.
    auto reports = std::make_shared<int>(0);
    auto delegate = std::make_shared<int>(0);
    std::weak_ptr<int> heldDelegate = delegate;
    auto fetcher = OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(
        requestFor("/slow"), [reports, delegate](OAServiceTicket&, const fnd::Ref<fnd::Data>&) { ++*reports; },
        [reports, delegate](OAServiceTicket&, const fnd::Ref<fnd::Error>&) { ++*reports; });
    delegate.reset();
    fetcher->start();
    // Cancelling only after the server has the request tests cancellation while the request is in
    // flight.
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([this] { return m_slowRequestArrived.load(); }, 10));

    fetcher->cancel();
    EXPECT_TRUE(heldDelegate.expired());
    // Releasing the blocked handler and running the loop briefly gives any late response a chance
    // to be reported. None is expected.
    m_server.releaseWaiters();
    fnd::RunLoop::main().runUntil([] { return false; }, 0.3);
    EXPECT_EQ(*reports, 0);
}

TEST_F(OAAsynchronousDataFetcherTest, SynchronousFetchReportsOnTheCallingThreadBeforeItReturns)
{
    OADataFetcher fetcher;
    auto request = requestFor("/status/399");
    // The synchronous fetcher reports before it returns, so the recorder is checked without
    // running the loop.
    fetcher.fetchDataWithRequest(request, *m_recorder, &FetchRecorder::didFinish, &FetchRecorder::didFail);
    EXPECT_EQ(m_recorder->finishes, 1);
    EXPECT_TRUE(m_recorder->succeeded);
    EXPECT_EQ(m_recorder->body, "status 399");
    EXPECT_TRUE(m_recorder->dataMatchesTicket);
    EXPECT_EQ(fetcher.request(), request);
    ASSERT_TRUE(request->didPrepare());
    auto received = m_server.lastRequest();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->header("Authorization"), OAURLDecodedString(request->valueForHTTPHeaderField("Authorization").value_or("")));

    // The second fetch reuses the recorder, so the counts add up: finishes goes to 2 while
    // failures stays 0.
    fetcher.fetchDataWithRequest(requestFor("/status/400"), *m_recorder, &FetchRecorder::didFinish, &FetchRecorder::didFail);
    EXPECT_EQ(m_recorder->finishes, 2);
    EXPECT_FALSE(m_recorder->succeeded);
    EXPECT_EQ(m_recorder->status, 400);
    EXPECT_EQ(m_recorder->body, "status 400");
    EXPECT_EQ(m_recorder->failures, 0);
}

TEST_F(OAAsynchronousDataFetcherTest, SynchronousFetchFailsWithTheErrorOfAFailedLoadOrAMissingAddress)
{
    OADataFetcher fetcher;
    // closedPort gives a port with no listener, so the load fails in the URL error domain.
    auto url = fnd::URL::create("http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/gone");
    fetcher.fetchDataWithRequest(OAMutableURLRequest::createWithURL(url, OAConsumer::createWithKeySecret("key", "secret")), *m_recorder,
        &FetchRecorder::didFinish, &FetchRecorder::didFail);
    EXPECT_EQ(m_recorder->failures, 1);
    EXPECT_FALSE(m_recorder->succeeded);
    EXPECT_FALSE(m_recorder->hadResponse);
    ASSERT_TRUE(m_recorder->error);
    EXPECT_EQ(m_recorder->error->domain(), fnd::URLError::domain);
    // The fetcher keeps the same error object it passed to the fail handler.
    EXPECT_EQ(fetcher.error(), m_recorder->error);

    // Unlike the asynchronous case, a missing address here fails with a BadURL error instead of a
    // null one.
    fetcher.fetchDataWithRequest(OAMutableURLRequest::createWithURL(nullptr, OAConsumer::createWithKeySecret("key", "secret")), *m_recorder,
        &FetchRecorder::didFinish, &FetchRecorder::didFail);
    EXPECT_EQ(m_recorder->failures, 2);
    ASSERT_TRUE(m_recorder->error);
    EXPECT_EQ(m_recorder->error->code(), fnd::URLError::BadURL);
    EXPECT_EQ(m_recorder->finishes, 0);
}
