/*
 * Gives the logout sharer its localised title and a send that clears every service's credentials
 * at once, shows "Logged Out!" and reports finished.
 */
#include "sharing/sharers/SHKLogout.h"

#include "sharing/core/SHKLocalizedText.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKActivityIndicator.h"

std::string SHKLogout::sharerTitle()
{
    return SHKLocalizedText("Logout");
}

bool SHKLogout::send()
{
    setQuiet(true);
    SHK::logoutOfAll();
    SHKActivityIndicator::currentIndicator().displayCompleted(SHKLocalizedText("Logged Out!"));
    sendDidFinish();
    return true;
}
