/*
 * Shares one item with Facebook through the process-wide session that facebook() makes lazily
 * under a mutex. isAuthorized reloads a stored token from the user defaults. When there is no
 * valid token, promptAuthorization parks the item, makes this sharer the session's delegate and
 * holds it alive until fbDidLogin or fbDidNotLogin answers. send picks the feed dialog for links
 * and graph requests for text, pictures and the profile, and their delegate callbacks report the
 * outcome. A rejected-token error clears the token and logs in again once per sharer; a second
 * such error fails the share.
 */
#include "services/facebook/SHKFacebook.h"

#include "json/JsonCodec.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/String.h"
#include "platform/foundation/URLError.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "services/facebook/Facebook.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKPlatformExtensions.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKCustomFormControllerLargeTextField.h"

#include <cmath>
#include <mutex>
#include <random>

namespace {

// The error code that the dialog and request handlers treat as a rejected token, whether it
// arrives as a number or as text.
constexpr int64_t invalidTokenCode = 190;

// Guards only the pointer in sharedSession(); it is a plain mutex, so no code may call facebook()
// while holding it.
std::mutex& sessionLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<Facebook>& sharedSession()
{
    static std::shared_ptr<Facebook> session;
    return session;
}

fnd::UserDefaults& defaults()
{
    return *fnd::UserDefaults::standardUserDefaults();
}

void setText(fnd::MutableDictionary& params, std::string_view key, std::string_view value)
{
    params.setObjectForKey(fnd::String::create(value), key);
}

std::string jsonString(std::string_view text)
{
    JsonCodec codec;
    auto encoded = codec.stringWithFragmentError(fnd::String::create(text), nullptr);
    return encoded ? encoded->utf8() : "\"\"";
}

uint32_t random32()
{
    static std::mt19937 generator { std::random_device {}() };
    return generator();
}

// Reads the pointer directly instead of calling facebook(), so no session is created just to ask,
// and the lock is released before the delegate is locked and cast. Null when there is no session,
// the delegate has gone, or the delegate is not an SHKFacebook.
std::shared_ptr<SHKFacebook> sharerAwaitingLogin()
{
    std::shared_ptr<Facebook> session;
    {
        std::lock_guard guard(sessionLock());
        session = sharedSession();
    }
    return session ? std::dynamic_pointer_cast<SHKFacebook>(session->sessionDelegate()) : nullptr;
}

// A login that has not come back when the application ends never will: its sharer lets go then.
void endAwaitedLoginWithTheSession()
{
    // The static local means the termination observer is registered only once per process, however
    // many logins start; its token is held for the life of the process.
    static auto* observer = new fnd::ObserverToken(fnd::NotificationCenter::defaultCenter().addObserver(std::string(ui::Application::willTerminateNotification),
        nullptr, [](const fnd::Notification&) {
            if (auto waiting = sharerAwaitingLogin())
                waiting->sessionDidEnd();
        }));
    (void)observer;
}

}

SHKFacebook::SHKFacebook() = default;
SHKFacebook::~SHKFacebook() = default;

std::shared_ptr<Facebook> SHKFacebook::facebook()
{
    std::lock_guard guard(sessionLock());
    auto& session = sharedSession();
    if (!session) {
        auto suffix = SHKConfiguration::current().facebookLocalAppId();
        // An empty local app id gives no suffix, so the session's base address is "fb<app
        // id>://authorize". The delegate starts empty and is set by promptAuthorization.
        session = Facebook::create(SHKConfiguration::current().facebookAppId(), suffix.empty() ? std::nullopt : std::optional(suffix), {});
    }
    return session;
}

void SHKFacebook::resetForTesting()
{
    std::lock_guard guard(sessionLock());
    sharedSession() = nullptr;
}

bool SHKFacebook::handleOpenURL(const fnd::URL& url)
{
    return facebook()->handleOpenURL(url);
}

void SHKFacebook::flushAccessToken()
{
    auto session = facebook();
    // Both the in-memory session and the defaults are cleared; clearing only the session would let
    // isAuthorized load the same token back from the defaults.
    session->setAccessToken(std::nullopt);
    session->setExpirationDate(nullptr);
    defaults().removeObjectForKey(accessTokenKey);
    defaults().removeObjectForKey(expiryDateKey);
    defaults().removeObjectForKey(userInfoKey);
    defaults().synchronize();
}

std::optional<std::filesystem::path> SHKFacebook::storedImagePath(const gfx::Image& image)
{
    auto folder = fnd::FileManager::cachesDirectory() / storedImagesFolder;
    if (!fnd::FileManager::isDirectory(folder) && !fnd::FileManager::createDirectory(folder))
        return std::nullopt;
    // Whole seconds plus 32 random bits keep two pictures saved in the same second apart: a clock
    // reading of 12.9 gives "img-12-" followed by the random number.
    auto seconds = static_cast<int64_t>(std::floor(fnd::Clock::current().now()));
    auto path = folder / fnd::format("img-%lld-%u", seconds, random32());
    auto png = image.pngRepresentation();
    if (!png || !fnd::FileManager::writeAtomically(path, png->span()))
        return std::nullopt;
    return path;
}

fnd::Ref<gfx::Image> SHKFacebook::storedImage(const std::filesystem::path& path)
{
    auto data = fnd::FileManager::contentsOfFile(path);
    // The file is removed once its bytes are read, so a parked picture can be restored only once.
    fnd::FileManager::removeItem(path);
    return data ? gfx::Image::createWithData(*data) : nullptr;
}

void SHKFacebook::logout(const SHKSharerClass&)
{
    defaults().removeObjectForKey(storedItemKey);
    flushAccessToken();
    facebook()->logout();
}

bool SHKFacebook::isAuthorized()
{
    auto session = facebook();
    if (session->isSessionValid())
        return true;
    // Falls back to the token saved by an earlier login; a stored expiry that is not a date is
    // read as null.
    session->setAccessToken(defaults().stringForKey(accessTokenKey));
    session->setExpirationDate(fnd::as<fnd::Date>(defaults().objectForKey(expiryDateKey)));
    return session->isSessionValid();
}

void SHKFacebook::parkItem()
{
    // A mutable copy lets the picture's file path be added without touching the item. If the
    // picture cannot be written, the item is parked without it.
    auto stored = fnd::as<fnd::MutableDictionary>(fnd::mutableCopyOf(item()->dictionaryRepresentation()));
    if (auto image = item()->image()) {
        if (auto path = storedImagePath(*image))
            setText(*stored, storedImagePathKey, path->string());
    }
    defaults().setObjectForKey(stored, storedItemKey);
}

void SHKFacebook::restoreParkedItem()
{
    auto stored = defaults().dictionaryForKey(storedItemKey);
    if (!stored)
        return;
    auto restored = SHKItem::itemFromDictionary(stored);
    if (auto path = stored->stringForKey(storedImagePathKey))
        restored->setImage(storedImage(*path));
    setItem(restored);
    // Removed only after restoring, so that a later login does not bring back the same item.
    defaults().removeObjectForKey(storedItemKey);
}

void SHKFacebook::promptAuthorization()
{
    auto protect = protectedThis();
    // The session answers one login at a time: a sharer still waiting for an earlier one would
    // never hear back, and would wait for ever.
    auto session = facebook();
    // This must run before setSessionDelegate below, because once the delegate is replaced
    // sharerAwaitingLogin would return this sharer instead of the earlier one.
    if (auto waiting = sharerAwaitingLogin(); waiting && waiting.get() != this)
        waiting->abandonLogin();
    endAwaitedLoginWithTheSession();
    // Parked before authorize, which may leave the application before this sharer hears back.
    parkItem();
    session->setSessionDelegate(weakAs<FBSessionDelegate>());
    // Held across the switch to the Facebook application or the browser.
    m_awaitingLogin = true;
    keepAlive();
    session->authorize(SHKConfiguration::current().facebookListOfPermissions());
}

void SHKFacebook::abandonLogin()
{
    // A sharer that is not waiting has nothing to abandon, so calling this again does nothing.
    if (!m_awaitingLogin)
        return;
    auto protect = protectedThis();
    m_awaitingLogin = false;
    // The pending action is cleared so that nothing resumes for a login this sharer will never
    // receive.
    setPendingAction(PendingActionNone);
    authDidFinish(false);
}

void SHKFacebook::sessionDidEnd()
{
    m_awaitingLogin = false;
    SHKSharer::sessionDidEnd();
}

bool SHKFacebook::mayLogInAgain()
{
    // The counter starts at 0 and only this method changes it. The first call returns true and
    // sets it to 1; every later call for the same sharer returns false.
    if (m_automaticLogins >= 1)
        return false;
    ++m_automaticLogins;
    return true;
}

void SHKFacebook::failRejectedNewLogin()
{
    // The service refused the token of the login made for this very share: asking again would loop.
    flushAccessToken();
    sendDidFailWithError(SHK::error("%@", SHKLocalizedText("Facebook did not accept the new login. Please try again later.")));
}

void SHKFacebook::fbDidLogin()
{
    auto protect = protectedThis();
    // Cleared first, so that an abandonLogin arriving during this callback does nothing.
    m_awaitingLogin = false;
    auto session = facebook();
    if (!session->isSessionValid()) {
        // A token that has expired already would be asked for again at once, and again after that.
        session->setAccessToken(std::nullopt);
        session->setExpirationDate(nullptr);
        setPendingAction(PendingActionNone);
        ui::AlertView::create(SHKLocalizedText("Authorize Error"), SHKLocalizedText("The login Facebook returned has already expired."), nullptr,
            SHKLocalizedText("Close"))
            ->show();
        authDidFinish(false);
        return;
    }
    // The token and expiry are written to the defaults so that isAuthorized can reload them after
    // a relaunch; a single synchronize below saves them together with the removal of the parked
    // item.
    if (auto& token = session->accessToken())
        defaults().setObjectForKey(fnd::String::create(*token), accessTokenKey);
    if (auto& expiry = session->expirationDate())
        defaults().setObjectForKey(expiry, expiryDateKey);
    restoreParkedItem();
    defaults().synchronize();
    authDidFinish(true);
    // The login's hold ends here; a share that resumes holds the sharer again.
    stopKeepingAlive();
    // A share resumes only when it has an item, for example the one restoreParkedItem just put
    // back.
    if (item())
        tryPendingAction();
}

void SHKFacebook::fbDidNotLogin(bool cancelled)
{
    auto protect = protectedThis();
    m_awaitingLogin = false;
    // A login the user cancelled ends quietly, with no alert.
    if (!cancelled) {
        ui::AlertView::create(SHKLocalizedText("Authorize Error"), SHKLocalizedText("There was an error while authorizing"), nullptr,
            SHKLocalizedText("Close"))
            ->show();
    }
    authDidFinish(false);
}

void SHKFacebook::show()
{
    auto protect = protectedThis();
    auto type = item()->shareType();
    // Links and profile requests have nothing for the user to edit, so they skip the form.
    if (type != SHKShareTypeText && type != SHKShareTypeImage) {
        tryToSend();
        return;
    }
    auto form = SHKCustomFormControllerLargeTextField::create(std::shared_ptr<SHKFormControllerLargeTextFieldDelegate>(sharedAs<SHKFacebook>()));
    // For a picture the editable text is its title, which send posts as the caption; for text it
    // is the message itself. sendForm writes the edited text back to the same field.
    if (type == SHKShareTypeImage) {
        form->setImage(item()->image());
        form->setText(item()->title().value_or(""));
    } else {
        form->setText(item()->text().value_or(""));
    }
    navigationBar()->setTintColor(SHKConfiguration::current().barTintForView(protect));
    pushViewController(form, false);
    SHK::currentHelper().showViewController(protect);
}

void SHKFacebook::sendForm(SHKFormControllerLargeTextField& form)
{
    auto protect = protectedThis();
    // Prefers the live text of the text view and falls back to the form's stored text when there
    // is no view.
    auto text = form.textView() ? form.textView()->text() : form.text();
    if (item()->shareType() == SHKShareTypeImage)
        item()->setTitle(text);
    else
        item()->setText(text);
    tryToSend();
}

std::string SHKFacebook::actionsText() const
{
    auto name = SHKLocalizedText("Get") + " " + SHKConfiguration::current().appName();
    // With the localized word "Get" and an app named "App", this gives {"name":"Get
    // App","link":"<app URL>"}; jsonString quotes and escapes each value.
    return "{\"name\":" + jsonString(name) + ",\"link\":" + jsonString(SHKConfiguration::current().appURL()) + "}";
}

bool SHKFacebook::send()
{
    if (!validateItem())
        return false;
    auto params = fnd::MutableDictionary::create();
    setText(*params, "actions", actionsText());
    auto& shared = *item();
    // Reset for each send because dialogDidComplete checks it to avoid reporting an outcome the
    // redirect already reported.
    m_dialogOutcomeReported = false;

    switch (shared.shareType()) {
    case SHKShareTypeURL: {
        if (!shared.URL())
            return false;
        auto link = shared.URL()->absoluteString();
        setText(*params, "link", link);
        // Without a title, the link itself is used as the name.
        setText(*params, "name", shared.title().value_or(link));
        if (shared.text())
            setText(*params, "message", *shared.text());
        if (auto picture = shared.customValueForKey("picture"))
            setText(*params, "picture", *picture);
        facebook()->dialog("feed", params, weakAs<FBDialogDelegate>());
        return true;
    }
    case SHKShareTypeText:
        if (!shared.text())
            return false;
        setText(*params, "message", *shared.text());
        // Text and pictures go out as graph requests, answered through the request callbacks; only
        // links use the dialog.
        facebook()->requestWithGraphPath("me/feed", params, "POST", weakAs<FBRequestDelegate>());
        return true;
    case SHKShareTypeImage:
        if (!shared.image())
            return false;
        if (shared.title())
            setText(*params, "caption", *shared.title());
        if (shared.text())
            setText(*params, "message", *shared.text());
        params->setObjectForKey(shared.image(), "picture");
        facebook()->requestWithGraphPath("me/photos", params, "POST", weakAs<FBRequestDelegate>());
        return true;
    case SHKShareTypeUserInfoRequest:
        setQuiet(true);
        facebook()->requestWithGraphPath("me", weakAs<FBRequestDelegate>());
        return true;
    default:
        return false;
    }
}

void SHKFacebook::shareAgainAfterLogin(const fnd::Ref<fnd::Error>&)
{
    if (!mayLogInAgain()) {
        failRejectedNewLogin();
        return;
    }
    // The stale token is cleared before relogging so that isAuthorized cannot load it back from
    // the defaults. Dialog errors resume as a share, while request errors resume as a send.
    flushAccessToken();
    shouldReloginWithPendingAction(PendingActionShare);
}

void SHKFacebook::dialogCompleteWithUrl(const fnd::Ref<fnd::URL>& url)
{
    auto protect = protectedThis();
    auto text = url ? url->absoluteString() : std::string();
    // The success redirect marks the share quiet; the redirect itself does not finish the share,
    // which dialogDidComplete reports later.
    if (text == Facebook::successRedirect)
        setQuiet(true);
    auto code = FBDialog::getStringFromUrl(text, "error_code=");
    if (!code)
        return;
    // The page came back with an error: the share did not go out.
    m_dialogOutcomeReported = true;
    auto userInfo = fnd::MutableDictionary::create();
    if (auto message = FBDialog::getStringFromUrl(text, "error_msg=")) {
        setText(*userInfo, "error_msg", *message);
        setText(*userInfo, fnd::Error::localizedDescriptionKey, *message);
    }
    // For a redirect containing "error_code=190&error_msg=...", the code becomes 190 and goes to
    // the relogin path; any other code fails the share with the message.
    auto error = fnd::Error::create(std::string(FBRequest::errorDomain), fnd::String(*code).intValue(), userInfo);
    if (error->code() == invalidTokenCode)
        shareAgainAfterLogin(error);
    else
        sendDidFailWithError(error);
}

void SHKFacebook::dialogDidComplete(FBDialog&)
{
    if (m_dialogOutcomeReported)
        return;
    sendDidFinish();
}

void SHKFacebook::dialogDidNotComplete(FBDialog&)
{
    sendDidCancel();
}

void SHKFacebook::dialogDidFailWithError(FBDialog&, const fnd::Ref<fnd::Error>& error)
{
    auto protect = protectedThis();
    // The domain check keeps an unrelated error that happens to carry the same number from
    // triggering a relogin.
    if (error && error->domain() == FBRequest::errorDomain && error->code() == invalidTokenCode) {
        shareAgainAfterLogin(error);
        return;
    }
    // Only a cancelled load ends silently, releasing the hold on the sharer. A null error is
    // reported as a failure.
    if (!error || error->code() != fnd::URLError::Cancelled) {
        sendDidFailWithError(error);
        return;
    }
    stopKeepingAlive();
}

void SHKFacebook::requestLoading(FBRequest&)
{
    sendDidStart();
}

void SHKFacebook::requestDidLoad(FBRequest& request, const fnd::Id& result)
{
    auto protect = protectedThis();
    // The graph answers in JSON; anything else (an HTML page, nothing, undecodable bytes) comes from
    // something between us and the service and says nothing of the share.
    if (!fnd::is<fnd::Dictionary>(result) && !fnd::is<fnd::Array>(result)) {
        sendDidFailWithError(SHK::error("%@", SHKLocalizedText("Facebook sent an answer that could not be understood, so the share was not confirmed.")));
        return;
    }
    auto profile = fnd::as<fnd::Dictionary>(result);
    // Only the profile request's path ends in "/me" ("me/feed" ends in "/feed"), and only a
    // dictionary with an "id" is stored, with its nulls turned into empty strings. Any other
    // dictionary or array counts as success.
    if (request.url().ends_with("/me") && profile && profile->objectForKey("id")) {
        auto stored = fnd::as<fnd::MutableDictionary>(fnd::mutableCopyOf(profile));
        SHKConvertNullsToEmptyStrings(*stored);
        defaults().setObjectForKey(stored, userInfoKey);
    }
    sendDidFinish();
}

void SHKFacebook::requestDidFailWithError(FBRequest&, const fnd::Ref<fnd::Error>& error)
{
    auto protect = protectedThis();
    auto serviceError = error && error->domain() == FBRequest::errorDomain ? error->userInfo()->objectForKeyAs<fnd::Dictionary>("error") : nullptr;
    auto code = serviceError ? serviceError->objectForKey("code") : nullptr;
    // The code may arrive as a number or as text: both 190 and "190" count as a rejected token.
    bool invalidToken = (fnd::is<fnd::Number>(code) && fnd::as<fnd::Number>(code)->longLongValue() == invalidTokenCode)
        || (fnd::is<fnd::String>(code) && fnd::as<fnd::String>(code)->longLongValue() == invalidTokenCode);
    // The first rejected token logs in again and resumes the send; a second rejection for the same
    // sharer fails the share instead of looping.
    if (invalidToken && !mayLogInAgain()) {
        failRejectedNewLogin();
        return;
    }
    if (invalidToken) {
        shouldReloginWithPendingAction(PendingActionSend);
        return;
    }
    sendDidFailWithError(error);
}
