/*
 * Runs every transfer on one background thread around a libcurl multi handle. Other threads hand
 * transfers and cancellations in through start() and cancel(), which queue them under m_lock and
 * wake the thread. run() then moves them into m_running, lets libcurl make progress, completes
 * finished and overdue transfers, and sleeps until the next timer or deadline. The identifiers
 * that start() returns are how callers name a transfer later.
 */
#include "platform/foundation/URLLoader.h"

#include "platform/foundation/CurlLibrary.h"

#include <algorithm>

namespace fnd {

namespace {

const CurlLibrary& curl()
{
    return CurlLibrary::shared();
}

// The longest the thread sleeps without being woken; keeps time-outs honest even if libcurl asks for more.
constexpr int longestWaitMilliseconds = 1000;

}

URLLoader& URLLoader::shared()
{
    // Initialised before the loader so that libcurl's own clean-up at exit runs after the loader has stopped.
    CurlTransfer::initializeLibrary();
    static URLLoader loader;
    return loader;
}

URLLoader::URLLoader()
{
    CurlTransfer::initializeLibrary();
    m_multi = curl().multiInit();
    m_thread = std::thread([this] { run(); });
}

URLLoader::~URLLoader()
{
    {
        std::lock_guard guard(m_lock);
        // run() reads the flag under the same lock; the wakeup interrupts its poll so it sees the
        // flag without sleeping out the wait.
        m_stopping = true;
    }
    curl().multiWakeup(m_multi);
    // Joined before m_running is touched, since only the loader thread uses it while running.
    m_thread.join();
    for (auto& [identifier, transfer] : m_running)
        curl().multiRemoveHandle(m_multi, transfer->handle());
    m_running.clear();
    m_starting.clear();
    curl().multiCleanup(m_multi);
}

uint64_t URLLoader::start(std::unique_ptr<CurlTransfer> transfer)
{
    // The identifier is set before queueing, so a caller can cancel by it before the loader thread
    // has taken the transfer.
    uint64_t identifier = m_nextIdentifier++;
    transfer->setIdentifier(identifier);
    ++m_underWay;
    {
        std::lock_guard guard(m_lock);
        m_starting.push_back(std::move(transfer));
    }
    curl().multiWakeup(m_multi);
    return identifier;
}

void URLLoader::cancel(uint64_t identifier)
{
    {
        std::lock_guard guard(m_lock);
        m_cancelling.push_back(identifier);
    }
    curl().multiWakeup(m_multi);
}

void URLLoader::run()
{
    for (;;) {
        takeRequests();
        {
            std::lock_guard guard(m_lock);
            if (m_stopping)
                return;
        }
        int running = 0;
        curl().multiPerform(m_multi, &running);
        finishCompletedTransfers();
        expireTransfers();
        curl().multiPoll(m_multi, nullptr, 0, waitMilliseconds(), nullptr);
    }
}

void URLLoader::takeRequests()
{
    std::vector<std::unique_ptr<CurlTransfer>> starting;
    std::vector<uint64_t> cancelling;
    {
        std::lock_guard guard(m_lock);
        // Swapping under the lock and working outside it keeps callers of start() and cancel()
        // from waiting on libcurl calls.
        starting.swap(m_starting);
        cancelling.swap(m_cancelling);
    }
    for (auto& transfer : starting) {
        uint64_t identifier = transfer->identifier();
        curl().multiAddHandle(m_multi, transfer->handle());
        m_running.emplace(identifier, std::move(transfer));
    }
    // Cancels come after starts so that a transfer cancelled right after starting is found.
    for (uint64_t identifier : cancelling)
        remove(identifier);
}

void URLLoader::finishCompletedTransfers()
{
    int remaining = 0;
    while (CURLMsg* message = curl().multiInfoRead(m_multi, &remaining)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CurlTransfer* transfer = nullptr;
        // The easy handle's private slot yields the CurlTransfer that owns it.
        curl().easyGetinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        CURLcode result = message->data.result;
        uint64_t identifier = transfer->identifier();
        auto found = m_running.find(identifier);
        // A transfer already removed by a cancel is skipped.
        if (found == m_running.end())
            continue;
        // Moved out and erased before complete(); the transfer is destroyed at the end of this
        // iteration.
        auto finished = std::move(found->second);
        m_running.erase(found);
        curl().multiRemoveHandle(m_multi, finished->handle());
        finished->complete(result);
        --m_underWay;
    }
}

void URLLoader::expireTransfers()
{
    auto now = std::chrono::steady_clock::now();
    std::vector<uint64_t> expired;
    // Collected first and removed afterwards, because erasing from m_running while iterating it
    // would break the loop.
    for (auto& [identifier, transfer] : m_running) {
        if (transfer->expiry() <= now)
            expired.push_back(identifier);
    }
    for (uint64_t identifier : expired) {
        auto found = m_running.find(identifier);
        auto transfer = std::move(found->second);
        m_running.erase(found);
        curl().multiRemoveHandle(m_multi, transfer->handle());
        transfer->completeWithTimeout();
        --m_underWay;
    }
}

int URLLoader::waitMilliseconds() const
{
    long curlTimeout = -1;
    curl().multiTimeout(m_multi, &curlTimeout);
    // libcurl's -1 means no timer is pending, which gives a wait of 1000; a libcurl answer of 5000
    // is capped to 1000.
    long wait = curlTimeout >= 0 ? std::min<long>(curlTimeout, longestWaitMilliseconds) : longestWaitMilliseconds;
    auto now = std::chrono::steady_clock::now();
    for (auto& [identifier, transfer] : m_running) {
        // The +1 offsets duration_cast's truncation. With 250.4 ms left the wait is 251 ms, so the
        // thread wakes just after the deadline and expireTransfers finds the transfer expired. A
        // deadline already passed gives 0.
        auto untilDeadline = std::chrono::duration_cast<std::chrono::milliseconds>(transfer->expiry() - now).count() + 1;
        wait = std::min<long>(wait, std::max<long>(0, untilDeadline));
    }
    return int(wait);
}

void URLLoader::remove(uint64_t identifier)
{
    auto found = m_running.find(identifier);
    // A transfer that has already finished or expired is gone, so the cancel does nothing.
    if (found == m_running.end())
        return;
    curl().multiRemoveHandle(m_multi, found->second->handle());
    m_running.erase(found);
    --m_underWay;
}

}
