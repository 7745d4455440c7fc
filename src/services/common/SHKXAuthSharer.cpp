/*
 * Adds a user-name-and-password login to an OAuth sharer, chosen by m_xAuth. Each override checks
 * the switch first and hands everything to SHKOAuthSharer when it is off. With xAuth on, the order
 * is: the form is shown, its validation stores the form and requests the access token, the request
 * is given the form's values, and the reply is checked for success and for a token before the form
 * is closed and the base class finishes the login.
 */
#include "services/common/SHKXAuthSharer.h"

#include "sharing/oauth/OAMutableURLRequest.h"
#include "sharing/oauth/OARequestParameter.h"
#include "sharing/oauth/OAServiceTicket.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKFormController.h"

void SHKXAuthSharer::promptAuthorization()
{
    if (m_xAuth)
        authorizationFormShow();
    else
        SHKOAuthSharer::promptAuthorization();
}

void SHKXAuthSharer::authorizationFormValidate(SHKFormController& form)
{
    if (!m_xAuth) {
        SHKOAuthSharer::authorizationFormValidate(form);
        return;
    }
    setPendingForm(form.sharedAs<SHKFormController>());
    tokenAccess();
}

void SHKXAuthSharer::tokenAccessModifyRequest(OAMutableURLRequest& request)
{
    // Without a pending form there are no credentials to add, so the base class's request is used.
    if (!m_xAuth || !pendingForm()) {
        SHKOAuthSharer::tokenAccessModifyRequest(request);
        return;
    }
    auto values = pendingForm()->formValues();
    auto value = [&values](std::string_view key) {
        auto found = values.find(key);
        // A field missing from the form is sent as an empty string.
        return found == values.end() ? std::string() : found->second;
    };
    request.setParameters({
        OARequestParameter::requestParameterWithNameValue("x_auth_username", value("username")),
        OARequestParameter::requestParameterWithNameValue("x_auth_password", value("password")),
        OARequestParameter::requestParameterWithNameValue("x_auth_mode", "client_auth"),
    });
}

void SHKXAuthSharer::tokenAccessTicketDidFinishWithData(OAServiceTicket& ticket, const fnd::Ref<fnd::Data>& data)
{
    if (!m_xAuth) {
        SHKOAuthSharer::tokenAccessTicketDidFinishWithData(ticket, data);
        return;
    }
    auto protect = protectedThis();
    if (!ticket.didSucceed()) {
        // The service says why in plain text; it is shown as it is, never read as a format.
        tokenAccessTicketDidFailWithError(ticket, SHK::error("%@", ticket.body().value_or("")));
        return;
    }
    // A successful reply from which no access token is obtained is treated as a refusal, and the
    // form stays open.
    if (!accessTokenFromReply(ticket)) {
        tokenAccessTicketDidFailWithError(ticket, accessRefusedError());
        return;
    }
    // The member is told of the accepted login before the form closes; the base class then
    // completes the login as for a web login.
    if (auto form = pendingForm()) {
        xAuthLoginAccepted(*form);
        form->close();
    }
    SHKOAuthSharer::tokenAccessTicketDidFinishWithData(ticket, data);
}
