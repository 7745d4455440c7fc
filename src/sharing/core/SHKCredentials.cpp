/*
 * Keeps sharer logins in the keychain under the service "<authPrefix><sharer id>", with the field
 * key as the account, and logs sharers out through their registered classes.
 */
#include "sharing/core/SHKCredentials.h"

#include "platform/foundation/Format.h"
#include "sharing/core/KeychainStore.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/core/SHKOfferedServices.h"
#include "sharing/core/SHKSharerMetaclass.h"

namespace {

std::string keychainService(std::string_view sharerId)
{
    // The prefix is read on every call, so a different configured authPrefix reads and writes a
    // separate set of keychain items.
    return fnd::format("%@%@", SHKConfiguration::current().authPrefix(), sharerId);
}

}

std::optional<std::string> SHKCredentials::valueForKey(std::string_view key, std::string_view sharerId)
{
    return KeychainStore::passwordForServiceAccount(keychainService(sharerId), key);
}

bool SHKCredentials::setValueForKey(std::optional<std::string_view> value, std::string_view key, std::string_view sharerId)
{
    return KeychainStore::setPasswordForServiceAccount(value, keychainService(sharerId), key);
}

void SHKCredentials::removeValueForKey(std::string_view key, std::string_view sharerId)
{
    KeychainStore::deletePasswordForServiceAccount(keychainService(sharerId), key);
}

void SHKCredentials::logoutOfAll()
{
    // Only ids listed under "services" are logged out, in their listed order.
    for (auto& sharerId : SHKOfferedServices::sharerIds("services"))
        logoutOfService(sharerId);
}

void SHKCredentials::logoutOfService(std::string_view sharerId)
{
    if (auto sharerClass = SHKSharerMetaclass::named(sharerId))
        sharerClass->logout();
}
