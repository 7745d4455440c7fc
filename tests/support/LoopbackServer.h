#pragma once

#include "support/HttpForm.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace brenzo::testing {

// A request a loopback server received, as its handler sees it and as the server records it.
struct LoopbackRequest {
    using Parameters = std::multimap<std::string, std::string>;

    std::string method;
    // Decoded, without the query.
    std::string path;
    // The request target as sent: path and query still encoded.
    std::string target;
    // The query as received, without the "?".
    std::string query;
    // Values as the HTTP library hands them over: percent escapes already decoded (except in
    // Location and Referer).
    std::vector<std::pair<std::string, std::string>> headers;
    // Empty for multipart/form-data, whose parts the HTTP library parses into `parts`.
    std::string body;
    std::vector<MultipartPart> parts;
    // The query's parameters, and a form body's, decoded; sorted by name.
    Parameters params;
    // What the route's pattern matched: the whole path first, then each of its groups.
    std::vector<std::string> matches;

    // The field's value (names compared without regard to case), or nothing.
    std::optional<std::string> header(std::string_view name) const;
    // The parameter's first value; empty when there is none.
    std::string param(std::string_view name) const;
};

// What a handler answers. Without changes: status 200, no body.
struct LoopbackResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The body and its Content-Type.
    void setContent(std::string content, std::string_view contentType);
    // Adds a field; one whose name or value holds a line break is not sent.
    void setHeader(std::string_view name, std::string_view value);
    // Sends the client on to the address, with the status when it is a redirect's (302 otherwise).
    void setRedirect(std::string_view location, int redirectStatus = 302);
};

// An HTTP server on 127.0.0.1 and a free port that plays a web service in tests. Register the
// handlers with get() and post() first, then start(); every request handled is recorded. The
// server stops when the object goes. With TLS it serves HTTPS with a self-signed certificate that
// no client trusts.
//
//     LoopbackServer server;
//     server.get("/hello", [](const LoopbackRequest&, LoopbackResponse& response) {
//         response.setContent("hi", "text/plain");
//     });
//     server.start();
//     fetch(server.url("/hello"));
class LoopbackServer {
public:
    enum class Transport {
        Plain,
        SelfSignedTLS,
    };

    // Runs on one of the server's threads.
    using Handler = std::function<void(const LoopbackRequest&, LoopbackResponse&)>;

    explicit LoopbackServer(Transport = Transport::Plain);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // A loopback port that nothing listens on, for refused connections.
    static int closedPort();

    // The handler answers the requests of that method whose whole path matches the pattern (a
    // regular expression; its groups are the request's matches). The first route that matches wins.
    void get(const std::string& pattern, Handler);
    void post(const std::string& pattern, Handler);

    void start();
    // Returns once no handler runs any more, so what handlers read may go after it.
    void stop();

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" (or "https://") followed by the path.
    std::string url(const std::string& path = "/") const;

    std::vector<LoopbackRequest> requests() const;
    size_t requestCount() const;
    // The last request handled; nothing before the first.
    std::optional<LoopbackRequest> lastRequest() const;

    // For handlers that must answer late (a client's time-out): blocks until releaseWaiters(), the
    // server's end or the limit, whichever comes first.
    void waitUntilReleased(std::chrono::milliseconds limit);
    void releaseWaiters();

private:
    // The HTTP library's server, kept out of this header: it is the heaviest header of the tests.
    class Implementation;

    void record(LoopbackRequest);

    std::unique_ptr<Implementation> m_implementation;
    Transport m_transport;
    int m_port = -1;
    std::thread m_thread;

    mutable std::mutex m_lock;
    std::condition_variable m_released;
    bool m_waitersReleased = false;
    std::vector<LoopbackRequest> m_requests;
};

}
