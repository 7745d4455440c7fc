/*
 * Saves links to Pinboard. The login check fetches posts, and a share is a GET to "/v1/posts/add"
 * with every value in the query. Both requests carry the login as user information in the address.
 * Replies are parsed as XML, and the code of their "result" element decides between a saved
 * bookmark and a refusal. Failures name that code when there is one.
 */
#include "services/bookmarks/SHKPinboard.h"

#include "platform/foundation/Dictionary.h"
#include "sharing/core/SHKEscaping.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKRequest.h"
#include "sharing/core/SHKXMLResponseParser.h"
#include "sharing/ui/SHKFormController.h"

namespace {

constexpr std::string_view doneCode = "done";

}

std::optional<std::string> SHKPinboard::resultCode(SHKRequest& request)
{
    // The "result" element must parse to a dictionary; any other shape counts as having no code.
    auto result = fnd::as<fnd::Dictionary>(SHKXMLResponseParser::getValueForElementFromResponse("result", request.data()));
    return result ? result->stringForKey("code") : std::nullopt;
}

std::optional<std::string> SHKPinboard::authorizationFormCaption()
{
    return captionWithSignUpSite("Create an account at %@", "pinboard.signup");
}

void SHKPinboard::authorizationFormValidate(SHKFormController& form)
{
    auto values = form.formValues();
    // Without a body the request goes out as a GET, which is what the service expects.
    startLoginCheck(form, addressWithCredentials("pinboard", "/v1/posts/get", values["username"], values["password"]), std::nullopt, "POST");
}

bool SHKPinboard::loginAccepted(SHKRequest& request)
{
    auto code = resultCode(request);
    // A successful status with no result code counts as accepted; a code counts only if it is
    // "done".
    return request.success() && (!code || *code == doneCode);
}

std::optional<std::string> SHKPinboard::loginFailureMessage(SHKRequest& request)
{
    // The checks run in order: refused credentials, then a refusal code from the service, then a
    // general error.
    if (statusOf(request) == 401)
        return SHKLocalizedText("Invalid email or password.");
    if (auto code = resultCode(request); code && *code != doneCode)
        return SHKLocalizedText("Pinboard refused the login: %@", *code);
    return SHKLocalizedText("The service encountered an error. Please try again later.");
}

std::optional<std::vector<fnd::Ref<SHKFormFieldSettings>>> SHKPinboard::shareFormFieldsForType(SHKShareType type)
{
    if (type != SHKShareTypeURL)
        return std::nullopt;
    return titleTagsNotesSharedFields();
}

bool SHKPinboard::send()
{
    if (!validateItem())
        return false;
    // The item's title goes in as "description" and its notes as "extended"; the URL is escaped
    // with SHKEscapeURL and the other values as form values.
    auto path = fnd::format("/v1/posts/add?url=%@&description=%@&tags=%@&extended=%@&shared=%@", SHKEscapeURL(item()->URL()),
        SHKEscapeFormValue(item()->title()), SHKEscapeFormValue(item()->tags()), SHKEscapeFormValue(item()->text()), sharedFlag());
    startSaveRequest(addressWithCredentials("pinboard", path, storedCredential("username"), storedCredential("password")), std::nullopt, "GET");
    return true;
}

bool SHKPinboard::saveSucceeded(SHKRequest& request)
{
    // The service says "done" when the bookmark is saved; any other code is a refusal, whatever the status.
    return request.success() && resultCode(request) == doneCode;
}

std::string SHKPinboard::saveFailureMessage(SHKRequest& request)
{
    // A code other than "done" is added to the message; with no code or a "done" code (a failed
    // status), the message is general.
    if (auto code = resultCode(request); code && *code != doneCode)
        return SHKLocalizedText("There was an error saving to Pinboard: %@", *code);
    return SHKLocalizedText("There was an error saving to Pinboard");
}
