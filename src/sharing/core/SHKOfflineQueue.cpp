/*
 * Keeps shares made while offline in a caches subfolder: a property-list array of entry
 * dictionaries, plus one data file per image or file share, named by the entry's uid. addForSharer
 * writes the data file before the list, and removes it again if the list cannot be saved.
 * removeOrphanedFiles clears the data files that no entry names, but only when the list is
 * readable or absent. A list that cannot be read is kept aside rather than overwritten.
 */
#include "sharing/core/SHKOfflineQueue.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/String.h"
#include "sharing/core/SHKConfiguration.h"

#include <random>
#include <set>

namespace {

int32_t randomNumber()
{
    // There is one generator per thread, seeded once, so concurrent adds need no lock. The value
    // only keeps apart two uids with the same sharer, type and clock value.
    thread_local std::mt19937 generator(std::random_device {}());
    return static_cast<int32_t>(generator());
}

fnd::Ref<fnd::Data> offlineDataForItem(const SHKItem& item)
{
    // Images are stored at full JPEG quality. Other share types apart from files get no data file.
    if (item.shareType() == SHKShareTypeImage && item.image())
        return item.image()->jpegRepresentation(1.0);
    if (item.shareType() == SHKShareTypeFile)
        return item.data();
    return nullptr;
}

// A list that cannot be read is kept beside the new one instead of being overwritten.
bool setAsideUnreadableList(const std::filesystem::path& listPath)
{
    // When keepAside fails, this answers false, and the caller stores nothing rather than
    // overwrite the unreadable list.
    auto setAside = fnd::FileManager::keepAside(listPath);
    if (!setAside)
        return false;
    fnd::Log::format("The offline queue's list could not be read; it was kept as %@", setAside->filename().string());
    return true;
}

}

std::filesystem::path SHKOfflineQueue::path()
{
    auto path = fnd::FileManager::cachesDirectory() / "SHK";
    fnd::FileManager::createDirectory(path);
    return path;
}

std::filesystem::path SHKOfflineQueue::listPath()
{
    return path() / listName;
}

fnd::Ref<fnd::MutableArray> SHKOfflineQueue::list()
{
    // Entries that are not dictionaries are dropped, so each entry of the result can be used as a
    // dictionary.
    auto stored = fnd::as<fnd::Array>(fnd::PropertyList::readFile(listPath()));
    if (!stored)
        return nullptr;
    auto list = fnd::MutableArray::create();
    for (auto& entry : *stored) {
        if (fnd::is<fnd::Dictionary>(entry))
            list->addObject(entry);
    }
    return list;
}

bool SHKOfflineQueue::saveList(const fnd::Ref<fnd::Array>& list)
{
    return list && fnd::PropertyList::writeFile(list, listPath());
}

bool SHKOfflineQueue::isFileName(std::string_view name)
{
    // For example, "SHKOfflineQueue.plist.1" is refused because it begins with listName, and so
    // are ".hidden" and "a/b".
    return !name.empty() && !name.starts_with('.') && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos && !name.starts_with(listName);
}

size_t SHKOfflineQueue::removeOrphanedFiles()
{
    auto folder = path();
    auto entries = list();
    // Without a readable list nobody can tell which files still belong to an entry.
    if (!entries && fnd::FileManager::fileExists(folder / listName))
        return 0;
    std::set<std::string, std::less<>> named;
    // Here entries can be nil only when no list file exists. Then named stays empty and every
    // plain data file counts as orphaned.
    for (size_t index = 0; entries && index < entries->count(); ++index) {
        // An entry without a string uid protects no file.
        if (auto uid = fnd::as<fnd::Dictionary>(entries->objectAtIndex(index))->stringForKey("uid"))
            named.insert(*uid);
    }
    size_t removed = 0;
    for (auto& name : fnd::FileManager::contentsOfDirectory(folder).value_or(std::vector<std::string> {})) {
        // Names that isFileName refuses and subfolders are never touched, so the list itself and
        // any list kept aside survive.
        if (!isFileName(name) || named.contains(name) || fnd::FileManager::isDirectory(folder / name))
            continue;
        if (fnd::FileManager::removeFile(folder / name))
            ++removed;
    }
    if (removed)
        fnd::Log::format("removed %zu offline queue files that no queued share named", removed);
    return removed;
}

bool SHKOfflineQueue::addForSharer(const SHKItem& item, std::string_view sharerId)
{
    if (!SHKConfiguration::current().allowOffline() || !isFileName(sharerId))
        return false;

    auto folder = path();
    if (!fnd::FileManager::isDirectory(folder))
        return false;

    auto entries = list();
    // A list file that exists but cannot be read is moved aside first. If that fails, the share is
    // refused.
    if (!entries && fnd::FileManager::fileExists(folder / listName) && !setAsideUnreadableList(folder / listName))
        return false;
    if (!entries)
        entries = fnd::MutableArray::create();

    // The sharer id, the share type number, the clock value and the random number are joined by
    // dashes, e.g. "Foo-2-100-7".
    auto uid = fnd::format("%@-%i-%i-%i", sharerId, static_cast<int32_t>(item.shareType()),
        static_cast<int32_t>(fnd::Clock::current().now()), randomNumber());
    // The whole uid becomes the data file's name, so it must pass the same test as the sharer id.
    if (!isFileName(uid))
        return false;
    auto dataPath = folder / uid;
    auto data = offlineDataForItem(item);
    // An image that gives no JPEG data is refused rather than queued without its picture.
    if (item.shareType() == SHKShareTypeImage && item.image() && !data)
        return false;
    if (data && !fnd::FileManager::writeAtomically(dataPath, data->span()))
        return false;

    entries->addObject(fnd::Dictionary::create({
        { fnd::String::create("item"), item.dictionaryRepresentation() },
        { fnd::String::create("sharer"), fnd::String::create(sharerId) },
        { fnd::String::create("uid"), fnd::String::create(uid) },
    }));
    // Removing the data file after a failed save keeps the folder from holding a file that no
    // entry names.
    if (!saveList(entries)) {
        if (data)
            fnd::FileManager::removeFile(dataPath);
        return false;
    }
    return true;
}

fnd::OperationQueue& SHKOfflineQueue::operationQueue()
{
    static auto* queue = new fnd::OperationQueue; // lives as long as the process
    return *queue;
}
