#pragma once

#include "sharing/ui/SHKOAuthSharer.h"

#include <atomic>

class SHKFormController;

// An OAuth 1.0 sharer whose access token may instead be had for the user's name and password
// (xAuth): with xAuth on, the login form replaces the service's web page, and its "username" and
// "password" go to the access-token request as "x_auth_username" and "x_auth_password" with
// "x_auth_mode" = "client_auth". A refused login or a reply without a token leaves the form on
// screen for another try; an accepted one closes it and goes on as every OAuth login does. Without
// xAuth everything is the OAuth sharer's. The service sets the switch in its init().
class SHKXAuthSharer : public SHKOAuthSharer {
public:
    bool xAuth() const { return m_xAuth; }
    void setXAuth(bool xAuth) { m_xAuth = xAuth; }

    // With xAuth the login form; otherwise the web flow.
    void promptAuthorization() override;
    void authorizationFormValidate(SHKFormController&) override;
    void tokenAccessModifyRequest(OAMutableURLRequest&) override;
    void tokenAccessTicketDidFinishWithData(OAServiceTicket&, const fnd::Ref<fnd::Data>&) override;

protected:
    // The service accepted the login entered in the form, which closes next.
    virtual void xAuthLoginAccepted(SHKFormController&) { }

private:
    std::atomic<bool> m_xAuth { false };
};
