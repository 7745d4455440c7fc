/*
 * Sends a signed OAuth request over one connection that it delegates for, and gathers the reply
 * body. start prepares the request, cancels any earlier connection and opens a new one. The
 * connection callbacks fill m_response and m_responseData and end in reportFinish or
 * reportFailure. Both of these take the handlers out before calling them, so a later report or a
 * cancel finds nothing to run.
 */
#include "sharing/oauth/OAAsynchronousDataFetcher.h"

#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLError.h"
#include "sharing/oauth/OAMutableURLRequest.h"

#include <new>

std::shared_ptr<OAAsynchronousDataFetcher> OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(std::shared_ptr<OAMutableURLRequest> request,
    FinishHandler didFinish, FailHandler didFail)
{
    return std::make_shared<OAAsynchronousDataFetcher>(std::move(request), std::move(didFinish), std::move(didFail));
}

OAAsynchronousDataFetcher::OAAsynchronousDataFetcher(std::shared_ptr<OAMutableURLRequest> request, FinishHandler didFinish, FailHandler didFail)
    : m_request(std::move(request))
    , m_didFinish(std::move(didFinish))
    , m_didFail(std::move(didFail))
{
}

OAAsynchronousDataFetcher::~OAAsynchronousDataFetcher() = default;

void OAAsynchronousDataFetcher::start()
{
    m_request->prepare();
    // Cancelling the earlier connection keeps two loads from feeding the same response buffer.
    if (auto earlier = std::exchange(m_connection, nullptr))
        earlier->cancel();

    // A signed call is for its service alone: a redirect to another site fails it.
    fnd::URLRequest request = *m_request;
    request.setAllowsRedirectsToOtherOrigins(false);
    m_connection = fnd::URLConnection::create(request, shared_from_this());
    if (!m_connection) {
        // With no connection, no callback will ever come, so the failure is reported here with a
        // nil error.
        reportFailure(nullptr);
        return;
    }
    // didReceiveData appends only while this buffer exists.
    m_responseData = fnd::Data::createMutable();
}

void OAAsynchronousDataFetcher::cancel()
{
    if (auto connection = std::exchange(m_connection, nullptr))
        connection->cancel();
    releaseDelegate();
}

void OAAsynchronousDataFetcher::didReceiveResponse(fnd::URLConnection&, const fnd::Ref<fnd::HTTPURLResponse>& response)
{
    m_response = response;
    m_responseData = fnd::Data::createMutable();
}

void OAAsynchronousDataFetcher::didReceiveData(fnd::URLConnection&, const fnd::Ref<fnd::Data>& data)
{
    if (m_responseData && data)
        m_responseData->append(data->span());
}

void OAAsynchronousDataFetcher::didFinishLoading(fnd::URLConnection&)
{
    m_connection = nullptr;
    reportFinish();
}

void OAAsynchronousDataFetcher::didFailWithError(fnd::URLConnection&, const fnd::Ref<fnd::Error>& error)
{
    m_connection = nullptr;
    reportFailure(error);
}

void OAAsynchronousDataFetcher::reportFinish()
{
    // Keeps this object alive through the handler, which may drop the last other reference to it.
    auto protectedThis = shared_from_this();
    auto handler = std::exchange(m_didFinish, nullptr);
    auto failHandler = std::exchange(m_didFail, nullptr);
    // For example, 204 succeeds, while 401 reaches the finish handler with a failed ticket. No
    // response at all also fails.
    bool didSucceed = m_response && m_response->statusCode() < 400;
    OAServiceTicket ticket(m_request, m_response, m_responseData, didSucceed);
    releaseDelegate();
    if (!handler)
        return;
    try {
        handler(ticket, m_responseData);
    } catch (const std::bad_alloc&) {
        // Without a fail handler, the exception propagates to the connection's caller.
        if (!failHandler)
            throw;
        // The delegate could not take in the reply: rather than a share or login that silently
        // stops, it hears of a failure.
        OAServiceTicket failed(m_request, m_response, m_responseData, false);
        failHandler(failed, fnd::URLError::create(fnd::URLError::NotEnoughMemory, m_request->url().get()));
    }
}

void OAAsynchronousDataFetcher::reportFailure(const fnd::Ref<fnd::Error>& error)
{
    auto protectedThis = shared_from_this();
    auto handler = std::exchange(m_didFail, nullptr);
    OAServiceTicket ticket(m_request, m_response, m_responseData, false);
    releaseDelegate();
    if (handler)
        handler(ticket, error);
}

void OAAsynchronousDataFetcher::releaseDelegate()
{
    m_didFinish = nullptr;
    m_didFail = nullptr;
}
