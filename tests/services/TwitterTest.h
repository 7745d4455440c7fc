/*
 * Provides the fixture for Twitter sharer tests, backed by the fake Twitter service. The
 * configurator returns Twitter and link-shortener settings from public fields, and a test can
 * change those fields through m_configuration. Construction points the "tw.api", "tw.shortener"
 * and "tw.pichost" endpoints at the fake service, and destruction resets them. A test builds a
 * sharer with makeSharer, which attaches the recording delegate. It then drives the main run loop
 * with waitFor or waitForEvents and inspects the top sharing screen with shown or
 * waitForAuthorizePage.
 */
#pragma once

#include "SharingScreenTest.h"
#include "TwitterFakeService.h"
#include "RecordingSharerDelegate.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "services/common/ServiceEndpoints.h"
#include "services/twitter/SHKTwitter.h"
#include "sharing/core/MySHKConfigurator.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKSharerDelegate.h"
#include "sharing/ui/SHKOAuthView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brenzo::testing {

// The application's configuration with the Twitter keys a test sets.
class TwitterTestConfigurator : public MySHKConfigurator {
public:
    std::string twitterConsumerKey() const override { return consumerKey; }
    std::string twitterSecret() const override { return secret; }
    std::string twitterCallbackUrl() const override { return callbackURL; }
    // The override returns an integer, so the bool becomes 1 or 0.
    int64_t twitterUseXAuth() const override { return useXAuth ? 1 : 0; }
    std::string twitterUsername() const override { return username; }
    std::string bitLyLogin() const override { return shortenerLogin; }
    std::string bitLyKey() const override { return shortenerKey; }
    bool forcePreIOS5TwitterAccess() const override { return forcePreIOS5; }

    // The defaults copy the fake service's own credential constants, so a sharer signs with the
    // values that service defines unless a test replaces them.
    std::string consumerKey = TwitterFakeService::consumerKey;
    std::string secret = TwitterFakeService::consumerSecret;
    std::string callbackURL = TwitterFakeService::callback;
    bool useXAuth = false;
    std::string username;
    std::string shortenerLogin;
    std::string shortenerKey;
    bool forcePreIOS5 = false;
};

// A Twitter sharer's world: the fake service behind every Twitter endpoint, the configuration
// above, and a screen to show the sharing screens on.
class TwitterTest : public SharingScreenTest {
protected:
    TwitterTest()
        : TwitterTest(std::make_shared<TwitterTestConfigurator>())
    {
    }

    // The base class is initialised first, so it gets its copy of the pointer before the move
    // empties the parameter. Both then share one configurator, and edits through m_configuration
    // are what the base holds.
    explicit TwitterTest(std::shared_ptr<TwitterTestConfigurator> configurator)
        : SharingScreenTest(configurator)
        , m_configuration(std::move(configurator))
    {
        // All three endpoint names map to the fake service's base URL, so API, shortener and
        // picture-host calls all reach m_service. m_service is declared before m_configuration and
        // is constructed before this body runs.
        ServiceEndpoints::shared().apply({ { "tw.api", m_service.url("") }, { "tw.shortener", m_service.url("") }, { "tw.pichost", m_service.url("") } });
    }

    // Resetting here keeps the next test from inheriting this fixture's endpoint addresses.
    ~TwitterTest() override { ServiceEndpoints::shared().reset(); }

    // The sharer reports to m_delegate, so whatever it does shows up in m_delegate->events for
    // waitForEvents to count.
    std::shared_ptr<SHKTwitter> makeSharer(fnd::Ref<SHKItem> item)
    {
        auto sharer = SHKSharer::create<SHKTwitter>();
        sharer->setItem(std::move(item));
        sharer->setShareDelegate(m_delegate);
        return sharer;
    }

    // Stores the access token the fake service knows, as a finished login would.
    static void storeLogin()
    {
        // Both values are filed under the "SHKTwitter" sharer name with the keys "accessKey" and
        // "accessSecret".
        SHK::setAuthValueForKeyForSharer(TwitterFakeService::accessToken, "accessKey", "SHKTwitter");
        SHK::setAuthValueForKeyForSharer(TwitterFakeService::accessTokenSecret, "accessSecret", "SHKTwitter");
    }

    // Runs the main run loop until the condition holds or the limit of 20 passes. It calls
    // settle() in either case and returns only whether the condition was met.
    bool waitFor(const std::function<bool()>& condition)
    {
        bool met = fnd::RunLoop::main().runUntil(condition, 20);
        settle();
        return met;
    }

    bool waitForEvents(size_t count)
    {
        // The lambda captures count by reference, which holds only because waitFor runs
        // synchronously.
        return waitFor([&] { return m_delegate->events.size() >= count; });
    }

    // Returns null unless the current helper view is a navigation controller whose top controller
    // is a Controller.
    template<typename Controller>
    std::shared_ptr<Controller> shown()
    {
        settle();
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(SHK::currentHelper().currentView());
        return navigation ? std::dynamic_pointer_cast<Controller>(navigation->topViewController()) : nullptr;
    }

    std::shared_ptr<SHKOAuthView> waitForAuthorizePage()
    {
        // The page counts as ready once the view is on top, its web view has stopped loading and
        // it has shown at least one page. On timeout the last lookup is returned, which may be
        // null.
        std::shared_ptr<SHKOAuthView> view;
        waitFor([&] {
            view = shown<SHKOAuthView>();
            return view && !view->webView()->isLoading() && !view->webView()->shownPages().empty();
        });
        return view;
    }

    // Each problem ends with a newline; with no problems the result is empty.
    std::string problems() const
    {
        std::string text;
        for (auto& problem : m_service.problems())
            text += problem + "\n";
        return text;
    }

    static std::shared_ptr<RecordingSharerDelegate> makeDelegate()
    {
        // The delegate records failures with their domain, code and message, so tests can compare
        // all three.
        return std::make_shared<RecordingSharerDelegate>(RecordingSharerDelegate::Failures::WithDomainCodeAndMessage);
    }

    TwitterFakeService m_service;
    std::shared_ptr<TwitterTestConfigurator> m_configuration;
    std::shared_ptr<RecordingSharerDelegate> m_delegate = makeDelegate();
};

}
