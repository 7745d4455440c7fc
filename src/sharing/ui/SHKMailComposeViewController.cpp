/*
 * Makes the sharing mail composer through the platform factory and, after the platform's own
 * disappearance handling, hands the composer to the sharing helper.
 */
#include "sharing/ui/SHKMailComposeViewController.h"

#include "sharing/ui/SHK.h"

std::shared_ptr<SHKMailComposeViewController> SHKMailComposeViewController::create()
{
    return MailComposeViewController::create<SHKMailComposeViewController>();
}

void SHKMailComposeViewController::viewDidDisappear(bool animated)
{
    MailComposeViewController::viewDidDisappear(animated);
    SHK::composerDidDisappear(*this);
}
