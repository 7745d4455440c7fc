/*
 * Replays shares stored while offline. replayQueue() reads the stored list, turns each usable
 * entry into an SHKOfflineSharer operation on the queue's operation queue and deletes the list.
 * Each operation's main() runs on that queue, calls share() on the main thread to build and start
 * a quiet sharer, then waits on m_finished. The sharer's delegate callbacks and every early exit
 * in share() call finish(), the only place that sets m_readyToFinish and wakes the waiting thread;
 * a cancellation is noticed by the timed wait instead.
 */
#include "sharing/ui/SHKOfflineSharer.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "sharing/core/SHKOfflineQueue.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKSharer.h"
#include "sharing/ui/SHKSharerClass.h"

#include <chrono>

namespace {

// How often a waiting replay looks whether its operation was cancelled.
constexpr auto cancellationCheckInterval = std::chrono::milliseconds(100);

bool carriesDataFile(const SHKItem& item)
{
    // Only image and file shares keep their payload in a separate file named by the entry's uid.
    return item.shareType() == SHKShareTypeImage || item.shareType() == SHKShareTypeFile;
}

}

void SHKOfflineSharer::replayQueue()
{
    if (!SHK::connected())
        return;
    auto list = SHKOfflineQueue::list();
    if (!list)
        return;

    auto& queue = SHKOfflineQueue::operationQueue();
    for (auto& entry : *list) {
        auto dictionary = fnd::as<fnd::Dictionary>(entry);
        if (!dictionary)
            continue;
        auto item = SHKItem::itemFromDictionary(dictionary->objectForKeyAs<fnd::Dictionary>("item"));
        auto sharerId = dictionary->stringForKey("sharer");
        auto uid = dictionary->stringForKey("uid");
        // A tampered list must not reach files outside the queue folder.
        if (uid && !SHKOfflineQueue::isFileName(*uid))
            continue;
        if (!item || !sharerId) {
            // An entry without an item or sharer id cannot be replayed, so its data file is
            // removed and the entry dropped.
            if (uid)
                fnd::FileManager::removeFile(SHKOfflineQueue::path() / *uid);
            continue;
        }
        // An entry without a uid is still queued; it only matters for shares that carry a data
        // file.
        queue.addOperation(SHKOfflineSharer::createWithItemForSharerUid(std::move(item), std::move(*sharerId), std::move(uid)));
    }
    // The list goes as soon as every entry is queued, before any replay has run; each data file
    // stays until its own replay deletes it.
    fnd::FileManager::removeItem(SHKOfflineQueue::listPath());
}

std::shared_ptr<SHKOfflineSharer> SHKOfflineSharer::createWithItemForSharerUid(fnd::Ref<SHKItem> item, std::string sharerId, std::optional<std::string> uid)
{
    return std::make_shared<SHKOfflineSharer>(std::move(item), std::move(sharerId), std::move(uid));
}

SHKOfflineSharer::SHKOfflineSharer(fnd::Ref<SHKItem> item, std::string sharerId, std::optional<std::string> uid)
    : m_item(std::move(item))
    , m_sharerId(std::move(sharerId))
    , m_uid(std::move(uid))
{
}

SHKOfflineSharer::~SHKOfflineSharer() = default;

bool SHKOfflineSharer::shouldRun() const
{
    // False once the operation is cancelled or finished, or once finish() has run.
    return !isCancelled() && !isFinished() && !m_readyToFinish.load();
}

void SHKOfflineSharer::main()
{
    if (!shouldRun())
        return;
    // The strong reference keeps the operation alive across the main-thread call and the finish()
    // posted below.
    auto protectedThis = std::static_pointer_cast<SHKOfflineSharer>(shared_from_this());
    // Blocks this thread until share() returns; if share() already called finish(), the wait below
    // ends at once.
    fnd::RunLoop::main().performOnMainAndWait([protectedThis] { protectedThis->share(); });

    std::unique_lock lock(m_lock);
    // A timed wait, because a cancellation sets nothing that notifies m_finished; it is seen at
    // the next timeout, within about 100 ms.
    while (shouldRun())
        m_finished.wait_for(lock, cancellationCheckInterval);
    // Released before posting, since finish() on the main thread takes the same mutex.
    lock.unlock();

    // Cancelled while the sharer still works: it is let go on the main thread, where it lives.
    if (!m_readyToFinish.load())
        fnd::RunLoop::main().post([protectedThis] { protectedThis->finish(); });
}

void SHKOfflineSharer::share()
{
    auto protectedThis = std::static_pointer_cast<SHKOfflineSharer>(shared_from_this());
    auto sharerClass = SHKSharerClass::named(m_sharerId);
    if (!sharerClass || !m_item) {
        deleteDataFile();
        finish();
        return;
    }

    m_sharer = sharerClass->createSharer();
    m_sharer->setItem(m_item);
    m_sharer->setQuiet(true);
    // The aliasing shared_ptr gives the sharer shared ownership of this operation while it is the
    // delegate.
    m_sharer->setShareDelegate(std::shared_ptr<SHKSharerDelegate>(protectedThis, this));

    // A queued share of a sharer whose login has gone is dropped.
    if (!m_sharer->isAuthorized() || !restoreItemData()) {
        // On success restoreItemData() has already deleted the file; this removes it when the
        // restore or the login check failed.
        deleteDataFile();
        finish();
        return;
    }

    // Offline again, the share goes back into the queue (or is dropped) and nothing will report.
    bool willSend = !sharerClass->shareRequiresInternetConnection() || SHK::connected();
    bool started = m_sharer->tryToSend();
    // When started is false the sharer is taken to report nothing, so the replay ends here rather
    // than waiting.
    if (!willSend || !started)
        finish();
}

bool SHKOfflineSharer::restoreItemData()
{
    if (!carriesDataFile(*m_item))
        return true;
    // An image or file share without a usable uid has nothing to restore, so the share is dropped.
    if (!m_uid || !SHKOfflineQueue::isFileName(*m_uid))
        return false;

    auto data = fnd::FileManager::contentsOfFile(SHKOfflineQueue::path() / *m_uid);
    if (!data)
        return false;
    if (m_item->shareType() == SHKShareTypeImage) {
        auto image = gfx::Image::createWithData(*data);
        if (!image)
            return false;
        m_item->setImage(std::move(image));
    } else {
        m_item->setData(std::move(data));
    }
    // The file is deleted once its contents are in the item.
    deleteDataFile();
    return true;
}

void SHKOfflineSharer::deleteDataFile()
{
    if (m_uid && SHKOfflineQueue::isFileName(*m_uid))
        fnd::FileManager::removeFile(SHKOfflineQueue::path() / *m_uid);
}

void SHKOfflineSharer::finish()
{
    // The delegate is cleared first so the sharer reports nothing more to this operation, then
    // m_sharer is released on the main thread where finish() runs.
    if (auto sharer = std::exchange(m_sharer, nullptr))
        sharer->setShareDelegate(nullptr);
    {
        std::lock_guard guard(m_lock);
        // Set under the mutex so the waiting thread cannot miss it between its shouldRun() check
        // and its wait.
        m_readyToFinish = true;
    }
    m_finished.notify_all();
}

void SHKOfflineSharer::sharerEnded(SHKSharer& sharer)
{
    sharer.setShareDelegate(nullptr);
    finish();
}

void SHKOfflineSharer::sharerFinishedSending(SHKSharer& sharer)
{
    sharerEnded(sharer);
}

void SHKOfflineSharer::sharerFailedWithErrorShouldRelogin(SHKSharer& sharer, const fnd::Ref<fnd::Error>&, bool)
{
    sharerEnded(sharer);
}

void SHKOfflineSharer::sharerCancelledSending(SHKSharer& sharer)
{
    sharerEnded(sharer);
}
