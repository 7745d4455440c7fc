#include "sharing/core/SHKFavorites.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/UserDefaults.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKOfferedServices.h"
#include "sharing/core/SHKSharerIds.h"

#include <algorithm>
#include <optional>

namespace {

fnd::Ref<fnd::UserDefaults> userDefaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

std::string favoritesKey(SHKShareType type)
{
    return fnd::format("%@%i", SHKConfiguration::current().favsPrefixKey(), static_cast<int32_t>(type));
}

std::string userExclusionsKey()
{
    return fnd::format("%@Exclusions", SHKConfiguration::current().favsPrefixKey());
}

std::optional<std::vector<std::string>> storedSharerIds(std::string_view key)
{
    auto stored = userDefaults()->arrayForKey(key);
    if (!stored)
        return std::nullopt;
    return SHKSharerIdsFromArray(stored);
}

void storeSharerIds(const std::vector<std::string>& ids, std::string_view key)
{
    userDefaults()->setObjectForKey(SHKArrayFromSharerIds(ids), key);
}

std::vector<std::string> defaultFavoritesForType(SHKShareType type)
{
    auto& configuration = SHKConfiguration::current();
    switch (type) {
    case SHKShareTypeURL:
        return configuration.defaultFavoriteURLSharers();
    case SHKShareTypeText:
        return configuration.defaultFavoriteTextSharers();
    case SHKShareTypeImage:
        return configuration.defaultFavoriteImageSharers();
    case SHKShareTypeFile:
        return configuration.defaultFavoriteFileSharers();
    default:
        return {};
    }
}

bool contains(const std::vector<std::string>& ids, std::string_view id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Removes the ids the predicate picks; answers whether any went.
template<typename Predicate>
bool removeIds(std::vector<std::string>& ids, Predicate&& predicate)
{
    return std::erase_if(ids, std::forward<Predicate>(predicate)) > 0;
}

// The stored favourites of the type (the configured defaults, stored, when there are none) less
// the ids the offered services do not name. Excluded ids stay in the stored list, in their places,
// so that a sharer switched off and on again comes back where it was.
std::vector<std::string> storedFavoritesForType(SHKShareType type)
{
    auto key = favoritesKey(type);
    auto offered = SHKOfferedServices::allSharerIds();
    // Without the offered services the list cannot be checked: store nothing, so that nothing is
    // lost until they can be read again.
    auto favorites = storedSharerIds(key);
    if (!favorites) {
        favorites = defaultFavoritesForType(type);
        if (offered)
            storeSharerIds(*favorites, key);
    }

    if (offered && removeIds(*favorites, [&](auto& id) { return !offered->contains(id); }))
        storeSharerIds(*favorites, key);
    return *favorites;
}

}

std::vector<std::string> SHKFavorites::sharersForType(SHKShareType type)
{
    auto favorites = storedFavoritesForType(type);
    if (auto excluded = storedSharerIds(excludedSharersKey))
        removeIds(favorites, [&](auto& id) { return contains(*excluded, id); });
    return favorites;
}

void SHKFavorites::pushSharerForType(std::string_view sharerId, SHKShareType type)
{
    if (!SHKConfiguration::current().autoOrderFavoriteSharers())
        return;
    auto excluded = excludedSharerIds();
    if (contains(excluded, sharerId))
        return;
    auto favorites = storedFavoritesForType(type);
    removeIds(favorites, [&](auto& id) { return id == sharerId; });
    favorites.insert(favorites.begin(), std::string(sharerId));
    // At most "maxFavCount" shown; excluded ids before the cut keep their places.
    size_t maximum = static_cast<size_t>(std::max<int64_t>(SHKConfiguration::current().maxFavCount(), 0));
    size_t shown = 0;
    auto cut = std::find_if(favorites.begin(), favorites.end(), [&](auto& id) {
        if (contains(excluded, id))
            return false;
        return shown++ == maximum;
    });
    favorites.erase(cut, favorites.end());
    setSharersForType(favorites, type);
}

void SHKFavorites::setSharersForType(const std::vector<std::string>& sharerIds, SHKShareType type)
{
    storeSharerIds(sharerIds, favoritesKey(type));
}

std::vector<std::string> SHKFavorites::excludedSharerIds()
{
    return storedSharerIds(excludedSharersKey).value_or(std::vector<std::string>());
}

void SHKFavorites::setExcludedSharerIds(const std::vector<std::string>& sharerIds)
{
    storeSharerIds(sharerIds, excludedSharersKey);
    userDefaults()->synchronize();
}

fnd::Id SHKFavorites::userExclusions()
{
    return userDefaults()->objectForKey(userExclusionsKey());
}

void SHKFavorites::setUserExclusions(const fnd::Id& exclusions)
{
    userDefaults()->setObjectForKey(exclusions, userExclusionsKey());
}
