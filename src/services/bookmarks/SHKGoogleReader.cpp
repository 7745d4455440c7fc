/*
 * Saves links to Google Reader in two requests. A ClientLogin POST returns "key=value" lines that
 * are parsed into m_session. When they hold "Auth", the login form is saved or the pending action
 * is resumed. A send without a session first logs in with the stored email and password, with the
 * send left pending. A send with a session fetches a token with a signed GET; tokenFinished then
 * POSTs the item with that token, signed the same way, and the base class's sendFinished judges
 * the reply. The "Public" choice is kept in user defaults, so automatic shares can reuse it.
 */
#include "services/bookmarks/SHKGoogleReader.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/HTTPCookie.h"
#include "platform/foundation/UserDefaults.h"
#include "services/common/ServiceEndpoints.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKEscaping.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKRequest.h"
#include "sharing/ui/SHKFormController.h"

#include <cmath>

namespace {

// Splits on every separator and keeps empty pieces. "a=b\nc" gives ["a=b", "c"], "x\n" gives ["x",
// ""], and an empty text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

}

std::optional<std::string> SHKGoogleReader::authorizationFormCaption()
{
    return captionWithSignUpSite("Create a free account at %@", "greader.signup");
}

std::vector<fnd::Ref<SHKFormFieldSettings>> SHKGoogleReader::authorizationFormFields()
{
    return {
        SHKFormFieldSettings::create(SHKLocalizedText("Email"), "email", FormFieldKind::TextNoCorrect, std::nullopt),
        SHKFormFieldSettings::create(SHKLocalizedText("Password"), "password", FormFieldKind::Password, std::nullopt),
    };
}

void SHKGoogleReader::authorizationFormValidate(SHKFormController& form)
{
    showLoggingIn();
    auto values = form.formValues();
    getSession(values["email"], values["password"]);
    // The form is stored so that authFinished can tell a login from the form apart from one
    // started by send.
    setPendingForm(form.sharedAs<SHKFormController>());
}

void SHKGoogleReader::getSession(const std::string& email, const std::string& password)
{
    auto protect = sharedAs<SHKGoogleReader>();
    // The application name is form-escaped before it goes into the source value, which is then
    // placed in the body as it is.
    auto source = fnd::format("Sharing-%@-%@", SHKEscapeFormValue(SHKConfiguration::current().appName()), sourceVersion);
    auto body = fnd::format("service=reader&source=%@&Email=%@&Passwd=%@&accountType=GOOGLE", source, SHKEscapeFormValue(email), SHKEscapeFormValue(password));
    // The request's callback is this class's authFinished, not the base class's, because the reply
    // is key=value lines and not a status check.
    setRequest(SHKRequest::create(address("greader.login", "/accounts/ClientLogin"), std::move(body), protect, &SHKGoogleReader::authFinished, "POST", true));
    showLoggingIn();
}

std::map<std::string, std::string> SHKGoogleReader::parseSession(std::string_view reply)
{
    std::map<std::string, std::string> session;
    // Example: "SID=abc\nAuth=xyz\n" gives {SID: abc, Auth: xyz}. The trailing empty line has one
    // part and is skipped.
    for (auto line : split(reply, '\n')) {
        auto parts = split(line, '=');
        // A value that itself holds "=" is not one the service sends: it is dropped.
        if (parts.size() == 2)
            session[std::string(parts[0])] = std::string(parts[1]);
    }
    return session;
}

void SHKGoogleReader::authFinished(SHKRequest& request)
{
    auto protect = protectedThis();
    hideActivity();
    // The session is replaced by whatever the reply parses to; an empty or missing reply gives an
    // empty map.
    m_session = parseSession(request.getResult().value_or(""));
    // An "Auth" value means the login worked. A form login is saved; otherwise the action that
    // needed the login, such as a send, is resumed.
    if (m_session->contains("Auth")) {
        if (auto form = pendingForm())
            form->saveForm();
        else
            tryPendingAction();
        authDidFinish(request.success());
        return;
    }
    auto error = m_session->find("Error");
    // A bad password found during a send asks for a new login with the send kept pending. No alert
    // is shown and authDidFinish is not called on this path.
    if (error != m_session->end() && error->second == "BadAuthentication" && pendingAction() == PendingActionSend) {
        shouldReloginWithPendingAction(PendingActionSend);
        return;
    }
    showLoginError(loginFailureMessage(request));
    authDidFinish(request.success());
}

std::optional<std::string> SHKGoogleReader::loginFailureMessage(SHKRequest&)
{
    // Without a session there is no iterator to compare, so a default one stands in and is only
    // used after m_session is checked.
    auto error = m_session ? m_session->find("Error") : std::map<std::string, std::string>::iterator();
    if (!m_session || error == m_session->end())
        return SHKLocalizedText("There was an error logging into Google Reader");
    if (error->second == "BadAuthentication")
        return SHKLocalizedText("Incorrect username and password");
    // Any other "Error" code from the service is shown as it stands.
    return error->second;
}

std::optional<std::vector<fnd::Ref<SHKFormFieldSettings>>> SHKGoogleReader::shareFormFieldsForType(SHKShareType type)
{
    if (type != SHKShareTypeURL)
        return std::nullopt;
    return std::vector<fnd::Ref<SHKFormFieldSettings>> {
        SHKFormFieldSettings::create(SHKLocalizedText("Note"), "text", FormFieldKind::Text, item()->text()),
        SHKFormFieldSettings::create(SHKLocalizedText("Public"), "share", FormFieldKind::Switch, "0"),
    };
}

std::string SHKGoogleReader::isPublicKey() const
{
    // The key is the sharer's id followed by "_isPublic", so each sharer class keeps its own
    // setting.
    return fnd::format("%@_isPublic", sharerClass().sharerId());
}

void SHKGoogleReader::shareFormSave(SHKFormController& form)
{
    auto protect = protectedThis();
    // The base class saves the form first; then the "share" switch ("1" when on) is remembered for
    // later automatic shares.
    SHKBookmarkSharer::shareFormSave(form);
    auto values = form.formValues();
    fnd::UserDefaults::standardUserDefaults()->setBoolForKey(values["share"] == "1", isPublicKey());
}

bool SHKGoogleReader::send()
{
    if (!validateItem())
        return false;
    // With no session yet, the send becomes a login with stored credentials. authFinished resumes
    // the send through tryPendingAction.
    if (!m_session) {
        setPendingAction(PendingActionSend);
        getSession(storedCredential("email"), storedCredential("password"));
        return true;
    }
    // Seconds since 1970 as a 64-bit count, which stays right past 2038.
    auto seconds = static_cast<int64_t>(std::floor(fnd::Date::now()->timeIntervalSince1970()));
    auto protect = sharedAs<SHKGoogleReader>();
    // Passing false means the request is started here, after signRequest has set its headers;
    // starting it earlier would send it unsigned.
    auto request = SHKRequest::create(address("greader.api.http", fnd::format("/reader/api/0/token?ck=%lld", seconds)), std::nullopt, protect,
        &SHKGoogleReader::tokenFinished, "GET", false);
    signRequest(*request);
    setRequest(request);
    request->start();
    sendDidStart();
    return true;
}

void SHKGoogleReader::signRequest(SHKRequest& request) const
{
    static constexpr double cookieLifetime = 1600000000;
    std::vector<fnd::HTTPCookie> cookies;
    auto domain = ServiceEndpoints::shared().url("greader.cookieDomain");
    // Every cookie expires at the current time plus cookieLifetime seconds.
    auto expires = fnd::Date::now()->timeIntervalSince1970() + cookieLifetime;
    std::string auth;
    for (auto& [name, value] : m_session.value_or(std::map<std::string, std::string>())) {
        // A domain with a leading dot, such as ".google.com", becomes the cookie domain
        // "google.com" with hostOnly false. A domain without the dot gives a host-only cookie.
        cookies.push_back({ .name = name, .value = value, .domain = domain.starts_with('.') ? domain.substr(1) : domain, .path = "/",
            .hostOnly = !domain.starts_with('.'), .expiresDate = expires });
        if (name == "Auth")
            auth = value;
    }
    auto fields = fnd::HTTPCookie::requestHeaderFields(cookies);
    // If the session has no "Auth", the header is sent as "GoogleLogin auth=" with nothing after
    // it.
    fields.set("Authorization", "GoogleLogin auth=" + auth);
    request.setHeaderFields(std::move(fields));
}

void SHKGoogleReader::tokenFinished(SHKRequest& request)
{
    auto protect = protectedThis();
    // The token is the whole reply body. A failed token request goes through the same
    // relogin-or-error path as a failed save.
    if (request.success()) {
        sendWithToken(request.getResult().value_or(""));
        return;
    }
    handleUnsuccessfulSave(request);
}

void SHKGoogleReader::sendWithToken(const std::string& token)
{
    bool isPublic = item()->customBoolForSwitchKey("share");
    // Automatic shares show no form, so the stored "Public" choice replaces the item's switch.
    if (shouldAutoShare())
        isPublic = fnd::UserDefaults::standardUserDefaults()->boolForKey(isPublicKey());
    // Every value is escaped: an "&" in the title or the application's name would split the body.
    auto body = fnd::format("T=%@&linkify=false&snippet=%@&srcTitle=%@&srcUrl=%@&title=%@&url=%@&share=%@", SHKEscapeFormValue(token),
        SHKEscapeFormValue(item()->text()), SHKEscapeFormValue(SHKConfiguration::current().appName()), SHKEscapeFormValue(SHKConfiguration::current().appURL()),
        SHKEscapeFormValue(item()->title()), SHKEscapeURL(item()->URL()), isPublic ? "true" : "");
    auto protect = sharedAs<SHKBookmarkSharer>();
    // The reply goes to the base class's sendFinished, so its status decides success and
    // saveFailureMessage below explains failures.
    auto request = SHKRequest::create(address("greader.api.https", "/reader/api/0/item/edit"), std::move(body), protect, &SHKBookmarkSharer::sendFinished,
        "POST", false);
    signRequest(*request);
    setRequest(request);
    request->start();
}

std::string SHKGoogleReader::saveFailureMessage(SHKRequest& request)
{
    // The service's "X-Error" header is used when present; otherwise a general message.
    return serviceError(request).value_or(SHKLocalizedText("The service encountered an error. Please try again later."));
}
