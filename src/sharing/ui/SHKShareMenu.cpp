/*
 * Shows the share menu: a table of the sharers that can share the current item, split into an
 * actions section and a services section, from which a row is picked to start a share. Rows come
 * from the offered sharer ids, filtered by what each sharer class can share and optionally sorted
 * by name, and a stored exclusion list hides sharers. Edit mode shows every sharer with a switch
 * per row; tapping a row flips its exclusion in m_exclusions, and Done stores the list and
 * animates the excluded rows away. The current helper presents and dismisses the menu, and the
 * menu tells it when it has disappeared.
 */
#include "sharing/ui/SHKShareMenu.h"

#include "platform/foundation/String.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Switch.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKFavorites.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/core/SHKSharerMetaclass.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKCustomShareMenu.h"
#include "sharing/ui/SHKCustomShareMenuCell.h"
#include "sharing/ui/SHKShareWithSharer.h"

#include <algorithm>

std::shared_ptr<SHKShareMenu> SHKShareMenu::create(ui::TableViewStyle style)
{
    return make<SHKShareMenu>(style);
}

SHKShareMenu::SHKShareMenu(ui::TableViewStyle style)
    : TableViewController(style)
{
}

SHKShareMenu::~SHKShareMenu() = default;

void SHKShareMenu::setUp()
{
    setTitle(SHKLocalizedText("Share"));
    // Cancel only takes the menu down; no share is started and no exclusion is stored.
    navigationItem()->setLeftBarButtonItem(
        ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Cancel, ui::Action::to(this, "cancel", &SHKShareMenu::cancel)));
    setEditButton(false, false);
}

void SHKShareMenu::setEditButton(bool editing, bool animated)
{
    // Edit leads to edit() and Done to save(), each of which swaps the button back, so exactly one
    // of the two shows at a time.
    auto button = editing
        ? ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Done, ui::Action::to(this, "save", &SHKShareMenu::save))
        : ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Edit, ui::Action::to(this, "edit", &SHKShareMenu::edit));
    navigationItem()->setRightBarButtonItem(std::move(button), animated);
}

void SHKShareMenu::setItem(fnd::Ref<SHKItem> item)
{
    m_item = std::move(item);
    rebuildTableDataAnimated(false);
}

SHKShareMenu::Section SHKShareMenu::section(std::string_view key) const
{
    // With no item the type is SHKShareTypeUndefined, so only sharer classes that accept that type
    // get a row.
    auto type = m_item ? m_item->shareType() : SHKShareTypeUndefined;
    Section rows;
    for (auto& sharerId : SHK::offeredSharerIds(key)) {
        auto sharerClass = SHKSharerMetaclass::named(sharerId);
        // Ids with no registered class, sharers that cannot share at all and sharers that reject
        // the item's type are left out.
        if (sharerClass && sharerClass->canShare() && sharerClass->canShareType(type))
            rows.push_back({ sharerId, sharerClass->sharerTitle() });
    }
    if (!rows.empty() && SHKConfiguration::current().shareMenuAlphabeticalOrder()) {
        // Compares lowercased titles, so "apple" comes before "Banana"; the stable sort keeps
        // titles that compare equal in their offered order.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& first, const Row& second) {
            return fnd::unicode::lowercased(first.name) < fnd::unicode::lowercased(second.name);
        });
    }
    return rows;
}

bool SHKShareMenu::isExcluded(std::string_view sharerId) const
{
    return std::find(m_exclusions.begin(), m_exclusions.end(), sharerId) != m_exclusions.end();
}

void SHKShareMenu::rebuildTableDataAnimated(bool animated)
{
    auto table = tableView();
    table->setAllowsSelectionDuringEditing(true);
    // Rebuilt in full each time: section 0 is actions, section 1 services, the order
    // titleForHeaderInSection relies on.
    m_tableData = { section("actions"), section("services") };
    // Re-read from storage, which drops any toggles not yet saved; save() stores them before
    // calling here for that reason.
    m_exclusions = SHKFavorites::excludedSharerIds();

    bool editing = table->isEditing();
    if (editing && !animated) {
        // Edit mode shows every sharer.
        if (table->hasLoadedData())
            table->reloadData();
        return;
    }

    // Paths are taken from the full lists before any row is removed, which is what a batched
    // delete expects.
    std::vector<ui::IndexPath> excludedRows;
    for (size_t sectionIndex = 0; sectionIndex < m_tableData.size(); ++sectionIndex) {
        Section kept;
        auto& rows = m_tableData[sectionIndex];
        for (size_t rowIndex = 0; rowIndex < rows.size(); ++rowIndex) {
            if (isExcluded(rows[rowIndex].className))
                excludedRows.push_back(ui::IndexPath::forRow(static_cast<int>(rowIndex), static_cast<int>(sectionIndex)));
            else if (!editing)
                kept.push_back(rows[rowIndex]);
        }
        // In edit mode the full lists stay, so the excluded rows are only collected for the
        // animated insert.
        if (!editing)
            rows = std::move(kept);
    }

    if (!animated) {
        // A table that has shown rows already must show the new ones.
        if (table->hasLoadedData())
            table->reloadData();
        return;
    }
    table->beginUpdates();
    // Entering edit mode inserts the hidden rows back; leaving it deletes the rows that are now
    // excluded.
    if (editing)
        table->insertRowsAtIndexPaths(excludedRows, ui::TableViewRowAnimation::Fade);
    else
        table->deleteRowsAtIndexPaths(excludedRows, ui::TableViewRowAnimation::Fade);
    table->endUpdates();
}

const SHKShareMenu::Row* SHKShareMenu::rowDataAtIndexPath(const ui::IndexPath& indexPath) const
{
    // Returns null for any path outside the data, so callers must not assume the row exists.
    if (indexPath.section < 0 || indexPath.section >= static_cast<int>(m_tableData.size()))
        return nullptr;
    auto& rows = m_tableData[indexPath.section];
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(rows.size()))
        return nullptr;
    return &rows[indexPath.row];
}

void SHKShareMenu::cancel()
{
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
}

void SHKShareMenu::edit()
{
    // Editing is switched first so that the rebuild sees the table in edit mode and inserts rows
    // rather than deleting them.
    setEditing(true, true);
    rebuildTableDataAnimated(true);
    setEditButton(true, true);
}

void SHKShareMenu::save()
{
    // Stored before the rebuild, because the rebuild reloads m_exclusions from storage.
    SHKFavorites::setExcludedSharerIds(m_exclusions);
    // Editing is switched off first so that the rebuild removes the excluded rows with a fade.
    setEditing(false, true);
    rebuildTableDataAnimated(true);
    setEditButton(false, true);
}

void SHKShareMenu::viewDidLoad()
{
    TableViewController::viewDidLoad();
    auto table = tableView();
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
    if (auto color = SHKConfiguration::current().formBackgroundColor())
        table->setBackgroundColor(*color);
}

void SHKShareMenu::viewDidDisappear(bool animated)
{
    TableViewController::viewDidDisappear(animated);
    // Lets the presenter show the screen waiting for this one's dismissal.
    SHK::currentHelper().viewWasDismissed();
}

int SHKShareMenu::numberOfSectionsInTableView(ui::TableView&)
{
    return static_cast<int>(m_tableData.size());
}

int SHKShareMenu::numberOfRowsInSection(ui::TableView&, int section)
{
    if (section < 0 || section >= static_cast<int>(m_tableData.size()))
        return 0;
    return static_cast<int>(m_tableData[section].size());
}

std::optional<std::string> SHKShareMenu::titleForHeaderInSection(ui::TableView& table, int section)
{
    // An empty section gets no header, so a filtered-out section leaves no stray title.
    if (numberOfRowsInSection(table, section) == 0)
        return std::nullopt;
    switch (section) {
    case 0:
        return SHKLocalizedText("Actions");
    case 1:
        return SHKLocalizedText("Services");
    default:
        return std::nullopt;
    }
}

std::shared_ptr<ui::TableViewCell> SHKShareMenu::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(cellIdentifier);
    if (!cell) {
        cell = std::make_shared<SHKCustomShareMenuCell>(ui::TableViewCellStyle::Default, std::string(cellIdentifier));
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    }
    auto* row = rowDataAtIndexPath(indexPath);
    cell->textLabel()->setText(row ? row->name : std::string());

    // The switch is kept on the cell across reuse and only made once per cell.
    auto toggle = std::dynamic_pointer_cast<ui::Switch>(cell->editingAccessoryView());
    if (!toggle) {
        toggle = ui::Switch::create();
        // The switch ignores touches, so a tap reaches the row selection, which flips the
        // exclusion in didSelectRowAtIndexPath.
        toggle->setUserInteractionEnabled(false);
        cell->setEditingAccessoryView(toggle);
    }
    // Set on every use: a reused cell must not show the switch of the row it showed before.
    toggle->setOn(row && !isExcluded(row->className));
    return cell;
}

void SHKShareMenu::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto* row = rowDataAtIndexPath(indexPath);
    if (!row)
        return;
    // In edit mode a tap toggles the sharer instead of sharing; rebuildTableDataAnimated allows
    // selection while editing.
    if (table.isEditing()) {
        toggleExclusion(indexPath);
        table.deselectRowAtIndexPath(indexPath, false);
        return;
    }
    // The share starts while the menu is still up; if it presents a screen the presenter is
    // already dismissing the menu, and the hide below does nothing during that dismissal.
    startShare(*row);
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
}

void SHKShareMenu::toggleExclusion(const ui::IndexPath& indexPath)
{
    auto sharerId = rowDataAtIndexPath(indexPath)->className;
    // Excluded before the tap means included after it, so the switch turns on; not excluded means
    // it turns off.
    bool switchedOn = isExcluded(sharerId);
    if (switchedOn) {
        std::erase(m_exclusions, sharerId);
    } else {
        m_exclusions.push_back(sharerId);
        // At once, even if the change is never saved.
        SHK::logoutOfService(sharerId);
    }
    // Only a visible cell is updated here; an off-screen row gets its switch state from
    // cellForRowAtIndexPath when shown.
    if (auto cell = tableView()->cellForRowAtIndexPath(indexPath)) {
        if (auto toggle = std::dynamic_pointer_cast<ui::Switch>(cell->editingAccessoryView()))
            toggle->setOn(switchedOn, true);
    }
}

void SHKShareMenu::startShare(Row row)
{
    // The row is taken by value, so the sharer id is still valid even if the table data is rebuilt
    // during the share.
    SHKShareWithSharer(row.className, m_item, m_shareDelegate);
}

ui::TableViewCellEditingStyle SHKShareMenu::editingStyleForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    // No insert or delete controls in edit mode; the switch in the editing accessory is the only
    // control.
    return ui::TableViewCellEditingStyle::None;
}
