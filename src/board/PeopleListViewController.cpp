/*
 * Runs the screen for picking a contact. viewDidLoad sets up the search bar and its display
 * controller, then refreshData copies the application's contact list, blocking until the list has
 * been loaded. RebuildIndex groups the shown list into letter sections; that list is all entries,
 * or the search results while m_showsQualifiedEntries is set. Every table callback reads those
 * groups, so RebuildIndex must run after any change to the lists. A selected row goes through
 * pick, which either reports to the weak delegate or writes the photo to a file, fills the picture
 * and saves the board.
 */
#include "board/PeopleListViewController.h"

#include "board/BoardFile.h"
#include "board/BrenzoViewController.h"
#include "board/PeopleListViewControllerDelegate.h"
#include "board/TDBadgedCell.h"
#include "board/TouchImageView.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BundleImages.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr gfx::Color firstNameColor { 0, 0, 0, 1 };
constexpr gfx::Color lastNameColor { 0, 0, 1, 1 };
// The blank between the first and last names gets a colour as well; measure keeps blanks, so this
// part still spaces the two names apart.
constexpr gfx::Color separatorColor { 1.0, 0.8, 10.0 / 255, 1 };
// The plain text label keeps the name for layout; the multipart label inside it shows it.
constexpr gfx::Color hiddenTextColor { 1.0, 0.8, 10.0 / 255, 0 };
constexpr double nameFontSize = 14;
constexpr double phoneFontSize = 13;

// Removes only ASCII spaces: "555 123 4567" becomes "5551234567", while dashes and other
// separators stay.
std::string withoutBlanks(std::string_view text)
{
    std::string result(text);
    std::erase(result, ' ');
    return result;
}

}

std::shared_ptr<PeopleListViewController> PeopleListViewController::create(ui::TableViewStyle style)
{
    return std::make_shared<PeopleListViewController>(style);
}

PeopleListViewController::PeopleListViewController(ui::TableViewStyle style)
    : TableViewController(style)
{
    m_entries.reserve(24);
    m_qualifiedEntries.reserve(24);
}

PeopleListViewController::~PeopleListViewController() = default;

// Set-up and loading.

void PeopleListViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    // self serves as delegate and data source for both the main table and the table of search
    // results.
    auto self = sharedAs<PeopleListViewController>();

    m_searchBar = ui::SearchBar::create();
    m_searchBar->setDelegate(self);
    m_searchBar->sizeToFit();
    tableView()->setTableHeaderView(m_searchBar);
    // Set after sizeToFit, so this fixed 320-point width and the bar's standard height replace
    // whatever size sizeToFit chose.
    m_searchBar->setFrame({ 0, 0, 320, ui::SearchBar::height });

    m_searchDisplayController = ui::SearchDisplayController::create(m_searchBar, self);
    m_searchDisplayController->setDelegate(self);
    m_searchDisplayController->setSearchResultsDataSource(self);
    m_searchDisplayController->setSearchResultsDelegate(self);

    refreshData();
    tableView()->setScrollEnabled(true);

    // Cancel closes this screen by default; when the application has a board controller, that
    // controller's dismissSettingsView handles the button instead.
    auto cancelAction = ui::Action::to(self, "dismissSettingsView", [](PeopleListViewController& picker) { picker.dismissViewController(true); });
    if (auto board = BrenzoAppDelegate::delegate() ? BrenzoAppDelegate::delegate()->viewController() : nullptr)
        cancelAction = ui::Action::to(board, "dismissSettingsView", &BrenzoViewController::dismissSettingsView);
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Cancel, std::move(cancelAction)));
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Trash,
        ui::Action::to(self, "deleteButton", &PeopleListViewController::deleteButton)));
}

std::shared_ptr<const PeopleListViewController::ContactList> PeopleListViewController::waitForContactList() const
{
    auto application = BrenzoAppDelegate::delegate();
    // Without the application's delegate there is no loader to wait for.
    if (!application)
        return std::make_shared<const ContactList>();
    auto list = application->allContact();
    // allContact is null until the loader publishes the list, and the loop blocks the calling
    // thread until then, waiting contactListPollInterval (0.05 s) at most per round.
    while (!list) {
        fnd::Log::write("waiting");
        // The loader always publishes, and its publication wakes this wait at once.
        list = application->waitForAllContact(contactListPollInterval);
    }
    return list;
}

void PeopleListViewController::refreshData(const fnd::Id&)
{
    fnd::Log::write("refresh");
    m_entries.clear();
    m_qualifiedEntries.clear();
    auto list = waitForContactList();
    // Copies the record references out of the shared list, so a later change to that list is seen
    // only after another refreshData.
    m_entries.insert(m_entries.end(), list->begin(), list->end());

    // During a search, the results are rebuilt from the new entries with the bar's current text;
    // otherwise all the entries are shown.
    if (m_showsQualifiedEntries)
        filterEntriesForSearchText(m_searchBar ? m_searchBar->text() : std::string());
    else
        RebuildIndex(false);
    // Before the view loads there is no table to reload; the table asks for the rebuilt index when
    // it appears.
    if (isViewLoaded())
        tableView()->reloadData();
}

// The index.

std::string PeopleListViewController::indexLetterOf(std::string_view name)
{
    if (name.empty())
        return std::string(otherLetter);
    // Only the first byte counts: "anna" goes under "A", while a name that starts with a digit or
    // a non-ASCII byte goes under "-".
    char first = name.front();
    if (first >= 'a' && first <= 'z')
        return std::string(1, char(first - 'a' + 'A'));
    if (first >= 'A' && first <= 'Z')
        return std::string(1, first);
    return std::string(otherLetter);
}

void PeopleListViewController::RebuildIndex(bool qualified)
{
    // The flag is set before indexing, because currentEntries reads it to pick the list to index.
    m_showsQualifiedEntries = qualified;
    m_indexLetters.clear();
    m_indexLettersAll.clear();
    m_positionsByLetter.clear();

    auto& list = currentEntries();
    m_indexLettersAll.reserve(list.size());
    // Example: for Bob, anna, Ben and 9x the letters are B, A, B and -. The sections are B, A and
    // - in that order, the positions are B:[0,2], A:[1] and -:[3], and m_indexLettersAll holds one
    // letter per entry.
    for (size_t position = 0; position < list.size(); ++position) {
        auto letter = indexLetterOf(list[position]->compositeName());
        auto& positions = m_positionsByLetter[letter];
        if (positions.empty())
            m_indexLetters.push_back(letter);
        positions.push_back(position);
        m_indexLettersAll.push_back(std::move(letter));
    }
}

std::optional<size_t> PeopleListViewController::beforeIndex(std::string_view letter) const
{
    auto found = m_positionsByLetter.find(letter);
    if (found == m_positionsByLetter.end())
        return std::nullopt;
    // Every letter in the map has at least one position, pushed in the same step that created the
    // letter.
    return found->second.front();
}

std::optional<size_t> PeopleListViewController::entryIndexForRowAtIndexPath(const ui::IndexPath& indexPath) const
{
    if (indexPath.section < 0 || size_t(indexPath.section) >= m_indexLetters.size() || indexPath.row < 0)
        return std::nullopt;
    // The find succeeds for every section letter, because RebuildIndex adds a letter to
    // m_indexLetters only while adding it to the map. With B:[0,2], section 0 row 1 gives position
    // 2.
    auto& positions = m_positionsByLetter.find(m_indexLetters[size_t(indexPath.section)])->second;
    if (size_t(indexPath.row) >= positions.size())
        return std::nullopt;
    return positions[size_t(indexPath.row)];
}

fnd::Ref<KPhoneNumber> PeopleListViewController::recordForRowAtIndexPath(const ui::IndexPath& indexPath) const
{
    auto index = entryIndexForRowAtIndexPath(indexPath);
    return index ? currentEntries()[*index] : nullptr;
}

// The search.

void PeopleListViewController::filterEntriesForSearchText(std::string_view text)
{
    m_qualifiedEntries.clear();
    // An empty text leaves the results empty, so a cleared search bar shows no rows until the
    // search ends.
    if (!text.empty()) {
        // The search text is folded once for all the names, not once for each.
        auto needle = fnd::unicode::foldedForSearch(text);
        // copy_if keeps the order of the entries, so the result sections follow the same
        // first-appearance order, limited to the letters that still match.
        std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(m_qualifiedEntries),
            [&](auto& record) { return fnd::unicode::foldedForSearch(record->compositeName()).find(needle) != std::string::npos; });
    }
    RebuildIndex(true);
}

void PeopleListViewController::searchDisplayControllerDidBeginSearch(ui::SearchDisplayController&)
{
    fnd::Log::write("searchDisplayControllerDidBeginSearch");
}

bool PeopleListViewController::shouldReloadTableForSearchString(ui::SearchDisplayController&, const std::string& searchString)
{
    filterEntriesForSearchText(searchString);
    return true;
}

bool PeopleListViewController::shouldReloadTableForSearchScope(ui::SearchDisplayController&, int)
{
    filterEntriesForSearchText(m_searchBar ? m_searchBar->text() : std::string());
    return true;
}

void PeopleListViewController::searchDisplayControllerDidEndSearch(ui::SearchDisplayController&)
{
    // The flag is cleared before refreshData, so it rebuilds the full index instead of the
    // results.
    m_showsQualifiedEntries = false;
    refreshData();
}

// The table.

int PeopleListViewController::numberOfSectionsInTableView(ui::TableView&)
{
    return int(m_indexLetters.size());
}

int PeopleListViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    if (section < 0 || size_t(section) >= m_indexLetters.size())
        return 0;
    return int(m_positionsByLetter.find(m_indexLetters[size_t(section)])->second.size());
}

std::optional<std::string> PeopleListViewController::titleForHeaderInSection(ui::TableView&, int section)
{
    if (section < 0 || size_t(section) >= m_indexLetters.size())
        return std::nullopt;
    return m_indexLetters[size_t(section)];
}

std::vector<std::string> PeopleListViewController::sectionIndexTitlesForTableView(ui::TableView&)
{
    return m_indexLetters;
}

std::optional<double> PeopleListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return rowHeight;
}

gfx::Color PeopleListViewController::labelColorForType(const std::optional<std::string>& type)
{
    // The comparisons are exact, so "Mobile", any other type, or no type at all falls through to
    // the blue default.
    if (type == "iPhone")
        return { 1.0, 0.8, 10.0 / 255, 1 };
    if (type == "mobile")
        return { 45.0 / 255, 242.0 / 255, 140.0 / 255, 1 };
    if (type == "work")
        return { 0.792, 0.197, 0.219, 1 };
    return { 45.0 / 255, 65.0 / 255, 239.0 / 255, 1 };
}

std::shared_ptr<ui::TableViewCell> PeopleListViewController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(cellIdentifier);
    // Only a new cell gets the fonts and the hidden text colour; a reused cell already has them.
    if (!cell) {
        cell = TDBadgedCell::create(ui::TableViewCellStyle::Subtitle, std::string(cellIdentifier));
        cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
        cell->detailTextLabel()->setFont(gfx::Font::systemFont(phoneFontSize));
        cell->textLabel()->setFont(gfx::Font::boldSystemFont(nameFontSize));
        cell->textLabel()->setTextColor(hiddenTextColor);
    }
    if (auto record = recordForRowAtIndexPath(indexPath))
        fillCell(*cell, *record);
    return cell;
}

void PeopleListViewController::fillCell(ui::TableViewCell& cell, const KPhoneNumber& record) const
{
    auto* badgedCell = dynamic_cast<TDBadgedCell*>(&cell);
    // A cell that is not a TDBadgedCell is returned unfilled.
    if (!badgedCell)
        return;
    auto font = gfx::Font::boldSystemFont(nameFontSize);
    auto& label = *badgedCell->multipartLabel();
    auto& first = record.firstName();
    auto& last = record.lastName();
    if (first && last) {
        // Every call replaces the parts, because a reused cell may have held one part before. With
        // both names, the parts are the first name, a blank and the last name.
        label.updateNumberOfLabels(3);
        label.setTextAndFontAndColorForLabel(*first, font, firstNameColor, 0);
        label.setTextAndFontAndColorForLabel(" ", font, separatorColor, 1);
        label.setTextAndFontAndColorForLabel(*last, font, lastNameColor, 2);
        cell.textLabel()->setText(fnd::format("%@ %@", *first, *last));
    } else {
        label.updateNumberOfLabels(1);
        // Without any name, the organisation, or else the name the index uses ("Unknown").
        auto name = first ? *first : last ? *last : record.organization().value_or(record.compositeName());
        label.setTextAndFontAndColorForLabel(name, font, first ? firstNameColor : lastNameColor, 0);
        cell.textLabel()->setText(std::move(name));
    }

    cell.imageView()->setImage(record.iconImage());
    cell.detailTextLabel()->setText(record.phone().value_or(""));
    badgedCell->setBadgeString(record.type());
    badgedCell->setBadgeColor(labelColorForType(record.type()));
    badgedCell->setShowShadow(false);
    cell.setNeedsLayout();
}

// Picking.

std::string PeopleListViewController::NextImageAvailable() const
{
    // A board controller decides the name when there is one; otherwise the picture's own file is
    // the only name known to be in use.
    if (auto board = boardController())
        return board->NextImageAvailable();
    std::set<std::string, std::less<>> namesInUse;
    if (m_touchImage && m_touchImage->imageName())
        namesInUse.insert(*m_touchImage->imageName());
    return BoardFile::nextImageAvailable(namesInUse);
}

std::shared_ptr<BoardController> PeopleListViewController::boardController() const
{
    // The picture's own board comes first, then the application's main view controller.
    if (m_touchImage) {
        if (auto board = m_touchImage->boardController())
            return board;
    }
    auto application = BrenzoAppDelegate::delegate();
    return application ? application->viewController() : nullptr;
}

void PeopleListViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    // protect keeps this screen alive while pick dismisses it.
    auto protect = sharedAs<PeopleListViewController>();
    auto index = entryIndexForRowAtIndexPath(indexPath);
    // The row's position is compared with m_selectedIndex within the current list, which during a
    // search is the list of results. The entry already chosen is not picked again, but the row is
    // still deselected.
    if (index && int64_t(*index) != m_selectedIndex)
        pick(*currentEntries()[*index]);
    table.deselectRowAtIndexPath(indexPath, true);
}

void PeopleListViewController::pick(const KPhoneNumber& record)
{
    auto fileName = NextImageAvailable();
    auto photo = record.image();
    // A contact without a photo gets the bundled stock photo.
    if (!photo)
        photo = ui::BundleImages::imageNamed(KPhoneNumber::stockPhotoName);
    auto phone = withoutBlanks(record.phone().value_or(""));

    if (auto delegate = m_delegate.lock()) {
        // "Last First" when the record has both names, as the one-line name has them.
        delegate->peopleListViewControllerPhotoSelectedIndexWithNameWithPhoneWithReference(*this, photo, m_selectedIndex, record.compositeName(),
            phone, m_reference);
    } else if (m_touchImage) {
        fillTouchImage(record, photo, fileName, phone);
    }
    dismissViewController(true);
}

void PeopleListViewController::fillTouchImage(const KPhoneNumber& record, const fnd::Ref<gfx::Image>& photo, const std::string& fileName,
    const std::string& phone)
{
    // A picture that names a file which was never written would vanish at the next launch.
    if (!photo || !BoardFile::writePictureOrAlert(*photo, fileName))
        return;
    auto& picture = *m_touchImage;
    picture.setImage(photo);
    picture.setImageName(fileName);
    picture.setKind(TouchImageView::Kind::Phone);
    // "tel:" plus the number without blanks, for example "tel:5551234567".
    picture.setParameters("tel:" + phone);
    picture.setBadgeString(record.type());
    picture.setBadgeColor(labelColorForType(record.type()));
    picture.setTitle(record.compositeName());
    // 0 when the record has no contact.
    picture.setId(record.contact() ? record.contact()->recordId() : 0);
    // Laid out after every setter, so the layout uses the new photo, badge and title.
    picture.layoutSubviews();
    if (auto board = boardController())
        board->saveXML();
}

void PeopleListViewController::deleteButton(const fnd::Id&)
{
    auto protect = sharedAs<PeopleListViewController>();
    // Opened without a picture (from the board's edit tool bar), there is nothing to reset.
    if (m_touchImage) {
        // Uses the same layout-then-save steps as fillTouchImage, so the reset is written to the
        // board as well.
        m_touchImage->setDefault();
        m_touchImage->layoutSubviews();
        if (auto board = boardController())
            board->saveXML();
    }
    dismissViewController(true);
}
