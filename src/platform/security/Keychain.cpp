/*
 * Stores generic passwords in one SQLite table keyed by service and account. Opening a file first
 * creates it with owner-only access, or takes group and other access away from an existing one. It
 * then applies the schema and checks the table's layout, recording why an open failed so that
 * openFileKeepingAsideAnUnusableOne can move a damaged or foreign file aside and start over.
 * shared() opens the keychain in the home folder and caches it. Each item operation holds the
 * instance's lock, builds its statement from a query whose absent fields match every item, and
 * maps SQLite result codes to KeychainStatus values.
 */
#include "platform/security/Keychain.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/security/SQLiteDatabase.h"
#include "platform/security/SQLiteStatement.h"

#include <cerrno>
#include <iterator>
#include <fcntl.h>
#include <string>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sec {

namespace {

// The write-ahead log makes each change one append; its files get the database file's mode.
constexpr std::string_view schema = R"(
    PRAGMA journal_mode = WAL;
    PRAGMA synchronous = NORMAL;
    CREATE TABLE IF NOT EXISTS generic_passwords (
        service TEXT NOT NULL,
        account TEXT NOT NULL,
        data BLOB NOT NULL,
        created REAL NOT NULL,
        modified REAL NOT NULL,
        PRIMARY KEY (service, account));
)";

// The columns of generic_passwords, in order, with their place in the primary key (0: not in it).
struct ExpectedColumn {
    std::string_view name;
    // The 1-based position in the primary key, as the pk column of table_info reports it.
    int primaryKeyPosition;
};
// Must follow the column order of the CREATE TABLE in the schema, since the check compares
// position by position.
constexpr ExpectedColumn expectedColumns[] = { { "service", 1 }, { "account", 2 }, { "data", 0 }, { "created", 0 }, { "modified", 0 } };

// A table of that name made by something else (other columns, another key) would fail every
// write, or match the wrong items: such a file is no keychain.
bool hasExpectedLayout(SQLiteDatabase& database)
{
    int resultCode = SQLITE_OK;
    // Also rules out a view or index carrying the same name.
    auto kind = database.prepare("SELECT type FROM sqlite_master WHERE name = 'generic_passwords'", resultCode);
    if (!kind || kind->step() != SQLITE_ROW || kind->columnText(0) != "table")
        return false;
    // Rows of table_info: cid, name, type, notnull, dflt_value, pk.
    auto columns = database.prepare("PRAGMA table_info(generic_passwords)", resultCode);
    if (!columns)
        return false;
    size_t index = 0;
    // Each row is compared with the entry at the same position. An extra column fails at the index
    // check, and a missing one fails at the final count.
    while (columns->step() == SQLITE_ROW) {
        if (index >= std::size(expectedColumns))
            return false;
        auto& expected = expectedColumns[index++];
        if (columns->columnText(1) != expected.name || static_cast<int>(columns->columnDouble(5)) != expected.primaryKeyPosition)
            return false;
    }
    return index == std::size(expectedColumns);
}

// Parameters ?1 and ?2 are the service and account, bound only when the query names them.
std::string whereClause(const KeychainQuery& query)
{
    // "WHERE 1" lets each condition be appended with AND. A query with neither field matches every
    // row, so update and remove then touch every item.
    std::string clause = " WHERE 1";
    if (query.service)
        clause += " AND service = ?1";
    if (query.account)
        clause += " AND account = ?2";
    return clause;
}

// A parameter left unbound here is also absent from the SQL, because whereClause adds it under the
// same condition.
void bindQuery(SQLiteStatement& statement, const KeychainQuery& query)
{
    if (query.service)
        statement.bindText(1, *query.service);
    if (query.account)
        statement.bindText(2, *query.account);
}

KeychainStatus statusForResult(int resultCode)
{
    switch (resultCode) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return KeychainStatus::Success;
    // Only the primary-key constraint code maps to DuplicateItem; other constraint failures fall
    // to IO.
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return KeychainStatus::DuplicateItem;
    case SQLITE_NOMEM:
        return KeychainStatus::Allocate;
    default:
        return KeychainStatus::IO;
    }
}

KeychainStatus reportFailure(const SQLiteDatabase& database, int resultCode)
{
    auto status = statusForResult(resultCode);
    // DuplicateItem is an expected outcome and is not logged.
    if (status == KeychainStatus::IO || status == KeychainStatus::Allocate)
        fnd::Log::format("Keychain: storage failed: %s", database.lastErrorMessage());
    return status;
}

enum class PreparedFile {
    Ready,
    // Something is there that cannot serve as the keychain's file.
    Unusable,
    // The folder or the file cannot be made or opened now.
    Unavailable,
};

bool isUnusableFileError(int errorNumber)
{
    // These errors say the path itself cannot serve, as opposed to a passing condition, and only
    // they let the file be moved aside.
    return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EISDIR || errorNumber == ELOOP || errorNumber == ENXIO;
}

// Creates the file readable and writable by its owner only, before SQLite ever opens it, and
// takes any other access away from an existing one.
PreparedFile prepareOwnerOnlyFile(const std::filesystem::path& path)
{
    auto folder = path.parent_path();
    if (!folder.empty() && !fnd::FileManager::createDirectory(folder))
        return PreparedFile::Unavailable;
    // O_NOFOLLOW refuses a symbolic link at the path, and O_NONBLOCK keeps opening a FIFO or
    // device from waiting. The owner-only mode applies only when the file is created here.
    int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return isUnusableFileError(errno) ? PreparedFile::Unusable : PreparedFile::Unavailable;
    struct stat status { };
    auto prepared = PreparedFile::Ready;
    // Anything but a regular file, such as a FIFO or device, is Unusable.
    if (::fstat(descriptor, &status) != 0)
        prepared = PreparedFile::Unavailable;
    else if (!S_ISREG(status.st_mode))
        prepared = PreparedFile::Unusable;
    else if ((status.st_mode & (S_IRWXG | S_IRWXO)) && ::fchmod(descriptor, S_IRUSR | S_IWUSR) != 0)
        prepared = PreparedFile::Unavailable;
    ::close(descriptor);
    return prepared;
}

bool isUnusableDatabaseResult(int resultCode)
{
    // Extended codes keep their primary code in the low 8 bits, so every variant of NOTADB or
    // CORRUPT counts.
    auto primary = resultCode & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Keeps the file, with its write-ahead log and index, under the first free "<name>.corrupt" name
// (then "<name>.corrupt-2" and on), so that nothing of what it held is lost.
bool keepAside(const std::filesystem::path& path)
{
    // The log and index files that WAL mode keeps beside the database move with it.
    constexpr std::string_view sideFiles[] = { "-wal", "-shm" };
    auto aside = fnd::FileManager::keepAside(path, sideFiles);
    if (!aside)
        return false;
    fnd::Log::format("Keychain: %s could not be used; it was kept as %s", path.filename().string(), aside->filename().string());
    return true;
}

std::mutex& sharedLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<Keychain>& sharedKeychain()
{
    // Empty until shared() opens a file or setShared sets one; it is read and written only under
    // sharedLock.
    static std::shared_ptr<Keychain> keychain;
    return keychain;
}

}

std::shared_ptr<Keychain> Keychain::createInMemory()
{
    int resultCode = SQLITE_OK;
    auto failure = OpenFailure::None;
    // The failure kind is dropped here; a null result is the only sign of failure.
    return createWithDatabase(SQLiteDatabase::openInMemory(resultCode), nullptr, failure);
}

std::shared_ptr<Keychain> Keychain::openFile(const std::filesystem::path& path, KeychainStatus* status)
{
    auto failure = OpenFailure::None;
    return openFile(path, status, failure);
}

std::shared_ptr<Keychain> Keychain::openFile(const std::filesystem::path& path, KeychainStatus* status, OpenFailure& failure)
{
    // The file must be made owner-only before SQLite touches it, so it is prepared first.
    auto prepared = prepareOwnerOnlyFile(path);
    if (prepared != PreparedFile::Ready) {
        fnd::Log::format("Keychain: cannot open %s", path.string());
        if (status)
            *status = KeychainStatus::NotAvailable;
        // Only an Unusable file leads to UnusableFile, the one failure that
        // openFileKeepingAsideAnUnusableOne acts on.
        failure = prepared == PreparedFile::Unusable ? OpenFailure::UnusableFile : OpenFailure::Unavailable;
        return nullptr;
    }
    int resultCode = SQLITE_OK;
    return createWithDatabase(SQLiteDatabase::openExistingFile(path, resultCode), status, failure);
}

std::shared_ptr<Keychain> Keychain::openFileKeepingAsideAnUnusableOne(const std::filesystem::path& path)
{
    auto failure = OpenFailure::None;
    if (auto keychain = openFile(path, nullptr, failure))
        return keychain;
    // Only an unusable file is moved aside, and the open is retried just once. A folder or file
    // that is merely unavailable is left as it is.
    if (failure == OpenFailure::UnusableFile && keepAside(path))
        return openFile(path, nullptr, failure);
    return nullptr;
}

std::shared_ptr<Keychain> Keychain::createWithDatabase(std::unique_ptr<SQLiteDatabase> database, KeychainStatus* status, OpenFailure& failure)
{
    // A null database counts as SQLITE_CANTOPEN, which maps to Unavailable, not UnusableFile.
    int resultCode = database ? database->execute(schema) : SQLITE_CANTOPEN;
    if (resultCode != SQLITE_OK) {
        if (database)
            fnd::Log::format("Keychain: not a keychain: %s", database->lastErrorMessage());
        if (status)
            *status = KeychainStatus::NotAvailable;
        // NOTADB or CORRUPT from the schema means the file's content is wrong; any other failure
        // is treated as possibly passing.
        failure = isUnusableDatabaseResult(resultCode) ? OpenFailure::UnusableFile : OpenFailure::Unavailable;
        return nullptr;
    }
    // A table of that name with another layout makes the file unusable too, so it can also be
    // moved aside.
    if (!hasExpectedLayout(*database)) {
        fnd::Log::write("Keychain: not a keychain: its table generic_passwords has another layout");
        if (status)
            *status = KeychainStatus::NotAvailable;
        failure = OpenFailure::UnusableFile;
        return nullptr;
    }
    if (status)
        *status = KeychainStatus::Success;
    return std::make_shared<Keychain>(std::move(database));
}

std::filesystem::path Keychain::fileInHomeFolder(const std::filesystem::path& home)
{
    return home / "Library" / "Keychains" / "keychain.db";
}

std::shared_ptr<Keychain> Keychain::shared()
{
    // The lock is held across the open, so two threads never open the file at once.
    std::lock_guard guard(sharedLock());
    if (!sharedKeychain()) {
        sharedKeychain() = openFileKeepingAsideAnUnusableOne(fileInHomeFolder(fnd::FileManager::homeDirectory()));
        // A failed open is not cached, so the next call tries again. Meanwhile callers get a
        // keychain without a database, whose calls answer NotAvailable, or Param first for null
        // data.
        if (!sharedKeychain())
            return std::make_shared<Keychain>(nullptr);
    }
    return sharedKeychain();
}

// Setting null makes the next shared() open the home-folder file again.
void Keychain::setShared(std::shared_ptr<Keychain> keychain)
{
    std::lock_guard guard(sharedLock());
    sharedKeychain() = std::move(keychain);
}

Keychain::Keychain(std::unique_ptr<SQLiteDatabase> database)
    : m_database(std::move(database))
{
}

Keychain::~Keychain() = default;

KeychainStatus Keychain::add(std::string_view service, std::string_view account, const fnd::Ref<fnd::Data>& data)
{
    // created and modified both take ?4, the same time. An existing service and account fails on
    // the primary key and so gives DuplicateItem.
    return write("INSERT INTO generic_passwords (service, account, data, created, modified) VALUES (?1, ?2, ?3, ?4, ?4)",
        { std::string(service), std::string(account) }, data, false);
}

// On conflict, only data and modified change, so the item keeps its original created time.
KeychainStatus Keychain::set(std::string_view service, std::string_view account, const fnd::Ref<fnd::Data>& data)
{
    // One statement, so one transaction: either the new data is stored or the old data stays.
    return write("INSERT INTO generic_passwords (service, account, data, created, modified) VALUES (?1, ?2, ?3, ?4, ?4)"
                 " ON CONFLICT (service, account) DO UPDATE SET data = excluded.data, modified = excluded.modified",
        { std::string(service), std::string(account) }, data, false);
}

KeychainStatus Keychain::update(const KeychainQuery& query, const fnd::Ref<fnd::Data>& data)
{
    // ?3 and ?4 follow the ?1 and ?2 of whereClause, so write binds the same numbers for every
    // statement it runs.
    return write("UPDATE generic_passwords SET data = ?3, modified = ?4" + whereClause(query), query, data, true);
}

KeychainStatus Keychain::remove(const KeychainQuery& query)
{
    std::lock_guard guard(m_lock);
    if (!m_database)
        return KeychainStatus::NotAvailable;
    int resultCode = SQLITE_OK;
    auto statement = m_database->prepare("DELETE FROM generic_passwords" + whereClause(query), resultCode);
    if (!statement)
        return reportFailure(*m_database, resultCode);
    bindQuery(*statement, query);
    resultCode = statement->step();
    if (resultCode != SQLITE_DONE)
        return reportFailure(*m_database, resultCode);
    // changes() counts the rows this DELETE removed, so a query matching nothing gives
    // ItemNotFound.
    return m_database->changes() > 0 ? KeychainStatus::Success : KeychainStatus::ItemNotFound;
}

KeychainStatus Keychain::write(std::string_view sql, const KeychainQuery& query, const fnd::Ref<fnd::Data>& data, bool countsMatches)
{
    // Null data is rejected before the lock is taken or the database checked.
    if (!data)
        return KeychainStatus::Param;
    std::lock_guard guard(m_lock);
    if (!m_database)
        return KeychainStatus::NotAvailable;
    int resultCode = SQLITE_OK;
    auto statement = m_database->prepare(sql, resultCode);
    if (!statement)
        return reportFailure(*m_database, resultCode);
    bindQuery(*statement, query);
    statement->bindBlob(3, data->span());
    // One bound value serves both places ?4 appears in the INSERT.
    statement->bindDouble(4, fnd::Clock::current().now());
    resultCode = statement->step();
    if (resultCode != SQLITE_DONE)
        return reportFailure(*m_database, resultCode);
    // Only update asks for this; add and set succeed whenever their statement completes.
    if (countsMatches && m_database->changes() == 0)
        return KeychainStatus::ItemNotFound;
    return KeychainStatus::Success;
}

KeychainStatus Keychain::copyData(const KeychainQuery& query, fnd::Ref<fnd::Data>* data) const
{
    std::lock_guard guard(m_lock);
    if (!m_database)
        return KeychainStatus::NotAvailable;
    int resultCode = SQLITE_OK;
    // With several matches, the row with the lowest rowid is returned.
    auto statement = m_database->prepare("SELECT data FROM generic_passwords" + whereClause(query) + " ORDER BY rowid LIMIT 1", resultCode);
    if (!statement)
        return reportFailure(*m_database, resultCode);
    bindQuery(*statement, query);
    resultCode = statement->step();
    if (resultCode == SQLITE_DONE)
        return KeychainStatus::ItemNotFound;
    if (resultCode != SQLITE_ROW)
        return reportFailure(*m_database, resultCode);
    // A null data pointer only tests whether a matching item exists.
    if (data)
        *data = fnd::Data::create(statement->columnBlob(0));
    return KeychainStatus::Success;
}

KeychainStatus Keychain::copyAttributes(const KeychainQuery& query, std::vector<KeychainItemAttributes>* items) const
{
    std::lock_guard guard(m_lock);
    if (!m_database)
        return KeychainStatus::NotAvailable;
    int resultCode = SQLITE_OK;
    auto statement = m_database->prepare("SELECT service, account, created, modified FROM generic_passwords" + whereClause(query) + " ORDER BY rowid", resultCode);
    if (!statement)
        return reportFailure(*m_database, resultCode);
    bindQuery(*statement, query);
    std::vector<KeychainItemAttributes> found;
    while ((resultCode = statement->step()) == SQLITE_ROW)
        found.push_back({ statement->columnText(0), statement->columnText(1), statement->columnDouble(2), statement->columnDouble(3) });
    if (resultCode != SQLITE_DONE)
        return reportFailure(*m_database, resultCode);
    // No match gives ItemNotFound and leaves *items unchanged.
    if (found.empty())
        return KeychainStatus::ItemNotFound;
    if (items)
        *items = std::move(found);
    return KeychainStatus::Success;
}

}
