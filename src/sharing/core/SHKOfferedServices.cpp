/*
 * Loads the offered-services property list from the main bundle's resources on first use, under a
 * lock, and keeps it in a process-wide holder. sharerIds and allSharerIds both read through
 * dictionary(), so a read that gave nothing is tried again on their next call. resetForTesting
 * clears the holder under the same lock.
 */
#include "sharing/core/SHKOfferedServices.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKSharerIds.h"

#include <mutex>

namespace {

struct OfferedServices {
    std::mutex lock;
    fnd::Ref<fnd::Dictionary> dictionary;
};

OfferedServices& offeredServices()
{
    static auto* services = new OfferedServices; // never destroyed: worker threads may ask during exit
    return *services;
}

}

fnd::Ref<fnd::Dictionary> SHKOfferedServices::dictionary()
{
    auto& services = offeredServices();
    std::lock_guard guard(services.lock);
    // A nil result leaves the field empty, so the next call looks for the file again instead of
    // remembering the failure.
    if (!services.dictionary) {
        auto path = fnd::Bundle::main()->resourcePath() / SHKConfiguration::current().sharersPlistName();
        services.dictionary = fnd::as<fnd::Dictionary>(fnd::PropertyList::readFile(path));
    }
    return services.dictionary;
}

std::vector<std::string> SHKOfferedServices::sharerIds(std::string_view key)
{
    auto offered = dictionary();
    return offered ? SHKSharerIdsFromArray(offered->objectForKeyAs<fnd::Array>(key)) : std::vector<std::string>();
}

std::optional<std::set<std::string, std::less<>>> SHKOfferedServices::allSharerIds()
{
    auto offered = dictionary();
    if (!offered)
        return std::nullopt;
    std::set<std::string, std::less<>> ids;
    // A value that is not an array adds nothing, because SHKSharerIdsFromArray gives an empty list
    // for nil. The set keeps one copy of an id named under both keys.
    offered->forEachEntry([&](const fnd::Id&, const fnd::Id& value, bool&) {
        for (auto& id : SHKSharerIdsFromArray(fnd::as<fnd::Array>(value)))
            ids.insert(id);
    });
    return ids;
}

void SHKOfferedServices::resetForTesting()
{
    auto& services = offeredServices();
    std::lock_guard guard(services.lock);
    services.dictionary = nullptr;
}
