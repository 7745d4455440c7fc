#pragma once

#include "platform/ui/BarStyle.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string_view>

class SHKSharer;

// Presents the sharing screens (sharers with their forms, the share menu, composers, web logins)
// modally over the application, one at a time.
//
// showViewController() presents a screen over the top of the root view controller, wrapped in a
// navigation controller unless it is one. While one is shown, a second one waits: the first is
// dismissed, and once it has gone (a screen reports its disappearance with viewWasDismissed()) the
// waiting one is shown 0.02 seconds later. A screen still waiting when another takes its place is
// never shown, and a shown one taken down for another share's never reports: the share either
// belongs to ends, cancelled.
class SHKPresenter {
public:
    // Posted (no sender) on the default notification centre when a dismissal made through the
    // presenting controller has ended.
    static constexpr std::string_view hideCurrentViewFinishedNotification = "SHKHideCurrentViewFinished";
    static constexpr double pendingViewDelay = 0.02;

    SHKPresenter() = default;
    SHKPresenter(const SHKPresenter&) = delete;
    SHKPresenter& operator=(const SHKPresenter&) = delete;

    // The application's root of every sharing screen; kept without being owned.
    void setRootViewController(const std::shared_ptr<ui::ViewController>& controller) { m_rootViewController = controller; }
    void showViewController(std::shared_ptr<ui::ViewController>);
    // Does nothing while a dismissal is running or when no screen is shown.
    void hideCurrentViewControllerAnimated(bool animated);
    // Every sharing screen calls this when it has disappeared.
    void viewWasDismissed();
    void showPendingView();
    // The top-most controller above the current root: where services present sheets of their own.
    std::shared_ptr<ui::ViewController> rootViewForCustomUIDisplay();
    // The stored root, else the controller of the key window (or of the first normal-level window).
    std::shared_ptr<ui::ViewController> getCurrentRootViewController();
    // The last of the controllers presented one above the other from the given one.
    static std::shared_ptr<ui::ViewController> getTopViewController(std::shared_ptr<ui::ViewController>);

    // The configured styles of the sharing screens.
    static ui::BarStyle barStyle();
    static ui::ModalPresentationStyle modalPresentationStyle();
    static ui::ModalTransitionStyle modalTransitionStyle();

    const std::shared_ptr<ui::ViewController>& currentView() const { return m_currentView; }
    const std::shared_ptr<ui::ViewController>& pendingView() const { return m_pendingView; }
    bool isDismissingView() const { return m_isDismissingView; }
    std::shared_ptr<ui::ViewController> rootViewController() const { return m_rootViewController.lock(); }
    std::shared_ptr<ui::ViewController> currentRootViewController() const { return m_currentRootViewController.lock(); }

    // Forgets the screens and the root, and any waiting screen's delayed showing.
    void reset();

private:
    void presentOver(ui::ViewController& top, std::shared_ptr<ui::ViewController>);
    // The sharer whose share waits on the screen: the screen itself, or its composer's or web
    // login's delegate.
    static std::shared_ptr<SHKSharer> sharerWaitingOn(std::shared_ptr<ui::ViewController>);
    static void discardUnshownView(std::shared_ptr<ui::ViewController>, const std::shared_ptr<ui::ViewController>& replacement);
    static void endShareOfReplacedView(const std::shared_ptr<ui::ViewController>&, const std::shared_ptr<ui::ViewController>& replacement);

    std::shared_ptr<ui::ViewController> m_currentView;
    std::shared_ptr<ui::ViewController> m_pendingView;
    bool m_isDismissingView = false;
    std::weak_ptr<ui::ViewController> m_rootViewController;
    std::weak_ptr<ui::ViewController> m_currentRootViewController;
};
