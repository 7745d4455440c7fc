/*
 * Runs a loopback TCP listener whose acceptor thread hands each connection to a thread of its own,
 * which reads the request head through an Exchange and then passes that Exchange to the handler.
 * Bytes that arrive after the head's blank line wait in the Exchange's buffer, so body reads take
 * them first and only then call recv. The open-socket list and the thread list are shared under
 * one lock. Teardown runs in a fixed order: stop accepting, wake blocked readers, then join every
 * connection thread.
 */
#include "support/RawHTTPPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace brenzo::testing {

namespace {

// A head of 64 KiB or more with no blank line fails; the check runs before each recv, so the
// buffer can pass the limit by up to one 4096-byte read.
constexpr size_t maximumHeadLength = 64 << 10;
// The poll timeout bounds how long the destructor waits for the acceptor to notice m_stopping.
constexpr int acceptPollMilliseconds = 20;

bool equalIgnoringCase(std::string_view first, std::string_view second)
{
    // The four-iterator form of std::equal is false when the lengths differ, so "Content-Len"
    // never matches "Content-Length".
    return std::equal(first.begin(), first.end(), second.begin(), second.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

}

RawHTTPPeer::Exchange::Exchange(int socket, RawHTTPPeer& peer)
    : m_socket(socket)
    , m_peer(peer)
{
}

bool RawHTTPPeer::Exchange::readHead()
{
    char buffer[4096];
    size_t end;
    while ((end = m_buffered.find("\r\n\r\n")) == std::string::npos) {
        if (m_buffered.size() > maximumHeadLength)
            return false;
        ssize_t received = ::recv(m_socket, buffer, sizeof buffer, 0);
        // Zero means the client closed and a negative value is an error; either way serve skips
        // the handler.
        if (received <= 0)
            return false;
        m_buffered.append(buffer, size_t(received));
    }
    m_head = m_buffered.substr(0, end);
    // Removing end + 4 drops the CRLFCRLF, and whatever follows stays buffered as the start of the
    // body.
    m_buffered.erase(0, end + 4);
    auto length = header("Content-Length");
    // A missing or non-numeric Content-Length leaves m_bodyLeft at 0, so body reads return empty
    // at once; "Content-Length: 12" gives 12.
    std::from_chars(length.data(), length.data() + length.size(), m_bodyLeft);
    return true;
}

std::string RawHTTPPeer::Exchange::requestLine() const
{
    // With no CRLF, for example a head of one line, find yields npos and the whole head is
    // returned.
    return m_head.substr(0, m_head.find("\r\n"));
}

std::string RawHTTPPeer::Exchange::header(std::string_view name) const
{
    // Starting at the first CRLF skips the request line. The last field has no CRLF after it, so
    // its end is npos and setting start to npos ends the loop.
    size_t start = m_head.find("\r\n");
    while (start != std::string::npos) {
        start += 2;
        size_t end = m_head.find("\r\n", start);
        std::string_view line = std::string_view(m_head).substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t colon = line.find(':');
        // The first field with that name wins, and only leading spaces are trimmed from its value.
        if (colon != std::string_view::npos && equalIgnoringCase(line.substr(0, colon), name)) {
            auto value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.remove_prefix(1);
            return std::string(value);
        }
        start = end;
    }
    return {};
}

std::string RawHTTPPeer::Exchange::readBody()
{
    std::string body;
    // Reads in 64 KiB pieces until an empty piece, which comes at the declared end or when the
    // client has gone.
    for (std::string piece; !(piece = readBodyPiece(64 << 10)).empty();)
        body += piece;
    return body;
}

std::string RawHTTPPeer::Exchange::readBodyPiece(size_t length)
{
    // The request is capped at what the body still owes: with 100 bytes left, a request for 65536
    // reads 100.
    length = std::min(length, m_bodyLeft);
    std::string piece = m_buffered.substr(0, length);
    m_buffered.erase(0, piece.size());
    // After reset the socket is -1, so only bytes already buffered can still be returned.
    while (piece.size() < length && m_socket >= 0) {
        // The buffer is sized to the shortfall, so recv never takes bytes past the requested
        // length; the rest stay in the kernel for the next piece.
        std::string buffer(length - piece.size(), '\0');
        ssize_t received = ::recv(m_socket, buffer.data(), buffer.size(), 0);
        if (received <= 0)
            break;
        piece.append(buffer.data(), size_t(received));
    }
    // A short read when the client goes subtracts only the bytes actually received.
    m_bodyLeft -= piece.size();
    return piece;
}

bool RawHTTPPeer::Exchange::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        // Checking m_stopping before each chunk lets a flood end once the peer is being destroyed.
        if (m_socket < 0 || m_peer.m_stopping)
            return false;
        // MSG_NOSIGNAL makes a write to a closed client fail with an error instead of raising
        // SIGPIPE.
        ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        // This counts bytes the kernel accepted, which the client may never have read.
        m_peer.m_bytesSent += uint64_t(sent);
        bytes.remove_prefix(size_t(sent));
    }
    return true;
}

void RawHTTPPeer::Exchange::reset()
{
    if (m_socket < 0)
        return;
    // Removes the socket from the open list and closes it with a reset; setting -1 afterwards
    // keeps serve from closing it again and makes later sends fail.
    m_peer.closeSocket(m_socket, true);
    m_socket = -1;
}

bool RawHTTPPeer::Exchange::pause(std::chrono::milliseconds duration)
{
    auto end = std::chrono::steady_clock::now() + duration;
    while (!m_peer.m_stopping) {
        auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return true;
        // Sleeping in steps of at most 10 ms lets a stopping peer end the pause quickly.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(10)));
    }
    return false;
}

RawHTTPPeer::RawHTTPPeer(Handler handler, int receiveBufferSize)
    : m_handler(std::move(handler))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before listening, so that accepted connections inherit it.
    if (receiveBufferSize > 0)
        ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &receiveBufferSize, sizeof receiveBufferSize);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // The zero-filled address leaves port 0, so the kernel picks a free port, which getsockname
    // reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on a loopback port");
    m_port = ntohs(address.sin_port);
    // The acceptor starts last, after m_port is known and the listener is ready.
    m_acceptor = std::thread([this] { acceptConnections(); });
}

RawHTTPPeer::~RawHTTPPeer()
{
    m_stopping = true;
    // Joining the acceptor first means no socket or thread is added while the lists below are
    // walked.
    m_acceptor.join();
    {
        std::lock_guard guard(m_lock);
        // shutdown wakes any thread blocked in recv with a zero return, so the joins below finish;
        // the descriptors themselves are closed by each serve.
        for (int socket : m_openSockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    for (auto& thread : m_threads)
        thread.join();
    ::close(m_listener);
}

std::string RawHTTPPeer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void RawHTTPPeer::acceptConnections()
{
    while (!m_stopping) {
        pollfd waiting { m_listener, POLLIN, 0 };
        // On a timeout or an interrupted poll the loop goes round again and rechecks m_stopping.
        if (::poll(&waiting, 1, acceptPollMilliseconds) <= 0)
            continue;
        int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        ++m_connections;
        std::lock_guard guard(m_lock);
        m_openSockets.push_back(socket);
        // Each thread captures this; the destructor joins them all before any member is destroyed.
        m_threads.emplace_back([this, socket] { serve(socket); });
    }
}

void RawHTTPPeer::serve(int socket)
{
    Exchange exchange(socket, *this);
    if (exchange.readHead())
        m_handler(exchange);
    // A handler that called reset has already closed the socket and set m_socket to -1.
    if (exchange.m_socket >= 0)
        closeSocket(socket, false);
}

void RawHTTPPeer::closeSocket(int socket, bool abortive)
{
    std::lock_guard guard(m_lock);
    // The socket leaves the list before close, because a closed descriptor number can be reused by
    // the next accept, and the destructor would then shut down the wrong connection.
    std::erase(m_openSockets, socket);
    if (abortive) {
        // Closing with a zero linger time sends a reset instead of the orderly end.
        linger reset { 1, 0 };
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    ::close(socket);
}

}
