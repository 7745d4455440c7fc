/*
 * Saves links to Read It Later. The login check POSTs the API key, user name and password to
 * "/v2/auth". A share POSTs the same credentials with a JSON "new" item holding the URL and title.
 * When the item has tags, an "update_tags" item for the same URL is added. Failure messages use
 * the service's "X-Error" header when present and fall back to messages based on the status.
 */
#include "services/bookmarks/SHKReadItLater.h"

#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKEscaping.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/ui/SHKFormController.h"

namespace {

std::string apiKey()
{
    return SHKConfiguration::current().readItLaterKey();
}

}

std::optional<std::string> SHKReadItLater::authorizationFormCaption()
{
    return captionWithSignUpSite("Create a free account at %@", "ril.signup");
}

void SHKReadItLater::authorizationFormValidate(SHKFormController& form)
{
    auto values = form.formValues();
    auto body = fnd::format("apikey=%@&username=%@&password=%@", apiKey(), SHKEscapeFormValue(values["username"]), SHKEscapeFormValue(values["password"]));
    startLoginCheck(form, address("ril", "/v2/auth"), std::move(body), "POST");
}

std::optional<std::string> SHKReadItLater::loginFailureMessage(SHKRequest& request)
{
    // An "X-Error" that is present but empty is skipped in favour of the messages below.
    if (auto message = serviceError(request); message && !message->empty())
        return message;
    auto status = statusOf(request);
    // Both 401 and 403 are treated as refused credentials.
    if (status == 401 || status == 403)
        return SHKLocalizedText("Sorry, %@ did not accept your credentials. Please try again.", sharerTitle());
    return SHKLocalizedText("Sorry, %@ encountered an error. Please try again.", sharerTitle());
}

std::optional<std::vector<fnd::Ref<SHKFormFieldSettings>>> SHKReadItLater::shareFormFieldsForType(SHKShareType type)
{
    if (type != SHKShareTypeURL)
        return std::nullopt;
    return std::vector<fnd::Ref<SHKFormFieldSettings>> {
        SHKFormFieldSettings::create(SHKLocalizedText("Title"), "title", FormFieldKind::Text, item()->title()),
        SHKFormFieldSettings::create(SHKLocalizedText("Tags"), "tags", FormFieldKind::Text, item()->tags()),
    };
}

std::string SHKReadItLater::escapeItemValue(const std::optional<std::string>& value)
{
    std::string quoted;
    // A missing value is sent as empty. Example: Say "hi" becomes Say &quot;hi&quot;, and the form
    // escaping then encodes its "&" and ";" as well.
    for (char c : value.value_or("")) {
        if (c == '"')
            quoted += "&quot;";
        else
            quoted += c;
    }
    return SHKEscapeFormValue(quoted);
}

bool SHKReadItLater::send()
{
    if (!validateItem())
        return false;
    auto url = SHKEscapeURL(item()->URL());
    // The URL is escaped once and reused, so both JSON items name the same link under key "0".
    auto newItem = fnd::format("&new={\"0\":{\"url\":\"%@\",\"title\":\"%@\"}}", url, escapeItemValue(item()->title()));
    std::string tagUpdate;
    // Missing or empty tags send no "update_tags" part.
    if (item()->tags() && !item()->tags()->empty())
        tagUpdate = fnd::format("&update_tags={\"0\":{\"url\":\"%@\",\"tags\":\"%@\"}}", url, escapeItemValue(item()->tags()));
    // The item parts already start with "&", so they are added directly after the password.
    auto body = fnd::format("apikey=%@&username=%@&password=%@%@%@", apiKey(), SHKEscapeFormValue(storedCredential("username")),
        SHKEscapeFormValue(storedCredential("password")), newItem, tagUpdate);
    startSaveRequest(address("ril", "/v2/send"), std::move(body), "POST");
    return true;
}

std::string SHKReadItLater::saveFailureMessage(SHKRequest& request)
{
    return serviceError(request).value_or(SHKLocalizedText("There was an error saving to %@", sharerTitle()));
}
