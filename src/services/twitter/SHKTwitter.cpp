/*
 * Carries a share from the item to Twitter. share() either hands the item to the tweet sheet
 * sharer or prepares the "status" custom value, shortening a link first when it can; that
 * shortening finishes later in shortenURLFinished. show() puts up a compose form whose text is
 * written back to "status". send() then posts the status, uploads a picture and posts its link, or
 * fetches the profile into user defaults. Each OAuth request is built by apiRequest from the
 * consumer and the access token, and every refusal from the service goes through
 * handleUnsuccessfulTicket.
 */
#include "services/twitter/SHKTwitter.h"

#include "json/fast/FastJSONDeserializing.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Unicode.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationBar.h"
#include "services/common/ServiceEndpoints.h"
#include "services/twitter/SHKTwitterImageUpload.h"
#include "services/twitter/SHKiOS5Twitter.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKEscaping.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKPlatformExtensions.h"
#include "sharing/core/SHKRequest.h"
#include "sharing/core/SHKXMLResponseParser.h"
#include "sharing/oauth/OAAsynchronousDataFetcher.h"
#include "sharing/oauth/OAMutableURLRequest.h"
#include "sharing/oauth/OARequestParameter.h"
#include "sharing/oauth/OAServiceTicket.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKActivityIndicator.h"
#include "sharing/ui/SHKCustomFormControllerLargeTextField.h"
#include "sharing/ui/SHKFormController.h"

#include <algorithm>

namespace {

constexpr std::string_view statusKey = "status";
constexpr std::string_view followMeKey = "followMe";
constexpr std::string_view profileUpdateKey = "profile_update";
constexpr std::string_view alreadyShortReply = "ALREADY_A_BITLY_LINK";

// Paths appended to the configured API address by apiAddress; verify_credentials serves both the
// profile fetch and the address signed for OAuth Echo.
constexpr std::string_view statusUpdatePath = "/1/statuses/update.json";
constexpr std::string_view verifyCredentialsPath = "/1/account/verify_credentials.json";
constexpr std::string_view updateProfileImagePath = "/1/account/update_profile_image.json";

// Line feed, carriage return, vertical tab, form feed, next line and the two separators.
constexpr std::string_view lineBreaks[] = { "\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029" };

std::string_view trimmedOfLineBreaks(std::string_view text)
{
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (auto lineBreak : lineBreaks) {
            if (text.starts_with(lineBreak)) {
                text.remove_prefix(lineBreak.size());
                trimmed = true;
            }
            if (text.ends_with(lineBreak)) {
                text.remove_suffix(lineBreak.size());
                trimmed = true;
            }
        }
    }
    return text;
}

// True only for a non-empty text the platform accepts as a URL, so an empty reply never counts as
// a link.
bool formsURL(const std::string& text)
{
    return !text.empty() && fnd::URL::create(text);
}

// The member "error" of a JSON reply, found by its opening text, not by parsing: replies that are
// not JSON still carry it.
std::optional<std::string> jsonErrorMember(std::string_view reply)
{
    static constexpr std::string_view opening = "\"error\":\"";
    auto start = reply.find(opening);
    if (start == std::string_view::npos)
        return std::nullopt;
    auto text = reply.substr(start + opening.size());
    // The message runs to the next double quote, so {"error":"Bad key","x":1} gives Bad key. An
    // empty message answers nothing.
    text = text.substr(0, text.find('"'));
    if (text.empty())
        return std::nullopt;
    return std::string(text);
}

// Compares ASCII letters without case and every other byte exactly. A from past the end is clamped
// to the end, so nothing is found there.
size_t findIgnoringASCIICase(std::string_view text, std::string_view piece, size_t from = 0)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
    auto found = std::search(text.begin() + std::min(from, text.size()), text.end(), piece.begin(), piece.end(),
        [&](char a, char b) { return lower(a) == lower(b); });
    return found == text.end() ? std::string_view::npos : static_cast<size_t>(found - text.begin());
}

// The link between "<url>" and "</url>" of the picture host's reply, in any case.
std::optional<std::string> uploadedLink(std::string_view reply)
{
    auto opening = findIgnoringASCIICase(reply, "<url>");
    if (opening == std::string_view::npos)
        return std::nullopt;
    auto start = opening + 5;
    auto closing = findIgnoringASCIICase(reply, "</url>", start);
    if (closing == std::string_view::npos)
        return std::nullopt;
    return std::string(reply.substr(start, closing - start));
}

}

// Runs the base setup first, then takes the keys, the callback and the xAuth choice from the
// configurator. All three OAuth endpoints hang off the configured API host.
void SHKTwitter::init()
{
    SHKXAuthSharer::init();
    auto& config = SHKConfiguration::current();
    setConsumerKey(config.twitterConsumerKey());
    setSecretKey(config.twitterSecret());
    setAuthorizeCallbackURL(fnd::URL::create(config.twitterCallbackUrl()));
    setXAuth(config.twitterUseXAuth() != 0);
    setAuthorizeURL(fnd::URL::create(apiAddress("/oauth/authorize")));
    setRequestURL(fnd::URL::create(apiAddress("/oauth/request_token")));
    setAccessURL(fnd::URL::create(apiAddress("/oauth/access_token")));
}

std::string SHKTwitter::apiAddress(std::string_view path)
{
    return ServiceEndpoints::shared().url("tw.api") + std::string(path);
}

std::string SHKTwitter::pinPageHost() const
{
    // An API address that does not parse gives an empty host.
    auto api = fnd::URL::create(apiAddress(""));
    return api ? std::string(api->host()) : std::string();
}

std::shared_ptr<SHKTwitter> SHKTwitter::protectedTwitter()
{
    // Methods keep this strong reference in a local named protect, so the sharer stays alive until
    // they return, whatever the calls inside do with other references.
    return sharedAs<SHKTwitter>();
}

std::optional<std::string> SHKTwitter::authorizationFormCaption()
{
    return SHKLocalizedText("Create a free account at %@", ServiceEndpoints::shared().url("tw.signup"));
}

std::vector<fnd::Ref<SHKFormFieldSettings>> SHKTwitter::authorizationFormFields()
{
    auto username = SHKConfiguration::current().twitterUsername();
    // Without a configured account there is nothing to follow, so the base fields are used. The
    // follow switch starts as "1".
    if (username.empty())
        return SHKSharer::authorizationFormFields();
    return {
        SHKFormFieldSettings::create(SHKLocalizedText("Username"), "username", FormFieldKind::TextNoCorrect, std::nullopt),
        SHKFormFieldSettings::create(SHKLocalizedText("Password"), "password", FormFieldKind::Password, std::nullopt),
        SHKFormFieldSettings::create(SHKLocalizedText("Follow %@", username), std::string(followMeKey), FormFieldKind::Switch, "1"),
    };
}

void SHKTwitter::logout(const SHKSharerClass& sharerClass)
{
    SHKXAuthSharer::logout(sharerClass);
    // The profile stored by sendUserInfoTicketDidFinishWithData goes too, so a later login does
    // not find the previous user's profile.
    fnd::UserDefaults::standardUserDefaults()->removeObjectForKey(userInfoDefaultsKey);
}

bool SHKTwitter::twitterFrameworkAvailable() const
{
    // The configuration can force the OAuth path even where the sheet's class is registered.
    return !SHKConfiguration::current().forcePreIOS5TwitterAccess() && rt::ClassRegistry::shared().isRegistered(tweetSheetClassName);
}

void SHKTwitter::share()
{
    auto protect = protectedTwitter();
    // The tweet sheet takes over the whole share. Logging out afterwards drops the stored OAuth
    // login, which this path does not use.
    if (twitterFrameworkAvailable()) {
        SHKSharerClass::of<SHKiOS5Twitter>().shareItem(item());
        SHKSharerClass::of<SHKTwitter>().logout();
        return;
    }
    // prepareItem answers false while a link is being shortened. shortenURLFinished then calls the
    // base share itself, so calling it here as well would share twice.
    if (prepareItem())
        SHKXAuthSharer::share();
}

bool SHKTwitter::isAuthorized()
{
    // While the sheet is available, this sharer never counts as authorized and drops any stored
    // token, so nothing goes out through the OAuth path.
    if (twitterFrameworkAvailable()) {
        SHKSharerClass::of<SHKTwitter>().logout();
        return false;
    }
    return restoreAccessToken();
}

void SHKTwitter::promptAuthorization()
{
    // The sheet posts with the device's own account, so no login is asked for.
    if (twitterFrameworkAvailable())
        return;
    SHKXAuthSharer::promptAuthorization();
}

bool SHKTwitter::prepareItem()
{
    // Only links need a round trip. An image share posts its title and a text share its text.
    // Other types set no status, and validateItem accepts that only for the profile request.
    switch (item()->shareType()) {
    case SHKShareTypeURL:
        return shortenURL();
    case SHKShareTypeImage:
        item()->setCustomValueForKey(item()->title(), statusKey);
        return true;
    case SHKShareTypeText:
        item()->setCustomValueForKey(item()->text(), statusKey);
        return true;
    default:
        return true;
    }
}

std::optional<std::string> SHKTwitter::itemTitleOrText() const
{
    // The title is used first; the text only when there is no title.
    return item()->title() ? item()->title() : item()->text();
}

std::string SHKTwitter::unescapedItemURL() const
{
    auto& url = item()->URL();
    if (!url)
        return {};
    return fnd::PercentEscaping::removingPercentEscapes(url->absoluteString()).value_or(url->absoluteString());
}

std::string SHKTwitter::statusWithLink(const std::optional<std::string>& titleOrText, std::string_view link)
{
    if (!titleOrText || titleOrText->empty())
        return std::string(link);
    return fnd::format("%@ %@", *titleOrText, link);
}

bool SHKTwitter::shortenURL()
{
    auto& config = SHKConfiguration::current();
    auto login = config.bitLyLogin();
    auto key = config.bitLyKey();
    // Without a shortener login and key, or without a connection, the long link is set at once and
    // the share goes on without waiting.
    if (login.empty() || key.empty() || !SHK::connected()) {
        item()->setCustomValueForKey(statusWithLink(itemTitleOrText(), unescapedItemURL()), statusKey);
        return true;
    }
    if (!quiet())
        SHKActivityIndicator::currentIndicator().displayActivity(SHKLocalizedText("Shortening URL..."));
    // format=txt asks for the short link as bare text, which shortenURLFinished reads after
    // trimming line breaks. The long link is escaped so that its own query survives inside this
    // one.
    auto address = ServiceEndpoints::shared().url("tw.shortener")
        + fnd::format("/v3/shorten?login=%@&apikey=%@&longUrl=%@&format=txt", login, key, SHKEscapeURL(item()->URL()));
    // When done, the request calls shortenURLFinished on this sharer. Answering false tells
    // share() to wait for that call.
    setRequest(SHKRequest::create(fnd::URL::create(address), std::nullopt, protectedTwitter(), &SHKTwitter::shortenURLFinished, "GET", true));
    return false;
}

void SHKTwitter::shortenURLFinished(SHKRequest& request)
{
    auto protect = protectedTwitter();
    SHKActivityIndicator::currentIndicator().hide();
    // Only a reply of success holds a link: an error word ("RATE_LIMIT_EXCEEDED") would read as one.
    auto reply = request.success() ? request.getResult() : std::nullopt;
    // A failed request, or a reply that is not a URL, leads to the alert below and the long link
    // is posted. The share goes on either way.
    auto shortLink = reply ? std::string(trimmedOfLineBreaks(*reply)) : std::string();
    if (formsURL(shortLink)) {
        // The shortener's "already short" answer means the item's own link is posted as it is.
        auto link = shortLink == alreadyShortReply ? unescapedItemURL() : shortLink;
        item()->setCustomValueForKey(statusWithLink(itemTitleOrText(), link), statusKey);
    } else {
        ui::AlertView::create(SHKLocalizedText("Shorten URL Error"), SHKLocalizedText("We could not shorten the URL."), nullptr,
            SHKLocalizedText("Continue"))
            ->show();
        item()->setCustomValueForKey(statusWithLink(itemTitleOrText(), unescapedItemURL()), statusKey);
    }
    // Resumes the share that prepareItem left waiting.
    SHKXAuthSharer::share();
}

void SHKTwitter::xAuthLoginAccepted(SHKFormController& form)
{
    auto values = form.formValues();
    auto followMe = values.find(followMeKey);
    // A form without the switch stores nothing, so send() does not follow.
    item()->setCustomValueForKey(followMe == values.end() ? std::nullopt : std::optional(followMe->second), followMeKey);
}

void SHKTwitter::show()
{
    switch (item()->shareType()) {
    case SHKShareTypeURL:
    case SHKShareTypeImage:
    case SHKShareTypeText:
        showTwitterForm();
        break;
    case SHKShareTypeUserInfoRequest:
        // A profile request has no form: it is sent at once and without any indicator.
        setQuiet(true);
        tryToSend();
        break;
    default:
        break;
    }
}

void SHKTwitter::showTwitterForm()
{
    auto protect = protectedTwitter();
    auto form = SHKCustomFormControllerLargeTextField::create(protect);
    // The text starts as the status prepared by prepareItem, or empty when none was set.
    form->setText(item()->customValueForKey(statusKey).value_or(""));
    form->setMaxTextLength(maxStatusLength);
    form->setImage(item()->image());
    form->setImageTextLength(imageTextLength);
    navigationBar()->setTintColor(SHKConfiguration::current().barTintForView(protect));
    // The sharer keeps itself alive while the form is up, because the form's send or cancel
    // arrives later.
    keepAlive();
    pushViewController(form, false);
    SHK::currentHelper().showViewController(protect);
}

void SHKTwitter::sendForm(SHKFormControllerLargeTextField& form)
{
    auto protect = protectedTwitter();
    // The edited text replaces the status. A form without a text view gives an empty status, which
    // still passes validateItem because a value exists.
    item()->setCustomValueForKey(form.textView() ? form.textView()->text() : std::string(), statusKey);
    tryToSend();
}

bool SHKTwitter::validateItem()
{
    if (item()->shareType() == SHKShareTypeUserInfoRequest)
        return true;
    // Only the presence of a status counts here; its length is checked by
    // validateItemAfterUserEdit.
    return item()->customValueForKey(statusKey).has_value();
}

bool SHKTwitter::validateItemAfterUserEdit()
{
    // Length is counted in UTF-16 units, and an emoji counts as 2, so 139 letters plus one emoji
    // (141) fail.
    return validateItem() && fnd::unicode::utf16Length(item()->customValueForKey(statusKey).value_or("")) <= maxStatusLength;
}

bool SHKTwitter::send()
{
    // The follow goes out first and on its own, so it is sent even when validation below fails.
    // followMe clears the switch, so a retry does not follow again.
    if (xAuth() && item()->customBoolForSwitchKey(followMeKey))
        followMe();
    if (!validateItemAfterUserEdit())
        return false;
    switch (item()->shareType()) {
    case SHKShareTypeUserInfoRequest:
        sendUserInfo();
        break;
    case SHKShareTypeImage:
        sendImage();
        break;
    default:
        sendStatus();
        break;
    }
    sendDidStart();
    return true;
}

std::shared_ptr<OAMutableURLRequest> SHKTwitter::apiRequest(std::string_view path, std::string_view method, std::optional<std::string> realm)
{
    // Each request is signed with the consumer and the current access token. A realm is given only
    // for the OAuth Echo signature.
    auto request = OAMutableURLRequest::createWithURL(fnd::URL::create(apiAddress(path)), consumer(), accessToken(), std::move(realm), signatureProvider());
    request->setHTTPMethod(method);
    return request;
}

void SHKTwitter::sendUserInfo()
{
    auto request = apiRequest(verifyCredentialsPath, "GET", std::nullopt);
    startFetch(OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(request, protectedTwitter(), &SHKTwitter::sendUserInfoTicketDidFinishWithData,
        &SHKTwitter::sendUserInfoTicketDidFailWithError));
}

void SHKTwitter::sendUserInfoTicketDidFinishWithData(OAServiceTicket& ticket, const fnd::Ref<fnd::Data>& data)
{
    if (!ticket.didSucceed()) {
        handleUnsuccessfulTicket(data);
        return;
    }
    // The platform offers no JSON serialisation class of its own, so the fast decoder reads it.
    auto profile = data ? fnd::as<fnd::MutableDictionary>(FastJSONDeserializing::mutableObjectFromJSONData(*data)) : nullptr;
    if (!profile) {
        // Nothing could be stored; the reply says why, if anything.
        handleUnsuccessfulTicket(data);
        return;
    }
    // Nulls become empty strings before the dictionary is stored in user defaults, where logout
    // later removes it.
    SHKConvertNullsToEmptyStrings(*profile);
    fnd::UserDefaults::standardUserDefaults()->setObjectForKey(profile, userInfoDefaultsKey);
    sendDidFinish();
}

void SHKTwitter::sendUserInfoTicketDidFailWithError(OAServiceTicket&, const fnd::Ref<fnd::Error>& error)
{
    sendDidFailWithError(error);
}

void SHKTwitter::sendStatus()
{
    auto request = apiRequest(statusUpdatePath, "POST", std::nullopt);
    // The status goes as the single parameter "status". After a picture upload, it already ends
    // with the picture's link.
    request->setParameters({ OARequestParameter::requestParameterWithNameValue("status", item()->customValueForKey(statusKey).value_or("")) });
    startFetch(OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(request, protectedTwitter(), &SHKTwitter::sendStatusTicketDidFinishWithData,
        &SHKTwitter::sendStatusTicketDidFailWithError));
}

void SHKTwitter::sendStatusTicketDidFinishWithData(OAServiceTicket& ticket, const fnd::Ref<fnd::Data>& data)
{
    if (ticket.didSucceed())
        sendDidFinish();
    else
        handleUnsuccessfulTicket(data);
}

void SHKTwitter::sendStatusTicketDidFailWithError(OAServiceTicket&, const fnd::Ref<fnd::Error>& error)
{
    sendDidFailWithError(error);
}

void SHKTwitter::sendImage()
{
    // Any value under "profile_update", even an empty one, makes this a profile picture update
    // rather than a picture post.
    bool profileUpdate = item()->customValueForKey(profileUpdateKey).has_value();
    auto realm = apiAddress("/");
    auto echoed = apiRequest(profileUpdate ? updateProfileImagePath : verifyCredentialsPath, "GET", realm);
    // prepare() signs the request now, so that its Authorization header can be read below.
    echoed->prepare();

    // For a profile update, the signed API request itself carries the picture.
    auto upload = echoed;
    if (!profileUpdate) {
        // OAuth Echo: the picture host checks our login by replaying this signed request itself.
        auto authorization = echoed->valueForHTTPHeaderField("Authorization").value_or("");
        upload = OAMutableURLRequest::createWithURL(fnd::URL::create(ServiceEndpoints::shared().url("tw.pichost") + "/api/2/upload.xml"), consumer(),
            accessToken(), realm, signatureProvider());
        upload->setHTTPMethod("POST");
        // The picture host is told which address to check the credentials against and is given the
        // signature made for that address.
        upload->setValueForHTTPHeaderField(apiAddress(verifyCredentialsPath), "X-Auth-Service-Provider");
        upload->setValueForHTTPHeaderField(authorization, "X-Verify-Credentials-Authorization");
    }

    // With no image, or one that gives no JPEG, an empty picture is sent instead of stopping.
    auto jpeg = item()->image() ? SHKTwitterImageUpload::jpegForUpload(*item()->image()) : nullptr;
    if (!jpeg)
        jpeg = fnd::Data::create();
    upload->setValueForHTTPHeaderField(SHKTwitterImageUpload::contentType(), "Content-Type");
    upload->setHTTPBody(SHKTwitterImageUpload::body(*jpeg, item()->customValueForKey(statusKey).value_or(""), profileUpdate));

    sendDidStart();
    startFetch(OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(upload, protectedTwitter(), &SHKTwitter::sendImageTicketDidFinishWithData,
        &SHKTwitter::sendImageTicketDidFailWithError));
}

void SHKTwitter::sendImageTicketDidFinishWithData(OAServiceTicket& ticket, const fnd::Ref<fnd::Data>& data)
{
    if (!ticket.didSucceed()) {
        sendDidFailWithError(nullptr);
        return;
    }
    // The link is read from the ticket's body text. A reply without a <url> element is treated as
    // a refusal.
    auto link = uploadedLink(ticket.body().value_or(""));
    if (!link) {
        handleUnsuccessfulTicket(data);
        return;
    }
    item()->setCustomValueForKey(fnd::format("%@ %@", item()->customValueForKey(statusKey).value_or(""), *link), statusKey);
    sendStatus();
}

void SHKTwitter::sendImageTicketDidFailWithError(OAServiceTicket&, const fnd::Ref<fnd::Error>& error)
{
    sendDidFailWithError(error);
}

void SHKTwitter::followMe()
{
    // The switch is cleared before sending, so the follow goes out once per login. The answer,
    // success or failure, is ignored.
    item()->setCustomValueForKey(std::nullopt, followMeKey);
    auto request = apiRequest(fnd::format("/1/friendships/create/%@.json", SHKConfiguration::current().twitterUsername()), "POST", std::nullopt);
    startFetch(OAAsynchronousDataFetcher::asynchronousFetcherWithRequest(
        request, [](OAServiceTicket&, const fnd::Ref<fnd::Data>&) { }, [](OAServiceTicket&, const fnd::Ref<fnd::Error>&) { }));
}

void SHKTwitter::handleUnsuccessfulTicket(const fnd::Ref<fnd::Data>& data)
{
    auto protect = protectedTwitter();
    // A reply that is not valid UTF-8 is read as empty, which gives "Unknown Error".
    std::string_view reply = data ? data->asStringView() : std::string_view();
    if (!fnd::unicode::isValidUTF8(reply))
        reply = {};
    auto message = jsonErrorMember(reply).value_or("Unknown Error");
    // These two messages mean the token is no longer accepted: the user logs in again, and the
    // send is pending until then.
    if (message == "Invalid / used nonce" || message == "Could not authenticate with OAuth.") {
        shouldReloginWithPendingAction(PendingActionSend);
        return;
    }
    // An XML reply carries its status in a "code" element, and 401 also asks for a new login.
    auto code = fnd::as<fnd::String>(SHKXMLResponseParser::getValueForElementFromResponse("code", data));
    if (code && code->isEqualToString("401")) {
        shouldReloginWithPendingAction(PendingActionSend);
        return;
    }
    // Anything else fails the share with domain "Twitter", code 2 and the service's message as
    // description.
    sendDidFailWithError(fnd::Error::withDescription(std::string(errorDomain), errorCode, message));
}
