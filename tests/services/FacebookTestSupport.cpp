/*
 * Provides the fixture for the Facebook client and sharer tests and a thread-safe log of what
 * loopback routes receive. The constructor installs an in-memory keychain and the configuration
 * before resetting the shared sharing state, shows a key window whose root controller is handed to
 * SHK, and records the names of five sharer notifications. The destructor undoes this in roughly
 * reverse order. Tests register routes on the server, then call startServer, which points the
 * graph, REST, dialog and login endpoints at its base address.
 */
#include "FacebookTestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/network/Reachability.h"
#include "platform/graphics/ImageContext.h"
#include "platform/security/Keychain.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalPanelRegistry.h"
#include "services/common/ServiceEndpoints.h"
#include "services/facebook/SHKFacebook.h"
#include "sharing/core/MySHKConfigurator.h"
#include "sharing/ui/SHK.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/ui/SHKActivityIndicator.h"
#include "support/ui/SimulatedDevice.h"

namespace brenzo::testing {

namespace {

// Shared by the constructor and the destructor, so a test starts and leaves with no Facebook
// session, no current sharer, a hidden indicator, a default device and default endpoints.
void resetEverything()
{
    SHKFacebook::resetForTesting();
    SHK::resetForTesting();
    SHKActivityIndicator::currentIndicator().resetForTesting();
    resetSimulatedDevice();
    ServiceEndpoints::shared().reset();
}

}

FacebookTest::FacebookTest()
{
    // Installed before any reset so stored tokens live only in memory and are gone for the next
    // test.
    sec::Keychain::setShared(sec::Keychain::createInMemory());
    SHKConfiguration::resetForTesting();
    SHKConfiguration::sharedInstanceWithConfigurator(std::make_shared<MySHKConfigurator>());
    resetEverything();
    net::Reachability::setOverride(net::ReachabilityFlag::Reachable | net::ReachabilityFlag::IsDirect);

    m_window = ui::Window::create();
    m_root = ui::ViewController::create();
    m_window->setRootViewController(m_root);
    m_window->makeKeyAndVisible();
    // Given only after the window is key, so sharer views are presented from a visible controller.
    SHK::setRootViewController(m_root);

    for (auto name : { "SHKSendDidStartNotification", "SHKSendDidFinish", "SHKSendDidFailWithError", "SHKSendDidCancel", "SHKAuthDidFinish" }) {
        // Each handler records just the name it was registered for; the payload is ignored.
        m_observers.push_back(fnd::NotificationCenter::defaultCenter().addObserver(name, nullptr, [this, name](const fnd::Notification&) {
            m_notifications.push_back(name);
        }));
    }
}

FacebookTest::~FacebookTest()
{
    // The observers are dropped before the resets below, which may post notifications of their
    // own.
    m_observers.clear();
    m_server.releaseWaiters();
    resetEverything();
    net::Reachability::clearOverride();
    SHKConfiguration::resetForTesting();
    sec::Keychain::setShared(nullptr);
}

void FacebookTest::startServer()
{
    m_server.start();
    auto base = m_server.url("");
    // All four endpoints share one base, so a route's path alone decides which reply is served;
    // apply is expected to report no error.
    ASSERT_FALSE(ServiceEndpoints::shared().apply({ { "fb.graph", base }, { "fb.rest", base }, { "fb.m", base }, { "fb.login", base } }));
}

bool FacebookTest::settle(const std::function<bool()>& condition)
{
    // The layout below runs even when the cap is hit, so later checks on views see their current
    // state; the return value tells whether the condition held.
    bool reached = fnd::RunLoop::main().runUntil(condition, 20);
    ui::Application::shared().layoutIfNeeded();
    return reached;
}

void FacebookTest::runUntilIdle()
{
    m_time.runUntilIdle();
}

size_t FacebookTest::notificationCount(const std::string& name) const
{
    // Counts exact matches only; a name not among the five observed ones always gives 0.
    return std::count(m_notifications.begin(), m_notifications.end(), name);
}

const std::vector<std::string>& FacebookTest::openedURLs() const
{
    return ui::Application::shared().openedURLs();
}

std::vector<std::string> FacebookTest::alertTexts()
{
    std::vector<std::string> texts;
    for (auto& panel : ui::ModalPanelRegistry::shared().panels()) {
        // Panels that are not alerts are skipped.
        if (auto alert = std::dynamic_pointer_cast<ui::AlertView>(panel))
            texts.push_back(alert->title() + ": " + alert->message());
    }
    return texts;
}

std::string ReceivedCall::param(const std::string& name) const
{
    auto found = params.find(name);
    // The marker lets a test tell a missing parameter from one sent with an empty value.
    return found == params.end() ? "<absent>" : found->second;
}

void CallLog::record(const LoopbackRequest& request)
{
    // Parts are indexed before the lock is taken, so the lock is held only for the append; a
    // missing header is recorded as an empty string.
    std::multimap<std::string, MultipartPart> parts;
    for (auto& part : request.parts)
        parts.emplace(part.name, part);
    std::lock_guard guard(m_lock);
    m_calls.push_back({ request.method, request.path, request.params, std::move(parts), request.header("User-Agent").value_or(""),
        request.header("Content-Type").value_or("") });
}

std::vector<ReceivedCall> CallLog::calls() const
{
    std::lock_guard guard(m_lock);
    // Returns a copy, so the test can read while the server thread keeps recording.
    return m_calls;
}

size_t CallLog::count() const
{
    std::lock_guard guard(m_lock);
    return m_calls.size();
}

}
