/*
 * Builds the requests and handles the replies that the bookmark sharers share. Addresses come from
 * ServiceEndpoints, and login details can be percent-encoded into the user-information part. A
 * login check is a request whose callback, authFinished, saves the form kept by setPendingForm if
 * the reply accepts the login, or shows an alert if it does not. A save is a request whose
 * callback, sendFinished, reports success or sends the failure either to a new login or to an
 * error. Members override the virtual tests and messages to fit their replies.
 */
#include "services/bookmarks/SHKBookmarkSharer.h"

#include "platform/foundation/HTTPURLResponse.h"
#include "platform/ui/AlertView.h"
#include "services/common/ServiceEndpoints.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKRequest.h"
#include "sharing/oauth/OAURLEncodingAdditions.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKActivityIndicator.h"
#include "sharing/ui/SHKFormController.h"

std::string SHKBookmarkSharer::escapeUserInformation(std::string_view text)
{
    return OAURLEncodedString(text);
}

fnd::Ref<fnd::URL> SHKBookmarkSharer::address(std::string_view endpointKey, std::string_view pathAndQuery)
{
    return fnd::URL::create(ServiceEndpoints::shared().url(endpointKey) + std::string(pathAndQuery));
}

fnd::Ref<fnd::URL> SHKBookmarkSharer::addressWithCredentials(std::string_view endpointKey, std::string_view pathAndQuery, std::string_view user,
    std::string_view password)
{
    auto base = ServiceEndpoints::shared().url(endpointKey);
    auto authority = base.find("://");
    // A base without "://" has no place to put the credentials, so no address is returned.
    if (authority == std::string::npos)
        return nullptr;
    // Both the name and the password are escaped on their own, so a ":" or "@" inside them cannot
    // be read as the separator.
    base.insert(authority + 3, escapeUserInformation(user) + ":" + escapeUserInformation(password) + "@");
    return fnd::URL::create(base + std::string(pathAndQuery));
}

std::string SHKBookmarkSharer::captionWithSignUpSite(std::string_view caption, std::string_view signUpKey)
{
    return SHKLocalizedText(caption, ServiceEndpoints::shared().url(signUpKey));
}

void SHKBookmarkSharer::showLoggingIn()
{
    if (!quiet())
        SHKActivityIndicator::currentIndicator().displayActivity(SHKLocalizedText("Logging In..."));
}

void SHKBookmarkSharer::hideActivity()
{
    SHKActivityIndicator::currentIndicator().hide();
}

void SHKBookmarkSharer::startLoginCheck(SHKFormController& form, fnd::Ref<fnd::URL> url, std::optional<std::string> body, std::string method)
{
    // The request gets a shared reference to this sharer along with the member callback it will
    // call when the reply arrives.
    auto protect = sharedAs<SHKBookmarkSharer>();
    showLoggingIn();
    setRequest(SHKRequest::create(std::move(url), std::move(body), protect, &SHKBookmarkSharer::authFinished, std::move(method), true));
    // The form is stored after the request is created; authFinished reads it back to save the
    // values once the service accepts them.
    setPendingForm(form.sharedAs<SHKFormController>());
}

void SHKBookmarkSharer::authFinished(SHKRequest& request)
{
    // Keeps the sharer alive until the end, because the calls below may drop the last outside
    // reference.
    auto protect = protectedThis();
    hideActivity();
    // The decision is made once and is passed to authDidFinish on both branches, so callers learn
    // the same outcome that picked the branch.
    bool accepted = loginAccepted(request);
    if (accepted) {
        if (auto form = pendingForm())
            form->saveForm();
    } else {
        showLoginError(loginFailureMessage(request));
    }
    authDidFinish(accepted);
}

bool SHKBookmarkSharer::loginAccepted(SHKRequest& request)
{
    return request.success();
}

void SHKBookmarkSharer::showLoginError(const std::optional<std::string>& message)
{
    // A login error without a message shows an empty body and only a "Close" button.
    ui::AlertView::create(SHKLocalizedText("Login Error"), message.value_or(""), nullptr, SHKLocalizedText("Close"))->show();
}

void SHKBookmarkSharer::startSaveRequest(fnd::Ref<fnd::URL> url, std::optional<std::string> body, std::string method)
{
    auto protect = sharedAs<SHKBookmarkSharer>();
    setRequest(SHKRequest::create(std::move(url), std::move(body), protect, &SHKBookmarkSharer::sendFinished, std::move(method), true));
    sendDidStart();
}

bool SHKBookmarkSharer::saveSucceeded(SHKRequest& request)
{
    return request.success();
}

void SHKBookmarkSharer::sendFinished(SHKRequest& request)
{
    auto protect = protectedThis();
    if (saveSucceeded(request)) {
        sendDidFinish();
        return;
    }
    handleUnsuccessfulSave(request);
}

void SHKBookmarkSharer::handleUnsuccessfulSave(SHKRequest& request)
{
    // statusOf gives 0 when there is no response, so a failed connection never matches the default
    // reloginStatus of 401 and is reported as a failure.
    if (statusOf(request) == reloginStatus()) {
        shouldReloginWithPendingAction(reloginPendingAction());
        return;
    }
    // The message goes in as an argument to "%@", so any "%" it holds is shown as text and is not
    // read as a format.
    sendDidFailWithError(SHK::error("%@", saveFailureMessage(request)));
}

int SHKBookmarkSharer::statusOf(const SHKRequest& request)
{
    // 0 stands for "no response", since no HTTP status is 0.
    return request.response() ? request.response()->statusCode() : 0;
}

std::optional<std::string> SHKBookmarkSharer::serviceError(const SHKRequest& request)
{
    return request.headers().value("X-Error");
}

std::vector<fnd::Ref<SHKFormFieldSettings>> SHKBookmarkSharer::titleTagsNotesSharedFields()
{
    // Each field starts from the item's current value, except "Shared", which always starts
    // switched off.
    return {
        SHKFormFieldSettings::create(SHKLocalizedText("Title"), "title", FormFieldKind::Text, item()->title()),
        SHKFormFieldSettings::create(SHKLocalizedText("Tags"), "tags", FormFieldKind::Text, item()->tags()),
        SHKFormFieldSettings::create(SHKLocalizedText("Notes"), "text", FormFieldKind::Text, item()->text()),
        SHKFormFieldSettings::create(SHKLocalizedText("Shared"), "shared", FormFieldKind::Switch, "0"),
    };
}

std::string SHKBookmarkSharer::sharedFlag() const
{
    // The service expects the words "yes" or "no", not the switch's "1" or "0".
    return item()->customBoolForSwitchKey("shared") ? "yes" : "no";
}
