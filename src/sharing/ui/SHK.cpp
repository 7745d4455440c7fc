/*
 * Gives the sharing helper its single process-wide instance, forwards offline replay to
 * SHKOfflineSharer, tests reachability, and resets presenter and offered-service state for tests.
 */
#include "sharing/ui/SHK.h"

#include "sharing/reachability/Reachability.h"
#include "sharing/ui/SHKOfflineSharer.h"

SHK& SHK::currentHelper()
{
    static auto* helper = new SHK; // lives as long as the process
    return *helper;
}

void SHK::composerDidDisappear(ui::ViewController& composer)
{
    // A composer still presenting something over itself has not gone, so the helper is told only
    // when nothing is over it.
    if (!composer.modalViewController())
        currentHelper().viewWasDismissed();
}

void SHK::flushOfflineQueue()
{
    SHKOfflineSharer::replayQueue();
}

bool SHK::connected()
{
    auto reachability = Reachability::reachabilityForInternetConnection();
    // No reachability object counts as not connected.
    return reachability && reachability->currentReachabilityStatus() != NotReachable;
}

void SHK::resetForTesting()
{
    currentHelper().m_presenter.reset();
    SHKOfferedServices::resetForTesting();
}
