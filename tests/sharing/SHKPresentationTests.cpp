/*
 * Tests how the SHK helper presents, queues and dismisses sharing screens over the app's root view
 * controller, and how it turns configuration text into presentation styles. Each test builds a
 * fresh key window with a root controller and counts hide-finished notifications. VirtualTime
 * drives animations and delays, so steps happen only when a test runs or advances time. TestScreen
 * tells the helper when it disappears, as real screens do, and that report is what lets the helper
 * clear its current view and present a screen left waiting.
 */
#include "SharingTestEnvironment.h"

#include "platform/foundation/Assertion.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKMailComposeViewController.h"
#include "sharing/ui/SHKMessageComposeViewController.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

using brenzo::testing::SharingEnvironment;

namespace {

// A sharing screen: like every one, it tells the helper when it has disappeared.
class TestScreen : public ui::ViewController {
public:
    std::string_view className() const override { return "TestScreen"; }
    // Counting here lets tests check a screen disappeared exactly once; viewWasDismissed is how
    // the helper learns it has gone.
    void viewDidDisappear(bool animated) override
    {
        ViewController::viewDidDisappear(animated);
        ++disappearances;
        SHK::currentHelper().viewWasDismissed();
    }

    int disappearances = 0;
};

// Every style is set to a non-default value, so each one can be seen on the presented controller.
class StyledConfigurator : public DefaultSHKConfigurator {
public:
    std::string barStyle() const override { return "UIBarStyleBlackTranslucent"; }
    std::string modalPresentationStyle() const override { return "UIModalPresentationPageSheet"; }
    std::string modalTransitionStyle() const override { return "UIModalTransitionStyleCrossDissolve"; }
    // Records the pointer it was asked with, so a test can tell the screen from its wrapper; the
    // member is mutable because this method is const.
    std::optional<gfx::Color> barTintForView(const std::shared_ptr<ui::ViewController>& view) const override
    {
        askedWith.push_back(view.get());
        return gfx::Color(1, 0, 0);
    }

    mutable std::vector<const ui::ViewController*> askedWith;
};

// Style names are plain fields, so one test can try many texts with the same configurator.
class StyleNamesConfigurator : public DefaultSHKConfigurator {
public:
    std::string barStyle() const override { return bar; }
    std::string modalPresentationStyle() const override { return presentation; }
    std::string modalTransitionStyle() const override { return transition; }

    std::string bar;
    std::string presentation;
    std::string transition;
};

class SHKPresentationTests : public ::testing::Test {
protected:
    explicit SHKPresentationTests(std::shared_ptr<const DefaultSHKConfigurator> configurator = nullptr)
        : m_environment(std::move(configurator))
    {
        // Reset before building the window, so the new window is the only key window.
        ui::Application::shared().resetForTesting();
        m_window = ui::Window::create();
        m_root = ui::ViewController::create();
        m_window->setRootViewController(m_root);
        m_window->makeKeyAndVisible();
        // The lambda captures this; the destructor removes it before the fixture goes away.
        m_hideFinished = fnd::NotificationCenter::defaultCenter().addObserver(std::string(SHK::hideCurrentViewFinishedNotification), nullptr, [this](const fnd::Notification&) {
            ++m_hideFinishedCount;
        });
    }

    ~SHKPresentationTests() override
    {
        // Removed first, so no notification raised by the resets below reaches a fixture being
        // destroyed.
        fnd::NotificationCenter::defaultCenter().removeObserver(m_hideFinished);
        SHK::resetForTesting();
        ui::Application::shared().resetForTesting();
    }

    SHK& helper() { return SHK::currentHelper(); }

    // The screen as the root controller sees it: what it presents, unwrapped.
    std::shared_ptr<ui::ViewController> presentedScreen() const
    {
        auto presented = m_root->presentedViewController();
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented);
        // A navigation wrapper with at least one controller gives its first one; anything else,
        // including null, is returned as it is.
        return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front() : presented;
    }

    // Declared first, so it is constructed before and destroyed after every other member.
    brenzo::testing::VirtualTime m_time;
    SharingEnvironment m_environment;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ui::ViewController> m_root;
    fnd::ObserverToken m_hideFinished;
    int m_hideFinishedCount = 0;
};

class SHKStyledPresentationTests : public SHKPresentationTests {
protected:
    SHKStyledPresentationTests()
        : SHKPresentationTests(configurator)
    {
        // The configurator lives for the whole suite, so calls recorded by earlier tests are
        // cleared here.
        configurator->askedWith.clear();
    }

    // Created in SetUpTestSuite, which runs before any fixture constructor passes it to the base.
    static inline std::shared_ptr<StyledConfigurator> configurator;
    static void SetUpTestSuite() { configurator = std::make_shared<StyledConfigurator>(); }
    static void TearDownTestSuite() { configurator = nullptr; }
};

}

TEST_F(SHKStyledPresentationTests, AControllerIsWrappedWithTheConfiguredStyles)
{
    auto screen = std::make_shared<TestScreen>();
    // A plain controller is wrapped in a navigation controller before it is presented.
    helper().showViewController(screen);

    auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(helper().currentView());
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->topViewController(), screen);
    EXPECT_EQ(m_root->presentedViewController(), wrapper);
    EXPECT_EQ(helper().currentRootViewController(), m_root);
    // Nothing was showing, so the screen was presented at once rather than left pending.
    EXPECT_FALSE(helper().pendingView());
    EXPECT_EQ(wrapper->modalPresentationStyle(), ui::ModalPresentationStyle::PageSheet);
    EXPECT_EQ(wrapper->modalTransitionStyle(), ui::ModalTransitionStyle::CrossDissolve);
    EXPECT_EQ(wrapper->navigationBar()->barStyle(), ui::BarStyle::BlackTranslucent);
    EXPECT_EQ(wrapper->toolbar()->barStyle(), ui::BarStyle::BlackTranslucent);
    EXPECT_EQ(wrapper->navigationBar()->tintColor(), gfx::Color(1, 0, 0));
    // The tint is asked with the screen being shown, not with its wrapper.
    EXPECT_EQ(configurator->askedWith, (std::vector<const ui::ViewController*> { screen.get() }));
}

TEST_F(SHKStyledPresentationTests, ANavigationControllerIsShownAsItIs)
{
    auto screen = std::make_shared<TestScreen>();
    auto navigation = ui::NavigationController::createWithRootViewController(screen);
    // Already a navigation controller, so it is shown without a wrapper but still styled.
    helper().showViewController(navigation);

    EXPECT_EQ(helper().currentView(), navigation);
    EXPECT_EQ(m_root->presentedViewController(), navigation);
    EXPECT_EQ(navigation->modalPresentationStyle(), ui::ModalPresentationStyle::PageSheet);
    EXPECT_EQ(navigation->navigationBar()->barStyle(), ui::BarStyle::BlackTranslucent);
    EXPECT_EQ(navigation->navigationBar()->tintColor(), gfx::Color(1, 0, 0));
    // Here the tint is asked with the navigation controller itself, since it is what is shown.
    EXPECT_EQ(configurator->askedWith, (std::vector<const ui::ViewController*> { navigation.get() }));
}

TEST_F(SHKPresentationTests, ASecondScreenWaitsUntilTheFirstHasGone)
{
    auto first = std::make_shared<TestScreen>();
    auto second = std::make_shared<TestScreen>();
    helper().showViewController(first);
    // Lets the first presentation finish.
    m_time.runUntilIdle();

    // Showing while a screen is up starts dismissing the current one and parks the new one as
    // pending.
    helper().showViewController(second);
    EXPECT_EQ(helper().pendingView(), second);
    EXPECT_TRUE(helper().isDismissingView());
    EXPECT_EQ(presentedScreen(), first);

    // Completes the dismissal; the pending screen is not shown yet.
    m_time.runUntilIdle();
    EXPECT_EQ(first->disappearances, 1);
    EXPECT_FALSE(helper().currentView());
    EXPECT_FALSE(helper().isDismissingView());
    EXPECT_FALSE(m_root->presentedViewController());
    EXPECT_EQ(m_hideFinishedCount, 1);

    // The pending screen waits 0.02 of virtual time after the dismissal: at 0.019 nothing is
    // presented, at 0.020 the second screen appears.
    m_time.advance(0.019);
    EXPECT_FALSE(m_root->presentedViewController());
    m_time.advance(0.001);
    EXPECT_EQ(presentedScreen(), second);
    // The current view is the wrapper that now holds the second screen.
    EXPECT_EQ(helper().currentView(), m_root->presentedViewController());
    EXPECT_FALSE(helper().pendingView());
}

TEST_F(SHKPresentationTests, HidingDuringADismissalDoesNothing)
{
    auto screen = std::make_shared<TestScreen>();
    helper().showViewController(screen);
    m_time.runUntilIdle();

    // An animated hide starts a dismissal that is still running.
    helper().hideCurrentViewController();
    EXPECT_TRUE(helper().isDismissingView());
    // A second hide during that dismissal is ignored, so the screen disappears once and the
    // notification fires once.
    helper().hideCurrentViewControllerAnimated(false);
    m_time.runUntilIdle();
    EXPECT_EQ(screen->disappearances, 1);
    EXPECT_EQ(m_hideFinishedCount, 1);
    EXPECT_FALSE(helper().currentView());
    EXPECT_FALSE(helper().isDismissingView());

    // Nothing shown: nothing to hide.
    helper().hideCurrentViewController();
    m_time.runUntilIdle();
    EXPECT_FALSE(helper().isDismissingView());
    EXPECT_EQ(m_hideFinishedCount, 1);
}

TEST_F(SHKPresentationTests, AWaitingScreenAppearsEvenWhenTheFirstWentAwayUnnoticed)
{
    // A screen that does not report its disappearance, dismissed behind the helper's back.
    auto silent = ui::ViewController::create();
    helper().showViewController(silent);
    m_time.runUntilIdle();
    // The root dismisses it directly, so the helper is never told.
    m_root->dismissViewController(false);
    m_time.runUntilIdle();
    // The helper still thinks the screen is shown.
    ASSERT_TRUE(helper().currentView());

    auto next = std::make_shared<TestScreen>();
    helper().showViewController(next);
    // Even so, the new screen appears after the usual delay.
    m_time.advance(0.02);
    EXPECT_EQ(presentedScreen(), next);
}

TEST_F(SHKPresentationTests, ScreensShowOverTheTopOfTheRoot)
{
    auto cover = ui::ViewController::create();
    // A cover presented over the root without the helper.
    m_root->presentViewController(cover, false);
    m_time.runUntilIdle();

    auto screen = std::make_shared<TestScreen>();
    helper().showViewController(screen);
    // The helper presents from the topmost controller, here the cover, not from the root.
    EXPECT_EQ(cover->presentedViewController(), helper().currentView());
    EXPECT_EQ(helper().rootViewForCustomUIDisplay(), helper().currentView());
    EXPECT_EQ(SHK::getTopViewController(m_root), helper().currentView());
    // A null start gives null.
    EXPECT_EQ(SHK::getTopViewController(nullptr), nullptr);
}

TEST_F(SHKPresentationTests, RootViewControllerResolution)
{
    // The key window's controller.
    EXPECT_EQ(helper().getCurrentRootViewController(), m_root);

    // A stored root wins, and is not kept alive by the helper.
    auto stored = ui::ViewController::create();
    SHK::setRootViewController(stored);
    EXPECT_EQ(helper().getCurrentRootViewController(), stored);
    EXPECT_EQ(helper().rootViewController(), stored);
    // Dropping the test's only reference also clears the helper's, as the next check shows.
    stored = nullptr;
    EXPECT_FALSE(helper().rootViewController());
    EXPECT_EQ(helper().getCurrentRootViewController(), m_root);

    // A key window above the normal level gives way to the first normal window.
    auto alertWindow = ui::Window::create();
    alertWindow->setWindowLevel(ui::WindowLevel::Alert);
    alertWindow->setRootViewController(ui::ViewController::create());
    alertWindow->makeKeyAndVisible();
    EXPECT_EQ(helper().getCurrentRootViewController(), m_root);

    // A window whose first view belongs to no controller answers its root view controller.
    auto window = ui::Window::create();
    // A plain view added before the root controller is set.
    window->addSubview(std::make_shared<ui::View>(gfx::Rect(0, 0, 10, 10)));
    auto root = ui::ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    EXPECT_EQ(helper().getCurrentRootViewController(), root);
}

TEST_F(SHKPresentationTests, WithoutARootNothingIsShown)
{
    // Reset again after the fixture built its window, leaving no window with a root controller.
    ui::Application::shared().resetForTesting();
    std::vector<fnd::AssertionInfo> failures;
    // The handler collects assertion failures instead of stopping the test.
    fnd::ScopedAssertionHandler handler([&](const fnd::AssertionInfo& info) { failures.push_back(info); });

    helper().showViewController(std::make_shared<TestScreen>());
    EXPECT_FALSE(helper().currentView());
    // Two failures in order: no root could be found, then nothing could be displayed from.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].message, "Sharing: Could not find a root view controller.  You can assign one manually by calling [[SHK currentHelper] setRootViewController:YOURROOTVIEWCONTROLLER].");
    // The reported file and the line numbers are part of what the assertions carry, so they are
    // pinned here.
    EXPECT_EQ(failures[0].file, "Classes/Sharing/Classes/Sharing/Core/SHK");
    EXPECT_EQ(failures[0].line, 200);
    EXPECT_EQ(failures[1].message, "Sharing: There is no view controller to display from");
    EXPECT_EQ(failures[1].line, 119);
}

TEST_F(SHKPresentationTests, ComposersReportTheirDisappearanceWhenNothingIsOverThem)
{
    auto composer = SHKMailComposeViewController::create();
    ASSERT_TRUE(composer);
    helper().showViewController(composer);
    m_time.runUntilIdle();
    EXPECT_EQ(helper().currentView(), composer);

    // Covered by a screen of its own, the composer has not gone.
    composer->presentViewController(ui::ViewController::create(), false);
    m_time.runUntilIdle();
    // The composer counts as disappeared, yet the helper keeps it current because a screen sits
    // over it.
    EXPECT_EQ(composer->appearanceState(), ui::AppearanceState::Disappeared);
    EXPECT_EQ(helper().currentView(), composer);
    composer->dismissViewController(false);
    m_time.runUntilIdle();

    // Finishing with nothing over it makes the composer report its disappearance, so the helper
    // clears it.
    composer->finishWithResult(msg::MailComposeResult::Cancelled);
    m_time.runUntilIdle();
    EXPECT_FALSE(helper().currentView());
    EXPECT_FALSE(m_root->presentedViewController());

    // A text-message composer that goes makes way for the screen waiting behind it.
    auto messageComposer = SHKMessageComposeViewController::create();
    ASSERT_TRUE(messageComposer);
    helper().showViewController(messageComposer);
    m_time.runUntilIdle();
    auto next = std::make_shared<TestScreen>();
    // Shown while the message composer is up, so it waits as pending.
    helper().showViewController(next);
    m_time.runUntilIdle();
    // Once the dismissal has run, waiting pendingViewDelay brings the pending screen up.
    m_time.advance(SHK::pendingViewDelay);
    EXPECT_EQ(presentedScreen(), next);
}

TEST(SHKStyleTests, StylesFromConfigurationTexts)
{
    auto configurator = std::make_shared<StyleNamesConfigurator>();
    SharingEnvironment environment(configurator);
    auto barStyleFor = [&](const char* text) {
        configurator->bar = text;
        return SHK::barStyle();
    };
    EXPECT_EQ(barStyleFor("UIBarStyleBlack"), ui::BarStyle::Black);
    // BlackOpaque gives the same style as Black.
    EXPECT_EQ(barStyleFor("UIBarStyleBlackOpaque"), ui::BarStyle::Black);
    EXPECT_EQ(barStyleFor("UIBarStyleBlackTranslucent"), ui::BarStyle::BlackTranslucent);
    // Text that matches no known name falls back to Default.
    EXPECT_EQ(barStyleFor("black"), ui::BarStyle::Default);

    auto presentationFor = [&](const char* text) {
        configurator->presentation = text;
        return SHK::modalPresentationStyle();
    };
    EXPECT_EQ(presentationFor("UIModalPresentationFullScreen"), ui::ModalPresentationStyle::FullScreen);
    EXPECT_EQ(presentationFor("UIModalPresentationPageSheet"), ui::ModalPresentationStyle::PageSheet);
    EXPECT_EQ(presentationFor("UIModalPresentationFormSheet"), ui::ModalPresentationStyle::FormSheet);
    // Text that names no presentation style gives CurrentContext.
    EXPECT_EQ(presentationFor(""), ui::ModalPresentationStyle::CurrentContext);

    auto transitionFor = [&](const char* text) {
        configurator->transition = text;
        return SHK::modalTransitionStyle();
    };
    EXPECT_EQ(transitionFor("UIModalTransitionStyleFlipHorizontal"), ui::ModalTransitionStyle::FlipHorizontal);
    EXPECT_EQ(transitionFor("UIModalTransitionStyleCrossDissolve"), ui::ModalTransitionStyle::CrossDissolve);
    EXPECT_EQ(transitionFor("UIModalTransitionStylePartialCurl"), ui::ModalTransitionStyle::PartialCurl);
    // An unmatched transition name gives CoverVertical.
    EXPECT_EQ(transitionFor("sideways"), ui::ModalTransitionStyle::CoverVertical);
}
