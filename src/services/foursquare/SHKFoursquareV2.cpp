/*
 * Shares a text as a check-in at a chosen place. Authorization opens a web view and takes the
 * token from its callback's query parameters, keeping it in the sharer's auth storage under
 * accessTokenKey. show presents the sharer with the venues form as its first page; that form sets
 * the venue and location and opens the check-in form. sendForm copies the message into the item
 * and starts the request. When the service refuses the token, finishCheckInRequest forgets it and
 * marks a pending send, so the next login resumes through send, which needs the venue already set.
 */
#include "services/foursquare/SHKFoursquareV2.h"

#include "platform/foundation/String.h"
#include "platform/location/LocationManager.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TextView.h"
#include "services/common/ServiceEndpoints.h"
#include "services/foursquare/SHKFoursquareV2CheckInForm.h"
#include "services/foursquare/SHKFoursquareV2Error.h"
#include "services/foursquare/SHKFoursquareV2OAuthView.h"
#include "services/foursquare/SHKFoursquareV2Venue.h"
#include "services/foursquare/SHKFoursquareV2VenuesForm.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKDeleteCookiesForURL.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/oauth/OAURLEncodingAdditions.h"
#include "sharing/ui/SHK.h"

bool SHKFoursquareV2::canShare()
{
    // Without location services nothing can be shared at all.
    if (!loc::LocationManager::locationServicesEnabled())
        return false;
    // A device not yet asked for permission (NotDetermined) still counts as able to share; only a
    // refused or restricted status blocks it.
    auto status = loc::LocationManager::authorizationStatus();
    return status == loc::AuthorizationStatus::Authorized || status == loc::AuthorizationStatus::NotDetermined;
}

void SHKFoursquareV2::init()
{
    SHKSharer::init();
    // Both values are read from the current configuration on every init.
    m_clientId = SHKConfiguration::current().foursquareV2ClientId();
    m_authorizeCallbackURL = fnd::URL::create(SHKConfiguration::current().foursquareV2RedirectURI());
}

fnd::Ref<fnd::URL> SHKFoursquareV2::authenticateURL()
{
    // A new URL is built each call from the "fsq.oauth" endpoint, so it follows whatever address
    // the endpoints hold at the time.
    return fnd::URL::create(ServiceEndpoints::shared().url("fsq.oauth") + "/oauth2/authenticate");
}

void SHKFoursquareV2::deleteStoredAccessToken(const SHKSharerClass& sharerClass)
{
    // Static and keyed by the given sharer id, so logout can forget a token with no instance
    // loaded.
    SHK::removeAuthValueForKeyForSharer(accessTokenKey, sharerClass.sharerId());
}

void SHKFoursquareV2::logout(const SHKSharerClass& sharerClass)
{
    deleteStoredAccessToken(sharerClass);
    // The login page's cookies go too, so the web view keeps no session from the old login; if no
    // URL can be made, only the token is removed.
    if (auto page = authenticateURL())
        SHKDeleteCookiesForURL(*page);
}

bool SHKFoursquareV2::isAuthorized()
{
    // restoreAccessToken loads any stored token into m_accessToken, so asking this question also
    // primes the token for the requests.
    return restoreAccessToken();
}

bool SHKFoursquareV2::storeAccessToken()
{
    // The result is passed on, so a caller can drop a token that was not kept.
    return SHK::setAuthValueForKeyForSharer(m_accessToken, accessTokenKey, sharerClass().sharerId());
}

bool SHKFoursquareV2::restoreAccessToken()
{
    // A token already held wins, and storage is not read again until m_accessToken is reset.
    if (m_accessToken)
        return true;
    // An empty result leaves m_accessToken empty, which reads as not authorized.
    m_accessToken = getAuthValueForKey(accessTokenKey);
    return m_accessToken.has_value();
}

void SHKFoursquareV2::promptAuthorization()
{
    // A missing callback URL or login page becomes an empty string in the address rather than
    // stopping the prompt.
    auto callback = m_authorizeCallbackURL ? m_authorizeCallbackURL->absoluteString() : std::string();
    auto page = authenticateURL();
    // For example: "<login page>?client_id=<id>&response_type=token&redirect_uri=<encoded
    // callback>"; only the callback is URL-encoded. response_type=token has the token returned
    // with the redirect, with no separate exchange step.
    auto address = fnd::format("%@?client_id=%@&response_type=token&redirect_uri=%@", page ? page->absoluteString() : std::string(), m_clientId,
        OAURLEncodedString(callback));
    auto protect = sharedAs<SHKFoursquareV2>();
    keepAlive();
    // The delegate pointer uses the shared_ptr aliasing constructor: it points at this as an
    // SHKOAuthViewDelegate but shares ownership with protect, so the view keeps the sharer alive
    // while it is shown.
    auto view = SHKFoursquareV2OAuthView::createWithURLDelegate(fnd::URL::create(address), std::shared_ptr<SHKOAuthViewDelegate>(protect, this));
    SHK::currentHelper().showViewController(view);
}

void SHKFoursquareV2::showAccessError(const fnd::Ref<fnd::Error>& error)
{
    showAlert(SHKLocalizedText("Access Error"), error ? error->localizedDescription() : SHKLocalizedText("There was an error while sharing"));
}

void SHKFoursquareV2::tokenAuthorizeViewDidFinishWithSuccessQueryParamsError(SHKOAuthView&, bool success, const fnd::Ref<fnd::Dictionary>& queryParams,
    const fnd::Ref<fnd::Error>& error)
{
    auto protect = protectedThis();
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
    // The token is taken only when parameters came back and "access_token" holds a string;
    // otherwise it is null.
    auto token = queryParams ? queryParams->objectForKeyAs<fnd::String>("access_token") : nullptr;
    // A callback without a token is no login: taking it for one would show the page again at
    // once, and again after that.
    if (success && token) {
        m_accessToken = token->utf8();
        if (storeAccessToken()) {
            // The pending action runs before authDidFinish reports success, so a resend after a
            // relogin starts first.
            tryPendingAction();
            authDidFinish(true);
            return;
        }
        // A login that cannot be kept would be asked for again at the next share, unexplained.
        m_accessToken.reset();
        showAccessError(credentialStorageError());
        authDidFinish(false);
        return;
    }
    // When error is null, showAccessError falls back to the generic sharing message.
    showAccessError(error);
    authDidFinish(false);
}

void SHKFoursquareV2::tokenAuthorizeCancelledView(SHKOAuthView&)
{
    auto protect = protectedThis();
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
    authDidFinish(false);
}

void SHKFoursquareV2::show()
{
    // Share types other than text present nothing.
    if (item()->shareType() == SHKShareTypeText)
        showFoursquareV2VenuesForm();
}

void SHKFoursquareV2::showFoursquareV2VenuesForm()
{
    keepAlive();
    // The venues form is pushed without animation onto the sharer's own navigation stack, and the
    // sharer itself is then presented.
    pushViewController(SHKFoursquareV2VenuesForm::create(sharedAs<SHKFoursquareV2>()), false);
    SHK::currentHelper().showViewController(protectedThis());
}

void SHKFoursquareV2::showFoursquareV2CheckInForm()
{
    auto form = SHKFoursquareV2CheckInForm::create(std::shared_ptr<SHKFormControllerLargeTextFieldDelegate>(protectedThis(), this));
    // A missing item text starts the form empty; the limit is maxMessageLength, 140.
    form->setText(item()->text().value_or(""));
    form->setMaxTextLength(maxMessageLength);
    navigationBar()->setTintColor(SHKConfiguration::current().barTintForView(protectedThis()));
    pushViewController(form, true);
}

void SHKFoursquareV2::sendForm(SHKFormControllerLargeTextField& form)
{
    auto protect = protectedThis();
    // The text view's text is preferred when the form has one; it is written to the item because
    // startCheckInRequest reads the message from item()->text().
    item()->setText(form.textView() ? form.textView()->text() : form.text());
    startCheckInRequest();
}

bool SHKFoursquareV2::send()
{
    // What a new login resumes: the check-in at the place already chosen, with its message.
    if (!m_venue)
        return false;
    startCheckInRequest();
    return true;
}

void SHKFoursquareV2::startCheckInRequest()
{
    auto protect = sharedAs<SHKFoursquareV2>();
    // sendDidStart comes before the venue check, so a missing venue is reported as a failure of a
    // send already started.
    sendDidStart();
    if (!m_venue) {
        sendDidFailWithError(SHK::error("%@", SHKLocalizedText("There was an error while sharing")));
        return;
    }
    // A missing location sends zero coordinates (see positionItems), and a missing token is sent
    // as an empty one.
    setRequest(SHKFoursquareV2Request::requestCheckin(m_location, *m_venue, item()->text(), protect, &SHKFoursquareV2::finishCheckInRequest,
        m_accessToken.value_or(""), true));
}

void SHKFoursquareV2::finishCheckInRequest(SHKRequest& finished)
{
    auto protect = protectedThis();
    // Keeps the current request alive past setRequest(nullptr), so `request` below still refers to
    // a live object when it is the one stored.
    auto keepRequest = request();
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
    auto& request = static_cast<SHKFoursquareV2Request&>(finished);
    setRequest(nullptr);
    if (request.success()) {
        sendDidFinish();
        return;
    }
    auto error = request.getFoursquareError();
    // Only errors that the error type marks for relogin take this path; a null error falls through
    // to the plain failure.
    if (error && SHKFoursquareV2Error::getFoursquareRelogin(*error)) {
        // The token was refused: it is forgotten, and the new login sends this same check-in.
        m_accessToken.reset();
        deleteStoredAccessToken(sharerClass());
        setPendingAction(PendingActionSend);
        sendDidFailWithErrorShouldRelogin(error, true);
        return;
    }
    // error may be null here, for example when the reply carried no meta.
    sendDidFailWithError(error);
}
