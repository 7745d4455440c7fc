/*
 * Saves the item's link as a bookmark on the reading-list service with an OAuth-signed POST. init
 * sets the consumer, the three OAuth addresses and whether xAuth is used. The share form's two
 * switches are written to the user defaults under keys made from the sharer id and read back when
 * the bookmark is sent. An unsuccessful reply either asks for a relogin that resends, counts as
 * done when it reports success, or fails with the service's first message.
 */
#include "services/readability/SHKReadability.h"

#include "json/fast/FastJSONDeserializing.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/UserDefaults.h"
#include "services/common/ServiceEndpoints.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/oauth/OAAsynchronousDataFetcher.h"
#include "sharing/oauth/OAMutableURLRequest.h"
#include "sharing/oauth/OARequestParameter.h"
#include "sharing/oauth/OAServiceTicket.h"
#include "sharing/ui/SHKFormController.h"

namespace {

fnd::Ref<fnd::URL> apiURL(std::string_view path)
{
    // The path is appended to the "readability.api" endpoint as it stands.
    return fnd::URL::create(ServiceEndpoints::shared().url("readability.api") + std::string(path));
}

int64_t integerValueOf(const fnd::Id& value)
{
    // A number gives its value and a string its parsed integer; anything else counts as 0.
    if (auto number = fnd::as<fnd::Number>(value))
        return number->longLongValue();
    if (auto text = fnd::as<fnd::String>(value))
        return text->intValue();
    return 0;
}

// The first text of a list, as the service sends its messages.
std::optional<std::string> firstText(const fnd::Id& list)
{
    // Anything but a non-empty array, or a first element that is not a string, gives no text.
    auto array = fnd::as<fnd::Array>(list);
    if (!array || array->isEmpty())
        return std::nullopt;
    if (auto text = fnd::as<fnd::String>(array->firstObject()))
        return text->utf8();
    return std::nullopt;
}

}

void SHKReadability::init()
{
    SHKXAuthSharer::init();
    setConsumerKey(SHKConfiguration::current().readabilityConsumerKey());
    setSecretKey(SHKConfiguration::current().readabilitySecret());
    // The callback is an empty URL.
    setAuthorizeCallbackURL(fnd::URL::create(""));
    // Any non-zero configured value turns xAuth on.
    setXAuth(SHKConfiguration::current().readabilityUseXAuth() != 0);
    setAuthorizeURL(apiURL("/api/rest/v1/oauth/authorize/"));
    setRequestURL(apiURL("/api/rest/v1/oauth/request_token/"));
    setAccessURL(apiURL("/api/rest/v1/oauth/access_token/"));
}

std::optional<std::string> SHKReadability::authorizationFormCaption()
{
    return SHKLocalizedText("Create a free account at %@", ServiceEndpoints::shared().url("readability.signup"));
}

void SHKReadability::logout(const SHKSharerClass& sharerClass)
{
    // The kept user information is removed before the base logout runs.
    fnd::UserDefaults::standardUserDefaults()->removeObjectForKey(userInfoDefaultsKey);
    SHKXAuthSharer::logout(sharerClass);
}

bool SHKReadability::isAuthorized()
{
    return restoreAccessToken();
}

std::optional<std::vector<fnd::Ref<SHKFormFieldSettings>>> SHKReadability::shareFormFieldsForType(SHKShareType type)
{
    // Only link shares get the two switches; other types get no fields.
    if (type != SHKShareTypeURL)
        return std::nullopt;
    // Both switches start off ("0").
    return std::vector<fnd::Ref<SHKFormFieldSettings>> {
        SHKFormFieldSettings::create(SHKLocalizedText("Favorite"), "favorite", FormFieldKind::Switch, "0"),
        SHKFormFieldSettings::create(SHKLocalizedText("Archive"), "archive", FormFieldKind::Switch, "0"),
    };
}

std::string SHKReadability::favoriteKey() const
{
    // For a sharer id "X" the key is "X_isFavorite", so each sharer keeps its own setting.
    return fnd::format("%@_isFavorite", sharerClass().sharerId());
}

std::string SHKReadability::archiveKey() const
{
    return fnd::format("%@_shouldArchive", sharerClass().sharerId());
}

void SHKReadability::shareFormSave(SHKFormController& form)
{
    auto protect = protectedThis();
    auto values = form.formValues();
    auto defaults = fnd::UserDefaults::standardUserDefaults();
    // Only "1" counts as on; a missing or other value is stored as false.
    defaults->setBoolForKey(values["favorite"] == "1", favoriteKey());
    defaults->setBoolForKey(values["archive"] == "1", archiveKey());
    SHKXAuthSharer::shareFormSave(form);
}

bool SHKReadability::send()
{
    // A bookmark without an address would be saved as an empty one.
    if (!item()->URL())
        return false;
    // The request is started before sendDidStart is reported.
    sendBookmark();
    sendDidStart();
    return true;
}

void SHKReadability::sendBookmark()
{
    auto request = OAMutableURLRequest::createWithURL(apiURL("/api/rest/v1/bookmarks/"), consumer(), accessToken(), std::nullopt, signatureProvider());
    request->setHTTPMethod("POST");
    auto defaults = fnd::UserDefaults::standardUserDefaults();
    // Switches never saved read as false and are sent as "0".
    request->setParameters({
        OARequestParameter::requestParameterWithNameValue("url", item()->URL()->absoluteString()),
        OARequestParameter::requestParameterWithNameValue("favorite", defaults->boolForKey(favoriteKey()) ? "1" : "0"),
        OARequestParameter::requestParameterWithNameValue("archive", defaults->boolForKey(archiveKey()) ? "1" : "0"),
    });
    startFetch(OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(request, sharedAs<SHKReadability>(), &SHKReadability::sendBookmarkTicketDidFinishWithData,
        &SHKReadability::sendBookmarkTicketDidFailWithError));
}

void SHKReadability::sendBookmarkTicketDidFinishWithData(OAServiceTicket& ticket, const fnd::Ref<fnd::Data>& data)
{
    auto protect = protectedThis();
    // A failed ticket still has its body examined, since it may hold the service's verdict or
    // messages.
    if (ticket.didSucceed())
        sendDidFinish();
    else
        handleUnsuccessfulTicket(data);
}

void SHKReadability::sendBookmarkTicketDidFailWithError(OAServiceTicket&, const fnd::Ref<fnd::Error>& error)
{
    sendDidFailWithError(error);
}

void SHKReadability::handleUnsuccessfulTicket(const fnd::Ref<fnd::Data>& data)
{
    auto protect = protectedThis();
    auto bytes = data ? data->asStringView() : std::string_view();
    // A body that is not valid UTF-8 or mentions "unauthenticated" is taken as a lost login: a
    // relogin is asked for and the send is pending.
    if (!fnd::unicode::isValidUTF8(bytes) || bytes.find("unauthenticated") != std::string_view::npos) {
        shouldReloginWithPendingAction(PendingActionSend);
        return;
    }
    auto reply = fnd::as<fnd::Dictionary>(FastJSONDeserializing::objectFromJSONString(*fnd::String::create(bytes)));
    // A non-zero "success", as number or string, finishes the share even though the ticket failed.
    if (reply && integerValueOf(reply->objectForKey("success")) != 0) {
        sendDidFinish();
        return;
    }
    std::optional<std::string> message;
    if (reply) {
        // "messages" is either a dictionary by field, of which only "url" is read, or a plain
        // list.
        auto messages = reply->objectForKey("messages");
        if (auto byField = fnd::as<fnd::Dictionary>(messages))
            message = firstText(byField->objectForKey("url"));
        else
            message = firstText(messages);
    }
    if (!message) {
        // Without a message the failure carries a null error.
        sendDidFailWithError(nullptr);
        return;
    }
    // The first message becomes the description of an error with code 2 in errorDomain.
    sendDidFailWithError(fnd::Error::withDescription(std::string(errorDomain), 2, *message));
}
