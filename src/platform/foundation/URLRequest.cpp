/*
 * Keeps the process-wide default deadline, which each request reads when it is built, and stores a
 * request body as an immutable copy so that later changes to the caller's data do not reach the
 * request.
 */
#include "platform/foundation/URLRequest.h"

#include <atomic>

namespace fnd {

namespace {

// Two minutes. Relaxed order is enough, since no other memory is published through this value.
std::atomic<double> currentDefaultDeadlineInterval { 120 };

}

double URLRequest::defaultDeadlineInterval()
{
    return currentDefaultDeadlineInterval.load(std::memory_order_relaxed);
}

void URLRequest::setDefaultDeadlineInterval(double seconds)
{
    currentDefaultDeadlineInterval.store(seconds, std::memory_order_relaxed);
}

URLRequest::URLRequest(Ref<URL> url, CachePolicy cachePolicy, double timeoutInterval)
    : m_url(std::move(url))
    , m_timeoutInterval(timeoutInterval)
    , m_cachePolicy(cachePolicy)
{
}

URLRequest::~URLRequest() = default;

void URLRequest::setHTTPBody(const Ref<Data>& body)
{
    // A caller's mutable data must not change the request after the fact.
    m_body = body ? std::static_pointer_cast<Data>(body->immutableCopy()) : nullptr;
}

}
