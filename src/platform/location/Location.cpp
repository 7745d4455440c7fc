/*
 * Formats a location as text and converts authorization statuses to and from fixed names. Both
 * directions use one table indexed by the status's numeric value, so they agree only while the
 * table's order matches the enumeration's numbering.
 */
#include "platform/location/Location.h"

#include "platform/foundation/Format.h"

#include <array>

namespace loc {

namespace {

constexpr std::array<std::string_view, 4> statusNames { "not-determined", "restricted", "denied", "authorized" };

}

std::string Location::description() const
{
    // Any size of number: an accuracy of 1e200 m prints all of its 201 digits.
    auto text = fnd::format("%.5f,%.5f \u00B1%.0f m", latitude, longitude, horizontalAccuracy);
    // A negative vertical accuracy leaves the altitude out entirely.
    if (verticalAccuracy >= 0)
        text += fnd::format(", altitude %.0f \u00B1%.0f m", altitude, verticalAccuracy);
    return text;
}

std::string_view authorizationStatusName(AuthorizationStatus status)
{
    // at() throws std::out_of_range for a value past the table's four entries.
    return statusNames.at(static_cast<size_t>(status));
}

std::optional<AuthorizationStatus> authorizationStatusNamed(std::string_view name)
{
    // A linear search over the same table: "denied" is found at index 2 and gives the status
    // numbered 2. An unknown or differently cased name gives nullopt.
    for (size_t index = 0; index < statusNames.size(); ++index) {
        if (statusNames[index] == name)
            return static_cast<AuthorizationStatus>(index);
    }
    return std::nullopt;
}

}
