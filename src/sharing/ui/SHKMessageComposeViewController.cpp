/*
 * Makes the sharing text-message composer through the platform factory and, after the platform's
 * own disappearance handling, hands the composer to the sharing helper.
 */
#include "sharing/ui/SHKMessageComposeViewController.h"

#include "sharing/ui/SHK.h"

std::shared_ptr<SHKMessageComposeViewController> SHKMessageComposeViewController::create()
{
    return MessageComposeViewController::create<SHKMessageComposeViewController>();
}

void SHKMessageComposeViewController::viewDidDisappear(bool animated)
{
    MessageComposeViewController::viewDidDisappear(animated);
    SHK::composerDidDisappear(*this);
}
