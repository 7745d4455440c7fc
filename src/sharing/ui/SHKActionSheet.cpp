/*
 * Builds the share sheet: one button per favourite sharer for the item's type that has a class and
 * can share on this device, then an optional More button, then Cancel. m_sharers holds those ids
 * in button order, so a clicked index below its size picks a sharer directly, and the index just
 * past it opens the full share menu when More is shown.
 */
#include "sharing/ui/SHKActionSheet.h"

#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKSharerMetaclass.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKCustomActionSheet.h"
#include "sharing/ui/SHKCustomShareMenu.h"
#include "sharing/ui/SHKShareWithSharer.h"

namespace {

bool showsMoreButton()
{
    return SHKConfiguration::current().showActionSheetMoreButton();
}

}

SHKActionSheet::SHKActionSheet() = default;

SHKActionSheet::~SHKActionSheet() = default;

std::shared_ptr<SHKActionSheet> SHKActionSheet::actionSheetForType(SHKShareType type)
{
    // Every sheet made here is an SHKCustomActionSheet.
    auto sheet = std::make_shared<SHKCustomActionSheet>();
    sheet->setUpForType(type);
    return sheet;
}

std::shared_ptr<SHKActionSheet> SHKActionSheet::actionSheetForItem(fnd::Ref<SHKItem> item)
{
    // A null item sets the sheet up for the undefined type; the item made by setUpForType is then
    // replaced by the one given.
    auto sheet = actionSheetForType(item ? item->shareType() : SHKShareTypeUndefined);
    sheet->setItem(std::move(item));
    return sheet;
}

void SHKActionSheet::setUpForType(SHKShareType type)
{
    setTitle(SHKLocalizedText("Share"));
    setDelegate(sharedAs<SHKActionSheet>());
    m_item = SHKItem::create();
    m_item->setShareType(type);
    m_sharers.clear();

    // An id without a class, or whose service cannot work on this device, gets no button, so the
    // buttons stay aligned with the ids.
    for (auto& sharerId : SHK::favoriteSharersForType(type)) {
        auto sharerClass = SHKSharerMetaclass::named(sharerId);
        if (!sharerClass || !sharerClass->canShare())
            continue;
        addButtonWithTitle(sharerClass->sharerTitle());
        m_sharers.push_back(sharerId);
    }
    if (showsMoreButton())
        addButtonWithTitle(SHKLocalizedText("More..."));
    // The index addButtonWithTitle returns for Cancel becomes the cancel index.
    setCancelButtonIndex(addButtonWithTitle(SHKLocalizedText("Cancel")));
}

void SHKActionSheet::dismissWithClickedButtonIndex(int buttonIndex, bool animated)
{
    auto protect = sharedAs<SHKActionSheet>();
    int sharerCount = static_cast<int>(m_sharers.size());
    // With three sharers, indices 0 to 2 share, 3 is More when shown, and Cancel falls in neither
    // branch.
    if (buttonIndex >= 0 && buttonIndex < sharerCount) {
        SHKShareWithSharer(m_sharers[buttonIndex], m_item, m_shareDelegate);
    } else if (buttonIndex == sharerCount && showsMoreButton()) {
        auto menu = SHKCustomShareMenu::create(ui::TableViewStyle::Grouped);
        menu->setShareDelegate(m_shareDelegate);
        menu->setItem(m_item);
        SHK::currentHelper().showViewController(menu);
    }
    // The base dismissal runs for every index, Cancel included, after any share or menu has
    // started.
    ActionSheet::dismissWithClickedButtonIndex(buttonIndex, animated);
}
