/*
 * Keeps one login session with the service and starts the requests and dialogs that use it.
 * authorize first tries to hand login to an outside app or the browser, and falls back to an
 * in-app login dialog. When the answer returns as an address, handleOpenURL stores the access
 * token and its expiry, or reports failure to the session delegate. openUrl adds the shared
 * parameters and the token to each request and keeps the request in m_requests. It also watches
 * the request's state, so a finished request is released and a failed one invalidates the session.
 * Only the latest dialog is kept, in m_dialog.
 */
#include "services/facebook/Facebook.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/String.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "services/common/ServiceEndpoints.h"
#include "services/facebook/FBLoginDialog.h"
#include "sharing/core/SHKDeleteCookiesForURL.h"

#include <map>

namespace {

// A token that does not expire gets the latest date the user defaults can store (whole seconds
// since 2001 in 32 bits, early 2069), so that it survives a relaunch.
constexpr double distantFutureSince1970 = 978307200.0 + 2147483647.0;

// Replaces any earlier value under the key, so these calls override parameters the caller passed
// in.
void setText(fnd::MutableDictionary& params, std::string_view key, std::string_view value)
{
    params.setObjectForKey(fnd::String::create(value), key);
}

// False both for an address that cannot be parsed and for one the system does not open, so callers
// can fall back to another route.
bool openWithSystem(const std::string& address)
{
    auto url = fnd::URL::create(address);
    return url && ui::Application::shared().openURL(*url);
}

// The separator goes only between items: {"a", "b"} with "," gives "a,b".
std::string joined(const std::vector<std::string>& texts, std::string_view separator)
{
    std::string result;
    for (auto& text : texts) {
        if (!result.empty())
            result += separator;
        result += text;
    }
    return result;
}

}

std::shared_ptr<Facebook> Facebook::create(std::string appId, std::optional<std::string> urlSchemeSuffix, std::weak_ptr<FBSessionDelegate> delegate)
{
    return std::make_shared<Facebook>(std::move(appId), std::move(urlSchemeSuffix), std::move(delegate));
}

Facebook::Facebook(std::string appId, std::optional<std::string> urlSchemeSuffix, std::weak_ptr<FBSessionDelegate> delegate)
    : m_appId(std::move(appId))
    , m_urlSchemeSuffix(std::move(urlSchemeSuffix))
    , m_sessionDelegate(std::move(delegate))
{
}

Facebook::~Facebook() = default;

fnd::Ref<fnd::Date> Facebook::distantFuture()
{
    return fnd::Date::withTimeIntervalSince1970(distantFutureSince1970);
}

// Turns a lifetime in seconds into a date; 0 means no expiry. Example: 3600 gives one hour from
// now. A negative value gives a past date, so the session is invalid at once.
fnd::Ref<fnd::Date> Facebook::expirationDateAfter(int64_t seconds)
{
    if (!seconds)
        return distantFuture();
    // A later date could not be stored with the session: it counts as no expiry.
    auto expiry = fnd::Date::now()->addingTimeInterval(static_cast<double>(seconds));
    return expiry->timeIntervalSince1970() < distantFutureSince1970 ? expiry : distantFuture();
}

// Splits "a=1&b=x%20y" into (a, "1") and (b, "x y"). Pieces without "=" are skipped. Anything
// after a second "=" in a value is dropped, so "k=a=b" gives (k, "a"). A value that cannot be
// unescaped is kept as sent. Repeated keys give repeated pairs, in order.
std::vector<std::pair<std::string, std::string>> Facebook::parseURLParams(std::string_view query)
{
    std::vector<std::pair<std::string, std::string>> params;
    size_t start = 0;
    // start may equal the size, so an empty last piece after a trailing "&" is still visited and
    // then skipped; moving start past the size ends the loop.
    while (start <= query.size()) {
        auto end = query.find('&', start);
        auto piece = query.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? query.size() + 1 : end + 1;
        auto equals = piece.find('=');
        if (equals == std::string_view::npos)
            continue;
        auto value = piece.substr(equals + 1);
        value = value.substr(0, value.find('='));
        params.emplace_back(std::string(piece.substr(0, equals)), fnd::PercentEscaping::removingPercentEscapes(value).value_or(std::string(value)));
    }
    return params;
}

std::string Facebook::getOwnBaseUrl() const
{
    return "fb" + m_appId + m_urlSchemeSuffix.value_or("") + "://authorize";
}

std::string Facebook::dialogURL(std::string_view action)
{
    return ServiceEndpoints::shared().url("fb.m") + "/dialog/" + std::string(action);
}

// The permissions are stored so the retries started from handleOpenURL ask for the same scope.
void Facebook::authorize(std::vector<std::string> permissions)
{
    m_permissions = std::move(permissions);
    authorizeWithFBAppAuth(true, true);
}

// Builds the login parameters, then tries these routes in order: the service's app if allowed, the
// browser if allowed, and finally the in-app login dialog. The two outside routes are tried only
// on devices that support multitasking. With a suffix, the app route uses the "fbauth2" scheme and
// sends the suffix as local_client_id.
void Facebook::authorizeWithFBAppAuth(bool tryFBAppAuth, bool trySafariAuth)
{
    auto protect = shared_from_this();
    auto params = fnd::MutableDictionary::create();
    setText(*params, "client_id", m_appId);
    setText(*params, "type", "user_agent");
    setText(*params, "redirect_uri", successRedirect);
    setText(*params, "display", "touch");
    setText(*params, "sdk", "ios");
    if (!m_permissions.empty())
        setText(*params, "scope", joined(m_permissions, ","));
    if (m_urlSchemeSuffix)
        setText(*params, "local_client_id", *m_urlSchemeSuffix);

    auto loginDialogURL = dialogURL("oauth");
    bool didOpen = false;
    if (ui::Device::current().isMultitaskingSupported()) {
        if (tryFBAppAuth) {
            std::string scheme = m_urlSchemeSuffix ? "fbauth2" : "fbauth";
            didOpen = openWithSystem(FBRequest::serializeURL(scheme + "://authorize", params));
        }
        if (trySafariAuth && !didOpen) {
            // The change stays in params, so when the browser cannot be opened, the login dialog
            // below gets this redirect as well.
            setText(*params, "redirect_uri", getOwnBaseUrl());
            didOpen = openWithSystem(FBRequest::serializeURL(loginDialogURL, params));
        }
    }
    if (didOpen)
        return;
    // The dialog reports to this object, not to a caller's delegate, and is kept in m_loginDialog.
    m_loginDialog = FBLoginDialog::create(loginDialogURL, params, weak_from_this());
    m_loginDialog->show();
}

// Takes only addresses under getOwnBaseUrl, and returns true for each of them whatever the
// outcome. Parameters come from the fragment when there is one, else from the query. A repeated
// key keeps its last value.
bool Facebook::handleOpenURL(const fnd::URL& url)
{
    if (!url.absoluteString().starts_with(getOwnBaseUrl()))
        return false;
    auto protect = shared_from_this();
    auto query = url.fragment() ? *url.fragment() : url.query().value_or("");
    std::map<std::string, std::string, std::less<>> params;
    for (auto& [key, value] : parseURLParams(query))
        params[key] = value;
    auto find = [&](std::string_view key) -> std::optional<std::string> {
        auto found = params.find(key);
        return found == params.end() ? std::nullopt : std::optional(found->second);
    };

    // A token means success. A missing or zero expires_in means no expiry; "expires_in=3600" gives
    // one hour from now.
    if (auto token = find("access_token")) {
        auto expiresIn = find("expires_in");
        fbDialogLogin(*token, expirationDateAfter(expiresIn ? fnd::String(*expiresIn).longLongValue() : 0));
        return true;
    }
    auto error = find("error");
    // An absent "error" compares unequal here. The "use browser" answer retries with the browser
    // alone; plain "service_disabled" turns off both outside routes and goes straight to the
    // in-app dialog.
    if (error == "service_disabled_use_browser") {
        authorizeWithFBAppAuth(false, true);
        return true;
    }
    if (error == "service_disabled") {
        authorizeWithFBAppAuth(false, false);
        return true;
    }
    // It counts as a cancel only without error_code and with no error or with access_denied:
    // "error=access_denied" is a cancel, while "error_code=100" is a failure.
    bool cancelled = !find("error_code") && (!error || error == "access_denied");
    fbDialogNotLogin(cancelled);
    return true;
}

void Facebook::fbDialogLogin(const std::string& token, const fnd::Ref<fnd::Date>& expirationDate)
{
    m_accessToken = token;
    // A token without a lifetime is kept as one that does not expire: a session without an
    // expiry would not be valid, and the login would start all over again.
    m_expirationDate = expirationDate ? expirationDate : distantFuture();
    if (auto delegate = sessionDelegate())
        delegate->fbDidLogin();
}

void Facebook::fbDialogNotLogin(bool cancelled)
{
    if (auto delegate = sessionDelegate())
        delegate->fbDidNotLogin(cancelled);
}

// Valid only with a token and an expiry still in the future; a token that does not expire has the
// distant-future date, which passes.
bool Facebook::isSessionValid() const
{
    return m_accessToken && m_expirationDate && m_expirationDate->timeIntervalSinceNow() > 0;
}

// Clears the token and its expiry, and removes the cookies for the login address when that address
// can be parsed. The delegate is not told here.
void Facebook::invalidateSession()
{
    m_accessToken.reset();
    m_expirationDate = nullptr;
    if (auto loginAddress = fnd::URL::create(ServiceEndpoints::shared().url("fb.login")))
        SHKDeleteCookiesForURL(*loginAddress);
}

// Unlike invalidateSession, this tells the delegate; the self reference keeps this object alive in
// case the delegate drops it.
void Facebook::logout()
{
    auto protect = shared_from_this();
    invalidateSession();
    if (auto delegate = sessionDelegate())
        delegate->fbDidLogout();
}

// The shorter overloads default to GET and an empty parameter dictionary.
std::shared_ptr<FBRequest> Facebook::requestWithGraphPath(std::string_view path, std::weak_ptr<FBRequestDelegate> delegate)
{
    return requestWithGraphPath(path, fnd::MutableDictionary::create(), "GET", std::move(delegate));
}

std::shared_ptr<FBRequest> Facebook::requestWithGraphPath(std::string_view path, fnd::Ref<fnd::MutableDictionary> params, std::weak_ptr<FBRequestDelegate> delegate)
{
    return requestWithGraphPath(path, std::move(params), "GET", std::move(delegate));
}

std::shared_ptr<FBRequest> Facebook::requestWithGraphPath(std::string_view path, fnd::Ref<fnd::MutableDictionary> params, std::string_view httpMethod,
    std::weak_ptr<FBRequestDelegate> delegate)
{
    return openUrl(ServiceEndpoints::shared().url("fb.graph") + "/" + std::string(path), std::move(params), httpMethod, std::move(delegate));
}

// The method name is read from params and then removed, so it goes into the path and not into the
// query. Without it, or with null params, nothing is sent and null is returned. These requests
// always use GET.
std::shared_ptr<FBRequest> Facebook::requestWithParams(fnd::Ref<fnd::MutableDictionary> params, std::weak_ptr<FBRequestDelegate> delegate)
{
    auto method = params ? params->stringForKey("method") : std::nullopt;
    if (!method) {
        fnd::Log::write("API Method must be specified");
        return nullptr;
    }
    params->removeObjectForKey("method");
    return requestWithMethodName(*method, std::move(params), "GET", std::move(delegate));
}

std::shared_ptr<FBRequest> Facebook::requestWithMethodName(std::string_view methodName, fnd::Ref<fnd::MutableDictionary> params, std::string_view httpMethod,
    std::weak_ptr<FBRequestDelegate> delegate)
{
    return openUrl(ServiceEndpoints::shared().url("fb.rest") + "/method/" + std::string(methodName), std::move(params), httpMethod, std::move(delegate));
}

// Changes the caller's dictionary in place: format, sdk and sdk_version are set, and the token is
// added when the session is valid.
std::shared_ptr<FBRequest> Facebook::openUrl(std::string url, fnd::Ref<fnd::MutableDictionary> params, std::string_view httpMethod,
    std::weak_ptr<FBRequestDelegate> delegate)
{
    if (!params)
        params = fnd::MutableDictionary::create();
    setText(*params, "format", "json");
    setText(*params, "sdk", "ios");
    setText(*params, "sdk_version", "2");
    if (isSessionValid())
        setText(*params, "access_token", *m_accessToken);

    auto request = FBRequest::getRequestWithParams(params, std::string(httpMethod), std::move(delegate), std::move(url));
    std::weak_ptr<Facebook> weakThis = weak_from_this();
    FBRequest* observed = request.get();
    // The observer holds this object weakly and the request by raw pointer; the pointer stays
    // valid because m_requests owns the request until requestStateChanged erases it.
    auto token = request->addObserverForKey("state", [weakThis, observed](std::string_view, fnd::KeyValueChange change) {
        if (change != fnd::KeyValueChange::DidChange)
            return;
        if (auto session = weakThis.lock())
            session->requestStateChanged(*observed);
    });
    // Each entry is keyed by the request's address and holds the request together with its
    // observer token.
    m_requests.emplace(request.get(), std::make_pair(request, std::move(token)));
    // The entry is stored before connect because connect may fail at once. Failing sets
    // StateError, and that erases the entry; the caller still gets the request through the
    // returned pointer.
    request->connect();
    return request;
}

// Only the two end states matter. A request ending in StateError, for a network failure or a
// service error alike, clears the session and sends fbSessionInvalidated.
void Facebook::requestStateChanged(FBRequest& request)
{
    auto state = request.state();
    if (state != FBRequest::StateComplete && state != FBRequest::StateError)
        return;
    auto protect = shared_from_this();
    if (state == FBRequest::StateError) {
        invalidateSession();
        if (auto delegate = sessionDelegate())
            delegate->fbSessionInvalidated();
    }
    // The request holds itself while its callbacks run, so it may be let go from inside one.
    m_requests.erase(&request);
}

void Facebook::dialog(std::string_view action, std::weak_ptr<FBDialogDelegate> delegate)
{
    dialog(action, fnd::MutableDictionary::create(), std::move(delegate));
}

// The previous dialog is dropped first. "oauth" gets a login dialog that reports to this object,
// and the caller's delegate is not used. Other actions get app_id and, with a valid session, the
// token after unescaping; a token that cannot be unescaped is kept as it is.
void Facebook::dialog(std::string_view action, fnd::Ref<fnd::MutableDictionary> params, std::weak_ptr<FBDialogDelegate> delegate)
{
    m_dialog = nullptr;
    if (!params)
        params = fnd::MutableDictionary::create();
    auto url = dialogURL(action);
    setText(*params, "display", "touch");
    setText(*params, "sdk", "2");
    setText(*params, "redirect_uri", successRedirect);
    if (action == "oauth") {
        setText(*params, "type", "user_agent");
        m_dialog = FBLoginDialog::create(url, params, weak_from_this());
    } else {
        setText(*params, "app_id", m_appId);
        if (isSessionValid())
            setText(*params, "access_token", fnd::PercentEscaping::removingPercentEscapes(*m_accessToken).value_or(*m_accessToken));
        m_dialog = FBDialog::create(url, params, std::move(delegate));
    }
    m_dialog->show();
}
