/*
 * Prints the item's picture: send validates the item and calls print, which sets the shared print
 * controller up for a photo with no page range and presents it, on a tablet from a rect in the
 * root custom-UI view. The completion closure holds the sharer until the dialog ends and passes
 * the outcome to printDidComplete, which hides the current view and reports it.
 */
#include "sharing/sharers/SHKPrint.h"

#include "platform/device/PrintInteractionController.h"
#include "platform/ui/Device.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/ui/SHK.h"

std::string SHKPrint::sharerTitle()
{
    return SHKLocalizedText("Print");
}

bool SHKPrint::canShare()
{
    return device::PrintInteractionController::isPrintingAvailable();
}

bool SHKPrint::send()
{
    setQuiet(true);
    if (!validateItem())
        return false;
    return print();
}

bool SHKPrint::print()
{
    auto controller = device::PrintInteractionController::sharedPrintController();
    // No controller: false, and no outcome is reported.
    if (!controller)
        return false;
    auto info = device::PrintInfo::create();
    info->setOutputType(device::PrintOutputType::Photo);
    controller->setPrintInfo(std::move(info));
    controller->setShowsPageRange(false);
    controller->setPrintingItem(item()->image());

    auto completion = [self = sharedAs<SHKPrint>()](device::PrintInteractionController&, bool completed, const fnd::Ref<fnd::Error>& error) {
        self->printDidComplete(completed, error);
    };

    if (ui::Device::current().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad) {
        auto top = SHK::currentHelper().rootViewForCustomUIDisplay();
        if (!top)
            return false;
        auto view = top->view();
        auto bounds = view->bounds();
        // The rect's origin is the view's centre and its size the view's whole size: bounds of 768
        // by 1024 at 0,0 give 384, 512, 768, 1024.
        gfx::Rect anchor { bounds.midX(), bounds.midY(), bounds.width(), bounds.height() };
        return controller->presentFromRectInView(anchor, *view, true, std::move(completion));
    }
    return controller->present(true, std::move(completion));
}

void SHKPrint::printDidComplete(bool completed, const fnd::Ref<fnd::Error>& error)
{
    auto protect = protectedThis();
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
    if (completed)
        sendDidFinish();
    else
        sendDidFailWithError(error);
}
