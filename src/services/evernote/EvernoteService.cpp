/*
 * Holds the note service's addresses and this application's key and secret, read from the current
 * configuration, and makes the clients for a login and for one shard's note store.
 */
#include "services/evernote/EvernoteService.h"

#include "sharing/core/SHKConfiguration.h"

EvernoteService EvernoteService::fromConfiguration()
{
    auto& configurator = SHKConfiguration::current();
    return {
        configurator.evernoteUserStoreURL(),
        configurator.evernoteNetStoreURLBase(),
        configurator.evernoteConsumerKey(),
        configurator.evernoteSecret(),
    };
}

std::optional<EDAMAuthenticationResult> EvernoteService::authenticate(const std::string& username, const std::string& password,
    const std::function<void()>& versionRefused) const
{
    auto userStore = EDAMClients::userStore(userStoreURL);
    auto& constants = g_EDAMUserStore_constants;
    // The version check comes first. A refusal calls versionRefused when one is given and returns
    // nullopt without sending the user name or password. Failures of either call propagate as
    // exceptions.
    if (!userStore->checkVersion(std::string(clientName), constants.EDAM_VERSION_MAJOR, constants.EDAM_VERSION_MINOR)) {
        if (versionRefused)
            versionRefused();
        return std::nullopt;
    }
    EDAMAuthenticationResult result;
    userStore->authenticate(result, username, password, consumerKey, consumerSecret);
    return result;
}

std::unique_ptr<EDAMNoteStoreClient> EvernoteService::noteStore(const std::string& shardId) const
{
    // The shard id is appended directly to the base, so base B and id "s12" give "Bs12".
    return EDAMClients::noteStore(noteStoreURLBase + shardId);
}
