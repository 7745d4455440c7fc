/*
 * Builds the service's API addresses for venue search, check-in and user profile, each carrying
 * the access token and apiVersion. A finished request decodes its JSON reply at most once and
 * derives the "meta" and "response" dictionaries and an error from it. start clears these caches,
 * so a restarted request reads its new reply.
 */
#include "services/foursquare/SHKFoursquareV2Request.h"

#include "json/JsonCodec.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/String.h"
#include "services/common/ServiceEndpoints.h"
#include "services/foursquare/SHKFoursquareV2Error.h"
#include "services/foursquare/SHKFoursquareV2Venue.h"
#include "sharing/oauth/OAURLEncodingAdditions.h"

namespace {

std::string base(const std::string& accessToken, std::string_view path)
{
    // For example "<api>/venues/search?oauth_token=<token>&v=<apiVersion>"; callers append further
    // parameters starting with "&".
    return fnd::format("%@%@?oauth_token=%@&v=%@", ServiceEndpoints::shared().url("fsq.api"), path, accessToken,
        SHKFoursquareV2Request::apiVersion);
}

// The platform's formatting never depends on the process locale: a decimal point in any country.
std::string positionItems(const std::optional<loc::Location>& location)
{
    // No location gives a Location with verticalAccuracy 0 and its other fields at their defaults.
    // A fix at 51.5074, -0.1278 yields "&ll=51.50740,-0.12780": five decimals for coordinates and
    // two for accuracy and altitude.
    auto position = location.value_or(loc::Location { .verticalAccuracy = 0 });
    return fnd::format("&ll=%.5f,%.5f&llAcc=%.2f&alt=%.2f&altAcc=%.2f", position.latitude, position.longitude, position.horizontalAccuracy,
        position.altitude, position.verticalAccuracy);
}

}

fnd::Ref<fnd::URL> SHKFoursquareV2Request::venuesSearchURL(const std::optional<loc::Location>& location,
    const std::optional<std::string>& query, const std::string& accessToken)
{
    auto address = base(accessToken, "/venues/search") + positionItems(location);
    // The query is added only when present and is URL-encoded.
    if (query)
        address += "&query=" + OAURLEncodedString(*query);
    return fnd::URL::create(address);
}

fnd::Ref<fnd::URL> SHKFoursquareV2Request::checkinURL(const std::optional<loc::Location>& location, const SHKFoursquareV2Venue& venue,
    const std::optional<std::string>& message, const std::string& accessToken)
{
    // A venue without an id still sends "venueId=" with an empty value; the position follows the
    // venue.
    auto address = base(accessToken, "/checkins/add") + "&venueId=" + OAURLEncodedString(venue.venueId.value_or("")) + positionItems(location);
    // An empty message is left out rather than sent as an empty shout.
    if (message && !message->empty())
        address += "&shout=" + OAURLEncodedString(*message);
    return fnd::URL::create(address);
}

fnd::Ref<fnd::URL> SHKFoursquareV2Request::profileURL(const std::string& userId, const std::string& accessToken)
{
    return fnd::URL::create(fnd::format("%@/users/%@?oauth_token=%@&v=%@", ServiceEndpoints::shared().url("fsq.api"), userId, accessToken, apiVersion));
}

void SHKFoursquareV2Request::start()
{
    // All four caches reset before the base start, so nothing decoded from an earlier run
    // survives.
    m_decoded = false;
    m_result = nullptr;
    m_errorMade = false;
    m_error = nullptr;
    SHKRequest::start();
}

fnd::Ref<fnd::Dictionary> SHKFoursquareV2Request::getFoursquareResult()
{
    // The flag is set before decoding, so a reply that is missing, not JSON or not a dictionary
    // leaves m_result null and is not decoded again.
    if (!m_decoded) {
        m_decoded = true;
        if (auto text = getResult()) {
            JsonCodec codec;
            m_result = fnd::as<fnd::Dictionary>(codec.objectWithString(fnd::String::create(*text)));
        }
    }
    return m_result;
}

fnd::Ref<fnd::Dictionary> SHKFoursquareV2Request::getFoursquareMeta()
{
    auto result = getFoursquareResult();
    return result ? result->objectForKeyAs<fnd::Dictionary>("meta") : nullptr;
}

fnd::Ref<fnd::Dictionary> SHKFoursquareV2Request::getFoursquareResponse()
{
    auto result = getFoursquareResult();
    return result ? result->objectForKeyAs<fnd::Dictionary>("response") : nullptr;
}

fnd::Ref<fnd::Error> SHKFoursquareV2Request::getFoursquareError()
{
    // A successful request has no error; otherwise the error is made once from the meta, which may
    // be null.
    if (success())
        return nullptr;
    if (!m_errorMade) {
        m_errorMade = true;
        m_error = SHKFoursquareV2Error::errorWithFoursquareMeta(getFoursquareMeta());
    }
    return m_error;
}
