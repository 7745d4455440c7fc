/*
 * Gives the share delegate its default reactions. When sending starts and finishes, it puts
 * messages on the activity indicator; on a failure it shows an error alert, and it opens the login
 * again when asked. The cancel and auth callbacks do nothing. A quiet sharer skips every visible
 * step except hiding the indicator and the relogin prompt.
 */
#include "sharing/ui/SHKSharerDelegate.h"

#include "platform/ui/AlertView.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/ui/SHKActivityIndicator.h"
#include "sharing/ui/SHKSharer.h"

SHKSharerDelegate::~SHKSharerDelegate() = default;

void SHKSharerDelegate::sharerStartedSending(SHKSharer& sharer)
{
    if (!sharer.quiet())
        SHKActivityIndicator::currentIndicator().displayActivity(SHKLocalizedText("Saving to %@", sharer.sharerClass().sharerTitle()));
}

void SHKSharerDelegate::sharerFinishedSending(SHKSharer& sharer)
{
    if (!sharer.quiet())
        SHKActivityIndicator::currentIndicator().displayCompleted(SHKLocalizedText("Saved!"));
}

void SHKSharerDelegate::sharerFailedWithErrorShouldRelogin(SHKSharer& sharer, const fnd::Ref<fnd::Error>&, bool shouldRelogin)
{
    // The indicator is hidden even for a quiet sharer, so no message stays up after a failure.
    SHKActivityIndicator::currentIndicator().hide();
    auto pending = sharer.pendingAction();
    // A sharer waiting to resume a share or a send shows only the login form. For example, after
    // shouldReloginWithPendingAction(PendingActionSend) no alert appears.
    if (!sharer.quiet() && pending != SHKSharer::PendingActionShare && pending != SHKSharer::PendingActionSend) {
        auto& error = sharer.lastError();
        // The text comes from the sharer's lastError; when there is none, a generic message is
        // used.
        auto message = error ? error->localizedDescription() : SHKLocalizedText("There was an error while sharing");
        ui::AlertView::create(SHKLocalizedText("Error"), message, nullptr, SHKLocalizedText("Close"))->show();
    }
    // The login prompt runs for quiet sharers as well.
    if (shouldRelogin)
        sharer.promptAuthorization();
}

void SHKSharerDelegate::sharerCancelledSending(SHKSharer&)
{
}

void SHKSharerDelegate::sharerAuthDidFinishSuccess(SHKSharer&, bool)
{
}
