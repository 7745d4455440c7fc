/*
 * Tests how favourite sharers per share type are read, filtered, stored and reordered in user
 * defaults, and how sharer credentials and logout behave. Each test builds a SharingEnvironment,
 * which supplies the configurator. OfferedServicesBundle sets which sharer ids count as offered,
 * and lists under SHKExcluded hide sharers from the answer. With the application's configurator,
 * lists are written under BRENZO_FAVS_ keys and pushing changes nothing. With
 * AutoOrderingConfigurator, lists go under SHK_FAVS_ keys and a push moves a sharer to the front.
 */
#include "SharingTestEnvironment.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "sharing/core/KeychainStore.h"
#include "sharing/ui/SHK.h"

#include <gtest/gtest.h>

using brenzo::testing::OfferedServicesBundle;
using brenzo::testing::RegisteredTestSharer;
using brenzo::testing::SharingEnvironment;
using brenzo::testing::TestSharerClass;
using Ids = std::vector<std::string>;

namespace {

// Builds a string array in the same shape as the favourites and exclusion lists kept in the
// defaults.
fnd::Ref<fnd::Array> arrayOf(const Ids& ids)
{
    std::vector<fnd::Id> objects;
    for (auto& id : ids)
        objects.push_back(fnd::String::create(id));
    return fnd::Array::create(std::move(objects));
}

fnd::Ref<fnd::UserDefaults> defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// What is stored under the key: the strings of the array, or nothing.
std::optional<Ids> stored(std::string_view key)
{
    // Each element is read back through its description, so an element that is not a string still
    // shows up as text here.
    auto array = defaults()->arrayForKey(key);
    if (!array)
        return std::nullopt;
    Ids ids;
    for (auto& object : *array)
        ids.push_back(fnd::descriptionOf(object));
    return ids;
}

// Gives P, Q, R as the URL defaults. With this configurator, pushing reorders the stored list and
// the keys carry the SHK_FAVS_ prefix.
class AutoOrderingConfigurator : public DefaultSHKConfigurator {
public:
    std::vector<std::string> defaultFavoriteURLSharers() const override { return { "P", "Q", "R" }; }
};

}

TEST(SHKFavoritesTests, ApplicationFavoritesComeFromItsConfigurationAndAreStored)
{
    SharingEnvironment environment;
    // Reading the favourites also writes them, under BRENZO_FAVS_ and never under SHK_FAVS_.
    EXPECT_EQ(SHK::favoriteSharersForType(SHKShareTypeURL), (Ids { "SHKFacebook", "SHKTwitter", "SHKTextMessage" }));
    EXPECT_EQ(stored("BRENZO_FAVS_1"), (Ids { "SHKFacebook", "SHKTwitter", "SHKTextMessage" }));
    EXPECT_EQ(stored("SHK_FAVS_1"), std::nullopt);

    // The default image favourites name a sharer that is not offered: it goes, and the list is stored without it.
    EXPECT_EQ(SHK::favoriteSharersForType(SHKShareTypeImage), (Ids { "SHKMail", "SHKFacebook", "SHKCopy" }));
    EXPECT_EQ(stored("BRENZO_FAVS_3"), (Ids { "SHKMail", "SHKFacebook", "SHKCopy" }));

    // An empty default list is still stored, as an empty array rather than left absent.
    EXPECT_EQ(SHK::favoriteSharersForType(SHKShareTypeUserInfoRequest), Ids {});
    EXPECT_EQ(stored("BRENZO_FAVS_5"), Ids {});
}

TEST(SHKFavoritesTests, FavoritesThatAreNotOfferedOrExcludedGo)
{
    SharingEnvironment environment;
    // Only SHKTextMessage and SHKFacebook are offered, so SHKTwitter drops out of the URL defaults
    // and the shortened list is what gets stored.
    OfferedServicesBundle bundle({ "SHKTextMessage" }, { "SHKFacebook" });
    EXPECT_EQ(SHK::favoriteSharersForType(SHKShareTypeURL), (Ids { "SHKFacebook", "SHKTextMessage" }));
    EXPECT_EQ(stored("BRENZO_FAVS_1"), (Ids { "SHKFacebook", "SHKTextMessage" }));

    // An excluded sharer is left out of the answer but keeps its place in the stored list.
    defaults()->setObjectForKey(arrayOf({ "SHKFacebook" }), "SHKExcluded");
    EXPECT_EQ(SHK::favoriteSharersForType(SHKShareTypeURL), (Ids { "SHKTextMessage" }));
    EXPECT_EQ(stored("BRENZO_FAVS_1"), (Ids { "SHKFacebook", "SHKTextMessage" }));
    // An empty exclusion list hides nothing, so SHKFacebook comes back.
    defaults()->setObjectForKey(arrayOf({}), "SHKExcluded");
    EXPECT_EQ(SHK::favoriteSharersForType(SHKShareTypeURL), (Ids { "SHKFacebook", "SHKTextMessage" }));
}

TEST(SHKFavoritesTests, StoredValuesOfTheWrongTypeCountAsAbsent)
{
    SharingEnvironment environment;
    // A plain string under the favourites key is ignored, and the full defaults are returned.
    defaults()->setObjectForKey(fnd::String::create("SHKFacebook"), "BRENZO_FAVS_1");
    EXPECT_EQ(SHK::favoriteSharersForType(SHKShareTypeURL), (Ids { "SHKFacebook", "SHKTwitter", "SHKTextMessage" }));

    // The number inside the stored array is dropped and SHKMail is kept. A number stored as the
    // exclusion list excludes nothing.
    defaults()->setObjectForKey(fnd::Array::create({ fnd::Number::withInteger(3), fnd::String::create("SHKMail") }), "BRENZO_FAVS_2");
    defaults()->setObjectForKey(fnd::Number::withInteger(1), "SHKExcluded");
    EXPECT_EQ(SHK::favoriteSharersForType(SHKShareTypeText), (Ids { "SHKMail" }));
}

TEST(SHKFavoritesTests, UnreadableOfferedServicesNeitherFilterNorStore)
{
    SharingEnvironment environment;
    {
        // Without a readable offered list, sharersDictionary is null, the defaults are returned
        // unfiltered and nothing is written.
        OfferedServicesBundle withoutList;
        EXPECT_FALSE(SHK::sharersDictionary());
        EXPECT_EQ(SHK::favoriteSharersForType(SHKShareTypeURL), (Ids { "SHKFacebook", "SHKTwitter", "SHKTextMessage" }));
        EXPECT_EQ(stored("BRENZO_FAVS_1"), std::nullopt);

        // Exclusions still filter the answer while the offered list is unreadable, and still
        // nothing is stored.
        defaults()->setObjectForKey(arrayOf({ "SHKTwitter" }), "SHKExcluded");
        EXPECT_EQ(SHK::favoriteSharersForType(SHKShareTypeURL), (Ids { "SHKFacebook", "SHKTextMessage" }));
        EXPECT_EQ(stored("BRENZO_FAVS_1"), std::nullopt);
    }
    // Once the list can be read again the defaults are still there to be filtered.
    OfferedServicesBundle bundle({}, { "SHKFacebook", "SHKTwitter", "SHKTextMessage" });
    EXPECT_EQ(SHK::favoriteSharersForType(SHKShareTypeURL), (Ids { "SHKFacebook", "SHKTextMessage" }));
    // SHKTwitter is still excluded from earlier, so it is missing from the answer but kept in the
    // stored list.
    EXPECT_EQ(stored("BRENZO_FAVS_1"), (Ids { "SHKFacebook", "SHKTwitter", "SHKTextMessage" }));
}

TEST(SHKFavoritesTests, PushingReordersOnlyWhenConfiguredTo)
{
    {
        // Under the application's configuration a push does nothing, not even storing the
        // defaults.
        SharingEnvironment application;
        SHK::pushOnFavoritesForType("SHKTextMessage", SHKShareTypeURL);
        EXPECT_EQ(stored("BRENZO_FAVS_1"), std::nullopt);
    }

    SharingEnvironment environment(std::make_shared<AutoOrderingConfigurator>());
    OfferedServicesBundle bundle({ "P", "Q" }, { "R", "S", "T" });
    // Nothing is stored yet, so S goes in front of the defaults P, Q, R and the list is cut to
    // three: S, P, Q. R is dropped.
    SHK::pushOnFavoritesForType("S", SHKShareTypeURL);
    EXPECT_EQ(stored("SHK_FAVS_1"), (Ids { "S", "P", "Q" }));

    SHK::setFavoritesForType({ "P", "Q", "R" }, SHKShareTypeURL);
    // Q is already listed, so it moves to the front rather than appearing twice.
    SHK::pushOnFavoritesForType("Q", SHKShareTypeURL);
    EXPECT_EQ(stored("SHK_FAVS_1"), (Ids { "Q", "P", "R" }));

    defaults()->setObjectForKey(arrayOf({ "T" }), "SHKExcluded");
    // Pushing an excluded sharer leaves the stored list as it was.
    SHK::pushOnFavoritesForType("T", SHKShareTypeURL);
    EXPECT_EQ(stored("SHK_FAVS_1"), (Ids { "Q", "P", "R" }));

    // Excluded favourites keep their places and do not count towards the three shown.
    defaults()->setObjectForKey(arrayOf({ "P" }), "SHKExcluded");
    // P is excluded and does not count towards three, so the list S, Q, P, R keeps four entries.
    SHK::pushOnFavoritesForType("S", SHKShareTypeURL);
    EXPECT_EQ(stored("SHK_FAVS_1"), (Ids { "S", "Q", "P", "R" }));
    EXPECT_EQ(SHK::favoriteSharersForType(SHKShareTypeURL), (Ids { "S", "Q", "R" }));
    defaults()->setObjectForKey(arrayOf({ "T" }), "SHKExcluded");
    // Now P counts again. R moves to the front, giving R, S, Q, P, and the cut to three drops P.
    SHK::pushOnFavoritesForType("R", SHKShareTypeURL);
    EXPECT_EQ(stored("SHK_FAVS_1"), (Ids { "R", "S", "Q" }));

    // Favourites of other types start from their own defaults.
    SHK::pushOnFavoritesForType("S", SHKShareTypeText);
    EXPECT_EQ(stored("SHK_FAVS_2"), (Ids { "S" }));
}

TEST(SHKFavoritesTests, UserExclusionsLiveUnderTheFavoritesPrefix)
{
    SharingEnvironment environment;
    // Null until exclusions have been set.
    EXPECT_FALSE(SHK::getUserExclusions());
    SHK::setUserExclusions(arrayOf({ "SHKFacebook" }));
    // Stored under the favourites prefix, a key apart from SHKExcluded, which the filtering tests
    // use.
    EXPECT_TRUE(fnd::isEqual(defaults()->objectForKey("BRENZO_FAVS_Exclusions"), arrayOf({ "SHKFacebook" })));
    EXPECT_TRUE(fnd::isEqual(SHK::getUserExclusions(), arrayOf({ "SHKFacebook" })));
}

TEST(SHKFavoritesTests, OfferedServicesOfTheApplication)
{
    SharingEnvironment environment;
    // The actions come back in their configured order.
    EXPECT_EQ(SHK::offeredSharerIds("actions"), (Ids { "SHKMail", "SHKTextMessage", "SHKCopy", "SHKPrint", "SHKSafari", "SHKPhotoAlbum", "SHKLogout" }));
    auto services = SHK::offeredSharerIds("services");
    EXPECT_EQ(services.size(), 10u);
    EXPECT_NE(std::find(services.begin(), services.end(), "SHKTwitter"), services.end());
    // An unknown category yields an empty list.
    EXPECT_EQ(SHK::offeredSharerIds("other"), Ids {});
}

TEST(SHKCredentialsTests, CredentialsLiveUnderThePrefixedSharerId)
{
    SharingEnvironment environment;
    SHK::setAuthValueForKeyForSharer("joe", "username", "SHKTwitter");
    // The keychain service is SHK_AUTH_ followed by the sharer id, and the key is the account.
    EXPECT_EQ(KeychainStore::passwordForServiceAccount("SHK_AUTH_SHKTwitter", "username"), "joe");
    EXPECT_EQ(SHK::getAuthValueForKeyForSharer("username", "SHKTwitter"), "joe");
    EXPECT_EQ(SHK::getAuthValueForKeyForSharer("username", "SHKFacebook"), std::nullopt);

    SHK::setAuthValueForKeyForSharer("ann", "username", "SHKTwitter");
    // Setting nullopt leaves the earlier value in place instead of removing it.
    SHK::setAuthValueForKeyForSharer(std::nullopt, "username", "SHKTwitter");
    EXPECT_EQ(SHK::getAuthValueForKeyForSharer("username", "SHKTwitter"), "ann");

    SHK::removeAuthValueForKeyForSharer("username", "SHKTwitter");
    EXPECT_EQ(SHK::getAuthValueForKeyForSharer("username", "SHKTwitter"), std::nullopt);
    // Removing a value that is already gone is expected to pass quietly.
    SHK::removeAuthValueForKeyForSharer("username", "SHKTwitter");
}

TEST(SHKCredentialsTests, LogoutOfAllVisitsTheOfferedServicesInOrder)
{
    SharingEnvironment environment;
    OfferedServicesBundle bundle({ "TestAction" }, { "TestSecond", "TestMissing", "TestFirst" });
    RegisteredTestSharer action("TestAction");
    RegisteredTestSharer first("TestFirst");
    RegisteredTestSharer second("TestSecond");
    // The log is shared by all test sharer classes, so it is cleared before counting.
    TestSharerClass::logoutLog().clear();

    SHK::logoutOfAll();
    // Services are visited in the listed order. TestMissing has no registered sharer and is
    // skipped, and the action is not logged out.
    EXPECT_EQ(TestSharerClass::logoutLog(), (Ids { "TestSecond", "TestFirst" }));
    EXPECT_EQ(action->logoutCount(), 0);

    // Logging out of one service by id also works for an action, and an unregistered id does
    // nothing.
    SHK::logoutOfService("TestAction");
    SHK::logoutOfService("TestMissing");
    EXPECT_EQ(action->logoutCount(), 1);
    // The single logout of TestFirst comes from logoutOfAll, because logoutOfService never named
    // it.
    EXPECT_EQ(first->logoutCount(), 1);
}

TEST(SHKCredentialsTests, LogoutOfAllWithoutOfferedServicesDoesNothing)
{
    SharingEnvironment environment;
    // Without an offered list, logoutOfAll visits nothing, even though a sharer is registered.
    OfferedServicesBundle withoutList;
    RegisteredTestSharer service("TestService");
    SHK::logoutOfAll();
    EXPECT_EQ(service->logoutCount(), 0);
}
