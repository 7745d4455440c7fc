/*
 * Drives URL loads from the main run loop on top of the shared loader thread. A URLConnection
 * starts one CurlTransfer per hop, each with a ConnectionTransferSink that posts the transfer's
 * events to the main loop tagged with that hop's number. The connection drops events from any hop
 * but the latest, follows or refuses redirects through requestForRedirect and refusalOfRedirect,
 * and reports to its delegate. CompletionDelegate turns those reports into a single handler call,
 * and SynchronousLoad applies the same redirect rules on the loader thread itself while its caller
 * blocks on a condition variable.
 */
#include "platform/foundation/URLConnection.h"

#include "platform/foundation/CurlTransfer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLError.h"
#include "platform/foundation/URLLoader.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace fnd {

URLConnectionDelegate::~URLConnectionDelegate() = default;

// Answers the proposed request unchanged, so a delegate that does not override this follows every
// redirect the connection itself allows.
std::optional<URLRequest> URLConnectionDelegate::willSendRequest(URLConnection&, const URLRequest& proposed, const Ref<HTTPURLResponse>&)
{
    return proposed;
}

// Hands one hop's events over to the main run loop.
class ConnectionTransferSink final : public TransferSink {
public:
    // Each posted event captures its own reference to the connection, keeping it alive until the
    // event has run on the main loop, even after the transfer has let the sink go.
    ConnectionTransferSink(Ref<URLConnection> connection, uint64_t hop)
        : m_connection(std::move(connection))
        , m_hop(hop)
    {
    }

    void transferReceivedResponse(const Ref<HTTPURLResponse>& response) override
    {
        RunLoop::main().post([connection = m_connection, hop = m_hop, response] {
            connection->hopReceivedResponse(hop, response);
        });
    }

    void transferReceivedData(std::vector<uint8_t>&& bytes) override
    {
        RunLoop::main().post([connection = m_connection, hop = m_hop, data = Data::create(std::move(bytes))] {
            connection->hopReceivedData(hop, data);
        });
    }

    void transferFinished(Outcome&& outcome) override
    {
        // Only a redirect's body is ever handed on, so no Data is made for an outcome without a
        // redirect response.
        auto body = outcome.redirectResponse ? Data::create(std::move(outcome.redirectBody)) : nullptr;
        // The last event: the connection is let go here, so that it can end as soon as the main loop is done with it.
        RunLoop::main().post([connection = std::move(m_connection), hop = m_hop, error = outcome.error, redirect = outcome.redirectResponse, body] {
            connection->hopFinished(hop, error, redirect, body);
        });
    }

private:
    Ref<URLConnection> m_connection;
    uint64_t m_hop;
};

namespace {

// Collects a whole response for a completion handler.
class CompletionDelegate final : public URLConnectionDelegate {
public:
    explicit CompletionDelegate(URLConnection::CompletionHandler handler)
        : m_handler(std::move(handler))
    {
    }

    // Each response starts the body afresh, so the handler gets only the data that followed the
    // last response delivered, such as a refused redirect's own body.
    void didReceiveResponse(URLConnection&, const Ref<HTTPURLResponse>& response) override
    {
        m_response = response;
        m_body.clear();
    }

    void didReceiveData(URLConnection&, const Ref<Data>& data) override
    {
        m_body.insert(m_body.end(), data->bytes(), data->bytes() + data->length());
    }

    void didFinishLoading(URLConnection&) override
    {
        m_handler(m_response, Data::create(std::move(m_body)), nullptr);
    }

    void didFailWithError(URLConnection&, const Ref<Error>& error) override
    {
        m_handler(nullptr, nullptr, error);
    }

private:
    URLConnection::CompletionHandler m_handler;
    Ref<HTTPURLResponse> m_response;
    std::vector<uint8_t> m_body;
};

// A load that the calling thread waits for; redirects are followed on the loader's thread.
class SynchronousLoad final : public TransferSink, public std::enable_shared_from_this<SynchronousLoad> {
public:
    // The deadline is taken once here, so every redirect hop of the load shares it instead of
    // getting a fresh one.
    explicit SynchronousLoad(const URLRequest& request)
        : m_request(request)
        , m_deadline(CurlTransfer::deadlineForLoad(request, std::chrono::steady_clock::now()))
    {
    }

    // The load passes itself as the sink, so the transfer keeps it alive; for each followed
    // redirect this is called again from transferFinished, on the loader's thread.
    void start()
    {
        Ref<Error> error;
        auto transfer = CurlTransfer::create(m_request, shared_from_this(), &error);
        if (!transfer) {
            end(error);
            return;
        }
        transfer->setDeadline(m_deadline);
        URLLoader::shared().start(std::move(transfer));
    }

    // These callbacks come from the loader's thread while wait() may be reading on the caller's,
    // hence the lock.
    void transferReceivedResponse(const Ref<HTTPURLResponse>& response) override
    {
        std::lock_guard guard(m_lock);
        m_response = response;
        m_body.clear();
    }

    void transferReceivedData(std::vector<uint8_t>&& bytes) override
    {
        std::lock_guard guard(m_lock);
        m_body.insert(m_body.end(), bytes.begin(), bytes.end());
    }

    // An error or a plain response ends the load. A redirect whose next request cannot be made (no
    // Location, or a target that is not http or https) becomes the answer itself, with its body
    // kept. Otherwise the count rises and the seventeenth followable redirect fails with
    // HTTPTooManyRedirects, a refused hop fails with its refusal, and anything else starts the
    // next hop.
    void transferFinished(Outcome&& outcome) override
    {
        if (outcome.error || !outcome.redirectResponse) {
            end(outcome.error);
            return;
        }
        auto next = URLConnection::requestForRedirect(m_request, *outcome.redirectResponse);
        if (!next) {
            std::lock_guard guard(m_lock);
            m_response = outcome.redirectResponse;
            m_body = std::move(outcome.redirectBody);
        } else if (++m_redirects > URLConnection::maximumRedirects) {
            end(URLError::create(URLError::HTTPTooManyRedirects, m_request.url().get()));
            return;
        } else if (auto refusal = URLConnection::refusalOfRedirect(m_request, *next)) {
            end(refusal);
            return;
        } else {
            m_request = std::move(*next);
            start();
            return;
        }
        end(nullptr);
    }

    Ref<Data> wait(Ref<HTTPURLResponse>* response, Ref<Error>* error)
    {
        std::unique_lock lock(m_lock);
        // The predicate covers an end() that ran before the wait began, and wakes that were not a
        // notify.
        m_ended.wait(lock, [&] { return m_done; });
        if (response)
            *response = m_error ? nullptr : m_response;
        if (error)
            *error = m_error;
        // The body is moved out, so it is handed over once; on failure both the body and the
        // response are null.
        return m_error ? nullptr : Data::create(std::move(m_body));
    }

private:
    void end(const Ref<Error>& error)
    {
        std::lock_guard guard(m_lock);
        m_error = error;
        m_done = true;
        m_ended.notify_all();
    }

    URLRequest m_request;
    CurlTransfer::SteadyTime m_deadline;
    int m_redirects = 0;
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;
    Ref<HTTPURLResponse> m_response;
    std::vector<uint8_t> m_body;
    Ref<Error> m_error;
};

}

// Without startImmediately the connection is not yet holding itself, so the caller must keep it
// until start() is called.
Ref<URLConnection> URLConnection::create(const URLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate, bool startImmediately)
{
    if (!request.url())
        return nullptr;
    auto connection = std::make_shared<URLConnection>(request, std::move(delegate));
    if (startImmediately)
        connection->start();
    return connection;
}

Ref<URLConnection> URLConnection::sendAsynchronousRequest(const URLRequest& request, CompletionHandler handler)
{
    if (!request.url()) {
        // Posted rather than called, so the handler never runs before this call has returned.
        RunLoop::main().post([handler = std::move(handler)] { handler(nullptr, nullptr, URLError::create(URLError::BadURL)); });
        return nullptr;
    }
    return create(request, std::make_shared<CompletionDelegate>(std::move(handler)));
}

// The load is started before waiting; the shared pointer keeps it alive until both the transfer
// and this call are done with it.
Ref<Data> URLConnection::sendSynchronousRequest(const URLRequest& request, Ref<HTTPURLResponse>* response, Ref<Error>* error)
{
    auto load = std::make_shared<SynchronousLoad>(request);
    load->start();
    return load->wait(response, error);
}

URLConnection::URLConnection(const URLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate)
    : m_originalRequest(request)
    , m_currentRequest(request)
    , m_delegate(std::move(delegate))
{
}

URLConnection::~URLConnection() = default;

void URLConnection::start()
{
    if (!RunLoop::isMainThread()) {
        RunLoop::main().post([connection = shared_from_this()] { connection->startOnMainThread(); });
        return;
    }
    startOnMainThread();
}

void URLConnection::startOnMainThread()
{
    // A second start, or a start after cancel, does nothing.
    if (m_started || m_cancelled)
        return;
    m_started = true;
    // Keeps the connection alive until release().
    m_self = shared_from_this();
    // One deadline for the whole load, shared by every hop startHop makes.
    m_deadline = CurlTransfer::deadlineForLoad(m_currentRequest, std::chrono::steady_clock::now());
    startHop(m_currentRequest);
}

void URLConnection::cancel()
{
    // Set at once from any thread, so the hop handlers drop events already posted to the main loop
    // even before the posted cancel runs.
    m_cancelled = true;
    auto cancelOnMainThread = [connection = shared_from_this()] {
        if (connection->m_transfer)
            URLLoader::shared().cancel(std::exchange(connection->m_transfer, 0));
        connection->release();
    };
    if (RunLoop::isMainThread())
        cancelOnMainThread();
    else
        RunLoop::main().post(cancelOnMainThread);
}

void URLConnection::startHop(const URLRequest& request)
{
    m_currentRequest = request;
    // Advanced before the sink is made, so events still queued from the previous hop no longer
    // match and are ignored.
    uint64_t hop = ++m_hop;
    Ref<Error> error;
    auto transfer = CurlTransfer::create(request, std::make_shared<ConnectionTransferSink>(shared_from_this(), hop), &error);
    if (!transfer) {
        // Reported on a later turn of the loop, as every other outcome is.
        RunLoop::main().post([connection = shared_from_this(), hop, error] { connection->hopFinished(hop, error, nullptr, nullptr); });
        return;
    }
    transfer->setDeadline(m_deadline);
    m_transfer = URLLoader::shared().start(std::move(transfer));
}

void URLConnection::hopReceivedResponse(uint64_t hop, const Ref<HTTPURLResponse>& response)
{
    if (m_cancelled || hop != m_hop)
        return;
    // The delegate is copied so it stays alive through the call, even if the call leads to
    // release() dropping m_delegate.
    if (auto delegate = m_delegate)
        deliverTakingMemoryFailures([&] { delegate->didReceiveResponse(*this, response); });
}

void URLConnection::hopReceivedData(uint64_t hop, const Ref<Data>& data)
{
    if (m_cancelled || hop != m_hop)
        return;
    if (auto delegate = m_delegate)
        deliverTakingMemoryFailures([&] { delegate->didReceiveData(*this, data); });
}

void URLConnection::deliverTakingMemoryFailures(const std::function<void()>& delivery)
{
    try {
        delivery();
    } catch (const std::bad_alloc&) {
        // A delegate that could not keep what arrived must not hear of a finished load with part of
        // it missing: the load ends here as a failure.
        if (m_cancelled)
            return;
        if (m_transfer)
            URLLoader::shared().cancel(std::exchange(m_transfer, 0));
        // Moving to a new hop number makes every event already posted for the cancelled transfer
        // stale.
        ++m_hop;
        fail(URLError::create(URLError::NotEnoughMemory, m_currentRequest.url().get()));
    }
}

void URLConnection::hopFinished(uint64_t hop, const Ref<Error>& error, const Ref<HTTPURLResponse>& redirectResponse, const Ref<Data>& redirectBody)
{
    if (m_cancelled || hop != m_hop)
        return;
    // The loader has already let this transfer go, so nothing is left to cancel.
    m_transfer = 0;
    if (error)
        fail(error);
    else if (redirectResponse)
        followRedirect(redirectResponse, redirectBody);
    else
        finish();
}

void URLConnection::followRedirect(const Ref<HTTPURLResponse>& response, const Ref<Data>& body)
{
    auto next = requestForRedirect(m_currentRequest, *response);
    // Only redirects that could be followed are counted. With maximumRedirects at 16, the
    // seventeenth fails, while a redirect with no usable Location is delivered instead.
    if (next && ++m_redirects > maximumRedirects) {
        fail(URLError::create(URLError::HTTPTooManyRedirects, m_originalRequest.url().get()));
        return;
    }
    // Refused at once, before the delegate is asked, and again should it change the request.
    auto refusal = next ? refusalOfRedirect(m_currentRequest, *next) : nullptr;
    auto delegate = m_delegate;
    if (next && delegate && !refusal) {
        // The delegate may change the request, answer nothing to decline, or cancel the connection
        // from inside the call.
        next = delegate->willSendRequest(*this, *next, response);
        if (m_cancelled)
            return;
        // A request handed back without a URL is not checked; it falls through to delivering the
        // redirect below.
        if (next && next->url())
            refusal = refusalOfRedirect(m_currentRequest, *next);
    }
    if (refusal) {
        fail(refusal);
        return;
    }
    if (next && next->url()) {
        startHop(*next);
        return;
    }
    // Refused (or unusable): the redirect itself is the answer.
    if (delegate)
        delegate->didReceiveResponse(*this, response);
    // Checked after each delegate call because the delegate may cancel; the body is handed on only
    // when it is not empty.
    if (!m_cancelled && delegate && body && body->length())
        delegate->didReceiveData(*this, body);
    if (!m_cancelled)
        finish();
}

void URLConnection::finish()
{
    // release() may drop the last reference (m_self), so this one keeps the connection alive until
    // the method returns.
    auto protect = shared_from_this();
    if (auto delegate = m_delegate)
        delegate->didFinishLoading(*this);
    release();
}

void URLConnection::fail(const Ref<Error>& error)
{
    auto protect = shared_from_this();
    if (auto delegate = m_delegate)
        delegate->didFailWithError(*this, error);
    release();
}

void URLConnection::release()
{
    m_delegate = nullptr;
    m_self = nullptr;
}

std::optional<URLRequest> URLConnection::requestForRedirect(const URLRequest& current, const HTTPURLResponse& redirectResponse)
{
    auto location = redirectResponse.valueForHTTPHeaderField("Location");
    if (!location || !current.url())
        return std::nullopt;
    auto target = URL::create(*location, *current.url());
    // A target outside http and https yields nothing, so the redirect is delivered as the answer
    // instead of followed.
    if (!target || (target->scheme() != "http" && target->scheme() != "https"))
        return std::nullopt;

    URLRequest next = current;
    next.setURL(target);
    int status = redirectResponse.statusCode();
    // A POST with 301 or 302 becomes a GET, and any method but HEAD with 303 becomes a GET. A HEAD
    // with 303, and every method with 307 or 308, keeps its method and body.
    bool becomesGet = (status == 303 && current.httpMethod() != "HEAD") || ((status == 301 || status == 302) && current.httpMethod() == "POST");
    if (becomesGet) {
        next.setHTTPMethod("GET");
        next.setHTTPBody(nullptr);
        next.removeHTTPHeaderField("Content-Type");
        next.removeHTTPHeaderField("Content-Length");
    }
    // Credentials meant for one site are not handed to another.
    if (!current.url()->hasSameOrigin(*target)) {
        next.removeHTTPHeaderField("Authorization");
        next.removeHTTPHeaderField("Cookie");
    }
    return next;
}

Ref<Error> URLConnection::refusalOfRedirect(const URLRequest& current, const URLRequest& next)
{
    // A same-origin hop, or one where either URL is missing, is never refused.
    if (!current.url() || !next.url() || current.url()->hasSameOrigin(*next.url()))
        return nullptr;
    // What a request carries (a password, a message) was meant for the site it was sent to.
    if (next.httpBody() && next.httpBody()->length())
        return URLError::create(URLError::RedirectWithBodyToOtherOrigin, next.url().get());
    if (!current.allowsRedirectsToOtherOrigins())
        return URLError::create(URLError::RedirectToOtherOrigin, next.url().get());
    return nullptr;
}

}
