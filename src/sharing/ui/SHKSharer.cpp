/*
 * Gives every sharer its shared behaviour: it is a navigation controller that checks for a stored
 * login, asks for one in a form, shows a share form, sends and reports the outcome. A share runs
 * as share(), then authorisation or the share form, then tryToSend() and send(), with the pending
 * action resuming the share after a login. The sharer holds a strong reference to itself
 * (keepAlive) while a form or request is outstanding and drops it in each sendDid... reporter or
 * when nothing is left to do. Requests set on a sharer are recorded in a process-wide registry, so
 * that they can be cancelled and their sharers let go when the application terminates. Every
 * outcome is posted as a notification with the sharer as sender and passed to the share delegate.
 */
#include "sharing/ui/SHKSharer.h"

#include "platform/foundation/Assertion.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKRequest.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKCustomFormController.h"
#include "sharing/ui/SHKFormOptionController.h"
#include "sharing/ui/SHKSharerDelegate.h"

namespace {

// Used only as the file reported by the assertion in shouldReloginWithPendingAction.
constexpr const char* sourceFile = "Classes/Sharing/Classes/Sharing/Core/Base Sharer Classes/SHKSharer";

// Both show() and shareFormSave() check this, so the auto share switch appears only when it can
// take effect.
bool autoShareAllowed()
{
    return SHKConfiguration::current().allowAutoShare();
}

// A request a sharer waits on, and how to stop it.
struct WorkUnderWay {
    // Weak, so that the registry never keeps a sharer alive.
    std::weak_ptr<SHKSharer> owner;
    // An entry counts only while this object still exists; once it is gone the entry is dropped or
    // skipped.
    std::weak_ptr<void> work;
    std::function<void()> cancel;
};

// Main thread only. Entries whose work has gone are dropped as new ones come, and all of them when
// the session ends, so that nothing here keeps a sharer stuck for another reason out of sight.
struct WorkRegistry {
    std::vector<WorkUnderWay> entries;
    // Added on the first tracked request and kept for the rest of the session.
    fnd::ObserverToken terminationObserver;
};

WorkRegistry& workRegistry()
{
    static auto* registry = new WorkRegistry; // never destroyed: consulted until the session's last moment
    return *registry;
}

}

SHKSharer::SHKSharer() = default;

SHKSharer::~SHKSharer() = default;

void SHKSharer::init()
{
    m_shareDelegate = std::make_shared<SHKSharerDelegate>();
    m_item = SHKItem::create();
    setModalPresentationStyle(SHK::modalPresentationStyle());
    setModalTransitionStyle(SHK::modalTransitionStyle());
}

void SHKSharer::trackWorkUnderWay(std::weak_ptr<void> work, std::function<void()> cancel)
{
    auto& registry = workRegistry();
    if (!registry.terminationObserver.isActive()) {
        registry.terminationObserver = fnd::NotificationCenter::defaultCenter().addObserver(std::string(ui::Application::willTerminateNotification),
            nullptr, [](const fnd::Notification&) { endWorkUnderWay(); });
    }
    // Pruned here rather than when work ends, so the list stays limited to work that is still
    // alive.
    std::erase_if(registry.entries, [](auto& entry) { return entry.work.expired(); });
    // protectedThis() needs the sharer to be held by a shared pointer at this point.
    registry.entries.push_back({ std::weak_ptr<SHKSharer>(protectedThis()), std::move(work), std::move(cancel) });
}

void SHKSharer::endWorkUnderWay()
{
    // The list is emptied before any cancel runs, so entries added by the callbacks are neither
    // visited nor invalidate the loop.
    for (auto& entry : std::exchange(workRegistry().entries, {})) {
        if (entry.work.expired())
            continue;
        if (entry.cancel)
            entry.cancel();
        if (auto owner = entry.owner.lock())
            owner->sessionDidEnd();
    }
}

void SHKSharer::setRequest(std::shared_ptr<SHKRequest> request)
{
    // Setting the same request again, or null, adds no entry, so one request is never cancelled
    // twice.
    if (request && request != m_request) {
        std::weak_ptr<SHKRequest> weakRequest = request;
        // The cancel holds the request weakly, so the registry does not keep a finished request
        // alive.
        trackWorkUnderWay(request, [weakRequest] {
            auto running = weakRequest.lock();
            if (running && running->connection())
                running->connection()->cancel();
        });
    }
    m_request = std::move(request);
}

void SHKSharer::sessionDidEnd()
{
    // Keeps the sharer alive until return, since dropping its self-hold may release the last
    // reference.
    auto protect = protectedThis();
    // Nothing can answer any more: the sharer lets go of its request (which holds the sharer in
    // turn) and of itself.
    m_request = nullptr;
    m_pendingForm = nullptr;
    stopKeepingAlive();
}

const SHKSharerClass& SHKSharer::sharerClass() const
{
    // Falls back to the base class's metadata when no class was set.
    return m_class ? *m_class : SHKSharerClass::of<SHKSharer>();
}

std::string_view SHKSharer::className() const
{
    return sharerClass().className();
}

std::vector<fnd::Ref<SHKFormFieldSettings>> SHKSharer::authorizationFormFields()
{
    // The keys of these fields are what isAuthorized() looks up and logout() removes.
    return {
        SHKFormFieldSettings::create(SHKLocalizedText("Username"), "username", FormFieldKind::TextNoCorrect, std::nullopt),
        SHKFormFieldSettings::create(SHKLocalizedText("Password"), "password", FormFieldKind::Password, std::nullopt),
    };
}

void SHKSharer::logout(const SHKSharerClass& sharerClass)
{
    auto sharerId = sharerClass.sharerId();
    // Uses the class's own fields, so a sharer with its own login fields clears those keys.
    for (auto& field : sharerClass.authorizationFormFields())
        SHK::removeAuthValueForKeyForSharer(field->key(), sharerId);
}

std::shared_ptr<SHKSharer> SHKSharer::protectedThis()
{
    // Each method that can drop the self-hold or call out keeps this local, so the object outlives
    // the call.
    return sharedAs<SHKSharer>();
}

void SHKSharer::keepAlive()
{
    // A reference cycle on purpose: held until stopKeepingAlive(), which each reporter and failing
    // path calls.
    m_self = protectedThis();
}

void SHKSharer::stopKeepingAlive()
{
    m_self = nullptr;
}

std::string SHKSharer::shouldAutoShareKey() const
{
    // For a sharer id SHKDemo the key is "SHKDemo_shouldAutoShare", one setting per sharer class.
    return fnd::format("%@_shouldAutoShare", sharerClass().sharerId());
}

bool SHKSharer::shouldAutoShare()
{
    return fnd::UserDefaults::standardUserDefaults()->boolForKey(shouldAutoShareKey());
}

void SHKSharer::setShouldAutoShare(bool shouldAutoShare)
{
    fnd::UserDefaults::standardUserDefaults()->setBoolForKey(shouldAutoShare, shouldAutoShareKey());
}

void SHKSharer::loadItem(fnd::Ref<SHKItem> item)
{
    // The item's type is recorded among the favourites of this sharer before the item is stored; a
    // null item is stored without that.
    if (item)
        SHK::pushOnFavoritesForType(sharerClass().sharerId(), item->shareType());
    setItem(std::move(item));
}

void SHKSharer::share()
{
    auto protect = protectedThis();
    if (!isAuthorized()) {
        // Recorded first: an authorisation that completes at once resumes the share.
        setPendingAction(PendingActionShare);
        promptAuthorization();
        return;
    }
    // tryToSend() also returns true when it queued the item offline or showed the offline alert,
    // and the form is skipped then too.
    if (autoShareAllowed() && shouldAutoShare() && tryToSend())
        return;
    show();
}

bool SHKSharer::isAuthorized()
{
    auto& myClass = sharerClass();
    if (!myClass.requiresAuthentication())
        return true;
    // One stored value is enough: a saved username without a password counts as logged in.
    for (auto& field : myClass.authorizationFormFields()) {
        if (getAuthValueForKey(field->key()))
            return true;
    }
    return false;
}

bool SHKSharer::authorize()
{
    // A false result means only that the login form was asked for; the outcome comes later through
    // the form.
    if (isAuthorized())
        return true;
    promptAuthorization();
    return false;
}

void SHKSharer::promptAuthorization()
{
    auto protect = protectedThis();
    if (!sharerClass().shareRequiresInternetConnection() || SHK::connected()) {
        authorizationFormShow();
        return;
    }
    // Offline, the login is not attempted and the self-hold is let go, though the pending action
    // stays recorded.
    stopKeepingAlive();
    if (!quiet())
        showAlert(SHKLocalizedText("Offline"), SHKLocalizedText("You must be online to login to %@", sharerClass().sharerTitle()));
}

std::optional<std::string> SHKSharer::getAuthValueForKey(std::string_view key) const
{
    return SHK::getAuthValueForKeyForSharer(key, sharerClass().sharerId());
}

void SHKSharer::presentForm(const std::shared_ptr<SHKFormController>& form)
{
    // The sharer is held from here until a form outcome or send report lets it go.
    keepAlive();
    // The form becomes the root of this navigation controller, which is the screen the presenter
    // shows.
    pushViewController(form, false);
    SHK::currentHelper().showViewController(protectedThis());
}

void SHKSharer::authorizationFormShow()
{
    auto protect = protectedThis();
    auto form = SHKCustomFormController::create(ui::TableViewStyle::Grouped, SHKLocalizedText("Login"), SHKLocalizedText("Login"));
    form->addSection(sharerClass().authorizationFormFields(), std::nullopt, sharerClass().authorizationFormCaption());
    form->setDelegate(protect, &SHKSharer::authorizationFormValidate, &SHKSharer::authorizationFormSave, &SHKSharer::authorizationFormCancel);
    form->setAutoSelect(true);
    presentForm(form);
}

void SHKSharer::authorizationFormValidate(SHKFormController&)
{
}

void SHKSharer::authorizationFormSave(SHKFormController& form)
{
    auto protect = protectedThis();
    auto values = form.formValues();
    auto sharerId = sharerClass().sharerId();
    bool stored = true;
    if (!form.sections().empty()) {
        // Only the first section's fields are stored; storing goes on after one failure so the
        // other fields are still tried.
        for (auto& row : form.sections().front().rows) {
            if (!row)
                continue;
            auto value = values.find(row->key());
            // Saving an emptied field forgets the old value rather than silently keeping it.
            if (value == values.end() || value->second.empty())
                SHK::removeAuthValueForKeyForSharer(row->key(), sharerId);
            else if (!SHK::setAuthValueForKeyForSharer(value->second, row->key(), sharerId))
                stored = false;
        }
    }
    if (!stored) {
        // Going on would find no login and show the form again, as if nothing had been entered.
        setPendingAction(PendingActionNone);
        sendDidFailWithError(credentialStorageError());
        return;
    }
    tryPendingAction();
}

fnd::Ref<fnd::Error> SHKSharer::credentialStorageError() const
{
    return SHK::error("%@", SHKLocalizedText("The login for %@ could not be stored on this device.", sharerClass().sharerTitle()));
}

void SHKSharer::authorizationFormCancel(SHKFormController&)
{
    sendDidCancel();
}

void SHKSharer::show()
{
    auto protect = protectedThis();
    // A type with no share form fields skips the form and sends at once.
    auto fields = shareFormFieldsForType(m_item->shareType());
    if (!fields) {
        tryToSend();
        return;
    }
    auto& myClass = sharerClass();
    auto form = SHKCustomFormController::create(ui::TableViewStyle::Grouped, std::string(), SHKLocalizedText("Send to %@", myClass.sharerTitle()));
    std::optional<std::string> footer;
    if (m_item->URL())
        footer = m_item->URL()->absoluteString();
    form->addSection(std::move(*fields), std::nullopt, std::move(footer));
    // Added as the second section, the index shareFormSave() reads the switch from.
    if (autoShareAllowed() && myClass.canAutoShare()) {
        // The switch starts from the stored setting, as "1" for on and "0" for off.
        auto autoShare = SHKFormFieldSettings::create(SHKLocalizedText("Auto Share"), "autoShare", FormFieldKind::Switch, shouldAutoShare() ? "1" : "0");
        form->addSection({ autoShare }, std::nullopt, SHKLocalizedText("Enable auto share to skip this step in the future."));
    }
    form->setDelegate(protect, &SHKSharer::shareFormValidate, &SHKSharer::shareFormSave, &SHKSharer::shareFormCancel);
    presentForm(form);
}

std::optional<std::vector<fnd::Ref<SHKFormFieldSettings>>> SHKSharer::shareFormFieldsForType(SHKShareType type)
{
    // Only URL items get a form; for every other type show() sends at once.
    if (type != SHKShareTypeURL)
        return std::nullopt;
    // The title field starts from the item's current title, so leaving it unchanged keeps it.
    return std::vector<fnd::Ref<SHKFormFieldSettings>> {
        SHKFormFieldSettings::create(SHKLocalizedText("Title"), "title", FormFieldKind::Text, m_item->title()),
    };
}

void SHKSharer::shareFormValidate(SHKFormController& form)
{
    form.saveForm();
}

void SHKSharer::shareFormSave(SHKFormController& form)
{
    auto protect = protectedThis();
    updateItemWithForm(form);
    if (autoShareAllowed() && sharerClass().canAutoShare()) {
        // Section 1 exists only when show() added the auto share section under the same condition;
        // otherwise nothing is found and the setting is left alone.
        auto values = form.formValuesForSection(1);
        auto autoShare = values.find("autoShare");
        if (autoShare != values.end())
            setShouldAutoShare(autoShare->second == "1");
    }
    tryToSend();
}

void SHKSharer::shareFormCancel(SHKFormController&)
{
    sendDidCancel();
}

void SHKSharer::updateItemWithForm(SHKFormController& form)
{
    for (auto& [key, value] : form.formValues()) {
        // Title, text and tags go to their own properties; any other key is kept as a custom value
        // under the same name.
        if (key == "title")
            m_item->setTitle(value);
        else if (key == "text")
            m_item->setText(value);
        else if (key == "tags")
            m_item->setTags(value);
        else
            m_item->setCustomValueForKey(value, key);
    }
}

bool SHKSharer::validateItem()
{
    switch (m_item->shareType()) {
    case SHKShareTypeURL:
        return static_cast<bool>(m_item->URL());
    case SHKShareTypeText:
        // Text that is present counts even when empty.
        return m_item->text().has_value();
    case SHKShareTypeImage:
        return static_cast<bool>(m_item->image());
    case SHKShareTypeFile:
        return static_cast<bool>(m_item->data());
    case SHKShareTypeUserInfoRequest:
        // A user info request depends on the class, not on the item's contents.
        return sharerClass().canGetUserInfo();
    default:
        return false;
    }
}

bool SHKSharer::tryToSend()
{
    auto protect = protectedThis();
    auto& myClass = sharerClass();
    // Sends when no connection is needed or one is there; otherwise it queues or reports offline.
    if (!myClass.shareRequiresInternetConnection() || SHK::connected()) {
        // Held until the send reports; a send that does not start ends the work here.
        keepAlive();
        bool started = send();
        if (!started)
            stopKeepingAlive();
        return started;
    }
    stopKeepingAlive();
    // Queued only when both the configuration and the class allow offline sharing; the result is
    // whether the queueing succeeded.
    if (SHKConfiguration::current().allowOffline() && myClass.canShareOffline())
        return SHK::addToOfflineQueueForSharer(*m_item, myClass.sharerId());
    if (quiet())
        return false;
    showAlert(SHKLocalizedText("Offline"), SHKLocalizedText("You must be online in order to share with %@", myClass.sharerTitle()));
    // True here means the offline case was handled by the alert, so share() does not go on to show
    // the form.
    return true;
}

bool SHKSharer::send()
{
    // Nothing is started, so tryToSend() drops the self-hold and reports false.
    return false;
}

void SHKSharer::tryPendingAction()
{
    auto protect = protectedThis();
    // Reset before running, so that a new pending action set by what runs is kept.
    switch (m_pendingAction.exchange(PendingActionNone)) {
    case PendingActionShare:
        share();
        break;
    case PendingActionRefreshToken:
    // A token refresh and a send both resume by sending again.
    case PendingActionSend:
        tryToSend();
        break;
    default:
        // With nothing pending no work remains, so the self-hold is let go.
        stopKeepingAlive();
        break;
    }
}

void SHKSharer::postNotification(std::string_view name, fnd::Ref<fnd::Dictionary> userInfo)
{
    // Posted with the sharer as sender, so observers can tell which sharer it came from.
    fnd::NotificationCenter::defaultCenter().post(std::string(name), this, std::move(userInfo));
}

void SHKSharer::sendDidStart()
{
    auto protect = protectedThis();
    // The self-hold stays, since the send has not yet finished.
    postNotification(sendDidStartNotification);
    if (auto delegate = m_shareDelegate)
        delegate->sharerStartedSending(*this);
}

void SHKSharer::sendDidFinish()
{
    auto protect = protectedThis();
    // The hold is dropped before reporting; the local reference keeps the sharer alive through the
    // delegate call.
    stopKeepingAlive();
    postNotification(sendDidFinishNotification);
    if (auto delegate = m_shareDelegate)
        delegate->sharerFinishedSending(*this);
}

void SHKSharer::sendDidCancel()
{
    auto protect = protectedThis();
    stopKeepingAlive();
    postNotification(sendDidCancelNotification);
    if (auto delegate = m_shareDelegate)
        delegate->sharerCancelledSending(*this);
}

void SHKSharer::shouldReloginWithPendingAction(PendingAction action)
{
    auto protect = protectedThis();
    // During a share with an option screen on top, that screen is popped and the form's values
    // copied into the item, so the share resumed after the new login keeps the edits.
    if (action == PendingActionShare && m_curOptionController) {
        popViewControllerAnimated(false);
        m_curOptionController = nullptr;
        auto form = std::dynamic_pointer_cast<SHKCustomFormController>(topViewController());
        if (FND_ASSERT_AT_LINE(form, sourceFile, 738, "topViewController must be SHKCustomFormController now!"))
            updateItemWithForm(*form);
    }
    // Recorded before reporting, so the login that follows resumes the right action.
    setPendingAction(action);
    sendDidFailWithErrorShouldRelogin(SHK::error("%@", SHKLocalizedText("Could not authenticate you. Please relogin.")), true);
}

void SHKSharer::sendDidFailWithError(fnd::Ref<fnd::Error> error)
{
    sendDidFailWithErrorShouldRelogin(std::move(error), false);
}

void SHKSharer::sendDidFailWithErrorShouldRelogin(fnd::Ref<fnd::Error> error, bool shouldRelogin)
{
    auto protect = protectedThis();
    m_lastError = std::move(error);
    // A new login, when asked for, holds the sharer again.
    stopKeepingAlive();
    postNotification(sendDidFailWithErrorNotification);
    if (auto delegate = m_shareDelegate)
        delegate->sharerFailedWithErrorShouldRelogin(*this, m_lastError, shouldRelogin);
}

void SHKSharer::authDidFinish(bool success)
{
    auto protect = protectedThis();
    // On success the hold stays so that the pending action can still run.
    if (!success)
        stopKeepingAlive();
    postNotification(authDidFinishNotification, fnd::Dictionary::create({ { fnd::String::create("success"), fnd::Number::withBool(success) } }));
    if (auto delegate = m_shareDelegate)
        delegate->sharerAuthDidFinishSuccess(*this, success);
}

void SHKSharer::viewDidDisappear(bool animated)
{
    NavigationController::viewDidDisappear(animated);
    // Lets the presenter show a screen that was waiting for this one to go.
    SHK::currentHelper().viewWasDismissed();
}

void SHKSharer::showAlert(const std::string& title, const std::string& message)
{
    // Only a Close button and no delegate, so closing the alert triggers nothing.
    ui::AlertView::create(title, message, nullptr, SHKLocalizedText("Close"))->show();
}
