/*
 * Checks the limits a URL load keeps against misbehaving servers. Each RawHTTPPeer runs a handler
 * that writes raw HTTP bytes to the client, so replies can be cut short, oversized, endless or
 * slow. The tests cover a reset after the headers, body length limits (declared, undeclared and
 * chunked), counting a gzip reply by its inflated size, a flood of header fields, the overall
 * deadline against a steady drip, a slow upload and a delegate that runs out of memory.
 * `sendZeros` feeds the large replies and stops as soon as the client stops taking them.
 */
#include "LoadRecorder.h"

#include "support/GzipOfZeros.h"
#include "support/RawHTTPPeer.h"

#include <gtest/gtest.h>

#include <new>

using namespace fnd;
using brenzo::testing::load;
using brenzo::testing::LoadRecorder;
using brenzo::testing::RawHTTPPeer;
using brenzo::testing::requestFor;

namespace {

// 1 << 20 is 1048576 bytes.
constexpr size_t mebibyte = 1 << 20;

// Sends zeros until the client goes (or `total` bytes are out).
void sendZeros(RawHTTPPeer::Exchange& exchange, uint64_t total)
{
    std::string zeros(64 << 10, '\0');
    for (uint64_t sent = 0; sent < total; sent += zeros.size()) {
        // The last piece is cut to what remains. For a total of 300000, four full 65536-byte
        // pieces make 262144, and the fifth sends the other 37856. A failed send means the client
        // has gone, and the loop stops.
        if (!exchange.send(std::string_view(zeros).substr(0, std::min<uint64_t>(zeros.size(), total - sent))))
            return;
    }
}

}

TEST(URLLoadingBounds, AResetAfterTheStatusLineFailsWhateverTheStatus)
{
    RawHTTPPeer peer([](RawHTTPPeer::Exchange& exchange) {
        // The reply declares 100 bytes but sends only the 5 of "Saved" before the reset.
        exchange.send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\nSaved");
        exchange.pause(std::chrono::milliseconds(50));
        exchange.reset();
    });
    auto recorder = load(requestFor(peer.url("/save")));
    ASSERT_TRUE(recorder->response) << "the status line came";
    EXPECT_EQ(recorder->response->statusCode(), 200);
    EXPECT_FALSE(recorder->finished);
    // A 200 status does not save the load: losing the body ends it as a failure, not as finished.
    EXPECT_EQ(recorder->errorCode(), URLError::NetworkConnectionLost);

    Ref<HTTPURLResponse> response;
    Ref<Error> error;
    EXPECT_FALSE(URLConnection::sendSynchronousRequest(requestFor(peer.url("/save")), &response, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), URLError::NetworkConnectionLost);
}

TEST(URLLoadingBounds, ABodyOverTheLimitStopsTheTransferAtOnce)
{
    // Declared: refused before a byte of it is read.
    RawHTTPPeer declared([](RawHTTPPeer::Exchange& exchange) {
        // The header declares 209715200 bytes, more than the default limit allows, so the load
        // fails from the header alone.
        if (exchange.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(200 * mebibyte) + "\r\n\r\n"))
            sendZeros(exchange, 200 * mebibyte);
    });
    auto recorder = load(requestFor(declared.url("/big")), std::make_shared<LoadRecorder>(false));
    EXPECT_EQ(recorder->errorCode(), URLError::DataLengthExceedsMaximum);
    // Zero here shows that none of the body was passed on before the refusal.
    EXPECT_EQ(recorder->bodyLength, 0u);

    // Undeclared, up to the end of the connection: stopped once the limit is passed.
    RawHTTPPeer undeclared([](RawHTTPPeer::Exchange& exchange) {
        // With no length and Connection: close, the body runs until the server closes.
        if (exchange.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"))
            sendZeros(exchange, 200 * mebibyte);
    });
    recorder = load(requestFor(undeclared.url("/big")), std::make_shared<LoadRecorder>(false));
    EXPECT_EQ(recorder->errorCode(), URLError::DataLengthExceedsMaximum);
    // However much the server sent, the delegate was never given more than the limit.
    EXPECT_LE(recorder->bodyLength, URLRequest::defaultMaximumResponseLength);
    EXPECT_EQ(recorder->error->localizedDescription(), "The server's reply is larger than this application accepts.");
    // What the kernel's buffers took beyond the limit, not the 200 MiB.
    EXPECT_LT(undeclared.bytesSent(), 64 * mebibyte);

    // A limit of the request's own, exactly met and passed by one byte.
    RawHTTPPeer exact([](RawHTTPPeer::Exchange& exchange) {
        // "/over" gets 1001 bytes of body; every other path gets exactly 1000.
        auto length = exchange.requestLine().find("/over") != std::string::npos ? 1001 : 1000;
        exchange.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        // In chunked encoding, 3e8 is 1000 in hexadecimal, so this one chunk fills the limit
        // exactly.
        exchange.send("3e8\r\n" + std::string(1000, 'x') + "\r\n");
        // "/over" adds a one-byte chunk before the last-chunk marker.
        exchange.send(length > 1000 ? "1\r\ny\r\n0\r\n\r\n" : "0\r\n\r\n");
    });
    auto limited = requestFor(exact.url("/at"));
    limited.setMaximumResponseLength(1000);
    // Exactly 1000 bytes against a limit of 1000 passes, so the limit is inclusive.
    EXPECT_TRUE(load(limited)->finished);
    // Only the URL changes; the request keeps its limit of 1000.
    limited.setURL(URL::create(exact.url("/over")));
    EXPECT_EQ(load(limited)->errorCode(), URLError::DataLengthExceedsMaximum);
}

TEST(URLLoadingBounds, ACompressedReplyIsCountedAsItInflates)
{
    const std::string bomb = brenzo::testing::gzipOfZeros(1024);
    RawHTTPPeer peer([&](RawHTTPPeer::Exchange& exchange) {
        exchange.send("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n\r\n");
        exchange.send(bomb);
    });
    // The compressed reply is under 2 MiB, yet the expected error means its inflated size passes
    // the default limit.
    ASSERT_LT(bomb.size(), 2 * mebibyte);
    auto recorder = load(requestFor(peer.url("/feed")), std::make_shared<LoadRecorder>(false));
    EXPECT_EQ(recorder->errorCode(), URLError::DataLengthExceedsMaximum);
    EXPECT_LE(recorder->bodyLength, URLRequest::defaultMaximumResponseLength);
    // Some inflated data reached the delegate before the limit stopped it, which shows the reply
    // was inflated in pieces rather than all at once.
    EXPECT_GT(recorder->bodyLength, 0u) << "the reply was inflated as it came";
}

TEST(URLLoadingBounds, EndlessHeaderFieldsAreABadReply)
{
    RawHTTPPeer peer([](RawHTTPPeer::Exchange& exchange) {
        if (!exchange.send("HTTP/1.1 200 OK\r\n"))
            return;
        // The peer sends up to a million padded fields of well over 100 bytes each, and stops when
        // a send fails.
        for (int field = 0; field < 1'000'000 && exchange.send("X-Padding-" + std::to_string(field) + ": " + std::string(100, 'p') + "\r\n"); ++field) { }
    });
    auto recorder = load(requestFor(peer.url("/")));
    EXPECT_EQ(recorder->errorCode(), URLError::BadServerResponse);
    // The client stopped reading long before the peer's flood ran out.
    EXPECT_LT(peer.bytesSent(), 64 * mebibyte);
}

TEST(URLLoadingBounds, ADripStopsAtTheDeadlineThoughItNeverFallsIdle)
{
    RawHTTPPeer peer([](RawHTTPPeer::Exchange& exchange) {
        exchange.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        // One byte every 20 ms keeps the connection from ever going idle for the 30-second
        // timeout, so only the 0.5-second deadline can end the load.
        while (exchange.send("x") && exchange.pause(std::chrono::milliseconds(20))) { }
    });
    auto request = requestFor(peer.url("/drip"));
    request.setTimeoutInterval(30);
    request.setDeadlineInterval(0.5);
    auto recorder = load(request);
    EXPECT_FALSE(recorder->finished);
    EXPECT_EQ(recorder->errorCode(), URLError::TimedOut);
    EXPECT_EQ(recorder->errorDetail(), "the load reached its deadline");
    // Some bytes arrived before the deadline, so the load was not idle when it stopped.
    EXPECT_GT(recorder->bodyLength, 0u);

    // Two minutes unless a test says otherwise.
    EXPECT_EQ(URLRequest::defaultDeadlineInterval(), 120);
    // A new request starts with the default deadline of 120 seconds.
    EXPECT_EQ(URLRequest(URL::create("http://127.0.0.1/")).deadlineInterval(), 120);
}

TEST(URLLoadingBounds, ASlowUploadThatKeepsGoingOutlivesTheIdleTimeoutAndTheDeadline)
{
    constexpr auto idleTimeout = std::chrono::seconds(2);
    constexpr size_t bodyLength = 16 * mebibyte;
    std::atomic<size_t> received = 0;
    std::atomic<bool> paced = false;
    RawHTTPPeer peer([&](RawHTTPPeer::Exchange& exchange) {
        // Reads a little at a time, never leaving the client idle for long, until the upload has
        // taken longer in all than the idle time-out; then the rest at once.
        auto end = std::chrono::steady_clock::now() + idleTimeout + std::chrono::milliseconds(500);
        // Each read takes at most 64 KiB every 50 ms for 2.5 seconds. That is about 50 reads, or
        // roughly 3.2 MiB of the 16 MiB body.
        while (std::chrono::steady_clock::now() < end && exchange.pause(std::chrono::milliseconds(50)))
            received += exchange.readBodyPiece(64 << 10).size();
        // True only if part of the body was still unread when pacing ended, so the upload really
        // took longer than the idle time-out.
        paced = received < bodyLength;
        received += exchange.readBody().size();
        exchange.send("HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok");
    }, 64 << 10);
    auto request = requestFor(peer.url("/upload"));
    request.setHTTPMethod("POST");
    request.setHTTPBody(Data::create(std::string(bodyLength, 'u')));
    // The 2-second idle time-out is given in seconds as a double.
    request.setTimeoutInterval(std::chrono::duration<double>(idleTimeout).count());
    // The body adds time at the slowest upload rate waited for.
    request.setDeadlineInterval(0.2);
    auto recorder = load(request);
    EXPECT_TRUE(recorder->finished) << recorder->errorDetail();
    EXPECT_EQ(recorder->body, "ok");
    EXPECT_EQ(received.load(), bodyLength);
    // Without this check, a fast run could finish the upload inside the pacing window and prove
    // nothing about outlasting the time-out.
    EXPECT_TRUE(paced) << "the body outlasted the pacing";
}

TEST(URLLoadingBounds, ADelegateOutOfMemoryEndsTheLoadAsAFailure)
{
    RawHTTPPeer peer([](RawHTTPPeer::Exchange& exchange) {
        exchange.send("HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n");
        sendZeros(exchange, 300000);
    });
    auto recorder = std::make_shared<LoadRecorder>();
    // Every delivery throws, so the first piece of the body fails the load.
    recorder->onData = [](const Data&) { throw std::bad_alloc(); };
    load(requestFor(peer.url("/")), recorder);
    EXPECT_FALSE(recorder->finished);
    EXPECT_EQ(recorder->errorCode(), URLError::NotEnoughMemory);
    // The hook throws before the recorder counts, so no bytes were counted.
    EXPECT_EQ(recorder->bodyLength, 0u);
    // The run loop turns for 0.1 seconds more with a condition that is never met, so any late
    // delegate call would show up below.
    RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_FALSE(recorder->finished) << "nothing is heard after the failure";
}
