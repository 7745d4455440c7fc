/*
 * Keeps the process-wide application object, made once on first use. It holds the delegate, weak
 * references to the windows shown and to the key window, the table of URL schemes it will hand
 * out, and status bar settings. Each life-cycle call reaches the delegate first, then posts a
 * notification on the default centre with the application as sender. becomeActive and resignActive
 * do nothing when the application is already in that state. Windows register themselves and report
 * key changes, and window lists are rebuilt from live weak references on each call, so a destroyed
 * window drops out without being unregistered.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Effects.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

ApplicationDelegate::~ApplicationDelegate() = default;

namespace {

// Every listed scheme maps to true. A scheme set to false by setCanOpenScheme is stored but
// refused, the same as one never listed.
std::map<std::string, bool, std::less<>> defaultOpenableSchemes()
{
    return { { "http", true }, { "https", true }, { "tel", true }, { "mailto", true }, { "sms", true }, { "itms", true },
        { "itms-apps", true } };
}

}

Application::Application()
    : m_openableSchemes(defaultOpenableSchemes())
{
}

std::shared_ptr<Application> Application::sharedPointer()
{
    // Made on the first call and kept until the process exits; shared() dereferences this same
    // pointer, so both give one object.
    static auto application = std::make_shared<Application>();
    return application;
}

Application& Application::shared()
{
    return *sharedPointer();
}

void Application::setDelegate(std::shared_ptr<ApplicationDelegate> delegate)
{
    m_delegate = std::move(delegate);
}

void Application::finishLaunching(const fnd::Ref<fnd::Dictionary>& options)
{
    if (auto delegate = m_delegate)
        delegate->applicationDidFinishLaunchingWithOptions(*this, options);
}

void Application::becomeActive()
{
    // A repeated activation sends no second delegate call and no second notification.
    if (m_active)
        return;
    m_active = true;
    if (auto delegate = m_delegate)
        delegate->applicationDidBecomeActive(*this);
    fnd::NotificationCenter::defaultCenter().post(std::string(didBecomeActiveNotification), this);
}

void Application::resignActive()
{
    if (!m_active)
        return;
    m_active = false;
    if (auto delegate = m_delegate)
        delegate->applicationWillResignActive(*this);
    fnd::NotificationCenter::defaultCenter().post(std::string(willResignActiveNotification), this);
}

void Application::terminate()
{
    if (auto delegate = m_delegate)
        delegate->applicationWillTerminate(*this);
    fnd::NotificationCenter::defaultCenter().post(std::string(willTerminateNotification), this);
}

std::vector<std::shared_ptr<Window>> Application::windows() const
{
    std::vector<std::shared_ptr<Window>> result;
    // Expired entries are skipped here but stay in m_windows; registerWindow is where they are
    // pruned.
    for (auto& weakWindow : m_windows) {
        if (auto window = weakWindow.lock())
            result.push_back(std::move(window));
    }
    return result;
}

std::vector<std::shared_ptr<Window>> Application::windowsInDrawingOrder() const
{
    auto result = windows();
    std::erase_if(result, [](auto& window) { return window->isHidden(); });
    // stable_sort keeps registration order among equal levels: A (level 0), B (level 1) and C
    // (level 0), registered in that order, come out as A, C, B, with B drawn on top.
    std::stable_sort(result.begin(), result.end(), [](auto& a, auto& b) { return a->windowLevel() < b->windowLevel(); });
    return result;
}

std::shared_ptr<Responder> Application::firstResponder() const
{
    auto window = keyWindow();
    return window ? window->firstResponder() : nullptr;
}

void Application::layoutIfNeeded()
{
    for (auto& window : windows())
        window->layoutIfNeeded();
}

bool Application::canOpenURL(const fnd::URL& url) const
{
    // Lowercased before lookup, so a URL with scheme "HTTPS" matches the "https" entry;
    // setCanOpenScheme lowercases its key the same way.
    auto scheme = fnd::unicode::lowercased(url.scheme());
    auto entry = m_openableSchemes.find(scheme);
    return entry != m_openableSchemes.end() && entry->second;
}

bool Application::openURL(const fnd::URL& url)
{
    bool accepted = canOpenURL(url);
    // Recorded before the answer is used, so refused URLs also appear in openedURLs.
    m_openedURLs.push_back(url.absoluteString());
    Effects::report((accepted ? "opened URL " : "refused URL ") + url.absoluteString());
    return accepted;
}

void Application::setCanOpenScheme(std::string_view scheme, bool canOpen)
{
    m_openableSchemes[fnd::unicode::lowercased(scheme)] = canOpen;
}

bool Application::handleIncomingURL(const fnd::URL& url, std::string_view sourceApplication)
{
    auto delegate = m_delegate;
    if (!delegate)
        return false;
    return delegate->applicationOpenURLSourceApplicationAnnotation(*this, url, sourceApplication, nullptr);
}

void Application::registerWindow(Window& window)
{
    // Dead entries are dropped first so the list does not grow as windows come and go. The
    // identity check then compares addresses, so registering the same window twice adds it once.
    std::erase_if(m_windows, [](auto& weakWindow) { return weakWindow.expired(); });
    bool known = std::any_of(m_windows.begin(), m_windows.end(), [&](auto& weakWindow) { return weakWindow.lock().get() == &window; });
    if (!known)
        m_windows.push_back(window.sharedAs<Window>());
}

void Application::setKeyWindow(Window& window)
{
    m_keyWindow = window.sharedAs<Window>();
}

void Application::windowResignedKey(Window& window)
{
    // Clears only when the resigning window is still the key one, so a late resign from an earlier
    // key window does not unset a newer one.
    if (m_keyWindow.lock().get() == &window)
        m_keyWindow.reset();
}

void Application::resetForTesting()
{
    m_delegate.reset();
    m_windows.clear();
    m_keyWindow.reset();
    m_openedURLs.clear();
    // Restores the default schemes so that overrides from one test do not carry into the next.
    m_openableSchemes = defaultOpenableSchemes();
    m_statusBarOrientation = InterfaceOrientation::Portrait;
    m_statusBarHidden = false;
    m_networkActivityIndicatorVisible = false;
    m_active = false;
}

}
