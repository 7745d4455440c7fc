#pragma once

#include "platform/foundation/URLRequest.h"

#include <thrift/transport/TVirtualTransport.h>

#include <cstdint>
#include <string>
#include <vector>

// The note service's HTTP transport: what the protocol writes is collected and sent as the body of
// one POST when it flushes, and the reply's body is then read from its start. One thread uses it
// at a time. Every failure of the exchange is a TTransportException whose type says what went
// wrong, so that it is never mistaken for the service refusing a login (an EDAMUserException):
// - NOT_OPEN, "Could not make HTTP request": the service could not be reached (no such host, a
//   refused connection, a refused certificate, an address that is not one);
// - TIMED_OUT: no traffic for the time-out interval, or the exchange reached its deadline;
// - END_OF_FILE: the reply was cut off (a reset, a truncated body);
// - CORRUPTED_DATA: the reply was larger than maximumReplyLength;
// - UNKNOWN: any status but 200 ("Bad response from HTTP server: %d"), a redirect to another
//   site, or no memory left for the reply.
// A reply the protocol cannot read is its TProtocolException.
class THTTPClient final : public apache::thrift::transport::TVirtualTransport<THTTPClient> {
public:
    // Far beyond any reply to the calls this application makes (a login, the notebooks, a new
    // note's record), and under the service's own message cap.
    static constexpr size_t maximumReplyLength = size_t(16) << 20;

    // An address that is not a URL fails at the first flush.
    explicit THTTPClient(const std::string& url);

    bool isOpen() const override { return true; }
    bool peek() override { return m_readOffset < m_reply.size(); }
    void open() override { }
    void close() override { }

    uint32_t read(uint8_t* buffer, uint32_t length);
    // The whole reply is at hand, so the protocol reads strings in place; a length beyond the
    // reply's end can never be met and fails at once, before anything is allocated for it.
    const uint8_t* borrow(uint8_t* buffer, uint32_t* length);
    void consume(uint32_t length);
    void write(const uint8_t* bytes, uint32_t length);
    void flush() override;

    // What is left of the reply to read.
    size_t bytesLeft() const { return m_reply.size() - m_readOffset; }

    const fnd::URLRequest& request() const { return m_request; }

private:
    static constexpr size_t initialRequestCapacity = 1024;

    fnd::URLRequest m_request;
    std::string m_requestBuffer;
    std::vector<uint8_t> m_reply;
    size_t m_readOffset = 0;
};
