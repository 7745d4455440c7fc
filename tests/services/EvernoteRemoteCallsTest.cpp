/*
 * Tests the Evernote Thrift clients that EDAMClients builds over HTTP. CannedNoteStore serves
 * hand-built reply bytes from a loopback server, to check the exact request bytes and headers and
 * how empty, exception, truncated or HTTP-error replies surface as Thrift exceptions. RawHTTPPeer
 * produces transport failures: empty, reset, oversized and trickling replies, plus a redirect.
 * EvernoteTestServer runs the four calls end to end. The byte helpers build 4-byte big-endian
 * integers and length-prefixed strings from which the replies are assembled.
 */
#include "EvernoteTestServer.h"
#include "services/evernote/EDAMClients.h"
#include "platform/foundation/URLRequest.h"
#include "support/LoopbackServer.h"
#include "support/RawHTTPPeer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thrift/TApplicationException.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

namespace {

using apache::thrift::TApplicationException;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::transport::TTransportException;
using brenzo::testing::EvernoteTestServer;
using brenzo::testing::LoopbackRequest;
using brenzo::testing::LoopbackResponse;
using brenzo::testing::LoopbackServer;
using brenzo::testing::RawHTTPPeer;

// Each value keeps only its low byte.
std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    for (int value : values)
        result.push_back(static_cast<char>(value));
    return result;
}

std::string int32(uint32_t value)
{
    // Big-endian: int32(6) gives 00 00 00 06, and int32(0x80020000) gives 80 02 00 00.
    return bytes({ int(value >> 24) & 0xff, int(value >> 16) & 0xff, int(value >> 8) & 0xff, int(value) & 0xff });
}

std::string string(const std::string& text)
{
    // A 4-byte length, then the text: string("tok") is 00 00 00 03 followed by 't', 'o', 'k'.
    return int32(static_cast<uint32_t>(text.size())) + text;
}

// The old header form the service may answer with: the name first, no version word.
std::string unversionedReplyHeader(const std::string& name)
{
    // The name as a length-prefixed string, one byte 2, then a zero 4-byte integer.
    return string(name) + bytes({ 2 }) + int32(0);
}

// A note store on the loopback server that answers every call with the given bytes and status.
class CannedNoteStore : public ::testing::Test {
protected:
    void answer(std::string reply, int status = 200)
    {
        // The reply and status are copied into the handler, so it does not depend on the caller's
        // string.
        m_server.post("/note/s1", [reply, status](const LoopbackRequest&, LoopbackResponse& response) {
            response.status = status;
            response.setContent(reply, "application/x-thrift");
        });
        // The server starts here, so each test calls answer once before its first call.
        m_server.start();
    }

    EDAMNote createNote(const std::string& token, const EDAMNote& note)
    {
        EDAMNote created;
        // A client is built for each call against the loopback URL, and it fills created by
        // reference.
        EDAMClients::noteStore(m_server.url("/note/s1"))->createNote(created, token, note);
        return created;
    }

    // Only title and content are set, so only they appear in the request bytes.
    static EDAMNote titledNote()
    {
        EDAMNote note;
        note.__set_title("T");
        note.__set_content("C");
        return note;
    }

    LoopbackServer m_server;
};

TEST_F(CannedNoteStore, ACallGoesOutAsTheRecordedBytesAndAnOldStyleReplyIsRead)
{
    auto noteStruct = bytes({ 0x0c, 0, 0 }) + bytes({ 0x0b, 0, 1 }) + string("guid-1") + bytes({ 0 });
    answer(unversionedReplyHeader("createNote") + noteStruct + bytes({ 0 }));

    auto created = createNote("tok", titledNote());

    EXPECT_TRUE(created.__isset.guid);
    EXPECT_EQ(created.guid, "guid-1");
    // The reply holds only the guid, so the title stays unset.
    EXPECT_FALSE(created.__isset.title);

    auto request = m_server.lastRequest();
    ASSERT_TRUE(request);
    // Unset fields never appear: the note is its title, its content and the stop byte.
    std::string expected = string("createNote") + bytes({ 1 }) + int32(0)
        + bytes({ 0x0b, 0, 1 }) + string("tok")
        + bytes({ 0x0c, 0, 2 }) + bytes({ 0x0b, 0, 2 }) + string("T") + bytes({ 0x0b, 0, 3 }) + string("C") + bytes({ 0 })
        + bytes({ 0 });
    EXPECT_EQ(request->body, expected);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->header("Content-Type"), "application/x-thrift");
    EXPECT_EQ(request->header("Accept"), "application/x-thrift");
    EXPECT_EQ(request->header("User-Agent"), "Cocoa/THTTPClient");
    // No Expect header is sent, so the server never has to answer a continue step first.
    EXPECT_FALSE(request->header("Expect"));
}

TEST_F(CannedNoteStore, AReplyWithoutAResultOrAnExceptionIsAnUnknownResult)
{
    // The header is followed at once by the end byte: no result and no declared exception.
    answer(unversionedReplyHeader("createNote") + bytes({ 0 }));
    try {
        createNote("tok", titledNote());
        FAIL() << "no exception";
    } catch (const TApplicationException& exception) {
        EXPECT_EQ(exception.getType(), TApplicationException::MISSING_RESULT);
        EXPECT_STREQ(exception.what(), "createNote failed: unknown result");
    }
}

TEST_F(CannedNoteStore, AnExceptionMessageIsRaisedWithItsTextAndType)
{
    auto header = string("createNote") + bytes({ 3 }) + int32(0);
    // The integer 1 in the reply is read as the UNKNOWN_METHOD type, and the string becomes the
    // message.
    answer(header + bytes({ 0x0b, 0, 1 }) + string("no such method") + bytes({ 0x08, 0, 2 }) + int32(1) + bytes({ 0 }));
    try {
        createNote("tok", titledNote());
        FAIL() << "no exception";
    } catch (const TApplicationException& exception) {
        EXPECT_EQ(exception.getType(), TApplicationException::UNKNOWN_METHOD);
        EXPECT_STREQ(exception.what(), "no such method");
    }
}

TEST_F(CannedNoteStore, AnHTTPErrorIsATransportErrorBeforeAnyReplyByteIsRead)
{
    // A body that would read as a good reply: the status alone must fail the call.
    auto noteStruct = bytes({ 0x0c, 0, 0 }) + bytes({ 0x0b, 0, 1 }) + string("guid-1") + bytes({ 0 });
    // The body is the same one the first test reads successfully. Only the status differs.
    answer(unversionedReplyHeader("createNote") + noteStruct + bytes({ 0 }), 500);
    try {
        createNote("tok", titledNote());
        FAIL() << "no exception";
    } catch (const TTransportException& exception) {
        EXPECT_STREQ(exception.what(), "Bad response from HTTP server: 500");
    }
}

TEST_F(CannedNoteStore, TruncatedAndBadlyVersionedRepliesFail)
{
    // Changed between calls while the server's threads read it.
    std::mutex replyLock;
    std::string reply;
    // The handler captures by reference, so each answer() changes what the next call receives.
    m_server.post("/note/s1", [&](const LoopbackRequest&, LoopbackResponse& response) {
        std::lock_guard guard(replyLock);
        response.setContent(reply, "application/x-thrift");
    });
    m_server.start();
    auto answer = [&](std::string next) {
        std::lock_guard guard(replyLock);
        reply = std::move(next);
    };

    // A string length far beyond the reply fails before anything is allocated.
    answer(unversionedReplyHeader("createNote") + bytes({ 0x0c, 0, 0, 0x0b, 0, 1 }) + int32(0x7fffff00));
    EXPECT_THROW(createNote("tok", titledNote()), TTransportException);
    // A header starting with 0x80020000 must fail as a protocol error, not a transport one.
    answer(int32(0x80020000u) + string("createNote") + int32(0));
    EXPECT_THROW(createNote("tok", titledNote()), TProtocolException);
    // The handler reads the reply kept on this stack.
    m_server.stop();
}

// A reply to listNotebooks whose list of records claims `count` elements, and then ends.
std::string notebookListClaiming(uint32_t count)
{
    // With the 22-byte header (17 for the name, 1, 4) plus 3, 1 and 4 bytes, the reply is 30
    // bytes.
    return unversionedReplyHeader("listNotebooks") + bytes({ 0x0f, 0, 0 }) + bytes({ 0x0c }) + int32(count);
}

TEST(EvernoteRemoteCalls, AListCountTheReplyCannotHoldFailsBeforeAnythingIsAllocated)
{
    // Each count, even 2, exceeds what a 30-byte reply that ends after the count can hold, so each
    // must fail as SIZE_LIMIT.
    for (uint32_t count : { 20'000'000u, 5'000u, 2u }) {
        // A fresh server per count, so each reply is served on its own.
        LoopbackServer server;
        auto reply = notebookListClaiming(count);
        server.post("/note/s1", [reply](const LoopbackRequest&, LoopbackResponse& response) { response.setContent(reply, "application/x-thrift"); });
        server.start();
        if (count == 20'000'000u) {
            EXPECT_EQ(reply.size(), 30u);
        }
        std::vector<EDAMNotebook> notebooks;
        try {
            EDAMClients::noteStore(server.url("/note/s1"))->listNotebooks(notebooks, "tok");
            FAIL() << "no exception for " << count;
        } catch (const TProtocolException& exception) {
            EXPECT_EQ(exception.getType(), TProtocolException::SIZE_LIMIT) << count;
        }
        // The list is left untouched when the call fails.
        EXPECT_TRUE(notebooks.empty());
    }
}

TEST(EvernoteRemoteCalls, TransportFailuresSayWhatWentWrong)
{
    using Failure = std::pair<int, std::string>;
    // Turns each outcome into a pair: the transport error type and text, -1 for any other
    // exception, or -2 when the call succeeds.
    auto failureOf = [](const std::string& url) -> Failure {
        try {
            EDAMClients::userStore(url)->checkVersion("ShrareKit EDMA", 1, 16);
        } catch (const TTransportException& exception) {
            return { exception.getType(), exception.what() };
        } catch (const std::exception& exception) {
            return { -1, exception.what() };
        }
        return { -2, "no exception" };
    };
    RawHTTPPeer peer([](RawHTTPPeer::Exchange& exchange) {
        // The body is read first so the request is fully received before the peer answers by path.
        exchange.readBody();
        auto line = exchange.requestLine();
        if (line.find("/empty") != std::string::npos) {
            exchange.send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        } else if (line.find("/reset") != std::string::npos) {
            // Promises 100 bytes, sends 2 and resets the connection.
            exchange.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n\x80\x01");
            exchange.reset();
        } else if (line.find("/huge") != std::string::npos) {
            // Promises 200,000,000 bytes and sends none.
            exchange.send("HTTP/1.1 200 OK\r\nContent-Length: 200000000\r\n\r\n");
        } else {
            // Promises 100,000 bytes and trickles one byte every 20 ms until sending or pausing
            // stops, so only a deadline ends the call.
            exchange.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            while (exchange.send("\x80") && exchange.pause(std::chrono::milliseconds(20))) { }
        }
    });
    // Nothing to read: the protocol hears of the end, and nothing is copied from the empty reply.
    EXPECT_EQ(failureOf(peer.url("/empty")), Failure(TTransportException::END_OF_FILE, "No more data to read."));
    EXPECT_EQ(failureOf(peer.url("/reset")).first, TTransportException::END_OF_FILE);
    EXPECT_EQ(failureOf(peer.url("/huge")).first, TTransportException::CORRUPTED_DATA);

    double deadline = fnd::URLRequest::defaultDeadlineInterval();
    // The default deadline is shortened for this one call and restored right after it.
    fnd::URLRequest::setDefaultDeadlineInterval(0.5);
    auto dripped = failureOf(peer.url("/drip"));
    fnd::URLRequest::setDefaultDeadlineInterval(deadline);
    EXPECT_EQ(dripped, Failure(TTransportException::TIMED_OUT, "HTTP request failed: The request timed out."));

    // The login goes in the body: it never follows the service elsewhere.
    LoopbackServer elsewhere;
    elsewhere.post(".*", [](const LoopbackRequest&, LoopbackResponse& response) { response.setContent("", "application/x-thrift"); });
    elsewhere.start();
    LoopbackServer redirecting;
    // A 307 would resend the login-carrying body to the other server. The call must fail instead,
    // and elsewhere must see no request.
    redirecting.post("/edam/user", [&](const LoopbackRequest&, LoopbackResponse& response) { response.setRedirect(elsewhere.url("/edam/user"), 307); });
    redirecting.start();
    EXPECT_EQ(failureOf(redirecting.url("/edam/user")).first, TTransportException::UNKNOWN);
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST(EvernoteRemoteCalls, NoReplyAtAllCouldNotMakeTheRequest)
{
    // A closed port and an unparseable URL both fail before any reply, with the same message.
    for (auto url : { "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/edam/user", std::string("not an address") }) {
        try {
            EDAMClients::userStore(url)->checkVersion("ShrareKit EDMA", 1, 16);
            FAIL() << "no exception for " << url;
        } catch (const TTransportException& exception) {
            EXPECT_STREQ(exception.what(), "Could not make HTTP request") << url;
        }
    }
}

TEST(EvernoteRemoteCalls, TheFourCallsAgainstTheLibthriftService)
{
    EvernoteTestServer service;
    // Two notebooks, the second one the default.
    service.with([](auto& state) {
        state.notebooks = { EvernoteTestServer::notebook("nb-1", "Inbox", false), EvernoteTestServer::notebook("nb-2", "Main", true) };
    });

    auto userStore = EDAMClients::userStore(service.userStoreURL());
    EXPECT_TRUE(userStore->checkVersion("ShrareKit EDMA", g_EDAMUserStore_constants.EDAM_VERSION_MAJOR, g_EDAMUserStore_constants.EDAM_VERSION_MINOR));
    EDAMAuthenticationResult login;
    userStore->authenticate(login, "ada", "lovelace", "key", "secret");
    ASSERT_TRUE(login.__isset.user && login.__isset.authenticationToken);
    // The shard id is needed to build the note store URL below.
    EXPECT_EQ(login.user.shardId, "s7");
    try {
        // A wrong password comes back as a user exception naming the password field, with error
        // code 2.
        userStore->authenticate(login, "ada", "wrong", "key", "secret");
        FAIL() << "no exception";
    } catch (const EDAMUserException& exception) {
        EXPECT_EQ(exception.errorCode, 2);
        EXPECT_EQ(exception.parameter, "password");
    }

    auto noteStore = EDAMClients::noteStore(service.noteStoreURLBase() + login.user.shardId);
    std::vector<EDAMNotebook> notebooks;
    noteStore->listNotebooks(notebooks, login.authenticationToken);
    ASSERT_EQ(notebooks.size(), 2u);
    EXPECT_TRUE(notebooks[1].defaultNotebook);

    // A content of several megabytes goes through in one exchange.
    EDAMNote note;
    note.__set_title("Big");
    // 3 << 20 is 3,145,728 characters, plus the two tags.
    note.__set_content("<en-note>" + std::string(3 << 20, 'x') + "</en-note>");
    EDAMNote created;
    noteStore->createNote(created, login.authenticationToken, note);
    EXPECT_EQ(created.guid, "note-1");

    // Makes the next createNote fail with user error code 9.
    service.with([](auto& state) { state.nextCreateNoteError = 9; });
    try {
        noteStore->createNote(created, login.authenticationToken, note);
        FAIL() << "no exception";
    } catch (const EDAMUserException& exception) {
        EXPECT_EQ(exception.errorCode, 9);
    }
    // The service logs all six calls in order, including the refused login, and each note call
    // carries the token from the successful login.
    EXPECT_EQ(service.with([](auto& state) { return state.calls; }),
        (std::vector<std::string> { "checkVersion ShrareKit EDMA 1.16", "authenticate ada key secret", "authenticate ada key secret",
            "listNotebooks S=s7:U=1:token", "createNote S=s7:U=1:token", "createNote S=s7:U=1:token" }));
}

}
