/*
 * Registers terminal commands that change the simulated device while the application runs:
 * position and location services, tweet sheet availability, which URL schemes open, multitasking,
 * and which address each web service uses. Each handler gets the words after the command name.
 * When the words are wrong it returns a message; otherwise it prints the resulting state through
 * the driver's print callback and returns nothing. Parsing of on/off is shared, and the location
 * forms are tried in a fixed order before the words are read as a position.
 */
#include "TerminalCommands.h"

#include "platform/location/LocationSimulator.h"
#include "platform/twitter/TweetComposeViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/TerminalDriver.h"
#include "services/common/ServiceEndpoints.h"

#include <algorithm>

namespace {

using Arguments = std::vector<std::string>;
using ui::TerminalDriver;

// Returned whenever the word count or form fits none of the location variants.
constexpr auto locationUsage = "usage: location [LAT LON [ACCURACY [ALTITUDE [ALTITUDE-ACCURACY]]] | on | off | clear"
                               " | authorized | denied | restricted | not-determined | significant-changes on|off]";

// Only the exact lowercase words are recognised; anything else gives no value, which the callers
// turn into a usage message.
std::optional<bool> parseSwitch(const std::string& word)
{
    if (word == "on")
        return true;
    if (word == "off")
        return false;
    return std::nullopt;
}

std::optional<std::string> setFix(const Arguments& arguments)
{
    std::vector<double> values;
    for (auto& word : arguments) {
        std::string problem;
        // The first word that is not a number ends the command with the driver's own description
        // of the problem.
        auto value = TerminalDriver::parseNumber(word, problem);
        if (!value)
            return problem;
        values.push_back(*value);
    }
    // Two to five numbers: latitude, longitude, then optional horizontal accuracy, altitude and
    // vertical accuracy.
    if (values.size() < 2 || values.size() > 5)
        return locationUsage;
    if (values[0] < -90 || values[0] > 90 || values[1] < -180 || values[1] > 180)
        return "a latitude lies within -90...90 and a longitude within -180...180";
    // Missing accuracies default to 10: "location 48.85 2.35 5 35" sets horizontal accuracy 5,
    // altitude 35 and vertical accuracy 10. With two or three numbers the altitude fields are not
    // set here.
    loc::Location fix { .latitude = values[0], .longitude = values[1], .horizontalAccuracy = values.size() > 2 ? values[2] : 10 };
    if (values.size() > 3) {
        fix.altitude = values[3];
        fix.verticalAccuracy = values.size() > 4 ? values[4] : 10;
    }
    loc::LocationSimulator::setFix(fix);
    return std::nullopt;
}

std::optional<std::string> changeLocationSetting(const Arguments& arguments)
{
    // With no words nothing changes, and location then only prints the current state.
    if (arguments.empty())
        return std::nullopt;
    const auto& word = arguments[0];
    // A single word is tried as on/off, then clear, then an authorization status name; a word
    // matching none falls through to the checks below.
    if (arguments.size() == 1) {
        if (auto enabled = parseSwitch(word)) {
            loc::LocationSimulator::setServicesEnabled(*enabled);
            return std::nullopt;
        }
        if (word == "clear") {
            loc::LocationSimulator::clearFix();
            return std::nullopt;
        }
        if (auto status = loc::authorizationStatusNamed(word)) {
            loc::LocationSimulator::setAuthorizationStatus(*status);
            return std::nullopt;
        }
    }
    if (word == "significant-changes") {
        // significant-changes needs exactly one on/off word after it.
        auto available = arguments.size() == 2 ? parseSwitch(arguments[1]) : std::nullopt;
        if (!available)
            return locationUsage;
        loc::LocationSimulator::setSignificantChangeAvailable(*available);
        return std::nullopt;
    }
    return setFix(arguments);
}

// Every form prints the state it leaves.
std::optional<std::string> location(const Arguments& arguments, const TerminalDriver::Print& print)
{
    auto failure = changeLocationSetting(arguments);
    // State is printed only on success, so a failed command shows just its message.
    if (!failure)
        print(loc::LocationSimulator::stateDescription());
    return failure;
}

std::optional<std::string> tweetSheet(const Arguments& arguments, const TerminalDriver::Print& print)
{
    if (arguments.size() > 1)
        return "usage: tweet-sheet [on|off]";
    if (arguments.size() == 1) {
        auto available = parseSwitch(arguments[0]);
        if (!available)
            return "usage: tweet-sheet [on|off]";
        tw::TweetComposeViewController::setAvailable(*available);
    }
    // The availability is printed even when no word was given, so the bare command reports the
    // setting.
    print(tw::TweetComposeViewController::isAvailable() ? "tweet sheet on" : "tweet sheet off");
    return std::nullopt;
}

// Whether the system opens addresses of a scheme (another application installed or not).
std::optional<std::string> canOpen(const Arguments& arguments, const TerminalDriver::Print& print)
{
    auto allowed = arguments.size() == 2 ? parseSwitch(arguments[1]) : std::nullopt;
    // arguments[0] is read only once the size check has passed, since allowed has a value only
    // when there are exactly two words.
    if (!allowed || arguments[0].empty())
        return "usage: can-open SCHEME on|off";
    // The scheme is checked by building a sample address from it; a scheme the URL parser rejects
    // is refused before any setting changes.
    auto probe = fnd::URL::create(arguments[0] + ":x");
    if (!probe)
        return "\"" + arguments[0] + "\" is not a URL scheme";
    auto& application = ui::Application::shared();
    application.setCanOpenScheme(arguments[0], *allowed);
    // The answer comes from canOpenURL on the sample, so it shows what the application now reports
    // rather than echoing the word given.
    print("can open " + arguments[0] + " URLs: " + (application.canOpenURL(*probe) ? "yes" : "no"));
    return std::nullopt;
}

std::optional<std::string> multitasking(const Arguments& arguments, const TerminalDriver::Print& print)
{
    auto supported = arguments.size() == 1 ? parseSwitch(arguments[0]) : std::nullopt;
    if (!supported)
        return "usage: multitasking on|off";
    auto& device = ui::Device::current();
    device.setMultitaskingSupported(*supported);
    print(device.isMultitaskingSupported() ? "multitasking on" : "multitasking off");
    return std::nullopt;
}

std::optional<std::string> endpoint(const Arguments& arguments, const TerminalDriver::Print& print)
{
    if (arguments.empty()) {
        // With no key, every known endpoint is listed with its current address.
        for (auto& entry : ServiceEndpoints::entries())
            print("endpoint " + entry.key + " " + ServiceEndpoints::shared().url(entry.key));
        return std::nullopt;
    }
    if (arguments.size() != 1)
        return "usage: endpoint [KEY]";
    auto& entries = ServiceEndpoints::entries();
    // The key must match a listed entry before url() is asked for it.
    bool known = std::any_of(entries.begin(), entries.end(), [&](auto& entry) { return entry.key == arguments[0]; });
    if (!known)
        return "unknown service endpoint \"" + arguments[0] + "\"";
    print("endpoint " + arguments[0] + " " + ServiceEndpoints::shared().url(arguments[0]));
    return std::nullopt;
}

}

void addTerminalCommands()
{
    // Each registration gives the command name, its synopsis, the help text and the handler.
    TerminalDriver::addCommand("location", "location [LAT LON [ACCURACY]|on|off|denied|...]", "sets the device's position and location services", location);
    TerminalDriver::addCommand("tweet-sheet", "tweet-sheet [on|off]", "offers the system's tweet sheet or not", tweetSheet);
    TerminalDriver::addCommand("endpoint", "endpoint [KEY]", "prints the address a web service is reached at (every one without a key)", endpoint);
    TerminalDriver::addCommand("can-open", "can-open SCHEME on|off", "whether the system opens addresses of that scheme", canOpen);
    TerminalDriver::addCommand("multitasking", "multitasking on|off", "whether applications keep running in the background", multitasking);
}
