/*
 * Saves links to Diigo. The login check asks for one bookmark of the entered user, with the
 * application key in the query and the credentials in the address. A share POSTs the item's URL,
 * title, tags, notes and shared flag as a form body to the same endpoint, using the stored
 * credentials. A save counts as done if the request succeeds and the reply is empty or mentions
 * "bookmark". Other outcomes use the base class's relogin and failure handling.
 */
#include "services/bookmarks/SHKDiigo.h"

#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKEscaping.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKRequest.h"
#include "sharing/ui/SHKFormController.h"

namespace {

std::string applicationKey()
{
    return SHKConfiguration::current().diigoKey();
}

}

std::optional<std::string> SHKDiigo::authorizationFormCaption()
{
    return captionWithSignUpSite("Create an account at %@", "diigo.signup");
}

void SHKDiigo::authorizationFormValidate(SHKFormController& form)
{
    auto values = form.formValues();
    // The user name is escaped once as a form value here, for the query, and once more as user
    // information in the address built below.
    auto path = fnd::format("/api/v2/bookmarks?key=%@&count=1&user=%@", applicationKey(), SHKEscapeFormValue(values["username"]));
    startLoginCheck(form, addressWithCredentials("diigo", path, values["username"], values["password"]), std::nullopt, "GET");
}

std::optional<std::string> SHKDiigo::loginFailureMessage(SHKRequest& request)
{
    // A 401 means the credentials were refused; any other failure gets the general error message.
    if (statusOf(request) == 401)
        return SHKLocalizedText("Sorry, %@ did not accept your credentials. Please try again.", sharerTitle());
    return SHKLocalizedText("Sorry, %@ encountered an error. Please try again.", sharerTitle());
}

std::optional<std::vector<fnd::Ref<SHKFormFieldSettings>>> SHKDiigo::shareFormFieldsForType(SHKShareType type)
{
    // Only URL shares have a form; other types get none.
    if (type != SHKShareTypeURL)
        return std::nullopt;
    return titleTagsNotesSharedFields();
}

bool SHKDiigo::send()
{
    // An item that fails validation sends nothing and reports false.
    if (!validateItem())
        return false;
    auto body = fnd::format("key=%@&url=%@&title=%@&tags=%@&desc=%@&shared=%@", applicationKey(), SHKEscapeURL(item()->URL()),
        SHKEscapeFormValue(item()->title()), SHKEscapeFormValue(item()->tags()), SHKEscapeFormValue(item()->text()), sharedFlag());
    startSaveRequest(addressWithCredentials("diigo", "/api/v2/bookmarks", storedCredential("username"), storedCredential("password")), std::move(body),
        "POST");
    return true;
}

bool SHKDiigo::saveSucceeded(SHKRequest& request)
{
    if (!request.success())
        return false;
    auto reply = request.getResult();
    // A successful status with a reply such as "{\"message\":\"Saved 1 bookmark\"}" passes, and so
    // does a missing or empty reply. A reply with neither is treated as a refused save.
    return !reply || reply->empty() || reply->find("bookmark") != std::string::npos;
}

std::string SHKDiigo::saveFailureMessage(SHKRequest&)
{
    return SHKLocalizedText("There was an error saving to %@", sharerTitle());
}
