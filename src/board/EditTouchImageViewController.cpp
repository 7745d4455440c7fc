/*
 * Edits one board picture in a grouped settings table. A type section shows a choice between three
 * kinds, and a parameters section shows a URL field for Web pictures or a contact row for Phone
 * pictures. The parameters section is left out for NoAction pictures. Tapping a row pushes a
 * selection list or a people list onto the navigation stack. Their delegate callbacks write the
 * kind, the URL, or the new photo and phone straight onto the picture, then resync the cells
 * through updateEnabledControls.
 */
#include "board/EditTouchImageViewController.h"

#include "board/BoardFile.h"
#include "board/BrenzoAppDelegate.h"
#include "board/BrenzoViewController.h"
#include "board/ChoiceCell.h"
#include "board/DesignPart.h"
#include "board/IndexPathValue.h"
#include "board/KTextFieldCell.h"
#include "board/PeopleListViewController.h"
#include "board/SelectionListViewController.h"
#include "board/TouchImageView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/String.h"
#include "platform/ui/BundleImages.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TextField.h"

#include <algorithm>

// The picture is set before the view loads, so viewDidLoad's updateEnabledControls already sees
// it.
std::shared_ptr<EditTouchImageViewController> EditTouchImageViewController::create(std::shared_ptr<TouchImageView> picture)
{
    auto controller = std::make_shared<EditTouchImageViewController>();
    controller->setTouchImage(std::move(picture));
    return controller;
}

EditTouchImageViewController::EditTouchImageViewController()
    : ui::TableViewController(ui::TableViewStyle::Grouped)
{
    setTitle(localized("Settings"));
    tabBarItem()->setImage(ui::BundleImages::imageNamed(tabBarImageName));
    // The bar shows the maker's logo in place of the title.
    navigationItem()->setTitleView(ui::Label::create());
}

std::string EditTouchImageViewController::localized(std::string_view key)
{
    return fnd::Bundle::main()->localizedString(key, "");
}

void EditTouchImageViewController::viewDidLoad()
{
    ui::TableViewController::viewDidLoad();
    // Rebuilt on each load, and m_typeIndex is cleared so a second load does not append its kind
    // names again. m_typeIndex holds kind names in choiceKinds order, and a chosen list index is
    // looked up there.
    m_typeValue = { localized("None"), localized("Webrequest"), localized("Phone Call") };
    m_typeIndex.clear();
    for (auto kind : choiceKinds)
        m_typeIndex.emplace_back(TouchImageView::nameOfKind(kind));

    // Starts at the first choice, and updateEnabledControls then moves it to the picture's kind.
    m_typeCell = ChoiceCell::createWithLabel(localized("Type"), m_typeValue, 0);

    m_urlCell = KTextFieldCell::createWithStyle(ui::TableViewCellStyle::Default);
    m_urlCell->textLabel()->setText(localized("URL"));
    // Returning from the URL field calls textFieldCellWillReturn here.
    m_urlCell->setTextFieldCellDelegate(sharedAs<EditTouchImageViewController>());

    m_telSelectCell = ui::TableViewCell::create(ui::TableViewCellStyle::Default);
    m_telSelectCell->textLabel()->setText(localized("Select"));
    m_telSelectCell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);

    updateEnabledControls();
    DesignPart::makeHeaderForSettingsViewNavigator(*this);
}

bool EditTouchImageViewController::pictureIs(TouchImageView::Kind kind) const
{
    return m_touchImage && m_touchImage->kind() == kind;
}

void EditTouchImageViewController::updateEnabledControls()
{
    // Before viewDidLoad there is no type cell, so nothing is synced.
    if (!m_touchImage || !m_typeCell)
        return;
    // A kind that is none of the three (a placeholder's) leaves the row as it was.
    auto position = std::find(choiceKinds.begin(), choiceKinds.end(), m_touchImage->kind());
    if (position != choiceKinds.end())
        m_typeCell->setSelectedIndex(static_cast<int32_t>(position - choiceKinds.begin()));
    // Only Web pictures copy their parameters into the URL field, and missing parameters show as
    // empty text.
    if (pictureIs(TouchImageView::Kind::Web))
        m_urlCell->textField()->setText(m_touchImage->parameters().value_or(""));
}

std::string EditTouchImageViewController::NextImageAvailable() const
{
    // Asks the picture's board first, then the application's view controller. With neither
    // available, only this picture's own name counts as in use.
    auto board = m_touchImage ? m_touchImage->boardController() : nullptr;
    if (!board) {
        auto application = BrenzoAppDelegate::delegate();
        board = application ? application->viewController() : nullptr;
    }
    if (board)
        return board->NextImageAvailable();
    std::set<std::string, std::less<>> namesInUse;
    if (m_touchImage && m_touchImage->imageName())
        namesInUse.insert(*m_touchImage->imageName());
    return BoardFile::nextImageAvailable(namesInUse);
}

// The table.

int EditTouchImageViewController::numberOfSectionsInTableView(ui::TableView&)
{
    // NoAction pictures get only the type section. Every other kind, placeholders included, gets
    // two sections.
    return pictureIs(TouchImageView::Kind::NoAction) ? 1 : 2;
}

int EditTouchImageViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    if (section == TypeSection)
        return 1;
    // The parameters section has a row only for Web or Phone pictures, so other kinds show it
    // empty.
    return pictureIs(TouchImageView::Kind::Web) || pictureIs(TouchImageView::Kind::Phone) ? 1 : 0;
}

std::optional<std::string> EditTouchImageViewController::titleForHeaderInSection(ui::TableView&, int section)
{
    return localized(section == TypeSection ? "Type" : "Parameters");
}

std::optional<std::string> EditTouchImageViewController::titleForFooterInSection(ui::TableView&, int section)
{
    if (section == TypeSection)
        return std::nullopt;
    // The footer shows the bundle version read from the Info dictionary.
    return fnd::format("Tarvol v%@", fnd::Bundle::main()->objectForInfoDictionaryKey("CFBundleVersion"));
}

std::shared_ptr<ui::TableViewCell> EditTouchImageViewController::cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    if (indexPath.section == TypeSection)
        return m_typeCell;
    if (pictureIs(TouchImageView::Kind::Web))
        return m_urlCell;
    if (pictureIs(TouchImageView::Kind::Phone))
        return m_telSelectCell;
    return nullptr;
}

void EditTouchImageViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Tapping the Web row does nothing, because the URL is typed into its field instead.
    if (indexPath.section == TypeSection)
        showTypeList(indexPath);
    else if (pictureIs(TouchImageView::Kind::Phone))
        showPeopleList();
}

void EditTouchImageViewController::showTypeList(const ui::IndexPath& indexPath)
{
    auto list = std::make_shared<SelectionListViewController>(ui::TableViewStyle::Grouped);
    list->setSubtitle(localized("Type"));
    list->setItems(m_typeCell->choices());
    list->setSelectedIndex(m_typeCell->selectedIndex());
    list->setDelegate(sharedAs<EditTouchImageViewController>());
    // The index path travels as the list's reference, so the callback can tell the choice came
    // from the type row.
    list->setReference(IndexPathValue::create(indexPath));
    if (auto navigation = navigationController())
        navigation->pushViewController(list, true);
}

void EditTouchImageViewController::showPeopleList()
{
    auto picker = PeopleListViewController::create(ui::TableViewStyle::Grouped);
    picker->setSelectedIndex(-1);
    picker->setDelegate(sharedAs<EditTouchImageViewController>());
    picker->setReference(fnd::String::create("1"));
    if (auto navigation = navigationController())
        navigation->pushViewController(picker, true);
}

// What the other screens report.

void EditTouchImageViewController::selectionListViewControllerSelectedIndexWithReference(SelectionListViewController&, int32_t selectedIndex,
    const fnd::Id& reference)
{
    auto indexPath = fnd::as<IndexPathValue>(reference);
    // Callbacks whose reference is not the type section's index path, or whose index is out of
    // range, change nothing.
    if (!indexPath || indexPath->indexPath().section != TypeSection)
        return;
    if (selectedIndex < 0 || static_cast<size_t>(selectedIndex) >= m_typeIndex.size())
        return;
    auto& type = m_typeIndex[static_cast<size_t>(selectedIndex)];
    fnd::Log::format("type: %@", type);
    // The picture gets the kind's name. The table is then reloaded because its section and row
    // counts depend on that kind.
    if (m_touchImage)
        m_touchImage->setType(type);
    m_typeCell->setSelectedIndex(selectedIndex);
    updateEnabledControls();
    tableView()->reloadData();
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void EditTouchImageViewController::textFieldCellWillReturn(KTextFieldCell& cell)
{
    // Only the URL cell stores its text as the picture's parameters on return.
    if (&cell == m_urlCell.get()) {
        if (m_touchImage)
            m_touchImage->setParameters(cell.textField()->text());
        cell.textField()->resignFirstResponder();
    }
    updateEnabledControls();
}

void EditTouchImageViewController::peopleListViewControllerPhotoSelectedIndexWithNameWithPhoneWithReference(ui::ViewController&,
    const fnd::Ref<gfx::Image>& photo, int32_t, const std::string& name, const std::string& phone, const fnd::Id&)
{
    if (!m_touchImage)
        return;
    // A fresh name is chosen and the file written before the picture changes, so a failed write
    // leaves image, kind and phone untouched.
    auto fileName = NextImageAvailable();
    // The picture stays as it was when its new image cannot be stored.
    if (!photo || !BoardFile::writePictureOrAlert(*photo, fileName))
        return;
    m_touchImage->setImage(photo);
    m_touchImage->setImageName(fileName);
    m_touchImage->setKind(TouchImageView::Kind::Phone);
    m_touchImage->setParameters(BoardFile::phoneParameters(phone));
    // The picture now calls someone else: it must not keep the previous contact's name, badge and id.
    m_touchImage->setTitle(name);
    m_touchImage->setBadgeString(std::nullopt);
    m_touchImage->setBadgeColor(std::nullopt);
    m_touchImage->setId(0);
    // Lays the picture out again so its new title and cleared badge are shown.
    m_touchImage->setNeedsLayout();
}
