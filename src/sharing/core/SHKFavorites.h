#pragma once

#include "platform/foundation/Object.h"
#include "sharing/core/SHKItem.h"

#include <string>
#include <string_view>
#include <vector>

// The user's favourite sharers per share type and the sharers the user switched off.
//
// Stored in the user defaults: "<favsPrefixKey><share type>" (favourite sharer ids, most favoured
// first), "SHKExcluded" (sharer ids the user switched off) and "<favsPrefixKey>Exclusions".
class SHKFavorites {
public:
    static constexpr std::string_view excludedSharersKey = "SHKExcluded";

    // The favourites of the type: the stored list, else the configured defaults (stored), less the
    // ids that the offered services do not name (stored when changed) and the excluded ids (kept in
    // the stored list, so that a sharer switched on again is back where it was). While the offered
    // services cannot be read nothing is filtered against them and nothing is stored.
    static std::vector<std::string> sharersForType(SHKShareType);
    // Moves the sharer to the front of the type's favourites, keeping at most "maxFavCount" that are
    // not excluded; only when favourites are ordered automatically and the sharer is not excluded.
    static void pushSharerForType(std::string_view sharerId, SHKShareType);
    static void setSharersForType(const std::vector<std::string>& sharerIds, SHKShareType);

    // The ids the user switched off in the share menu ("SHKExcluded").
    static std::vector<std::string> excludedSharerIds();
    static void setExcludedSharerIds(const std::vector<std::string>&);

    // "<favsPrefixKey>Exclusions", as it is stored.
    static fnd::Id userExclusions();
    static void setUserExclusions(const fnd::Id&);

    SHKFavorites() = delete;
};
