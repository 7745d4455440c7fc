#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/Format.h"
#include "sharing/core/SHKCredentials.h"
#include "sharing/core/SHKFavorites.h"
#include "sharing/core/SHKItem.h"
#include "sharing/core/SHKOfferedServices.h"
#include "sharing/core/SHKOfflineQueue.h"
#include "sharing/ui/SHKPresenter.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sharing helper: the one front of the framework's services, each of which lives in a class of
// its own that the helper forwards to. Its one instance presents the sharing screens (SHKPresenter);
// its class-level services keep the favourite sharers per share type and the user's exclusions
// (SHKFavorites) among the offered services (SHKOfferedServices), credentials per sharer in the
// keychain (SHKCredentials) and shares stored while offline (SHKOfflineQueue, replayed by
// SHKOfflineSharer), and make the framework's errors and network test.
class SHK {
public:
    static constexpr std::string_view errorDomain = "sharing";
    static constexpr std::string_view excludedSharersKey = SHKFavorites::excludedSharersKey;
    static constexpr std::string_view offlineQueueListName = SHKOfflineQueue::listName;
    static constexpr std::string_view hideCurrentViewFinishedNotification = SHKPresenter::hideCurrentViewFinishedNotification;
    static constexpr double pendingViewDelay = SHKPresenter::pendingViewDelay;

    static SHK& currentHelper();

    // Presentation.
    static void setRootViewController(const std::shared_ptr<ui::ViewController>& controller) { currentHelper().m_presenter.setRootViewController(controller); }
    void showViewController(std::shared_ptr<ui::ViewController> controller) { m_presenter.showViewController(std::move(controller)); }
    void hideCurrentViewController() { hideCurrentViewControllerAnimated(true); }
    void hideCurrentViewControllerAnimated(bool animated) { m_presenter.hideCurrentViewControllerAnimated(animated); }
    void viewWasDismissed() { m_presenter.viewWasDismissed(); }
    void showPendingView() { m_presenter.showPendingView(); }
    std::shared_ptr<ui::ViewController> rootViewForCustomUIDisplay() { return m_presenter.rootViewForCustomUIDisplay(); }
    std::shared_ptr<ui::ViewController> getCurrentRootViewController() { return m_presenter.getCurrentRootViewController(); }
    static std::shared_ptr<ui::ViewController> getTopViewController(std::shared_ptr<ui::ViewController> controller) { return SHKPresenter::getTopViewController(std::move(controller)); }
    // What the sharers' mail and text-message composers (SHKMailComposeViewController,
    // SHKMessageComposeViewController) do when they disappear: with nothing presented over the
    // composer, the screen it was has gone.
    static void composerDidDisappear(ui::ViewController& composer);

    static ui::BarStyle barStyle() { return SHKPresenter::barStyle(); }
    static ui::ModalPresentationStyle modalPresentationStyle() { return SHKPresenter::modalPresentationStyle(); }
    static ui::ModalTransitionStyle modalTransitionStyle() { return SHKPresenter::modalTransitionStyle(); }

    const std::shared_ptr<ui::ViewController>& currentView() const { return m_presenter.currentView(); }
    const std::shared_ptr<ui::ViewController>& pendingView() const { return m_presenter.pendingView(); }
    bool isDismissingView() const { return m_presenter.isDismissingView(); }
    std::shared_ptr<ui::ViewController> rootViewController() const { return m_presenter.rootViewController(); }
    std::shared_ptr<ui::ViewController> currentRootViewController() const { return m_presenter.currentRootViewController(); }

    // Favourites and exclusions.
    static std::vector<std::string> favoriteSharersForType(SHKShareType type) { return SHKFavorites::sharersForType(type); }
    static void pushOnFavoritesForType(std::string_view sharerId, SHKShareType type) { SHKFavorites::pushSharerForType(sharerId, type); }
    static void setFavoritesForType(const std::vector<std::string>& sharerIds, SHKShareType type) { SHKFavorites::setSharersForType(sharerIds, type); }
    static fnd::Id getUserExclusions() { return SHKFavorites::userExclusions(); }
    static void setUserExclusions(const fnd::Id& exclusions) { SHKFavorites::setUserExclusions(exclusions); }

    // The offered services.
    static fnd::Ref<fnd::Dictionary> sharersDictionary() { return SHKOfferedServices::dictionary(); }
    static std::vector<std::string> offeredSharerIds(std::string_view key) { return SHKOfferedServices::sharerIds(key); }

    // Credentials.
    static std::optional<std::string> getAuthValueForKeyForSharer(std::string_view key, std::string_view sharerId) { return SHKCredentials::valueForKey(key, sharerId); }
    static bool setAuthValueForKeyForSharer(std::optional<std::string_view> value, std::string_view key, std::string_view sharerId) { return SHKCredentials::setValueForKey(value, key, sharerId); }
    static void removeAuthValueForKeyForSharer(std::string_view key, std::string_view sharerId) { SHKCredentials::removeValueForKey(key, sharerId); }
    static void logoutOfAll() { SHKCredentials::logoutOfAll(); }
    static void logoutOfService(std::string_view sharerId) { SHKCredentials::logoutOfService(sharerId); }

    // The offline queue.
    static std::filesystem::path offlineQueuePath() { return SHKOfflineQueue::path(); }
    static std::filesystem::path offlineQueueListPath() { return SHKOfflineQueue::listPath(); }
    static fnd::Ref<fnd::MutableArray> getOfflineQueueList() { return SHKOfflineQueue::list(); }
    static bool saveOfflineQueueList(const fnd::Ref<fnd::Array>& list) { return SHKOfflineQueue::saveList(list); }
    static size_t removeOrphanedOfflineQueueFiles() { return SHKOfflineQueue::removeOrphanedFiles(); }
    static bool addToOfflineQueueForSharer(const SHKItem& item, std::string_view sharerId) { return SHKOfflineQueue::addForSharer(item, sharerId); }
    static fnd::OperationQueue& offlineQueue() { return SHKOfflineQueue::operationQueue(); }
    // Online, replays every stored share quietly on the offline queue (SHKOfflineSharer) and
    // deletes the list at once; offline, leaves everything stored.
    static void flushOfflineQueue();

    // Errors and the network.
    // An error of domain "sharing", code 1, whose localised description is the formatted text.
    // Text from a service goes in as an argument: SHK::error("%@", reply).
    template<typename... Arguments>
    static fnd::Ref<fnd::Error> error(std::string_view format, const Arguments&... arguments)
    {
        return fnd::Error::withDescription(std::string(errorDomain), 1, fnd::format(format, arguments...));
    }
    // Whether the internet can be reached now.
    static bool connected();

    // Forgets the screens, the root and the cached offered services, so that each test starts afresh.
    static void resetForTesting();

    SHK(const SHK&) = delete;
    SHK& operator=(const SHK&) = delete;

private:
    SHK() = default;

    SHKPresenter m_presenter;
};
