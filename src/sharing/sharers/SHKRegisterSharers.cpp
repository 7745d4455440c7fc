/*
 * Registers the seven built-in sharers with SHKSharerClass, mail first and logout last, in the
 * order the calls are written.
 */
#include "sharing/sharers/SHKRegisterSharers.h"

#include "sharing/sharers/SHKCopy.h"
#include "sharing/sharers/SHKLogout.h"
#include "sharing/sharers/SHKMail.h"
#include "sharing/sharers/SHKPhotoAlbum.h"
#include "sharing/sharers/SHKPrint.h"
#include "sharing/sharers/SHKSafari.h"
#include "sharing/sharers/SHKTextMessage.h"
#include "sharing/ui/SHKSharerClass.h"

void SHKRegisterSharers()
{
    SHKSharerClass::registerSharer<SHKMail>();
    SHKSharerClass::registerSharer<SHKTextMessage>();
    SHKSharerClass::registerSharer<SHKCopy>();
    SHKSharerClass::registerSharer<SHKPrint>();
    SHKSharerClass::registerSharer<SHKSafari>();
    SHKSharerClass::registerSharer<SHKPhotoAlbum>();
    SHKSharerClass::registerSharer<SHKLogout>();
}
