#pragma once

#include "platform/foundation/Array.h"
#include "sharing/core/SHKItem.h"

#include <filesystem>
#include <string_view>

namespace fnd {
class OperationQueue;
}

// Shares kept while offline, for a later replay: in the caches folder's "SHK" folder, the list
// "SHKOfflineQueue.plist" of entries {"item", "sharer", "uid"} and one data file per queued image
// or file, named by its entry's uid. The replay itself needs the sharers: SHKOfflineSharer.
class SHKOfflineQueue {
public:
    static constexpr std::string_view listName = "SHKOfflineQueue.plist";

    // The queue's folder, created when missing.
    static std::filesystem::path path();
    static std::filesystem::path listPath();
    // The stored entries (dictionaries), or nil when there is no list file or it holds no list.
    static fnd::Ref<fnd::MutableArray> list();
    static bool saveList(const fnd::Ref<fnd::Array>&);
    // Whether a uid (or the sharer id it begins with) may name a data file of the queue: one plain
    // name inside the folder that is neither hidden nor the list itself nor a list kept aside.
    static bool isFileName(std::string_view);
    // Removes the data files that no entry of the list names (a kill between writing a share's
    // data and writing the list leaves one behind); answers how many. Leaves everything when the
    // list is there but cannot be read. Run at launch, before anything is queued or replayed.
    static size_t removeOrphanedFiles();
    // Stores the share: the entry in the list, and the image (as JPEG) or the file's data in a file
    // named by the uid. Answers false, and leaves no file behind, when offline sharing is switched
    // off, the sharer id cannot name a file or anything cannot be written.
    static bool addForSharer(const SHKItem&, std::string_view sharerId);
    // Where replays run; made on first use.
    static fnd::OperationQueue& operationQueue();

    SHKOfflineQueue() = delete;
};
