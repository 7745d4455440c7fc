/*
 * Implements the note service's HTTP transport. write collects the protocol's bytes, and flush
 * posts them in one synchronous request and keeps the reply's body. read, borrow and consume walk
 * that body with a single offset and report what they take to the message-size count, so the
 * protocol cannot read past the reply. Request failures become TTransportException types that
 * EvernoteFailure then sorts.
 */
#include "services/evernote/THTTPClient.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLError.h"

#include <thrift/transport/TTransportException.h>

#include <algorithm>
#include <cstring>

using apache::thrift::transport::TTransportException;

namespace {

TTransportException transportFailure(const fnd::Ref<fnd::Error>& error)
{
    // A missing error object, or a code not listed below, means no answer came; it is reported as
    // NOT_OPEN with a fixed text. Listed codes keep the error's description after "HTTP request
    // failed: ".
    if (!error)
        return TTransportException(TTransportException::NOT_OPEN, "Could not make HTTP request");
    auto failure = [&](TTransportException::TTransportExceptionType type) {
        return TTransportException(type, "HTTP request failed: " + error->localizedDescription());
    };
    switch (error->code()) {
    case fnd::URLError::TimedOut:
        return failure(TTransportException::TIMED_OUT);
    case fnd::URLError::NetworkConnectionLost:
    case fnd::URLError::CannotDecodeContentData:
        // A lost connection or an undecodable body is treated as a cut-off reply, which
        // EvernoteFailure reads as BadReply.
        return failure(TTransportException::END_OF_FILE);
    case fnd::URLError::DataLengthExceedsMaximum:
        return failure(TTransportException::CORRUPTED_DATA);
    case fnd::URLError::RedirectToOtherOrigin:
    case fnd::URLError::RedirectWithBodyToOtherOrigin:
    case fnd::URLError::NotEnoughMemory:
    case fnd::URLError::BadServerResponse:
    case fnd::URLError::HTTPTooManyRedirects:
        // The text of these errors does not start with the bad-status prefix, so EvernoteFailure
        // counts them as Unreachable.
        return failure(TTransportException::UNKNOWN);
    default:
        return TTransportException(TTransportException::NOT_OPEN, "Could not make HTTP request");
    }
}

}

THTTPClient::THTTPClient(const std::string& url)
    : m_request(fnd::URL::create(url), fnd::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData)
{
    m_request.setHTTPMethod("POST");
    m_request.setValueForHTTPHeaderField("application/x-thrift", "Content-Type");
    m_request.setValueForHTTPHeaderField("application/x-thrift", "Accept");
    m_request.setValueForHTTPHeaderField("Cocoa/THTTPClient", "User-Agent");
    m_request.setMaximumResponseLength(maximumReplyLength);
    // The login goes in the body: another site's answer is not the service's.
    m_request.setAllowsRedirectsToOtherOrigins(false);
    m_requestBuffer.reserve(initialRequestCapacity);
}

uint32_t THTTPClient::read(uint8_t* buffer, uint32_t length)
{
    // Returns fewer bytes than asked for, possibly zero, when the reply runs out. For example,
    // with 10 bytes left and a length of 16, it copies and returns 10.
    auto available = std::min<size_t>(length, m_reply.size() - m_readOffset);
    // An empty reply has no buffer to copy from.
    if (available)
        std::memcpy(buffer, m_reply.data() + m_readOffset, available);
    m_readOffset += available;
    countConsumedMessageBytes(static_cast<long>(available));
    return static_cast<uint32_t>(available);
}

const uint8_t* THTTPClient::borrow(uint8_t*, uint32_t* length)
{
    size_t available = m_reply.size() - m_readOffset;
    // Succeeds only when the requested length is available, and then reports every remaining byte.
    // The offset moves only when consume is called.
    if (*length > available)
        throw TTransportException(TTransportException::END_OF_FILE, "No more data to read.");
    *length = static_cast<uint32_t>(available);
    return m_reply.data() + m_readOffset;
}

void THTTPClient::consume(uint32_t length)
{
    if (length > m_reply.size() - m_readOffset)
        throw TTransportException(TTransportException::BAD_ARGS, "consume did not follow a borrow.");
    m_readOffset += length;
    countConsumedMessageBytes(static_cast<long>(length));
}

void THTTPClient::write(const uint8_t* bytes, uint32_t length)
{
    m_requestBuffer.append(reinterpret_cast<const char*>(bytes), length);
}

void THTTPClient::flush()
{
    // The collected bytes become the body and the buffer is cleared. The previous reply and offset
    // are dropped before sending, so a failed exchange leaves nothing of the last reply to read.
    m_request.setHTTPBody(fnd::Data::create(m_requestBuffer));
    m_requestBuffer.clear();
    m_reply.clear();
    m_readOffset = 0;

    fnd::Ref<fnd::HTTPURLResponse> response;
    fnd::Ref<fnd::Error> error;
    auto body = fnd::URLConnection::sendSynchronousRequest(m_request, &response, &error);
    // Any missing piece counts as a transport failure, even when no error object was set.
    if (error || !response || !body)
        throw transportFailure(error);
    // A reply with another status is not read at all. Its text starts with the prefix that
    // EvernoteFailure matches.
    if (response->statusCode() != 200)
        throw TTransportException(TTransportException::UNKNOWN, fnd::format("Bad response from HTTP server: %d", response->statusCode()));
    m_reply = body->vector();
    // The reply bounds what the protocol may read (lists are checked against it too).
    resetConsumedMessageSize();
    // The count is reset and then limited to the reply's size. For example, a 512-byte reply lets
    // the protocol consume at most 512 bytes.
    resetConsumedMessageSize(static_cast<long>(m_reply.size()));
}
