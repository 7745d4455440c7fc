/*
 * Sends a signed request synchronously and hands the outcome to the finish or the fail handler.
 * The request, response, error and data of the latest call stay in members, cleared at the start
 * of each call. A missing request or URL gives a bad-URL error and no network call.
 */
#include "sharing/oauth/OADataFetcher.h"

#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLError.h"
#include "sharing/oauth/OAMutableURLRequest.h"

void OADataFetcher::fetchDataWithRequest(std::shared_ptr<OAMutableURLRequest> request, const OAFetchFinishHandler& didFinish,
    const OAFetchFailHandler& didFail)
{
    m_request = std::move(request);
    m_response = nullptr;
    m_error = nullptr;
    m_responseData = nullptr;
    if (!m_request || !m_request->url()) {
        m_error = fnd::URLError::create(fnd::URLError::BadURL);
    } else {
        // Prepared before the copy below, so that the copy that is sent carries what preparing
        // set.
        m_request->prepare();
        // A signed call is for its service alone: a redirect to another site fails it.
        fnd::URLRequest request = *m_request;
        request.setAllowsRedirectsToOtherOrigins(false);
        m_responseData = fnd::URLConnection::sendSynchronousRequest(request, &m_response, &m_error);
    }

    if (m_response && m_responseData && !m_error) {
        // The finish handler also gets replies of status 400 and up, with the ticket's flag false:
        // 404 gives false, 200 gives true.
        OAServiceTicket ticket(m_request, m_response, m_responseData, m_response->statusCode() < 400);
        if (didFinish)
            didFinish(ticket, m_responseData);
        return;
    }
    OAServiceTicket ticket(m_request, m_response, m_responseData, false);
    if (didFail)
        didFail(ticket, m_error);
}
