/*
 * Tests a keychain that keeps data under a service and an account: adding, replacing, reading and
 * removing items, the numeric status codes, and queries that leave the service or the account
 * open. In-memory instances cover behaviour; KeychainFile tests use a temporary directory to check
 * persistence, owner-only permissions whatever the umask, refusal of foreign files and table
 * layouts, writes from two threads, and a failed write keeping the old value. The SharedKeychain
 * tests run in a TemporaryHome and call setShared(nullptr) before and after, so shared() opens the
 * home's file afresh. Several tests open the database directly with sqlite3 to plant schemas and
 * triggers beneath the keychain.
 */
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/security/Keychain.h"
#include "support/TemporaryDirectory.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

namespace {

using sec::Keychain;
using sec::KeychainQuery;
using sec::KeychainStatus;

fnd::Ref<fnd::Data> bytes(std::string_view text)
{
    return fnd::Data::create(text);
}

// Returns "<nil>" when copyData leaves data null, so an empty item ("") differs from a missing
// one. The status is passed out only when a pointer is given.
std::string read(const Keychain& keychain, const std::string& service, const std::string& account, KeychainStatus* status = nullptr)
{
    fnd::Ref<fnd::Data> data;
    auto result = keychain.copyData({ service, account }, &data);
    if (status)
        *status = result;
    return data ? std::string(data->asStringView()) : "<nil>";
}

mode_t permissionsOf(const std::filesystem::path& path)
{
    struct stat status { };
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // The 07777 mask keeps the permission bits plus setuid, setgid and sticky, so an expected 0600
    // also rules out any extra bits.
    return status.st_mode & 07777;
}

TEST(Keychain, AddsItemsOnceAndReadsThemBack)
{
    auto keychain = Keychain::createInMemory();
    EXPECT_EQ(keychain->add("SHK_AUTH_Twitter", "username", bytes("alice")), KeychainStatus::Success);
    // A second add of an existing pair fails with DuplicateItem and keeps the first value, as the
    // read of "alice" below shows.
    EXPECT_EQ(keychain->add("SHK_AUTH_Twitter", "username", bytes("mallory")), KeychainStatus::DuplicateItem);
    EXPECT_EQ(keychain->add("SHK_AUTH_Twitter", "password", bytes("pässwörd ✓")), KeychainStatus::Success);

    EXPECT_EQ(read(*keychain, "SHK_AUTH_Twitter", "username"), "alice");
    EXPECT_EQ(read(*keychain, "SHK_AUTH_Twitter", "password"), "pässwörd ✓");

    KeychainStatus status;
    EXPECT_EQ(read(*keychain, "SHK_AUTH_Twitter", "accessKey", &status), "<nil>");
    EXPECT_EQ(status, KeychainStatus::ItemNotFound);
    // The codes are checked as numbers too: ItemNotFound is -25300 here, and Param is -50 further
    // down.
    EXPECT_EQ(static_cast<int32_t>(status), -25300);
    EXPECT_EQ(read(*keychain, "SHK_AUTH_Other", "username", &status), "<nil>");
    EXPECT_EQ(status, KeychainStatus::ItemNotFound);
}

TEST(Keychain, KeepsEmptyAndBinaryDataExactly)
{
    auto keychain = Keychain::createInMemory();
    EXPECT_EQ(keychain->add("service", "empty", bytes("")), KeychainStatus::Success);
    // Four bytes, with a NUL inside and 0xff at the end. The explicit length is needed because a C
    // string would stop at the NUL.
    std::string binary("a\0b\xff", 4);
    EXPECT_EQ(keychain->add("service", "binary", bytes(binary)), KeychainStatus::Success);
    KeychainStatus status;
    EXPECT_EQ(read(*keychain, "service", "empty", &status), "");
    EXPECT_EQ(status, KeychainStatus::Success);
    EXPECT_EQ(read(*keychain, "service", "binary"), binary);
    // Names with quotes or NUL bytes are data, not SQL.
    std::string oddAccount("x' OR '1'='1\0y", 14);
    EXPECT_EQ(keychain->add("service", oddAccount, bytes("odd")), KeychainStatus::Success);
    EXPECT_EQ(read(*keychain, "service", oddAccount), "odd");
    EXPECT_EQ(read(*keychain, "service", "x' OR '1'='1"), "<nil>");
}

TEST(Keychain, RefusesNilDataWithAParameterError)
{
    auto keychain = Keychain::createInMemory();
    // Null data gives Param from add, set and update alike. copyAttributes with an empty query and
    // no output vector on an empty keychain gives ItemNotFound instead.
    EXPECT_EQ(keychain->add("s", "a", nullptr), KeychainStatus::Param);
    EXPECT_EQ(keychain->set("s", "a", nullptr), KeychainStatus::Param);
    EXPECT_EQ(keychain->update({ "s", "a" }, nullptr), KeychainStatus::Param);
    EXPECT_EQ(static_cast<int32_t>(KeychainStatus::Param), -50);
    EXPECT_EQ(keychain->copyAttributes({}, nullptr), KeychainStatus::ItemNotFound);
}

TEST(Keychain, SetAddsOrReplacesAndUpdateNeedsAnItem)
{
    auto keychain = Keychain::createInMemory();
    // update never creates an item; set adds one, and replaces it when it is already there.
    EXPECT_EQ(keychain->update({ "s", "a" }, bytes("x")), KeychainStatus::ItemNotFound);
    EXPECT_EQ(keychain->set("s", "a", bytes("first")), KeychainStatus::Success);
    EXPECT_EQ(keychain->set("s", "a", bytes("second")), KeychainStatus::Success);
    EXPECT_EQ(read(*keychain, "s", "a"), "second");
    EXPECT_EQ(keychain->update({ "s", "a" }, bytes("third")), KeychainStatus::Success);
    EXPECT_EQ(read(*keychain, "s", "a"), "third");

    std::vector<sec::KeychainItemAttributes> items;
    ASSERT_EQ(keychain->copyAttributes({ "s", "a" }, &items), KeychainStatus::Success);
    ASSERT_EQ(items.size(), 1u);
    // The modification date may not come before the creation date, and the creation date must be
    // above zero.
    EXPECT_GE(items[0].modificationDate, items[0].creationDate);
    EXPECT_GT(items[0].creationDate, 0);
}

TEST(Keychain, MatchesByServiceAccountOrBoth)
{
    auto keychain = Keychain::createInMemory();
    keychain->add("SHK_AUTH_Twitter", "username", bytes("1"));
    keychain->add("SHK_AUTH_Twitter", "password", bytes("2"));
    keychain->add("SHK_AUTH_Instapaper", "username", bytes("3"));

    std::vector<sec::KeychainItemAttributes> items;
    // An open account matches every account of the service, here in the order they were added. An
    // empty query matches all three items, and an open service with account "username" matches
    // two.
    ASSERT_EQ(keychain->copyAttributes({ "SHK_AUTH_Twitter", std::nullopt }, &items), KeychainStatus::Success);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].account, "username");
    EXPECT_EQ(items[1].account, "password");
    ASSERT_EQ(keychain->copyAttributes({}, &items), KeychainStatus::Success);
    EXPECT_EQ(items.size(), 3u);
    ASSERT_EQ(keychain->copyAttributes({ std::nullopt, "username" }, &items), KeychainStatus::Success);
    EXPECT_EQ(items.size(), 2u);
    // A query that matches nothing gives ItemNotFound rather than Success with an empty list.
    EXPECT_EQ(keychain->copyAttributes({ "SHK_AUTH_Nobody", std::nullopt }, &items), KeychainStatus::ItemNotFound);

    // The oldest match comes first when the query leaves the account open.
    fnd::Ref<fnd::Data> data;
    ASSERT_EQ(keychain->copyData({ "SHK_AUTH_Twitter", std::nullopt }, &data), KeychainStatus::Success);
    EXPECT_EQ(data->asStringView(), "1");

    // One remove with the account left open deletes both Twitter items, so a second remove finds
    // nothing. The Instapaper item stays.
    EXPECT_EQ(keychain->remove({ "SHK_AUTH_Twitter", std::nullopt }), KeychainStatus::Success);
    EXPECT_EQ(keychain->remove({ "SHK_AUTH_Twitter", std::nullopt }), KeychainStatus::ItemNotFound);
    EXPECT_EQ(read(*keychain, "SHK_AUTH_Instapaper", "username"), "3");
}

class KeychainFile : public ::testing::Test {
protected:
    // The path comes from fileInHomeFolder on the fixture's directory; a later test pins it to
    // Library/Keychains/keychain.db.
    std::filesystem::path keychainPath() const { return Keychain::fileInHomeFolder(m_directory.path()); }

    brenzo::testing::TemporaryDirectory m_directory;
};

TEST_F(KeychainFile, SurvivesReopening)
{
    {
        // This keychain is destroyed at the closing brace, before the reopen, so the value must
        // have reached the file itself.
        auto keychain = Keychain::openFile(keychainPath());
        ASSERT_TRUE(keychain);
        EXPECT_EQ(keychain->set("SHK_AUTH_Readability", "accessSecret", bytes("s3cret")), KeychainStatus::Success);
    }
    auto reopened = Keychain::openFile(keychainPath());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(read(*reopened, "SHK_AUTH_Readability", "accessSecret"), "s3cret");
}

TEST_F(KeychainFile, IsCreatedReadableByItsOwnerOnlyWhateverTheUmask)
{
    // With umask 0, any mode the keychain leaves unset would show up in the file. The umask is
    // restored right after opening so later tests are unaffected.
    mode_t previous = ::umask(0);
    auto keychain = Keychain::openFile(keychainPath());
    ::umask(previous);
    ASSERT_TRUE(keychain);
    EXPECT_EQ(permissionsOf(keychainPath()), 0600u);
    EXPECT_EQ(permissionsOf(keychainPath().parent_path()), 0700u);
    EXPECT_EQ(m_directory.path() / "Library" / "Keychains" / "keychain.db", keychainPath());

    ASSERT_EQ(keychain->set("s", "a", bytes("value")), KeychainStatus::Success);
    EXPECT_EQ(permissionsOf(keychainPath()), 0600u);
    // The write-ahead log and its index hold secrets too.
    for (auto suffix : { "-wal", "-shm" }) {
        auto sideFile = keychainPath();
        sideFile += suffix;
        ASSERT_TRUE(std::filesystem::exists(sideFile)) << sideFile;
        EXPECT_EQ(permissionsOf(sideFile), 0600u) << sideFile;
    }
}

TEST_F(KeychainFile, TakesAccessAwayFromOthersOnAnExistingFile)
{
    {
        auto keychain = Keychain::openFile(keychainPath());
        ASSERT_TRUE(keychain);
    }
    // Widening the file to 0644 and then reopening it checks that opening an existing file
    // tightens it back to 0600.
    ASSERT_EQ(::chmod(keychainPath().c_str(), 0644), 0);
    auto keychain = Keychain::openFile(keychainPath());
    ASSERT_TRUE(keychain);
    EXPECT_EQ(permissionsOf(keychainPath()), 0600u);
}

TEST_F(KeychainFile, RefusesAFileThatIsNoKeychain)
{
    std::filesystem::create_directories(keychainPath().parent_path());
    // Plain text at the keychain path must fail with NotAvailable and a "not a keychain" log line.
    // A directory path fails the same way.
    std::ofstream(keychainPath()) << "this is not a database, just some text that is long enough to look like a header";
    fnd::LogCapture log;
    sec::KeychainStatus status = KeychainStatus::Success;
    EXPECT_FALSE(Keychain::openFile(keychainPath(), &status));
    EXPECT_EQ(status, KeychainStatus::NotAvailable);
    EXPECT_TRUE(log.contains("Keychain: not a keychain"));

    EXPECT_FALSE(Keychain::openFile(m_directory.path(), &status));
    EXPECT_EQ(status, KeychainStatus::NotAvailable);
}

TEST_F(KeychainFile, RefusesADatabaseWhoseTableHasAnotherLayout)
{
    std::filesystem::create_directories(keychainPath().parent_path());
    // Same table name; other columns, another key, or no table at all.
    for (auto foreignSchema : {
             "CREATE TABLE generic_passwords (service TEXT, account TEXT, secret BLOB, PRIMARY KEY (service, account));",
             "CREATE TABLE generic_passwords (service TEXT NOT NULL, account TEXT NOT NULL, data BLOB NOT NULL, created REAL NOT NULL, modified REAL NOT NULL);",
             "CREATE TABLE generic_passwords (account TEXT, service TEXT, data BLOB, created REAL, modified REAL, PRIMARY KEY (service, account));",
             "CREATE TABLE items (x); CREATE VIEW generic_passwords AS SELECT 1 AS service, 2 AS account, 3 AS data, 4 AS created, 5 AS modified;",
         }) {
        // Each schema uses the right table name but has another column name, no primary key,
        // swapped columns, or a view instead of a table. SCOPED_TRACE names the schema in any
        // failure.
        SCOPED_TRACE(foreignSchema);
        // The file is removed first so that sqlite3_open creates a fresh database for each schema.
        std::filesystem::remove(keychainPath());
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(keychainPath().c_str(), &database), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(database, foreignSchema, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(database);

        fnd::LogCapture log;
        KeychainStatus status = KeychainStatus::Success;
        EXPECT_FALSE(Keychain::openFile(keychainPath(), &status));
        EXPECT_EQ(status, KeychainStatus::NotAvailable);
        EXPECT_TRUE(log.contains("Keychain: not a keychain: its table generic_passwords has another layout"));
    }
    // Its own layout opens, again and again.
    std::filesystem::remove(keychainPath());
    // A file created by openFile must open again afterwards.
    ASSERT_TRUE(Keychain::openFile(keychainPath()));
    EXPECT_TRUE(Keychain::openFile(keychainPath()));
}

TEST_F(KeychainFile, TwoThreadsWritingDifferentItemsLoseNothing)
{
    // Both threads share this single Keychain object; the reopen afterwards must find all 200
    // items.
    auto keychain = Keychain::openFile(keychainPath());
    ASSERT_TRUE(keychain);
    constexpr int itemsPerThread = 100;
    auto writer = [&](std::string service) {
        for (int index = 0; index < itemsPerThread; ++index)
            EXPECT_EQ(keychain->set(service, "account" + std::to_string(index), bytes(service + std::to_string(index))), KeychainStatus::Success);
    };
    // Using different services means no two writes ever touch the same item.
    std::thread first(writer, "first");
    std::thread second(writer, "second");
    first.join();
    second.join();

    auto reopened = Keychain::openFile(keychainPath());
    ASSERT_TRUE(reopened);
    std::vector<sec::KeychainItemAttributes> items;
    ASSERT_EQ(reopened->copyAttributes({}, &items), KeychainStatus::Success);
    EXPECT_EQ(items.size(), 2u * itemsPerThread);
    EXPECT_EQ(read(*reopened, "first", "account42"), "first42");
    EXPECT_EQ(read(*reopened, "second", "account99"), "second99");
}

TEST_F(KeychainFile, AFailedReplacementKeepsTheOldValue)
{
    auto keychain = Keychain::openFile(keychainPath());
    ASSERT_TRUE(keychain);
    ASSERT_EQ(keychain->set("SHK_AUTH_Twitter", "accessKey", bytes("old")), KeychainStatus::Success);

    // Another connection makes every later write of the item fail, as a full disk would.
    sqlite3* saboteur = nullptr;
    ASSERT_EQ(sqlite3_open(keychainPath().c_str(), &saboteur), SQLITE_OK);
    // These triggers abort every insert and every update of the table with the message 'disk
    // full', so set fails whether it updates or inserts. It must return IO, keep "old" and log
    // SQLite's message.
    ASSERT_EQ(sqlite3_exec(saboteur,
                  "CREATE TRIGGER no_insert BEFORE INSERT ON generic_passwords BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
                  "CREATE TRIGGER no_update BEFORE UPDATE ON generic_passwords BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(saboteur);

    // Collects the log lines written while it lives; contains() searches them.
    fnd::LogCapture log;
    EXPECT_EQ(keychain->set("SHK_AUTH_Twitter", "accessKey", bytes("new")), KeychainStatus::IO);
    EXPECT_EQ(read(*keychain, "SHK_AUTH_Twitter", "accessKey"), "old");
    EXPECT_TRUE(log.contains("Keychain: storage failed: disk full"));
}

TEST(SharedKeychain, OpensTheFileOfTheHomeFolderUnlessReplaced)
{
    brenzo::testing::TemporaryHome home;
    // Dropping any shared instance makes shared() open the file of the current home. It must hand
    // back the same object on each call, and its file must be 0600.
    Keychain::setShared(nullptr);
    auto shared = Keychain::shared();
    ASSERT_TRUE(shared);
    EXPECT_EQ(Keychain::shared(), shared);
    EXPECT_EQ(shared->set("s", "a", bytes("v")), KeychainStatus::Success);
    EXPECT_EQ(permissionsOf(Keychain::fileInHomeFolder(fnd::FileManager::homeDirectory())), 0600u);

    auto inMemory = Keychain::createInMemory();
    // A replaced shared keychain is used instead of the file, so the item written above is not
    // seen. The reset afterwards keeps later tests on the home's file.
    Keychain::setShared(inMemory);
    EXPECT_EQ(Keychain::shared(), inMemory);
    EXPECT_EQ(read(*Keychain::shared(), "s", "a"), "<nil>");
    Keychain::setShared(nullptr);
}

TEST(SharedKeychain, KeepsEveryUnusableFileAsideUnderItsOwnName)
{
    brenzo::testing::TemporaryHome home;
    Keychain::setShared(nullptr);
    // Each unusable thing at the keychain path is moved aside under .corrupt, then .corrupt-2,
    // then .corrupt-3, and a fresh keychain takes the path each time.
    auto path = Keychain::fileInHomeFolder(fnd::FileManager::homeDirectory());
    auto aside = [&](std::string_view suffix) { return path.string() + std::string(suffix); };
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "first damaged keychain, not a database at all, long enough for a header";
    ASSERT_EQ(Keychain::shared()->set("s", "a", bytes("one")), KeychainStatus::Success);

    // A folder where the file should be is no keychain either.
    Keychain::setShared(nullptr);
    std::filesystem::remove(path);
    // A folder with content where the file should be must be moved aside whole, together with its
    // inside folder.
    std::filesystem::create_directories(path / "inside");
    ASSERT_EQ(Keychain::shared()->set("s", "a", bytes("two")), KeychainStatus::Success);
    EXPECT_EQ(read(*Keychain::shared(), "s", "a"), "two");
    Keychain::setShared(nullptr);

    EXPECT_TRUE(std::filesystem::is_regular_file(aside(".corrupt")));
    EXPECT_TRUE(std::filesystem::is_directory(aside(".corrupt-2") + "/inside"));
    // After both moves, the file at the path is a working keychain that holds "two".
    EXPECT_EQ(read(*Keychain::openFile(path), "s", "a"), "two");

    // A database of another layout is kept aside too, whole, and a fresh keychain takes its place.
    for (auto suffix : { "", "-wal", "-shm" })
        std::filesystem::remove(aside(suffix));
    sqlite3* foreign = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &foreign), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(foreign, "CREATE TABLE generic_passwords (service TEXT, account TEXT, secret BLOB); INSERT INTO generic_passwords VALUES ('s', 'a', 'three');",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(foreign);
    ASSERT_EQ(Keychain::shared()->set("s", "a", bytes("four")), KeychainStatus::Success);
    EXPECT_EQ(read(*Keychain::shared(), "s", "a"), "four");
    Keychain::setShared(nullptr);
    sqlite3* kept = nullptr;
    // The database moved aside still holds its row 'three', so it was kept whole and not emptied.
    ASSERT_EQ(sqlite3_open(aside(".corrupt-3").c_str(), &kept), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(kept, "SELECT secret FROM generic_passwords", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))), "three");
    sqlite3_finalize(statement);
    sqlite3_close(kept);
}

}
