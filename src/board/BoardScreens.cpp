/*
 * Builds the two screens the board presents: the phone-number picker, set up with a
 * PeopleListRequest's selection, delegate, reference and picture, and the editor for one picture.
 * Callers receive both as plain view controllers.
 */
#include "board/BoardScreens.h"

#include "board/PeopleListViewController.h"
#include "board/EditTouchImageViewController.h"

std::shared_ptr<ui::ViewController> BoardScreens::makePeopleListViewController(const PeopleListRequest& request)
{
    auto picker = PeopleListViewController::create(ui::TableViewStyle::Grouped);
    picker->setSelectedIndex(request.selectedIndex);
    picker->setDelegate(request.delegate);
    picker->setReference(request.reference);
    picker->setTouchImage(request.touchImage);
    return picker;
}

std::shared_ptr<ui::ViewController> BoardScreens::makeEditTouchImageViewController(const std::shared_ptr<TouchImageView>& touchImage)
{
    return EditTouchImageViewController::create(touchImage);
}
