#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace fnd {

// All time comes from here: the real clock in the application, a virtual one in tests and scripted
// sessions, so that delays are tested exactly and without sleeping.
//
// Uptime is kept in whole nanoseconds, and so is everything due on it (RunLoop): a due time then
// compares exactly with the moment it falls due at, however long the clock has run (a signed
// 64-bit count of nanoseconds lasts some 292 years).
class Clock {
public:
    using Nanoseconds = int64_t;

    virtual ~Clock();

    // Seconds since 1970-01-01 00:00:00 UTC.
    virtual double now() const = 0;
    // Nanoseconds on a clock that never goes backwards; what timers and delays are measured on.
    virtual Nanoseconds uptimeNanoseconds() const = 0;
    // The same in seconds, for reading; never for comparing with a due time.
    double uptime() const { return secondsFromNanoseconds(uptimeNanoseconds()); }
    virtual bool isVirtual() const { return false; }

    static Clock& current();
    static std::shared_ptr<Clock> currentShared();
    // Installs a clock for the whole process; nothing restores the real one.
    static void setCurrent(std::shared_ptr<Clock>);

    // Whole nanoseconds, rounded to the nearest; what is not a positive number is 0, and what is
    // longer than the clock can count is held at latest.
    static Nanoseconds nanosecondsFromSeconds(double seconds);
    // `from` plus `span` (not negative), held at latest rather than overflowing.
    static Nanoseconds later(Nanoseconds from, Nanoseconds span);
    static constexpr Nanoseconds latest = std::numeric_limits<Nanoseconds>::max();
    static double secondsFromNanoseconds(Nanoseconds nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; }
};

class RealClock final : public Clock {
public:
    double now() const override;
    Nanoseconds uptimeNanoseconds() const override;
};

// Stands still until advanced. The run loop advances it while running what falls due.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double startSince1970 = 1291161600.0 /* 2010-12-01 */);

    double now() const override;
    Nanoseconds uptimeNanoseconds() const override;
    bool isVirtual() const override { return true; }

    void advanceBy(double seconds);
    // Moves the clock forward to `uptime`; an earlier time leaves it where it is.
    void setUptimeNanoseconds(Nanoseconds uptime);

private:
    const double m_start;
    std::atomic<Nanoseconds> m_uptime { 0 };
};

}
