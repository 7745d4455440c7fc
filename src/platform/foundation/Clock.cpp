/*
 * Holds the process-wide clock behind a mutex and does the nanosecond arithmetic used for due
 * times. Installed clocks are never freed, so references from current() outlive a replacement.
 * VirtualClock keeps its uptime in an atomic changed only by compare-exchange loops, so concurrent
 * advances are not lost and the clock never moves backwards.
 */
#include "platform/foundation/Clock.h"

#include <chrono>
#include <cmath>

namespace fnd {

namespace {

std::mutex& clockLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<Clock>& installedClock()
{
    // The process starts on the real clock.
    static std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
    return clock;
}

}

Clock::~Clock() = default;

Clock& Clock::current()
{
    // The installed clock lives until the process ends or another is installed; callers do not
    // keep the reference across an installation.
    std::lock_guard guard(clockLock());
    return *installedClock();
}

std::shared_ptr<Clock> Clock::currentShared()
{
    std::lock_guard guard(clockLock());
    return installedClock();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock)
{
    std::lock_guard guard(clockLock());
    // Keep every installed clock alive: references handed out by current() must stay valid.
    static std::vector<std::shared_ptr<Clock>> retired;
    retired.push_back(installedClock());
    installedClock() = std::move(clock);
}

Clock::Nanoseconds Clock::nanosecondsFromSeconds(double seconds)
{
    // Written as !(seconds > 0) so that NaN, as well as zero and negative numbers, gives 0.
    if (!(seconds > 0))
        return 0;
    double nanoseconds = seconds * 1e9;
    // Compared below `latest`, which a double cannot hold exactly.
    if (nanoseconds >= 9.2e18)
        return latest;
    return std::llround(nanoseconds);
}

Clock::Nanoseconds Clock::later(Nanoseconds from, Nanoseconds span)
{
    // The span is compared with the room left instead of adding first. With from = latest - 5 and
    // span = 10, the sum would overflow, so latest is returned instead.
    return span > latest - from ? latest : from + span;
}

double RealClock::now() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

Clock::Nanoseconds RealClock::uptimeNanoseconds() const
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

VirtualClock::VirtualClock(double startSince1970)
    : m_start(startSince1970)
{
}

double VirtualClock::now() const
{
    return m_start + uptime();
}

Clock::Nanoseconds VirtualClock::uptimeNanoseconds() const
{
    return m_uptime.load();
}

void VirtualClock::advanceBy(double seconds)
{
    Nanoseconds span = nanosecondsFromSeconds(seconds);
    Nanoseconds current = m_uptime.load();
    // A failed exchange reloads current, and the new sum is recomputed from it, so two threads
    // advancing at once both count.
    while (!m_uptime.compare_exchange_weak(current, later(current, span))) { }
}

void VirtualClock::setUptimeNanoseconds(Nanoseconds uptime)
{
    Nanoseconds current = m_uptime.load();
    // The loop also stops once another thread has moved the clock to or past uptime.
    while (uptime > current && !m_uptime.compare_exchange_weak(current, uptime)) { }
}

}
