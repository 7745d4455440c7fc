/*
 * Tests the shared main run loop, mostly under a virtual clock and in the last two tests under
 * real time. The RunLoopTest fixture binds the main loop and a VirtualTime, and its record helper
 * builds tasks that append a name to ran, so each test states the expected execution order as a
 * list of names. The tests cover exact due times, ordering of work due together, long uptimes and
 * a saturated clock, and work added while advancing. They also cover cancellation, runaway
 * reposting, exceptions, posting from many threads, blocking performs from workers, and runUntil,
 * run and stop. resetForTesting drops all pending work.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace fnd;
using brenzo::testing::VirtualTime;

namespace {

class RunLoopTest : public ::testing::Test {
protected:
    // The same shared main loop that the real-time tests reset by hand.
    RunLoop& loop = RunLoop::main();
    // While this is in place, the clock moves only when time.advance or the clock's own advanceBy
    // is called.
    VirtualTime time;
    std::vector<std::string> ran;

    RunLoop::Task record(std::string name)
    {
        // The name is captured by value, so the task does not depend on the argument after record
        // returns.
        return [this, name] { ran.push_back(name); };
    }
};

using Strings = std::vector<std::string>;

}

TEST_F(RunLoopTest, DelayedPerformFallsDueExactlyAtItsDelay)
{
    loop.performAfterDelay(0.4, record("tap"));
    time.advance(0.399);
    EXPECT_TRUE(ran.empty());
    // The perform runs once the clock reaches 0.4 exactly, not only once it is past it.
    time.advance(0.001);
    EXPECT_EQ(ran, Strings { "tap" });

    // However the seconds add up (0.7 + 0.1 is not 0.8 in floating point), 0.7 s and then 0.1 s
    // reach a perform made 0.8 s ahead.
    loop.performAfterDelay(0.8, record("second"));
    time.advance(0.7);
    time.advance(0.1);
    EXPECT_EQ(ran, (Strings { "tap", "second" }));
}

TEST_F(RunLoopTest, WorkDueTogetherRunsInSchedulingOrderAndEachAtItsTime)
{
    std::map<std::string, double> ranAt;
    auto stamp = [&](std::string name) {
        return [&, name] {
            ran.push_back(name);
            ranAt[name] = time.uptime();
        };
    };
    loop.performAfterDelay(0.6, stamp("late"));
    loop.performAfterDelay(0.2, stamp("first"));
    loop.performAfterDelay(0.2, stamp("second"));
    // A timer takes its place among performs by when it was scheduled, so it runs between second
    // and third, although all four fall due at 0.2.
    loop.scheduleTimer(0.2, false, [&](Timer&) { stamp("timer")(); });
    loop.performAfterDelay(0.2, stamp("third"));

    time.advance(1.0);

    EXPECT_EQ(ran, (Strings { "first", "second", "timer", "third", "late" }));
    // Each task sees the clock at its own due time, not at the end of the one-second advance.
    EXPECT_DOUBLE_EQ(ranAt["first"], 0.2);
    EXPECT_DOUBLE_EQ(ranAt["late"], 0.6);
    EXPECT_DOUBLE_EQ(time.uptime(), 1.0);
}

TEST_F(RunLoopTest, WorkFallsDueAtItsTimeAfterUptimesUpToACentury)
{
    constexpr double year = 31'536'000;
    // Uptimes of about a year, ten years and a century, each with a fraction, where seconds held
    // in a double no longer resolve single nanoseconds; due times must still land exactly.
    for (double uptime : { year + 2'592'000.501, 10 * year + 1.0 / 3, 100 * 365.25 * 86'400 + 0.123456789 }) {
        // Advancing by the difference moves the clock to that uptime, and ran is cleared so each
        // round checks only its own work.
        time.advance(uptime - time.uptime());
        ran.clear();
        auto start = time.clock().uptimeNanoseconds();
        std::vector<Clock::Nanoseconds> firedAt;
        // A 0.25 s repeating timer over one second fires four times, each an exact multiple of 250
        // ms after start, with no drift.
        auto timer = loop.scheduleTimer(0.25, true, [&](Timer&) { firedAt.push_back(time.clock().uptimeNanoseconds()); });
        loop.performAfterDelay(0.4, record("tap"));
        loop.performAfterDelay(1.0 / 3, record("third"));

        time.advance(1);

        EXPECT_EQ(ran, (Strings { "third", "tap" })) << uptime;
        EXPECT_EQ(firedAt, (std::vector<Clock::Nanoseconds> { start + 250'000'000, start + 500'000'000, start + 750'000'000, start + 1'000'000'000 }));
        EXPECT_EQ(time.clock().uptimeNanoseconds(), start + 1'000'000'000);
        // Invalidated so the repeating timer does not keep firing in the next round.
        timer->invalidate();
    }
}

TEST_F(RunLoopTest, AClockAtTheEndOfItsRangeStaysThereAndStillRunsWhatFallsDue)
{
    // An advance far beyond the range leaves the clock at Clock::latest instead of overflowing.
    time.clock().advanceBy(1e300);
    EXPECT_EQ(time.clock().uptimeNanoseconds(), Clock::latest);
    // A delay taken from the clamped clock still falls due and runs, while the clock stays at
    // latest.
    loop.performAfterDelay(1, record("late"));
    time.advance(1e9);
    EXPECT_EQ(ran, Strings { "late" });
    EXPECT_EQ(time.clock().uptimeNanoseconds(), Clock::latest);
}

TEST_F(RunLoopTest, WorkScheduledWhileAdvancingRunsWithinTheSameAdvance)
{
    loop.performAfterDelay(0.1, [&] {
        ran.push_back("outer");
        loop.performAfterDelay(0.1, record("inner"));
        // The posted task runs within this same advance, while the inner perform falls due at 0.2,
        // after this advance has stopped at 0.15.
        loop.post(record("posted"));
    });
    time.advance(0.15);
    EXPECT_EQ(ran, (Strings { "outer", "posted" }));
    time.advance(0.05);
    EXPECT_EQ(ran, (Strings { "outer", "posted", "inner" }));
}

TEST_F(RunLoopTest, CancellingRemovesOnlyWhatItNames)
{
    int board = 0;
    int picture = 0;
    // A perform can carry a target pointer and a selector name. cancelPerforms matches both,
    // cancelAllPerforms matches the target alone, and cancel takes the handle that
    // performAfterDelay returns.
    loop.performAfterDelay(0.4, record("picture tap"), &picture, "launchAction");
    loop.performAfterDelay(0.4, record("picture tap again"), &picture, "launchAction");
    loop.performAfterDelay(0.4, record("picture other"), &picture, "hideBadge");
    loop.performAfterDelay(0.4, record("board tap"), &board, "launchAction");
    loop.performAfterDelay(0.4, record("anonymous"));
    int removed = 0;
    loop.performAfterDelay(0.4, record("removed one"), &removed, "one");
    loop.performAfterDelay(0.4, record("removed two"), &removed, "two");
    auto handle = loop.performAfterDelay(0.4, record("by handle"));

    EXPECT_TRUE(loop.hasPendingPerform(&picture, "launchAction"));
    loop.cancelPerforms(&picture, "launchAction");
    EXPECT_FALSE(loop.hasPendingPerform(&picture, "launchAction"));
    EXPECT_TRUE(loop.hasPendingPerform(&picture, "hideBadge"));
    loop.cancelAllPerforms(&removed);
    loop.cancel(handle);

    time.advance(0.4);
    // Only performs under another selector, another target or no target at all survive.
    EXPECT_EQ(ran, (Strings { "picture other", "board tap", "anonymous" }));
}

TEST_F(RunLoopTest, PerformCancelledByAnEarlierTaskOfTheSameTurnDoesNotRun)
{
    int picture = 0;
    // The second tap's handler and the first tap's action fall due together; the handler comes
    // first and cancels the action even though it is already due.
    loop.performAfterDelay(0.3, [&] {
        ran.push_back("second tap");
        loop.cancelPerforms(&picture, "launchAction");
    });
    loop.performAfterDelay(0.3, record("launchAction"), &picture, "launchAction");
    // The clock moves without running anything, so both tasks are already due when runUntilIdle
    // starts, and the second is removed before its turn.
    time.clock().advanceBy(0.5);
    loop.runUntilIdle();
    EXPECT_EQ(ran, Strings { "second tap" });
}

TEST_F(RunLoopTest, RunUntilIdleRunsPostedAndDueWorkOnly)
{
    loop.post(record("posted"));
    loop.performAfterDelay(0, record("due now"));
    loop.performAfterDelay(0.01, record("later"));
    // runUntilIdle does not move the clock, so the 0.01 s perform stays pending.
    loop.runUntilIdle();
    EXPECT_EQ(ran, (Strings { "posted", "due now" }));
    EXPECT_DOUBLE_EQ(time.uptime(), 0);
}

TEST_F(RunLoopTest, ATaskThatRepostsItselfForeverIsStoppedAndLogged)
{
    LogCapture log;
    size_t runs = 0;
    // The task reposts itself on every run, so the queue never empties; runUntilIdle must give up
    // after some bound and log instead of looping forever.
    std::function<void()> again = [&] {
        ++runs;
        loop.post(again);
    };
    loop.post(again);
    loop.runUntilIdle();
    EXPECT_GT(runs, 1000u);
    EXPECT_TRUE(log.contains("keeps scheduling more work"));
}

TEST_F(RunLoopTest, AnExceptionInATaskIsLoggedAndTheLoopGoesOn)
{
    LogCapture log;
    // The loop catches and logs the exception, and the next task still runs.
    loop.post([] { throw std::runtime_error("bad task"); });
    loop.post(record("after"));
    EXPECT_NO_THROW(loop.runUntilIdle());
    EXPECT_EQ(ran, Strings { "after" });
    EXPECT_TRUE(log.contains("bad task"));
}

TEST_F(RunLoopTest, TasksPostedFromManyThreadsRunOnceEachInPerThreadOrder)
{
    constexpr int threadCount = 8;
    constexpr int postsPerThread = 500;
    std::vector<std::vector<int>> seen(threadCount);
    std::atomic<int> wrongThread = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        threads.emplace_back([&, thread] {
            for (int index = 0; index < postsPerThread; ++index) {
                // Each thread posts its indices in order, and the loop must keep each thread's
                // order even though threads interleave.
                loop.post([&, thread, index] {
                    if (!RunLoop::isMainThread())
                        ++wrongThread;
                    seen[thread].push_back(index);
                });
            }
        });
    }
    size_t total = 0;
    // Runs on the main thread inside runUntil, reading seen, which only main-thread tasks change.
    auto allSeen = [&] {
        total = 0;
        for (auto& list : seen)
            total += list.size();
        return total == threadCount * postsPerThread;
    };
    EXPECT_TRUE(loop.runUntil(allSeen, 30));
    for (auto& thread : threads)
        thread.join();
    // Drains anything still queued after the joins, so a task that ran twice would show in the
    // count.
    loop.runUntilIdle();
    EXPECT_EQ(total, size_t(threadCount * postsPerThread));
    EXPECT_EQ(wrongThread, 0);
    std::vector<int> expected(postsPerThread);
    for (int index = 0; index < postsPerThread; ++index)
        expected[index] = index;
    for (auto& list : seen)
        EXPECT_EQ(list, expected);
}

TEST_F(RunLoopTest, PerformOnMainAndWaitFromAWorkerWhileTheMainThreadRunsUntil)
{
    std::atomic<bool> workerSawResult = false;
    std::thread::id ranOn;
    std::thread worker([&] {
        int result = 0;
        // From a worker, the call blocks until the main thread has run the task.
        loop.performOnMainAndWait([&] {
            ranOn = std::this_thread::get_id();
            result = 42;
        });
        // Returning means the task has run: its effect is visible without further waiting.
        workerSawResult = result == 42;
    });
    // The main thread must keep running the loop, or the worker would wait forever.
    EXPECT_TRUE(loop.runUntil([&] { return workerSawResult.load(); }, 10));
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    // On the main thread it runs at once, ahead of what was posted.
    loop.post(record("posted earlier"));
    loop.performOnMainAndWait(record("at once"));
    EXPECT_EQ(ran, Strings { "at once" });
}

TEST_F(RunLoopTest, AWaitingWorkerIsReleasedWhenItsTaskIsDroppedUnrun)
{
    std::atomic<bool> returned = false;
    std::thread worker([&] {
        loop.performOnMainAndWait(record("never"));
        returned = true;
    });
    // Never run the loop, only drop what reaches it, until the worker's task has been dropped.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!returned && std::chrono::steady_clock::now() < deadline) {
        // Each reset drops the worker's task once it has arrived, which must wake the blocked
        // worker; the loop never runs, so the task never executes.
        loop.resetForTesting();
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(ran.empty());
}

TEST_F(RunLoopTest, RunUntilAdvancesVirtualTimeToTimersWithinItsTimeout)
{
    bool hidden = false;
    loop.performAfterDelay(0.6, [&] { hidden = true; });
    // runUntil moves virtual time straight to the next due work instead of waiting, and stops at
    // 0.6 once the condition holds.
    EXPECT_TRUE(loop.runUntil([&] { return hidden; }, 5));
    EXPECT_DOUBLE_EQ(time.uptime(), 0.6);
}

TEST_F(RunLoopTest, RunUntilTimesOutInVirtualTimeWithoutRunningLaterWork)
{
    loop.performAfterDelay(0.01, record("inside"));
    loop.performAfterDelay(0.2, record("outside"));
    auto started = std::chrono::steady_clock::now();
    // The timeout counts in virtual seconds: the 0.01 s perform runs, the 0.2 s one does not, and
    // the clock stops at the timeout.
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.05));
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(ran, Strings { "inside" });
    EXPECT_DOUBLE_EQ(time.uptime(), 0.05);
    // The time-out is bounded in real seconds too.
    EXPECT_GE(waited, std::chrono::milliseconds(45));
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(RunLoopTest, RunAndStop)
{
    loop.post([&] {
        ran.push_back("first");
        loop.post([&] {
            ran.push_back("second");
            loop.stop();
        });
    });
    // run returns only after stop, which the second task calls here.
    loop.run();
    EXPECT_EQ(ran, (Strings { "first", "second" }));

    // stop called from another thread must wake a loop that has nothing to do.
    std::thread stopper([&] { loop.stop(); });
    loop.run(); // returns once the other thread's stop arrives
    stopper.join();
}

TEST_F(RunLoopTest, ResetForTestingDropsEverything)
{
    loop.post(record("posted"));
    loop.performAfterDelay(0.1, record("delayed"));
    auto timer = loop.scheduleTimer(0.1, true, [&](Timer&) { ran.push_back("timer"); });
    loop.resetForTesting();
    time.advance(1);
    EXPECT_TRUE(ran.empty());
    // Reset invalidates timers as well as dropping pending performs.
    EXPECT_FALSE(timer->isValid());
}

TEST(RunLoopRealTime, AdvanceWaitsForRealTimeAndRunsWorkAsItFallsDue)
{
    RunLoop& loop = RunLoop::main();
    // Without the fixture the loop is reset by hand before and after, and the clock must be the
    // real one.
    loop.resetForTesting();
    ASSERT_FALSE(Clock::current().isVirtual());
    std::vector<std::string> ran;
    auto started = std::chrono::steady_clock::now();
    loop.performAfterDelay(0.02, [&] { ran.push_back("soon"); });
    loop.performAfterDelay(10, [&] { ran.push_back("much later"); });
    // The loop's advance waits in real time; the 10 s perform stays pending until the final reset
    // drops it.
    loop.advance(0.05);
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(ran, std::vector<std::string> { "soon" });
    EXPECT_GE(waited, std::chrono::milliseconds(50));
    loop.resetForTesting();
}

TEST(RunLoopRealTime, RunUntilSeesAConditionThatAnotherThreadMakesTrue)
{
    RunLoop& loop = RunLoop::main();
    loop.resetForTesting();
    std::atomic<bool> done = false;
    std::thread worker([&] { done = true; });
    auto started = std::chrono::steady_clock::now();
    // The worker sets an atomic flag without posting anything, so runUntil must recheck the
    // condition by itself, not only after tasks run.
    EXPECT_TRUE(loop.runUntil([&] { return done.load(); }, 10));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    worker.join();

    started = std::chrono::steady_clock::now();
    // With a condition that stays false, runUntil returns false after at least the real timeout.
    EXPECT_FALSE(loop.runUntil([] { return false; }, 0.03));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(30));
}
