/*
 * Runs the note sharer's login check and upload. Each starts on the main thread and copies what it
 * needs (the configuration, the entered or stored login, the item's content) into a detached
 * thread that makes blocking calls. The thread hands a failure kind or an upload result back
 * through handToMainThread, where authFinished or sendFinished updates the indicator, the pending
 * form and the sharer's state. A refused protocol version posts its own alert, and the login path
 * then shows no second message.
 */
#include "services/evernote/SHKEvernote.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/AlertView.h"
#include "services/common/ServiceEndpoints.h"
#include "services/evernote/SHKEvernoteItem.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKActivityIndicator.h"
#include "sharing/ui/SHKFormController.h"

#include <utility>

namespace {

constexpr double jpegQuality = 0.6;

void showCloseAlert(const std::string& title, const std::string& message)
{
    ui::AlertView::create(title, message, nullptr, SHKLocalizedText("Close"))->show();
}

std::string valueOrEmpty(const std::optional<std::string>& value)
{
    return value.value_or(std::string());
}

}

std::vector<fnd::Ref<SHKFormFieldSettings>> SHKEvernote::authorizationFormFields()
{
    return {
        SHKFormFieldSettings::create("Username", "username", FormFieldKind::TextNoCorrect, std::nullopt),
        SHKFormFieldSettings::create("Password", "password", FormFieldKind::Password, std::nullopt),
    };
}

std::optional<std::string> SHKEvernote::authorizationFormCaption()
{
    // The sign-up address comes from ServiceEndpoints, so an override of "evernote.signup" changes
    // this caption too.
    return SHKLocalizedText("Create a free account at %@", ServiceEndpoints::shared().url("evernote.signup"));
}

std::optional<std::vector<fnd::Ref<SHKFormFieldSettings>>> SHKEvernote::shareFormFieldsForType(SHKShareType)
{
    // Both fields start from the item's current title and tags.
    return std::vector<fnd::Ref<SHKFormFieldSettings>> {
        SHKFormFieldSettings::create(SHKLocalizedText("Title"), "title", FormFieldKind::Text, item()->title()),
        SHKFormFieldSettings::create(SHKLocalizedText("Tags"), "tags", FormFieldKind::Text, item()->tags()),
    };
}

std::shared_ptr<SHKEvernote> SHKEvernote::protectedEvernote()
{
    return std::static_pointer_cast<SHKEvernote>(protectedThis());
}

void SHKEvernote::handToMainThread(std::shared_ptr<SHKEvernote> sharer, std::function<void(SHKEvernote&)> work)
{
    // Both copies of the task share the hold, and the one that runs takes it.
    auto hold = std::make_shared<std::shared_ptr<SHKEvernote>>(std::move(sharer));
    fnd::RunLoop::main().performOnMainAndWait([hold, work = std::move(work)] {
        // The exchange moves the sharer into this task, so when the task runs, the reference the
        // thread held ends on the main thread once work returns. A task that never runs never
        // calls work.
        auto sharer = std::exchange(*hold, nullptr);
        if (sharer)
            work(*sharer);
    });
}

void SHKEvernote::showVersionRefused()
{
    // This is posted, not run directly, because it is called from the login or upload thread and
    // the alert belongs on the main loop.
    fnd::RunLoop::main().post([] { showCloseAlert(SHKLocalizedText("EDMA Error"), SHKLocalizedText("EDMA Version is too old.")); });
}

void SHKEvernote::authorizationFormValidate(SHKFormController& form)
{
    if (!quiet())
        SHKActivityIndicator::currentIndicator().displayActivity(SHKLocalizedText("Logging In..."));
    // The form is kept so authFinished can save it, but only after a successful login.
    setPendingForm(form.sharedAs<SHKFormController>());
    auto values = form.formValues();
    // A field missing from the form values gives an empty string.
    auto valueFor = [&](std::string_view key) {
        auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
    fnd::Thread::detach("evernote login",
        [self = protectedEvernote(), service = EvernoteService::fromConfiguration(), username = valueFor("username"), password = valueFor("password")]() mutable {
            std::optional<EvernoteFailure::Kind> failure;
            try {
                auto login = service.authenticate(username, password, showVersionRefused);
                // A reply that lacks the user or the token counts as BadReply even though
                // authenticate did not throw.
                if (!login)
                    failure = EvernoteFailure::Kind::VersionRefused;
                else if (!login->__isset.user || !login->__isset.authenticationToken)
                    failure = EvernoteFailure::Kind::BadReply;
            } catch (...) {
                // Any exception from the version check or the login is classified here, so a
                // transport or protocol failure is never reported as a refused password.
                failure = EvernoteFailure::of(std::current_exception());
            }
            handToMainThread(std::move(self), [failure](SHKEvernote& sharer) { sharer.authFinished(failure); });
        });
}

std::optional<std::string> SHKEvernote::loginFailureMessage(EvernoteFailure::Kind failure)
{
    switch (failure) {
    case EvernoteFailure::Kind::CredentialsRefused:
        return SHKLocalizedText("Your username and password did not match");
    case EvernoteFailure::Kind::VersionRefused:
        // Its own alert has said so.
        return std::nullopt;
    case EvernoteFailure::Kind::Unreachable:
        return SHKLocalizedText("Evernote could not be reached. Please check your connection and try again.");
    case EvernoteFailure::Kind::BadReply:
        return SHKLocalizedText("Evernote did not answer as expected. Please try again later.");
    case EvernoteFailure::Kind::ServiceError:
        return SHKLocalizedText("The service encountered an error. Please try again later.");
    }
    return std::nullopt;
}

void SHKEvernote::authFinished(std::optional<EvernoteFailure::Kind> failure)
{
    // The indicator is hidden on both outcomes. On failure the pending form stays set and
    // authDidFinish is not called.
    SHKActivityIndicator::currentIndicator().hide();
    if (failure) {
        if (auto message = loginFailureMessage(*failure))
            showAlert(SHKLocalizedText("Login Error"), *message);
        return;
    }
    auto form = pendingForm();
    // The pending form is cleared before it is saved, so the sharer no longer holds it after this
    // login.
    setPendingForm(nullptr);
    if (form)
        form->saveForm();
    authDidFinish(true);
}

EvernoteUpload::Share SHKEvernote::shareForUpload()
{
    // This runs on the main thread before the upload starts, so the thread receives copies and not
    // the item. A missing title, text, tags or stored login becomes an empty string.
    auto& shared = *item();
    EvernoteUpload::Share share;
    share.service = EvernoteService::fromConfiguration();
    share.username = valueOrEmpty(getAuthValueForKey("username"));
    share.password = valueOrEmpty(getAuthValueForKey("password"));
    share.title = valueOrEmpty(shared.title());
    share.text = valueOrEmpty(shared.text());
    share.tags = valueOrEmpty(shared.tags());
    if (shared.URL())
        share.url = shared.URL()->absoluteString();
    if (auto& image = shared.image()) {
        // The image is used only if it encodes as JPEG, and its width and height come from
        // image->size().
        if (auto jpeg = image->jpegRepresentation(jpegQuality)) {
            share.jpeg = jpeg->vector();
            share.imageWidth = image->size().width;
            share.imageHeight = image->size().height;
        }
    }
    if (auto& data = shared.data()) {
        share.file = data->vector();
        share.fileMimeType = shared.mimeType();
    }
    // Only an SHKEvernoteItem marks the share as one, and only such an item can carry a prepared
    // note.
    if (auto* evernoteItem = dynamic_cast<const SHKEvernoteItem*>(&shared)) {
        share.isEvernoteItem = true;
        if (auto note = evernoteItem->note())
            share.preparedNote = *note;
    }
    share.dtdAddress = ServiceEndpoints::shared().url("enml.dtd");
    share.untitled = SHKLocalizedText("Untitled");
    return share;
}

bool SHKEvernote::send()
{
    // An invalid item fails before sendDidStart, and no thread is started.
    if (!validateItem())
        return false;
    sendDidStart();
    fnd::Thread::detach("evernote upload", [self = protectedEvernote(), share = shareForUpload()]() mutable {
        EvernoteUpload::Result result;
        try {
            result = EvernoteUpload::run(share, showVersionRefused);
        } catch (...) {
            // Any exception that escapes run is replaced by a value-initialised Result, so the
            // thread still hands a result back.
            result = {};
        }
        handToMainThread(std::move(self), [result](SHKEvernote& sharer) { sharer.sendFinished(result); });
    });
    return true;
}

void SHKEvernote::sendFinished(const EvernoteUpload::Result& result)
{
    // Success is checked before shouldRelogin. A relogin defers the send as a pending action
    // instead of reporting an error.
    if (result.success) {
        sendDidFinish();
        return;
    }
    if (result.shouldRelogin) {
        shouldReloginWithPendingAction(PendingActionSend);
        return;
    }
    auto message = result.errorMessage.empty() ? SHKLocalizedText("There was a problem sharing with Evernote") : result.errorMessage;
    // The message is passed as the argument of "%@", so a "%" inside it is not read as a format
    // directive.
    sendDidFailWithError(SHK::error("%@", message));
}
