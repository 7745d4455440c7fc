/*
 * Runs the OAuth sign-in for a sharer. tokenRequest fetches a request token, tokenAuthorize shows
 * the service's authorise page, and that page's callbacks either go on to tokenAccess or end with
 * authDidFinish(false). tokenAccess trades the request token, or the current access token when
 * refreshing, for an access token that is stored and then used for the pending action. The token
 * lives in the sharer's auth values under three accounts, and restoreAccessToken reading them back
 * is how isAuthorized answers. Each request is signed and posted by signedRequestTo, given to
 * subclasses through the two modify hooks, and registered by startFetch so that it can be
 * cancelled.
 */
#include "sharing/ui/SHKOAuthSharer.h"

#include "platform/foundation/Format.h"
#include "sharing/core/SHKDeleteCookiesForURL.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/oauth/OAAsynchronousDataFetcher.h"
#include "sharing/oauth/OAConsumer.h"
#include "sharing/oauth/OAMutableURLRequest.h"
#include "sharing/oauth/OAServiceTicket.h"
#include "sharing/oauth/OAToken.h"
#include "sharing/oauth/OAURLEncodingAdditions.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKActivityIndicator.h"
#include "sharing/ui/SHKOAuthView.h"

namespace {

bool hasText(const std::optional<std::string>& text)
{
    return text && !text->empty();
}

// A reply that is not UTF-8 text holds no token.
std::shared_ptr<OAToken> tokenFromReply(const OAServiceTicket& ticket)
{
    return OAToken::createWithHTTPResponseBody(ticket.body().value_or(""));
}

}

std::shared_ptr<OAToken> SHKOAuthSharer::accessTokenFromReply(const OAServiceTicket& ticket)
{
    // A failed ticket gives no token, whatever its body.
    auto token = ticket.didSucceed() ? tokenFromReply(ticket) : nullptr;
    // A reply without both parts is no login: nothing could be stored or signed with it.
    if (!token || token->isEmpty() || !hasText(token->secret()))
        return nullptr;
    return token;
}

fnd::Ref<fnd::Error> SHKOAuthSharer::accessRefusedError() const
{
    return SHK::error("%@", SHKLocalizedText("There was a problem requesting access from %@", sharerClass().sharerTitle()));
}

SHKOAuthSharer::SHKOAuthSharer() = default;

SHKOAuthSharer::~SHKOAuthSharer() = default;

std::shared_ptr<SHKOAuthSharer> SHKOAuthSharer::protectedOAuthSharer()
{
    return sharedAs<SHKOAuthSharer>();
}

void SHKOAuthSharer::logout(const SHKSharerClass& sharerClass)
{
    // The stored token goes first; a throwaway sharer of the class is then made only to read its
    // authorise address, and that address's cookies are cleared.
    deleteStoredAccessToken(sharerClass);
    auto temporary = std::dynamic_pointer_cast<SHKOAuthSharer>(sharerClass.createSharer());
    if (temporary && temporary->authorizeURL())
        SHKDeleteCookiesForURL(*temporary->authorizeURL());
}

void SHKOAuthSharer::deleteStoredAccessToken(const SHKSharerClass& sharerClass)
{
    auto sharerId = sharerClass.sharerId();
    SHK::removeAuthValueForKeyForSharer(accessKeyAccount, sharerId);
    SHK::removeAuthValueForKeyForSharer(accessSecretAccount, sharerId);
    SHK::removeAuthValueForKeyForSharer(sessionHandleAccount, sharerId);
}

bool SHKOAuthSharer::isAuthorized()
{
    // Also rebuilds the consumer, since restoreAccessToken does so on every call.
    return restoreAccessToken();
}

void SHKOAuthSharer::promptAuthorization()
{
    tokenRequest();
}

std::shared_ptr<OAMutableURLRequest> SHKOAuthSharer::signedRequestTo(const fnd::Ref<fnd::URL>& url, std::shared_ptr<OAToken> token)
{
    // Normally made when the authorisation was checked; a subclass may start a step straight away.
    if (!m_consumer)
        m_consumer = OAConsumer::createWithKeySecret(m_consumerKey, m_secretKey);
    auto request = OAMutableURLRequest::createWithURL(url, m_consumer, std::move(token), std::nullopt, m_signatureProvider);
    // Every OAuth step here is sent as a POST.
    request->setHTTPMethod("POST");
    return request;
}

void SHKOAuthSharer::showFailureAlert(std::string_view title, const fnd::Ref<fnd::Error>& error, std::string_view textWithoutError)
{
    // The error's own description wins; the fallback text shows only when no error is given.
    showAlert(SHKLocalizedText(title), error ? error->localizedDescription() : SHKLocalizedText(textWithoutError));
}

void SHKOAuthSharer::tokenRequest()
{
    SHKActivityIndicator::currentIndicator().displayActivity(SHKLocalizedText("Connecting..."));
    // The request-token step is signed without a token.
    auto request = signedRequestTo(m_requestURL, nullptr);
    tokenRequestModifyRequest(*request);
    // The fetcher is handed a strong reference to this sharer and calls back through these member
    // pointers.
    startFetch(OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(request, protectedOAuthSharer(),
        &SHKOAuthSharer::tokenRequestTicketDidFinishWithData, &SHKOAuthSharer::tokenRequestTicketDidFailWithError));
}

void SHKOAuthSharer::tokenRequestModifyRequest(OAMutableURLRequest&)
{
}

void SHKOAuthSharer::tokenRequestTicketDidFinishWithData(OAServiceTicket& ticket, const fnd::Ref<fnd::Data>&)
{
    SHKActivityIndicator::currentIndicator().hide();
    auto token = ticket.didSucceed() ? tokenFromReply(ticket) : nullptr;
    // Without a token there is nothing the user could authorise.
    if (!token || token->isEmpty()) {
        // Reuses the failure handler, so the indicator is hidden and an alert shown as for a
        // network failure.
        tokenRequestTicketDidFailWithError(ticket,
            SHK::error("%@", SHKLocalizedText("There was a problem requesting authorization from %@", sharerClass().sharerTitle())));
        return;
    }
    m_requestToken = std::move(token);
    tokenAuthorize();
}

void SHKOAuthSharer::tokenRequestTicketDidFailWithError(OAServiceTicket&, const fnd::Ref<fnd::Error>& error)
{
    SHKActivityIndicator::currentIndicator().hide();
    showFailureAlert("Request Error", error, "There was an error while sharing");
}

void SHKOAuthSharer::tokenAuthorize()
{
    auto authorizeAddress = m_authorizeURL ? m_authorizeURL->absoluteString() : std::string();
    auto requestTokenKey = m_requestToken ? m_requestToken->key().value_or("") : std::string();
    // Escaped, so that a key with reserved characters reaches the service as it was given.
    auto address = fnd::format("%@?oauth_token=%@", authorizeAddress, OAURLEncodedString(requestTokenKey));
    auto protect = protectedOAuthSharer();
    // The delegate pointer shares ownership with the sharer while pointing at its
    // SHKOAuthViewDelegate part, so the view keeps the sharer alive.
    auto view = SHKOAuthView::createWithURLDelegate(fnd::URL::create(address), std::shared_ptr<SHKOAuthViewDelegate>(protect, this));
    SHK::currentHelper().showViewController(view);
}

void SHKOAuthSharer::tokenAuthorizeViewDidFinishWithSuccessQueryParamsError(SHKOAuthView&, bool success, const fnd::Ref<fnd::Dictionary>& queryParams,
    const fnd::Ref<fnd::Error>& error)
{
    auto protect = protectedOAuthSharer();
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
    // A reply naming an oauth_problem counts as a failure even when the view reports success.
    bool reportsProblem = queryParams && queryParams->objectForKey("oauth_problem");
    if (success && !reportsProblem) {
        m_authorizeResponseQueryVars = queryParams;
        tokenAccess();
        return;
    }
    showFailureAlert("Authorize Error", error, "There was an error while authorizing");
    authDidFinish(false);
}

void SHKOAuthSharer::tokenAuthorizeCancelledView(SHKOAuthView&)
{
    auto protect = protectedOAuthSharer();
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
    authDidFinish(false);
}

void SHKOAuthSharer::tokenAccess(bool refresh)
{
    if (!refresh)
        SHKActivityIndicator::currentIndicator().displayActivity(SHKLocalizedText("Authenticating..."));
    // A refresh is signed with the current access token and shows no indicator; a first login uses
    // the request token from the authorise step.
    auto request = signedRequestTo(m_accessURL, refresh ? m_accessToken : m_requestToken);
    tokenAccessModifyRequest(*request);
    startFetch(OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(request, protectedOAuthSharer(),
        &SHKOAuthSharer::tokenAccessTicketDidFinishWithData, &SHKOAuthSharer::tokenAccessTicketDidFailWithError));
}

void SHKOAuthSharer::tokenAccessModifyRequest(OAMutableURLRequest&)
{
}

void SHKOAuthSharer::tokenAccessTicketDidFinishWithData(OAServiceTicket& ticket, const fnd::Ref<fnd::Data>&)
{
    auto protect = protectedOAuthSharer();
    SHKActivityIndicator::currentIndicator().hide();
    auto token = accessTokenFromReply(ticket);
    if (!token) {
        tokenAccessTicketDidFailWithError(ticket, accessRefusedError());
        authDidFinish(false);
        return;
    }
    m_accessToken = std::move(token);
    if (!storeAccessToken()) {
        // A login that cannot be kept would be asked for again at the next share, unexplained.
        m_accessToken = nullptr;
        tokenAccessTicketDidFailWithError(ticket, credentialStorageError());
        authDidFinish(false);
        return;
    }
    // The pending action runs before authDidFinish(true) is reported.
    tryPendingAction();
    authDidFinish(true);
}

void SHKOAuthSharer::tokenAccessTicketDidFailWithError(OAServiceTicket&, const fnd::Ref<fnd::Error>& error)
{
    SHKActivityIndicator::currentIndicator().hide();
    showFailureAlert("Access Error", error, "There was an error while sharing");
}

bool SHKOAuthSharer::storeAccessToken()
{
    if (!m_accessToken)
        return false;
    auto sharerId = sharerClass().sharerId();
    bool stored = SHK::setAuthValueForKeyForSharer(m_accessToken->key(), accessKeyAccount, sharerId);
    // The write comes before && so that every value is written even after an earlier write has
    // failed.
    stored = SHK::setAuthValueForKeyForSharer(m_accessToken->secret(), accessSecretAccount, sharerId) && stored;
    // Without a handle of its own, the token must not inherit the previous login's.
    if (hasText(m_accessToken->sessionHandle()))
        stored = SHK::setAuthValueForKeyForSharer(m_accessToken->sessionHandle(), sessionHandleAccount, sharerId) && stored;
    else
        SHK::removeAuthValueForKeyForSharer(sessionHandleAccount, sharerId);
    return stored;
}

bool SHKOAuthSharer::restoreAccessToken()
{
    m_consumer = OAConsumer::createWithKeySecret(m_consumerKey, m_secretKey);
    // A token already in memory counts as authorised without reading storage.
    if (m_accessToken)
        return true;

    auto key = getAuthValueForKey(accessKeyAccount);
    auto secret = getAuthValueForKey(accessSecretAccount);
    if (!hasText(key) || !hasText(secret))
        return false;
    m_accessToken = OAToken::createWithKeySecret(std::move(*key), std::move(*secret));
    // The session handle is optional; a token restored without one simply has none.
    if (auto handle = getAuthValueForKey(sessionHandleAccount))
        m_accessToken->setSessionHandle(std::move(*handle));
    return true;
}

void SHKOAuthSharer::startFetch(const std::shared_ptr<OAAsynchronousDataFetcher>& fetcher)
{
    // A running fetch holds the sharer through its handlers, and its load holds the fetch.
    std::weak_ptr<OAAsynchronousDataFetcher> weakFetcher = fetcher;
    // Cancelling does nothing once the fetch itself has gone.
    trackWorkUnderWay(fetcher, [weakFetcher] {
        if (auto running = weakFetcher.lock())
            running->cancel();
    });
    fetcher->start();
}

void SHKOAuthSharer::refreshToken()
{
    // Marking the refresh as pending lets tryPendingAction resume it once the new access token has
    // been stored.
    setPendingAction(PendingActionRefreshToken);
    tokenAccess(true);
}
