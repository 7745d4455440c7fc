/*
 * Lists the places near the device for the Foursquare sharer to check in at. Appearing starts
 * location monitoring, and the first fix loads venues; the search bar loads them again with a
 * trimmed query. Results go to the search table while the search display is active, otherwise to
 * the main table, and one set of table methods serves both through venuesFor. Picking a row hands
 * the venue and location to the sharer and replaces this form with the check-in form; disappearing
 * stops monitoring and forgets the location.
 */
#include "services/foursquare/SHKFoursquareV2VenuesForm.h"

#include "platform/foundation/Array.h"
#include "platform/location/LocationManager.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "services/foursquare/SHKFoursquareV2.h"
#include "services/foursquare/SHKFoursquareV2Error.h"
#include "services/foursquare/SHKFoursquareV2Request.h"
#include "services/foursquare/SHKFoursquareV2Venue.h"
#include "sharing/core/SHKLocalizedText.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKActivityIndicator.h"

namespace {

// Trims ASCII whitespace from both ends; a blank text gives no query. For example "  cafe\n"
// becomes "cafe", and "   " gives nullopt.
std::optional<std::string> trimmedQuery(std::string_view text)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    return std::string(text);
}

}

std::shared_ptr<SHKFoursquareV2VenuesForm> SHKFoursquareV2VenuesForm::create(const std::shared_ptr<SHKFoursquareV2>& delegate)
{
    auto form = std::make_shared<SHKFoursquareV2VenuesForm>();
    form->m_delegate = delegate;
    form->setTitle(SHKLocalizedText("Nearby Places"));
    // The Cancel button's action is bound to the form's raw pointer.
    form->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::createWithBarButtonSystemItem(ui::BarButtonSystemItem::Cancel,
        ui::Action::to(form.get(), "cancel", &SHKFoursquareV2VenuesForm::cancel)));
    return form;
}

SHKFoursquareV2VenuesForm::SHKFoursquareV2VenuesForm()
    : TableViewController(ui::TableViewStyle::Plain)
{
}

SHKFoursquareV2VenuesForm::~SHKFoursquareV2VenuesForm()
{
    // The manager's delegate is cleared so it holds no pointer to this form.
    if (m_locationManager)
        m_locationManager->setDelegate(nullptr);
}

void SHKFoursquareV2VenuesForm::viewDidLoad()
{
    TableViewController::viewDidLoad();
    auto self = sharedAs<SHKFoursquareV2VenuesForm>();
    m_searchBar = ui::SearchBar::create();
    m_searchBar->setPlaceholder(SHKLocalizedText("Search places"));
    // The form serves as the search bar's delegate and as the search display's delegate, data
    // source and results delegate, so its table methods answer for the results table too.
    m_searchBar->setDelegate(self);
    m_searchBar->sizeToFit();
    tableView()->setTableHeaderView(m_searchBar);
    m_searchDisplayController = ui::SearchDisplayController::create(m_searchBar, self);
    m_searchDisplayController->setDelegate(self);
    m_searchDisplayController->setSearchResultsDataSource(self);
    m_searchDisplayController->setSearchResultsDelegate(self);
}

void SHKFoursquareV2VenuesForm::viewDidAppear(bool animated)
{
    TableViewController::viewDidAppear(animated);
    startMonitoringLocation();
}

void SHKFoursquareV2VenuesForm::viewDidDisappear(bool animated)
{
    TableViewController::viewDidDisappear(animated);
    stopMonitoringLocation();
}

void SHKFoursquareV2VenuesForm::startMonitoringLocation()
{
    // A new manager is made on every appearance, asking for the best accuracy.
    m_locationManager = loc::LocationManager::create();
    m_locationManager->setDesiredAccuracy(loc::LocationManager::accuracyBest);
    m_locationManager->setDelegate(sharedAs<SHKFoursquareV2VenuesForm>());
    // The chosen mode is remembered so that stopMonitoringLocation calls the matching stop.
    m_monitorsSignificantChanges = loc::LocationManager::significantLocationChangeMonitoringAvailable();
    if (m_monitorsSignificantChanges)
        m_locationManager->startMonitoringSignificantLocationChanges();
    else
        m_locationManager->startUpdatingLocation();
    // The indicator shows only while no location is known; after a stop the location is cleared,
    // so it shows again on the next appearance.
    if (!m_location)
        SHKActivityIndicator::currentIndicator().displayActivity(SHKLocalizedText("Determine your location..."));
}

void SHKFoursquareV2VenuesForm::stopMonitoringLocation()
{
    if (m_locationManager) {
        if (m_monitorsSignificantChanges)
            m_locationManager->stopMonitoringSignificantLocationChanges();
        else
            m_locationManager->stopUpdatingLocation();
        m_locationManager->setDelegate(nullptr);
        m_locationManager = nullptr;
    }
    // The location is forgotten even when no manager was running.
    m_location = std::nullopt;
}

void SHKFoursquareV2VenuesForm::locationManagerDidUpdateToLocation(loc::LocationManager&, const loc::Location& newLocation,
    const std::optional<loc::Location>& oldLocation)
{
    m_location = newLocation;
    // Only the first update (no old location) starts a load; later updates just refresh m_location
    // for the next search and for the check-in.
    if (!oldLocation)
        startloadingVenues();
}

void SHKFoursquareV2VenuesForm::searchBarSearchButtonClicked(ui::SearchBar& bar)
{
    // A blank search clears m_query and loads nothing, so later loads search without a query.
    m_query = trimmedQuery(bar.text());
    if (m_query)
        startloadingVenues();
}

void SHKFoursquareV2VenuesForm::startloadingVenues()
{
    SHKActivityIndicator::currentIndicator().displayActivity(SHKLocalizedText("Searching places..."));
    auto sharer = delegate();
    // The new request replaces m_request; without a sharer an empty token is sent.
    m_request = SHKFoursquareV2Request::requestVenuesSearch(m_location, m_query, sharedAs<SHKFoursquareV2VenuesForm>(),
        &SHKFoursquareV2VenuesForm::finishLoadingVenues, sharer ? sharer->accessToken().value_or("") : std::string(), true);
}

void SHKFoursquareV2VenuesForm::finishLoadingVenues(SHKRequest& finished)
{
    auto protect = sharedAs<SHKFoursquareV2VenuesForm>();
    auto& request = static_cast<SHKFoursquareV2Request&>(finished);
    SHKActivityIndicator::currentIndicator().hide();
    // The main list is cleared on every finish, so a failed load or a search result leaves it
    // empty.
    m_venues = std::nullopt;
    if (request.success()) {
        Venues venues;
        auto response = request.getFoursquareResponse();
        auto list = response ? response->objectForKeyAs<fnd::Array>("venues") : nullptr;
        // Entries that are not dictionaries are skipped, and a missing "venues" array gives an
        // empty list.
        for (size_t index = 0; list && index < list->count(); ++index) {
            if (auto entry = list->objectAtIndexAs<fnd::Dictionary>(index))
                venues.push_back(SHKFoursquareV2Venue::venueFromDictionary(*entry));
        }
        // The target table is chosen by whether the search display is active when the reply
        // arrives, not when the request was made.
        if (m_searchDisplayController && m_searchDisplayController->isActive()) {
            m_filteredVenues = std::move(venues);
            m_searchDisplayController->searchResultsTableView()->reloadData();
        } else {
            m_venues = std::move(venues);
            tableView()->reloadData();
        }
    } else if (auto sharer = delegate()) {
        auto error = request.getFoursquareError();
        // The failure goes to the sharer, asking for a relogin only when the error calls for one.
        sharer->sendDidFailWithErrorShouldRelogin(error, error && SHKFoursquareV2Error::getFoursquareRelogin(*error));
    }
    m_request = nullptr;
}

const std::optional<SHKFoursquareV2VenuesForm::Venues>& SHKFoursquareV2VenuesForm::venuesFor(const ui::TableView& table) const
{
    // The results table is recognised by identity; any other table reads the main list.
    bool isResults = m_searchDisplayController && m_searchDisplayController->searchResultsTableView().get() == &table;
    return isResults ? m_filteredVenues : m_venues;
}

int SHKFoursquareV2VenuesForm::numberOfSectionsInTableView(ui::TableView& table)
{
    // No list means no section; an empty list gives one section with zero rows.
    return venuesFor(table) ? 1 : 0;
}

int SHKFoursquareV2VenuesForm::numberOfRowsInSection(ui::TableView& table, int)
{
    auto& venues = venuesFor(table);
    return venues ? static_cast<int>(venues->size()) : 0;
}

std::shared_ptr<ui::TableViewCell> SHKFoursquareV2VenuesForm::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    // Cells are reused by cellIdentifier; a new one has the subtitle style and a disclosure
    // indicator.
    auto cell = table.dequeueReusableCellWithIdentifier(cellIdentifier);
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Subtitle, std::string(cellIdentifier));
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    }
    auto& venues = venuesFor(table);
    // Rows outside the list keep whatever text the reused cell had.
    if (venues && indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < venues->size()) {
        auto& venue = (*venues)[indexPath.row];
        cell->textLabel()->setText(venue->name.value_or(""));
        cell->detailTextLabel()->setText(venue->address.value_or(""));
    }
    return cell;
}

void SHKFoursquareV2VenuesForm::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto protect = sharedAs<SHKFoursquareV2VenuesForm>();
    auto& venues = venuesFor(table);
    auto sharer = delegate();
    // A gone sharer, no list or a row outside the list ignores the tap.
    if (!sharer || !venues || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= venues->size())
        return;
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(false);
    sharer->setVenue((*venues)[indexPath.row]);
    // Venue and location are set before the check-in form opens, since the check-in request reads
    // both from the sharer.
    sharer->setLocation(m_location);
    sharer->showFoursquareV2CheckInForm();
}

void SHKFoursquareV2VenuesForm::cancel()
{
    auto protect = sharedAs<SHKFoursquareV2VenuesForm>();
    // The whole sharer view is dismissed before the sharer is told of the cancel.
    SHK::currentHelper().hideCurrentViewControllerAnimated(true);
    if (auto sharer = delegate())
        sharer->sendDidCancel();
}
