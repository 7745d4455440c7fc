#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brenzo::testing {

// A bare TCP peer on 127.0.0.1 for the misbehaviour an HTTP server library does not allow: it
// reads each connection's request head, then hands the connection to the test's handler, which
// reads the body as slowly as it likes and writes whatever bytes it likes, dripped, flooded, cut
// off or ended with a reset. Each connection has a thread of its own; the peer stops (and joins
// them) when the object goes, and a handler's pauses end early then.
//
//     RawHTTPPeer peer([](RawHTTPPeer::Exchange& exchange) {
//         exchange.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsome");
//         exchange.reset();
//     });
class RawHTTPPeer {
public:
    class Exchange {
    public:
        // The request line and header fields as received, up to and without the blank line.
        const std::string& head() const { return m_head; }
        // "POST /path?query HTTP/1.1".
        std::string requestLine() const;
        // A header field's value (names compared without regard to case), or "".
        std::string header(std::string_view name) const;

        // Reads the rest of the body its Content-Length declares, at once.
        std::string readBody();
        // Reads up to `length` more bytes of the declared body; empty at its end or when the client
        // has gone.
        std::string readBodyPiece(size_t length);

        // Writes every byte; false once the client has gone.
        bool send(std::string_view);
        // Ends the connection with a reset rather than an orderly close.
        void reset();
        // Waits that long, or less when the peer is stopping; false then.
        bool pause(std::chrono::milliseconds);

    private:
        friend class RawHTTPPeer;
        Exchange(int socket, RawHTTPPeer&);
        bool readHead();

        int m_socket;
        RawHTTPPeer& m_peer;
        std::string m_head;
        std::string m_buffered;
        size_t m_bodyLeft = 0;
    };
    using Handler = std::function<void(Exchange&)>;

    // A receive buffer size keeps the kernel from taking in much more of an upload than the
    // handler has read (none: the kernel's own, which grows as it likes).
    explicit RawHTTPPeer(Handler, int receiveBufferSize = 0);
    ~RawHTTPPeer();
    RawHTTPPeer(const RawHTTPPeer&) = delete;
    RawHTTPPeer& operator=(const RawHTTPPeer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" followed by the path.
    std::string url(const std::string& path = "/") const;

    // Connections accepted, and bytes the handlers wrote in all.
    size_t connectionCount() const { return m_connections.load(); }
    uint64_t bytesSent() const { return m_bytesSent.load(); }

private:
    void acceptConnections();
    void serve(int socket);
    void closeSocket(int socket, bool abortive);

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping { false };
    std::atomic<size_t> m_connections { 0 };
    std::atomic<uint64_t> m_bytesSent { 0 };
    mutable std::mutex m_lock;
    std::vector<int> m_openSockets;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

}
