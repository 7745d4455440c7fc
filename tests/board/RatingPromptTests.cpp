/*
 * Tests the rating prompt as the application drives it: each launch or significant event is
 * counted on a detached thread, then the main run loop's turn may check the connection and show
 * the alert. The fixture points the connection test at a local page and forces reachability to
 * Reachable, so whether an alert appears depends only on the stored counts, dates, version and
 * choices. Time moves only through passTime, so stored dates can be compared exactly with now().
 * The prompt is a shared instance that outlives each test, so the constructor and destructor reset
 * its alert, the endpoints, reachability and the main bundle, and wait for its threads and loads
 * to finish.
 */
#include "BoardTest.h"

#include "board/RatingPrompt.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/network/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalPanelRegistry.h"
#include "services/common/ServiceEndpoints.h"
#include "support/LoopbackServer.h"
#include "support/TemporaryDirectory.h"

#include <fstream>
#include <thread>

namespace brenzo::testing {

namespace {

// Seconds in a day. passTime takes seconds, so 15 * day advances the clock by 1,296,000.
constexpr double day = 86400;
// The address reviewPageAddress must return, and the one the Rate choice and rateApp must open.
constexpr std::string_view reviewPage = "https://store.example.com/apps/100000001/write-review";

}

// Each test starts with no alert kept by the shared prompt, a reachable network and a connection
// test served from this machine.
class RatingPromptTest : public BoardTest {
protected:
    RatingPromptTest()
    {
        // The connection test only needs a page that answers; requestCount on this server then
        // shows whether a check ran.
        m_testPage.get("/", [](const LoopbackRequest&, LoopbackResponse& response) { response.setContent("ok", "text/plain"); });
        m_testPage.start();
        // Sending the endpoint key to the local server keeps every connection test off the real
        // network; apply is expected to return false for this override.
        EXPECT_FALSE(ServiceEndpoints::shared().apply({ { std::string(RatingPrompt::connectionTestEndpointKey), m_testPage.url("/") } }));
        // The shared instance survives from one test to the next, so an alert kept by the previous
        // test is dropped here.
        RatingPrompt::sharedInstance()->setRatingAlert(nullptr);
        // Forced reachability makes prompting independent of the host's routes; individual tests
        // override it again or clear it.
        net::Reachability::setOverride(net::ReachabilityFlag::Reachable);
    }

    ~RatingPromptTest() override
    {
        // Counting threads start the loads, so they have to finish before the count of loads in
        // progress can fall to zero.
        fnd::Thread::waitForDetachedThreads(10);
        // A load cut off by the next test's fresh run loop would never let its connection go.
        EXPECT_TRUE(fnd::RunLoop::main().runUntil([] { return RatingPrompt::sharedInstance()->connectionTestsInProgress() == 0; }, 10));
        // Reset in the reverse order of setup, so no override, endpoint or bundle installed by a
        // test carries into the next one.
        net::Reachability::clearOverride();
        ServiceEndpoints::shared().reset();
        RatingPrompt::sharedInstance()->setRatingAlert(nullptr);
        // Undoes installBundleWithVersion, so the next test sees version 1.0 again.
        fnd::Bundle::setMain(nullptr);
    }

    // One launch as the application makes it: counted on its thread, then the main loop's turn.
    void launch(int times = 1, bool canPrompt = true)
    {
        for (int count = 0; count < times; ++count) {
            RatingPrompt::appLaunched(canPrompt);
            // The count runs on a detached thread; waiting for it before the loop's turn makes the
            // turn see the new count, so alert checks do not depend on thread timing.
            ASSERT_TRUE(fnd::Thread::waitForDetachedThreads(10));
            runUntilIdle();
        }
    }

    // Advances the test clock that now() and the prompt's stored dates read; nothing else moves
    // time in these tests.
    void passTime(double seconds) { m_time.clock().advanceBy(seconds); }

    // Twenty launches fifteen days ago: the next launch may prompt.
    void useForFifteenDays()
    {
        // First use is dated now; after 15 days, 19 more launches bring the count to 20, one short
        // of the 21 a prompt needs.
        launch(1);
        passTime(15 * day);
        launch(19);
        ASSERT_FALSE(shownAlert());
    }

    std::shared_ptr<ui::AlertView> shownAlert() const
    {
        // Null when no modal panel is up or when the topmost one is not an alert.
        return std::dynamic_pointer_cast<ui::AlertView>(ui::ModalPanelRegistry::shared().topmost());
    }

    // A bundle like the application's with another version.
    void installBundleWithVersion(const std::string& version)
    {
        // A minimal Info.plist: the alert takes its title from CFBundleName, and a changed
        // CFBundleVersion starts the counts afresh on the next launch or event.
        std::ofstream(m_bundleFolder.path() / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleName</key><string>Brenzo</string>"
               "<key>CFBundleVersion</key><string>"
            << version << "</string></dict></plist>\n";
        fnd::Bundle::setMain(fnd::Bundle::createWithPath(m_bundleFolder.path()));
    }

    fnd::UserDefaults& defaults() { return *fnd::UserDefaults::standardUserDefaults(); }
    // The same clock passTime advances, so dates stored during a launch equal this value exactly.
    double now() const { return fnd::Clock::current().now(); }

    LoopbackServer m_testPage;
    TemporaryDirectory m_bundleFolder;
};

TEST_F(RatingPromptTest, TheFirstLaunchStoresTheVersionAndTheFirstUseAndPromptsNothing)
{
    launch();

    EXPECT_EQ(defaults().stringForKey(RatingPrompt::currentVersionKey), "1.0");
    // The clock does not move during the launch, so the stored first use is exactly now().
    EXPECT_EQ(defaults().doubleForKey(RatingPrompt::firstUseDateKey), now());
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::useCountKey), 1);
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::significantEventCountKey), 0);
    EXPECT_FALSE(shownAlert());
    // Counted on disk, not only in memory.
    auto stored = fnd::UserDefaults::createWithFile(fnd::UserDefaults::standardFilePath());
    EXPECT_EQ(stored->integerForKey(RatingPrompt::useCountKey), 1);
}

TEST_F(RatingPromptTest, TheTwentyFirstLaunchFifteenDaysOnAsksWithTheBundleNameAndThreeChoices)
{
    useForFifteenDays();
    // None of the first 20 launches could prompt, and none of them ran a connection test.
    EXPECT_EQ(m_testPage.requestCount(), 0u);

    launch();

    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Rate Brenzo");
    EXPECT_EQ(alert->message(),
        "If you enjoy using Brenzo, would you mind taking a moment to rate it? It won't take more than a minute. Thanks for your support!");
    ASSERT_EQ(alert->numberOfButtons(), 3);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "No, Thanks");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Rate Brenzo");
    EXPECT_EQ(alert->buttonTitleAtIndex(2), "Remind me later");
    EXPECT_EQ(RatingPrompt::sharedInstance()->ratingAlert(), alert);
    // The launch that prompts is counted too, bringing uses to 21.
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::useCountKey), 21);

    // The connection test loaded its page from this machine.
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return m_testPage.requestCount() > 0; }, 10));
    // The check is a plain GET of the configured page.
    EXPECT_EQ(m_testPage.lastRequest()->method, "GET");
}

TEST_F(RatingPromptTest, FifteenDaysAndTwentyOneLaunchesAreBothNeeded)
{
    launch(1);
    // One second short: after 26 launches in all, elapsed time is 1,295,999 seconds.
    passTime(15 * day - 1);
    launch(25);
    // Uses alone do not prompt, however far past 21 they go.
    EXPECT_FALSE(shownAlert()) << "a second short of fifteen days";

    // Elapsed time is now exactly 1,296,000 seconds, so fifteen days is reached on the boundary
    // and the 27th launch prompts.
    passTime(1);
    launch();
    EXPECT_TRUE(shownAlert());
}

TEST_F(RatingPromptTest, TwentyLaunchesOverThirtyDaysDoNotPromptButTheTwentyFirstDoes)
{
    // The 20th launch comes 28.5 days after the first and the clock ends at 30 days, so every time
    // limit is passed while uses stay at 20.
    for (int count = 0; count < 20; ++count) {
        launch();
        passTime(1.5 * day);
    }
    EXPECT_FALSE(shownAlert());

    launch();
    EXPECT_TRUE(shownAlert());
}

TEST_F(RatingPromptTest, RemindMeLaterWaitsADay)
{
    useForFifteenDays();
    launch();
    ASSERT_TRUE(shownAlert()->pressButtonWithTitle("Remind me later"));
    runUntilIdle();
    EXPECT_FALSE(shownAlert());
    // The reminder is dated at the press; first use and counts are not what hold the next prompt
    // back.
    EXPECT_EQ(defaults().doubleForKey(RatingPrompt::reminderRequestDateKey), now());

    // One second short of a day: uses are well past 21, yet three launches do not prompt.
    passTime(day - 1);
    launch(3);
    EXPECT_FALSE(shownAlert());

    // Exactly one day after the reminder, the next launch prompts again.
    passTime(1);
    launch();
    EXPECT_TRUE(shownAlert());
}

TEST_F(RatingPromptTest, NoThanksNeverAsksAgainForThisVersionButANewVersionCountsAfresh)
{
    useForFifteenDays();
    launch();
    ASSERT_TRUE(shownAlert()->pressButtonWithTitle("No, Thanks"));
    runUntilIdle();
    // Declining is stored for the current version only.
    EXPECT_TRUE(defaults().boolForKey(RatingPrompt::declinedToRateKey));

    // A hundred days and 30 more launches still do not override the decline.
    passTime(100 * day);
    launch(30);
    EXPECT_FALSE(shownAlert());

    installBundleWithVersion("1.1");
    launch();
    // Launching with version 1.1 resets every per-version value: this launch is use 1, dated now,
    // and the decline, rating and reminder are cleared.
    EXPECT_EQ(defaults().stringForKey(RatingPrompt::currentVersionKey), "1.1");
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::useCountKey), 1);
    EXPECT_EQ(defaults().doubleForKey(RatingPrompt::firstUseDateKey), now());
    EXPECT_FALSE(defaults().boolForKey(RatingPrompt::declinedToRateKey));
    EXPECT_FALSE(defaults().boolForKey(RatingPrompt::ratedCurrentVersionKey));
    EXPECT_EQ(defaults().doubleForKey(RatingPrompt::reminderRequestDateKey), 0);

    // The new version then needs the same fifteen days and 21 uses as the first.
    passTime(15 * day);
    launch(19);
    EXPECT_FALSE(shownAlert());
    launch();
    EXPECT_TRUE(shownAlert());
}

TEST_F(RatingPromptTest, RatingOpensTheReviewPageAndMarksTheVersionRated)
{
    EXPECT_EQ(RatingPrompt::reviewPageAddress(), reviewPage);

    useForFifteenDays();
    launch();
    ASSERT_TRUE(shownAlert()->pressButtonWithTitle("Rate Brenzo"));
    runUntilIdle();

    // Exactly one URL is opened, the store page.
    EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string> { std::string(reviewPage) });
    EXPECT_TRUE(defaults().boolForKey(RatingPrompt::ratedCurrentVersionKey));
    // Marked as rated, the version is not asked about again, whatever its counts.
    launch(5);
    EXPECT_FALSE(shownAlert());
}

TEST_F(RatingPromptTest, TheHeartButtonRatesEvenWhenTheStoreCannotBeOpened)
{
    // rateApp still opens the address and records the rating when https is reported as unopenable.
    ui::Application::shared().setCanOpenScheme("https", false);
    RatingPrompt::rateApp();

    EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string> { std::string(reviewPage) });
    EXPECT_TRUE(defaults().boolForKey(RatingPrompt::ratedCurrentVersionKey));
}

TEST_F(RatingPromptTest, ResigningActiveHidesTheAlertWithoutRecordingAChoice)
{
    // Made active first, so resigning later is a change of state the prompt reacts to.
    ui::Application::shared().becomeActive();
    useForFifteenDays();
    launch();
    ASSERT_TRUE(shownAlert());

    ui::Application::shared().resignActive();
    runUntilIdle();

    // Dismissal on resign records nothing: no decline, no rating, no reminder date and no URL
    // opened.
    EXPECT_FALSE(shownAlert());
    EXPECT_FALSE(defaults().boolForKey(RatingPrompt::declinedToRateKey));
    EXPECT_FALSE(defaults().boolForKey(RatingPrompt::ratedCurrentVersionKey));
    EXPECT_EQ(defaults().doubleForKey(RatingPrompt::reminderRequestDateKey), 0);
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());

    // Asked again at the next launch.
    launch();
    // With no choice stored, the next launch still meets the thresholds and prompts.
    EXPECT_TRUE(shownAlert());
}

TEST_F(RatingPromptTest, UnreadableReachabilityLogsAndPromptsNothingButStillCounts)
{
    useForFifteenDays();
    // Flags that cannot be read are logged and treated as no usable connection.
    net::Reachability::setOverrideUnreadable();

    launch();

    EXPECT_TRUE(m_log.contains("Error. Could not recover network reachability flags"));
    EXPECT_FALSE(shownAlert());
    // The use is counted before reachability matters, so an unreadable network still adds to the
    // count.
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::useCountKey), 21);
}

TEST_F(RatingPromptTest, OnlyAUsableConnectionPrompts)
{
    useForFifteenDays();

    // No flags at all means no connection.
    net::Reachability::setOverride(net::ReachabilityFlags());
    launch();
    // Reachable but needing a connection first is not usable either; both launches count, bringing
    // uses to 22.
    net::Reachability::setOverride(net::ReachabilityFlag::Reachable | net::ReachabilityFlag::ConnectionRequired);
    launch();
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::useCountKey), 22);
    // Flags that are read but unusable are not logged as an error.
    EXPECT_FALSE(m_log.contains("Error. Could not recover network reachability flags"));

    // TransientConnection alone is enough to prompt.
    net::Reachability::setOverride(net::ReachabilityFlag::TransientConnection);
    launch();
    EXPECT_TRUE(shownAlert());
}

TEST_F(RatingPromptTest, TheMachinesOwnNetworkIsAskedWithoutBlockingOrFailing)
{
    useForFifteenDays();
    // The host's real routes decide reachability here, so only the count is checked.
    net::Reachability::clearOverride();

    launch();

    // Prompted or not, as this machine's routes say: the count went through and the thread ended.
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::useCountKey), 21);
}

TEST_F(RatingPromptTest, ALaunchThatMayNotPromptOnlyCounts)
{
    useForFifteenDays();
    // canPrompt false still counts the launch, to 21.
    launch(1, false);
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::useCountKey), 21);
    launch();
    // The following launch may prompt and does, at 22 uses.
    EXPECT_TRUE(shownAlert());
}

TEST_F(RatingPromptTest, TwoPromptingCountsShowOneAlert)
{
    useForFifteenDays();
    // Two prompting counts are queued before the main loop turns.
    RatingPrompt::appLaunched();
    RatingPrompt::appEnteredForeground(true);
    ASSERT_TRUE(fnd::Thread::waitForDetachedThreads(10));
    runUntilIdle();

    // Only one alert is registered, though both calls could prompt.
    EXPECT_EQ(ui::ModalPanelRegistry::shared().panels().size(), 1u);
    ui::Application::shared().becomeActive();
    ui::Application::shared().resignActive();
    // One resign leaves no panel, so no second alert was waiting under the first.
    EXPECT_TRUE(ui::ModalPanelRegistry::shared().panels().empty());
}

TEST_F(RatingPromptTest, SignificantEventsCountBesideLaunchesAndStartANewVersionWithoutAUse)
{
    launch();
    // The event raises its own counter and leaves the use count at 1.
    RatingPrompt::userDidSignificantEvent(false);
    ASSERT_TRUE(fnd::Thread::waitForDetachedThreads(10));
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::significantEventCountKey), 1);
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::useCountKey), 1);

    installBundleWithVersion("2.0");
    passTime(day);
    // An event under version 2.0 starts the version afresh without counting a use, so first use
    // stays undated (0) and only the event is counted.
    RatingPrompt::userDidSignificantEvent(true);
    ASSERT_TRUE(fnd::Thread::waitForDetachedThreads(10));
    EXPECT_EQ(defaults().stringForKey(RatingPrompt::currentVersionKey), "2.0");
    EXPECT_EQ(defaults().doubleForKey(RatingPrompt::firstUseDateKey), 0);
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::useCountKey), 0);
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::significantEventCountKey), 1);

    // The next launch dates the first use.
    launch();
    EXPECT_EQ(defaults().doubleForKey(RatingPrompt::firstUseDateKey), now());
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::useCountKey), 1);
}

TEST_F(RatingPromptTest, CountingThreadsRunningTogetherLoseNoCount)
{
    // Each call counts on its own detached thread, so 80 threads update the stored counts at once.
    constexpr int countsOfEachKind = 40;
    for (int count = 0; count < countsOfEachKind; ++count) {
        RatingPrompt::appLaunched(false);
        RatingPrompt::userDidSignificantEvent(false);
    }
    ASSERT_TRUE(fnd::Thread::waitForDetachedThreads(30));

    // Every increment from the concurrent threads must reach the stored value: 40 of each kind.
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::useCountKey), countsOfEachKind);
    EXPECT_EQ(defaults().integerForKey(RatingPrompt::significantEventCountKey), countsOfEachKind);
}

TEST_F(RatingPromptTest, TheSharedInstanceIsOneWhicheverThreadAsksFirst)
{
    // Eight threads race to make the first call to sharedInstance.
    std::vector<std::shared_ptr<RatingPrompt>> answers(8);
    std::vector<std::thread> threads;
    for (auto& answer : answers)
        threads.emplace_back([&answer] { answer = RatingPrompt::sharedInstance(); });
    for (auto& thread : threads)
        thread.join();
    // Every thread got the same object that a later call returns.
    for (auto& answer : answers)
        EXPECT_EQ(answer, RatingPrompt::sharedInstance());
}

}
