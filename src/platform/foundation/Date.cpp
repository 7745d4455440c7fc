#include "platform/foundation/Date.h"

#include "platform/foundation/Clock.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <functional>

namespace fnd {

Ref<Date> Date::now()
{
    return withTimeIntervalSince1970(Clock::current().now());
}

Ref<Date> Date::distantFuture()
{
    return withTimeIntervalSince1970(64092211200);
}

Ref<Date> Date::withTimeIntervalSince1970(double seconds)
{
    return std::make_shared<Date>(seconds);
}

Date::Date(double secondsSince1970)
    : m_seconds(secondsSince1970)
{
}

double Date::timeIntervalSinceNow() const
{
    return m_seconds - Clock::current().now();
}

size_t Date::hash() const
{
    return std::hash<double>()(m_seconds);
}

bool Date::isEqual(const Object& other) const
{
    auto* date = dynamic_cast<const Date*>(&other);
    return date && date->m_seconds == m_seconds;
}

// The proleptic Gregorian calendar worked out directly, since gmtime's year is an int and far
// dates (a token that never expires) would come out as garbage.
std::string Date::description() const
{
    char buffer[96];
    // Beyond this, whole seconds no longer fit 64 bits.
    constexpr double largestSeconds = 9.2e18;
    if (!std::isfinite(m_seconds) || std::fabs(m_seconds) > largestSeconds) {
        std::snprintf(buffer, sizeof buffer, "%g seconds from 1970-01-01 00:00:00 +0000", m_seconds);
        return buffer;
    }
    auto seconds = static_cast<int64_t>(std::floor(m_seconds));
    int64_t days = seconds / 86400;
    int64_t secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // Days since 1970-01-01 to year, month and day, counting in 400-year eras from 0000-03-01.
    int64_t shifted = days + 719468;
    int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    int64_t dayOfEra = shifted - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    std::snprintf(buffer, sizeof buffer, "%04" PRId64 "-%02" PRId64 "-%02" PRId64 " %02" PRId64 ":%02" PRId64 ":%02" PRId64 " +0000", year, month, day,
        secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
    return buffer;
}

}
