/*
 * Shows sharing screens modally over the app's topmost view controller, one at a time.
 * showViewController() finds a root (the one set by the app, else from the key window or the first
 * normal-level window), follows modal presentations to the top, wraps the screen in a navigation
 * controller styled from SHKConfiguration and keeps it as m_currentView. A screen asked for while
 * another is up becomes m_pendingView and the current one is dismissed; viewWasDismissed() clears
 * the state and schedules showPendingView(). Sharers waiting on screens that are replaced are sent
 * sendDidCancel(), so their shares end.
 */
#include "sharing/ui/SHKPresenter.h"

#include "platform/foundation/Assertion.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/messaging/MailComposeViewController.h"
#include "platform/messaging/MessageComposeViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/ui/SHKOAuthView.h"
#include "sharing/ui/SHKOAuthViewDelegate.h"
#include "sharing/ui/SHKSharer.h"

namespace {

constexpr const char* sourceFile = "Classes/Sharing/Classes/Sharing/Core/SHK";

}

std::shared_ptr<ui::ViewController> SHKPresenter::getCurrentRootViewController()
{
    // A root view controller set by the app is used while it is still alive.
    if (auto root = m_rootViewController.lock())
        return root;

    auto& application = ui::Application::shared();
    auto window = application.keyWindow();
    // A key window above the normal level is passed over for the first normal-level window in
    // windows() order; with none, window stays null and the assertion below fires.
    if (window && window->windowLevel() != ui::WindowLevel::Normal) {
        window = nullptr;
        for (auto& candidate : application.windows()) {
            if (candidate->windowLevel() == ui::WindowLevel::Normal) {
                window = candidate;
                break;
            }
        }
    }
    if (window) {
        auto& subviews = window->subviews();
        if (!subviews.empty()) {
            // The controller that owns the window's first subview, found as its next responder, is
            // preferred to the window's rootViewController.
            if (auto controller = std::dynamic_pointer_cast<ui::ViewController>(subviews.front()->nextResponder()))
                return controller;
        }
        if (auto controller = window->rootViewController())
            return controller;
    }
    FND_ASSERT_AT_LINE(false, sourceFile, 200, "Sharing: Could not find a root view controller.  You can assign one manually by calling [[SHK currentHelper] setRootViewController:YOURROOTVIEWCONTROLLER].");
    return nullptr;
}

std::shared_ptr<ui::ViewController> SHKPresenter::getTopViewController(std::shared_ptr<ui::ViewController> controller)
{
    // Follows the chain of modal presentations: root presents A, A presents B, gives B. A null
    // root gives null.
    while (controller) {
        auto presented = controller->modalViewController();
        if (!presented)
            break;
        controller = std::move(presented);
    }
    return controller;
}

std::shared_ptr<ui::ViewController> SHKPresenter::rootViewForCustomUIDisplay()
{
    return getTopViewController(getCurrentRootViewController());
}

void SHKPresenter::showViewController(std::shared_ptr<ui::ViewController> controller)
{
    if (!controller)
        return;
    auto root = getCurrentRootViewController();
    m_currentRootViewController = root;
    auto top = getTopViewController(root);
    if (!FND_ASSERT_AT_LINE(top, sourceFile, 119, "Sharing: There is no view controller to display from"))
        return;

    // A screen is already up: the new one waits, a screen it displaces from the waiting slot loses
    // its share, the current screen's sharer is cancelled, and the current screen is dismissed.
    if (m_currentView) {
        // Through the same rule as hiding, so that the dismissal is the one viewWasDismissed() ends.
        auto waiting = std::exchange(m_pendingView, controller);
        discardUnshownView(std::move(waiting), controller);
        endShareOfReplacedView(m_currentView, controller);
        hideCurrentViewControllerAnimated(true);
        return;
    }
    // Nothing is up: the new screen is presented at once and any screen still waiting is discarded
    // unless it is this one.
    auto waiting = std::exchange(m_pendingView, nullptr);
    presentOver(*top, controller);
    discardUnshownView(std::move(waiting), controller);
}

std::shared_ptr<SHKSharer> SHKPresenter::sharerWaitingOn(std::shared_ptr<ui::ViewController> view)
{
    // Finds the sharer whose share ends with this screen: the sharer itself, a composer's
    // delegate, a web login's delegate, or recursively the first screen of a navigation
    // controller.
    if (auto sharer = std::dynamic_pointer_cast<SHKSharer>(view))
        return sharer;
    if (auto mail = std::dynamic_pointer_cast<msg::MailComposeViewController>(view))
        return std::dynamic_pointer_cast<SHKSharer>(mail->mailComposeDelegate());
    if (auto message = std::dynamic_pointer_cast<msg::MessageComposeViewController>(view))
        return std::dynamic_pointer_cast<SHKSharer>(message->messageComposeDelegate());
    if (auto login = std::dynamic_pointer_cast<SHKOAuthView>(view))
        return std::dynamic_pointer_cast<SHKSharer>(login->delegate());
    // A screen that is no navigation controller is shown inside one made for it.
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(view); navigation && !navigation->viewControllers().empty())
        return sharerWaitingOn(navigation->viewControllers().front());
    return nullptr;
}

void SHKPresenter::discardUnshownView(std::shared_ptr<ui::ViewController> view, const std::shared_ptr<ui::ViewController>& replacement)
{
    if (!view || view == replacement)
        return;
    // A screen replaced before it came up can never end its share: the sharer waiting on it would
    // wait for ever. The share ends here, cancelled, unless the next screen is the same share's.
    auto sharer = sharerWaitingOn(std::move(view));
    // No share is cancelled when both screens belong to the same sharer, as when a login is
    // followed by that sharer's form.
    if (sharer && sharer != sharerWaitingOn(replacement))
        sharer->sendDidCancel();
}

void SHKPresenter::endShareOfReplacedView(const std::shared_ptr<ui::ViewController>& view, const std::shared_ptr<ui::ViewController>& replacement)
{
    // A screen taken down for another share's (a composer, a web login) never reports its outcome,
    // so a sharer still waiting on it would wait for ever: its share ends here, cancelled. One that
    // has already ended (its screen is on its way out) no longer waits.
    auto sharer = sharerWaitingOn(view);
    // A sharer no longer kept alive has already ended, so it is not cancelled a second time.
    if (sharer && sharer->isKeptAlive() && sharer != sharerWaitingOn(replacement))
        sharer->sendDidCancel();
}

void SHKPresenter::presentOver(ui::ViewController& top, std::shared_ptr<ui::ViewController> controller)
{
    auto navigationController = std::dynamic_pointer_cast<ui::NavigationController>(controller);
    // A screen that is not a navigation controller is wrapped in a new one, so bar styles and tint
    // can be set on it.
    if (!navigationController)
        navigationController = ui::NavigationController::createWithRootViewController(controller);
    navigationController->setModalPresentationStyle(modalPresentationStyle());
    navigationController->setModalTransitionStyle(modalTransitionStyle());
    top.presentViewController(navigationController, true);
    navigationController->toolbar()->setBarStyle(barStyle());
    navigationController->navigationBar()->setBarStyle(barStyle());
    navigationController->navigationBar()->setTintColor(SHKConfiguration::current().barTintForView(controller));
    m_currentView = std::move(navigationController);
}

void SHKPresenter::hideCurrentViewControllerAnimated(bool animated)
{
    // A dismissal already under way, or no screen, makes this a no-op, so repeated calls dismiss
    // only once.
    if (m_isDismissingView || !m_currentView)
        return;
    if (auto parent = m_currentView->parentViewController()) {
        m_isDismissingView = true;
        // m_isDismissingView stays true on both paths until viewWasDismissed() clears it.
        parent->dismissModalViewController(animated);
        return;
    }
    if (auto presenting = m_currentView->presentingViewController()) {
        m_isDismissingView = true;
        presenting->dismissViewController(animated, [] {
            fnd::OperationQueue::mainQueue().addOperation([] {
                // Posted through the main queue after the dismissal completes, for whoever listens
                // for the end of the hide.
                fnd::NotificationCenter::defaultCenter().post(std::string(hideCurrentViewFinishedNotification));
            });
        });
        return;
    }
    // The screen is on nothing: it has gone already, and a waiting one may come.
    viewWasDismissed();
}

void SHKPresenter::viewWasDismissed()
{
    m_isDismissingView = false;
    m_currentView = nullptr;
    m_currentRootViewController.reset();
    // Scheduled after pendingViewDelay rather than called, and keyed by this object and
    // "showPendingView" so reset() can cancel it.
    if (m_pendingView)
        fnd::RunLoop::main().performAfterDelay(pendingViewDelay, [this] { showPendingView(); }, this, "showPendingView");
}

void SHKPresenter::showPendingView()
{
    // With m_currentView now null, showViewController() presents the waiting screen at once and
    // empties the waiting slot.
    if (m_pendingView)
        showViewController(m_pendingView);
}

ui::BarStyle SHKPresenter::barStyle()
{
    auto style = SHKConfiguration::current().barStyle();
    // Configuration names that match none of these fall back to the default style; the two modal
    // style functions below do the same.
    if (style == "UIBarStyleBlack" || style == "UIBarStyleBlackOpaque")
        return ui::BarStyle::Black;
    if (style == "UIBarStyleBlackTranslucent")
        return ui::BarStyle::BlackTranslucent;
    return ui::BarStyle::Default;
}

ui::ModalPresentationStyle SHKPresenter::modalPresentationStyle()
{
    auto style = SHKConfiguration::current().modalPresentationStyle();
    if (style == "UIModalPresentationFullScreen")
        return ui::ModalPresentationStyle::FullScreen;
    if (style == "UIModalPresentationPageSheet")
        return ui::ModalPresentationStyle::PageSheet;
    if (style == "UIModalPresentationFormSheet")
        return ui::ModalPresentationStyle::FormSheet;
    return ui::ModalPresentationStyle::CurrentContext;
}

ui::ModalTransitionStyle SHKPresenter::modalTransitionStyle()
{
    auto style = SHKConfiguration::current().modalTransitionStyle();
    if (style == "UIModalTransitionStyleFlipHorizontal")
        return ui::ModalTransitionStyle::FlipHorizontal;
    if (style == "UIModalTransitionStyleCrossDissolve")
        return ui::ModalTransitionStyle::CrossDissolve;
    if (style == "UIModalTransitionStylePartialCurl")
        return ui::ModalTransitionStyle::PartialCurl;
    return ui::ModalTransitionStyle::CoverVertical;
}

void SHKPresenter::reset()
{
    // The scheduled showPendingView() is cancelled first so that a stale screen does not come up
    // after the reset.
    fnd::RunLoop::main().cancelPerforms(this, "showPendingView");
    m_currentView = nullptr;
    m_pendingView = nullptr;
    m_isDismissingView = false;
    m_rootViewController.reset();
    m_currentRootViewController.reset();
}
