/*
 * Shows the platform's tweet sheet filled from the item and reports its outcome. share() presents
 * the sheet at once when no sharing screen is shown. Otherwise it waits for the hide-finished
 * notification, which arrives through callUI. presentUI fills the sheet and keeps the presenting
 * controller under a lock, and composeFinished dismisses the sheet from that controller.
 */
#include "services/twitter/SHKiOS5Twitter.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Unicode.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/twitter/TweetComposeViewController.h"
#include "sharing/ui/SHK.h"

#include <algorithm>

void SHKiOS5Twitter::share()
{
    auto protect = protectedThis();
    if (!SHK::currentHelper().currentView()) {
        presentUI();
        return;
    }
    keepAlive();
    // The observer holds only a weak reference, so a sharer already gone ignores the notification.
    std::weak_ptr<SHKiOS5Twitter> weakThis = sharedAs<SHKiOS5Twitter>();
    m_hideObserver = fnd::NotificationCenter::defaultCenter().addObserver(std::string(SHK::hideCurrentViewFinishedNotification), nullptr,
        [weakThis](const fnd::Notification& notification) {
            if (auto strongThis = weakThis.lock())
                strongThis->callUI(notification);
        });
}

void SHKiOS5Twitter::callUI(const fnd::Notification&)
{
    auto protect = protectedThis();
    // The observer is removed first, so a later hide does not present a second sheet. Keep-alive
    // ends once the sheet's handler holds the sharer.
    m_hideObserver.remove();
    presentUI();
    stopKeepingAlive();
}

std::optional<std::string> SHKiOS5Twitter::offerInitialText(std::string_view text, const std::function<bool(const std::string&)>& sheetAccepts)
{
    size_t length = std::min(maxTweetLength, fnd::unicode::utf16Length(text));
    // A 150-unit text starts at 140. If unit 140 is the first half of a pair, the prefix rounds
    // down to 139 units and is skipped, so 139 is offered next. The zero check before the
    // decrement keeps offered from wrapping.
    for (size_t offered = length;; --offered) {
        auto prefix = std::string(text.substr(0, fnd::unicode::byteOffsetOfUTF16Index(text, offered)));
        // An index inside a surrogate pair rounds down to the pair's start: that shorter text is
        // offered at the next step, never half a character.
        bool cutsPair = fnd::unicode::utf16Length(prefix) != offered;
        if (!cutsPair && sheetAccepts(prefix))
            return prefix;
        if (offered == 0)
            return std::nullopt;
    }
}

std::shared_ptr<ui::ViewController> SHKiOS5Twitter::currentTopViewController() const
{
    std::lock_guard guard(m_lock);
    return m_currentTopViewController;
}

void SHKiOS5Twitter::setCurrentTopViewController(std::shared_ptr<ui::ViewController> controller)
{
    std::lock_guard guard(m_lock);
    m_currentTopViewController = std::move(controller);
}

void SHKiOS5Twitter::presentUI()
{
    auto protect = protectedThis();
    // The sheet cannot fetch a profile, so such a request ends here without any report.
    if (item()->shareType() == SHKShareTypeUserInfoRequest)
        return;
    auto sheet = rt::ClassRegistry::shared().create<tw::TweetComposeViewController>(tw::TweetComposeViewController::registeredName);
    if (!sheet)
        return;
    if (item()->image())
        sheet->addImage(item()->image());
    if (item()->URL())
        sheet->addURL(item()->URL());
    auto& text = item()->shareType() == SHKShareTypeText ? item()->text() : item()->title();
    // A text share offers its text and other types their title. What the sheet accepted is not
    // used further.
    offerInitialText(text.value_or(""), [&sheet](const std::string& offered) { return sheet->setInitialText(offered); });
    // The sheet holds this sharer until it has reported and gone.
    sheet->setCompletionHandler([self = sharedAs<SHKiOS5Twitter>()](tw::TweetComposeResult result) { self->composeFinished(static_cast<int>(result)); });
    setCurrentTopViewController(SHK::currentHelper().rootViewForCustomUIDisplay());
    if (auto top = currentTopViewController())
        top->presentViewController(sheet, true);
}

void SHKiOS5Twitter::composeFinished(int result)
{
    auto protect = protectedThis();
    if (auto top = currentTopViewController()) {
        // Posted once the sheet has gone, so that a sharing screen waiting for it comes up after.
        top->dismissViewController(true, [] {
            fnd::OperationQueue::mainQueue().addOperation(
                [] { fnd::NotificationCenter::defaultCenter().post(std::string(SHK::hideCurrentViewFinishedNotification)); });
        });
    }
    // Results other than Cancelled and Done report nothing.
    if (result == static_cast<int>(tw::TweetComposeResult::Cancelled))
        sendDidCancel();
    else if (result == static_cast<int>(tw::TweetComposeResult::Done))
        sendDidFinish();
}
