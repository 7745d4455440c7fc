/*
 * Holds string-keyed property-list values in memory and mirrors them to a property-list file, or
 * to no file for an in-memory instance. The standard instance is made on first use from a file
 * named by the bundle identifier, and load() fills m_values from it, moving aside a file it cannot
 * use. Every setter goes through store(), which bumps m_generation and schedules a detached
 * writer. synchronize() writes a snapshot under m_writeLock and never writes an older generation
 * over a newer one. m_fileUnreadable stops every write, so an unreadable file is never replaced.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Thread.h"

#include <sys/stat.h>

namespace fnd {

namespace {

struct StandardHolder {
    std::mutex lock;
    Ref<UserDefaults> defaults;
};

StandardHolder& standardHolder()
{
    // Destroyed at exit, which writes what the application did not synchronise.
    static StandardHolder holder;
    return holder;
}

}

Ref<UserDefaults> UserDefaults::standardUserDefaults()
{
    auto& holder = standardHolder();
    std::lock_guard guard(holder.lock);
    // The first call creates and loads the file-backed instance; later calls answer the same one
    // until it is replaced.
    if (!holder.defaults)
        holder.defaults = createWithFile(standardFilePath());
    return holder.defaults;
}

void UserDefaults::setStandardUserDefaults(Ref<UserDefaults> defaults)
{
    Ref<UserDefaults> previous;
    auto& holder = standardHolder();
    {
        std::lock_guard guard(holder.lock);
        previous = std::exchange(holder.defaults, std::move(defaults));
    }
    // The previous instance may write its file as it goes; outside the holder's lock.
}

std::filesystem::path UserDefaults::standardFilePath()
{
    std::string identifier = Bundle::main()->bundleIdentifier();
    // An empty identifier falls back to the default name.
    if (identifier.empty())
        identifier = Bundle::defaultIdentifier;
    return FileManager::preferencesDirectory() / (identifier + ".plist");
}

Ref<UserDefaults> UserDefaults::createWithFile(std::filesystem::path path)
{
    // Made through make_shared so that weak_from_this() in scheduleWrite finds an owner; without
    // one, no write would ever be scheduled.
    auto defaults = std::make_shared<UserDefaults>(std::move(path));
    defaults->load();
    return defaults;
}

Ref<UserDefaults> UserDefaults::createInMemory()
{
    // No path: nothing is read or written, and synchronize() answers true.
    return std::make_shared<UserDefaults>(std::nullopt);
}

UserDefaults::UserDefaults(std::optional<std::filesystem::path> path)
    : m_path(std::move(path))
{
}

UserDefaults::~UserDefaults()
{
    // Writes only changes not yet on disk or a failed last write, and never over a file that could
    // not be read.
    if (m_path && !m_fileUnreadable && (m_generation != m_writtenGeneration || !m_lastWriteSucceeded))
        synchronize();
}

void UserDefaults::load()
{
    if (!m_path)
        return;
    struct stat status;
    // No file yet: start empty, and the first change creates the file.
    if (::stat(m_path->c_str(), &status) != 0)
        return;
    if (!S_ISREG(status.st_mode)) {
        setAsideUnusableFile("is not a regular file");
        return;
    }
    // The file holds access tokens: nobody but its owner may read it.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) && ::chmod(m_path->c_str(), S_IRUSR | S_IWUSR) != 0)
        Log::format("User defaults: %s can be read by other users and its permissions cannot be narrowed", m_path->string());
    Ref<Error> error;
    auto data = FileManager::contentsOfFile(*m_path, maximumFileLength, &error);
    if (!data) {
        if (error && error->code() == FileManager::readTooLargeError) {
            setAsideUnusableFile("is too large");
            return;
        }
        // Any other read error leaves the file in place and makes this instance memory-only.
        m_fileUnreadable = true;
        Log::format("User defaults: %s; running on defaults in memory, the file is left as it is", error ? error->localizedDescription() : "the file cannot be read");
        return;
    }
    // The root must be a dictionary; a parse failure or any other root type sets the file aside.
    auto contents = as<Dictionary>(PropertyList::read(data->span(), &error));
    if (!contents) {
        setAsideUnusableFile("is not a readable property list");
        return;
    }
    contents->forEachEntry([&](const Id& key, const Id& value, bool&) {
        // Entries whose key is not a string are dropped.
        if (auto name = as<String>(key))
            m_values.emplace(name->utf8(), value);
    });
}

// Keeps the damaged file for inspection rather than overwriting it at the next synchronize.
void UserDefaults::setAsideUnusableFile(std::string_view reason)
{
    // Once the file is moved, m_fileUnreadable stays false, so the next write creates a fresh file
    // at the path.
    auto asidePath = FileManager::keepAside(*m_path);
    if (!asidePath) {
        m_fileUnreadable = true;
        Log::format("User defaults: %s %s and cannot be moved aside; running on defaults in memory", m_path->string(), reason);
        return;
    }
    Log::format("User defaults: %s %s; kept aside as %s, starting empty", m_path->string(), reason, asidePath->string());
}

Id UserDefaults::objectForKey(std::string_view key) const
{
    std::lock_guard guard(m_lock);
    auto found = m_values.find(key);
    // A missing key answers null; the typed getters turn null or a value of another type into 0,
    // false, nullopt or null.
    return found == m_values.end() ? nullptr : found->second;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const
{
    if (auto string = as<String>(objectForKey(key)))
        return string->utf8();
    return std::nullopt;
}

int64_t UserDefaults::integerForKey(std::string_view key) const
{
    auto number = as<Number>(objectForKey(key));
    return number ? number->longLongValue() : 0;
}

double UserDefaults::doubleForKey(std::string_view key) const
{
    auto number = as<Number>(objectForKey(key));
    return number ? number->doubleValue() : 0;
}

bool UserDefaults::boolForKey(std::string_view key) const
{
    auto number = as<Number>(objectForKey(key));
    return number && number->boolValue();
}

Ref<Data> UserDefaults::dataForKey(std::string_view key) const
{
    return as<Data>(objectForKey(key));
}

Ref<Array> UserDefaults::arrayForKey(std::string_view key) const
{
    return as<Array>(objectForKey(key));
}

Ref<Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const
{
    return as<Dictionary>(objectForKey(key));
}

Ref<Dictionary> UserDefaults::dictionaryRepresentation() const
{
    std::vector<DictionaryEntry> entries;
    std::lock_guard guard(m_lock);
    entries.reserve(m_values.size());
    for (auto& [key, value] : m_values)
        entries.emplace_back(String::create(key), value);
    return Dictionary::create(std::move(entries));
}

void UserDefaults::store(std::string_view key, Id value)
{
    std::lock_guard guard(m_lock);
    // A null value removes the key. Removing an absent key returns before the generation changes,
    // so no write is scheduled.
    if (value) {
        auto found = m_values.find(key);
        if (found != m_values.end())
            found->second = std::move(value);
        else
            m_values.emplace(std::string(key), std::move(value));
    } else {
        auto found = m_values.find(key);
        if (found == m_values.end())
            return;
        m_values.erase(found);
    }
    // synchronize() compares this counter with m_writtenGeneration to tell whether the file is
    // behind.
    ++m_generation;
    scheduleWrite();
}

void UserDefaults::scheduleWrite()
{
    // Nothing to write without a file, or when the file must be left as it is.
    if (!m_path || m_fileUnreadable)
        return;
    auto self = weak_from_this();
    if (self.expired())
        return;
    {
        std::lock_guard guard(m_scheduleLock);
        // Only one writer is pending at a time; it takes its snapshot when it runs, so later
        // changes in the burst are included.
        if (m_writeScheduled)
            return;
        m_writeScheduled = true;
    }
    // Changes made in a burst (a launch count sets several keys) are written together.
    Thread::detach("defaults writer", [self] {
        // Holding only a weak reference, a pending writer does not keep the defaults alive; if
        // they are gone, the destructor has already written.
        auto defaults = self.lock();
        if (!defaults)
            return;
        {
            std::lock_guard guard(defaults->m_scheduleLock);
            // Cleared before writing, so that a change made during the write schedules another
            // writer instead of waiting for the next change.
            defaults->m_writeScheduled = false;
        }
        defaults->synchronize();
    });
}

bool UserDefaults::setObjectForKey(const Id& object, std::string_view key)
{
    if (!object) {
        store(key, nullptr);
        return true;
    }
    Ref<Error> error;
    // The deep copy keeps later changes to the caller's object out of the stored value, and it
    // fails for anything that is not a property list.
    Id copy = PropertyList::immutableDeepCopy(object, &error);
    if (!copy) {
        // Stored, it would make every later write of the file fail.
        Log::format("User defaults: the value for key %s was not stored. %s", key, error ? error->localizedDescription() : "It is not a property list.");
        return false;
    }
    store(key, std::move(copy));
    return true;
}

void UserDefaults::setIntegerForKey(int64_t value, std::string_view key)
{
    store(key, Number::withInteger(value));
}

void UserDefaults::setDoubleForKey(double value, std::string_view key)
{
    store(key, Number::withDouble(value));
}

void UserDefaults::setBoolForKey(bool value, std::string_view key)
{
    store(key, Number::withBool(value));
}

void UserDefaults::removeObjectForKey(std::string_view key)
{
    store(key, nullptr);
}

bool UserDefaults::synchronize()
{
    if (!m_path)
        return true;
    if (m_fileUnreadable)
        return false;
    Ref<Dictionary> snapshot;
    uint64_t generation;
    {
        std::lock_guard guard(m_lock);
        snapshot = dictionaryRepresentation();
        // Read under the same lock as the snapshot, so the generation describes exactly that
        // snapshot.
        generation = m_generation;
    }
    // Writers take turns; a snapshot older than the one on disk is not written over it.
    std::lock_guard writeGuard(m_writeLock);
    if (generation == m_writtenGeneration && m_lastWriteSucceeded)
        return true;
    // Another writer already wrote a newer snapshot. For example, A takes generation 5 and B takes
    // 6; if B writes first, A answers B's result instead of writing older values.
    if (generation < m_writtenGeneration)
        return m_lastWriteSucceeded;
    Ref<Error> error;
    // Creates the preferences directory if it is missing.
    bool written = FileManager::createDirectory(m_path->parent_path(), &error) && PropertyList::writeFile(snapshot, *m_path, &error);
    if (!written)
        Log::format("User defaults: %s; the next synchronization tries again", error ? error->localizedDescription() : "the file cannot be written");
    // Recorded even on failure. m_lastWriteSucceeded being false makes the next synchronize() at
    // this generation, and the destructor, try again.
    m_writtenGeneration = generation;
    m_lastWriteSucceeded = written;
    return written;
}

}
