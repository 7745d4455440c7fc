/*
 * Keeps one process-wide login handler behind a mutex. handleOpenURL copies the handler under the
 * lock and calls the copy outside it, so a handler that calls setHandler itself does not deadlock
 * and can be replaced while it runs.
 */
#include "board/FacebookLoginHandoff.h"

#include "platform/foundation/Log.h"

#include <mutex>

namespace {

std::mutex& handlerLock()
{
    static std::mutex lock;
    return lock;
}

FacebookLoginHandoff::Handler& installedHandler()
{
    static FacebookLoginHandoff::Handler handler;
    return handler;
}

}

void FacebookLoginHandoff::setHandler(Handler handler)
{
    std::lock_guard guard(handlerLock());
    installedHandler() = std::move(handler);
}

bool FacebookLoginHandoff::handleOpenURL(const fnd::URL& url)
{
    Handler handler;
    {
        std::lock_guard guard(handlerLock());
        handler = installedHandler();
    }
    if (!handler) {
        fnd::Log::format("no Facebook login waits for %@", url.absoluteString());
        return false;
    }
    return handler(url);
}
