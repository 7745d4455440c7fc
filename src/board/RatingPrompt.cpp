/*
 * Counts launches and significant events per bundle version in the user defaults and, once the
 * stored thresholds are met, shows a rating alert. Each static entry point hands its count to a
 * detached thread working on the one shared instance. That thread updates the counters under the
 * defaults' lock, checks the conditions and the network, and posts showRatingAlert to the main run
 * loop. The alert, its buttons and its hiding run on the main thread; hiding comes from
 * appWillResignActive and from the resign-active observer registered when the instance is made.
 */
#include "board/RatingPrompt.h"

#include "board/BrenzoLinks.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/network/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "services/common/ServiceEndpoints.h"

#include <netinet/in.h>

namespace {

// A missing key, or a value that is not a string, gives an empty string rather than failing.
std::string infoText(std::string_view key)
{
    auto value = fnd::as<fnd::String>(fnd::Bundle::main()->objectForInfoDictionaryKey(key));
    return value ? std::string(value->view()) : std::string();
}

std::string bundleVersion()
{
    return infoText("CFBundleVersion");
}

}

// Class operations.

void RatingPrompt::appLaunched(bool canPromptForRating)
{
    detachCount(CountedEvent::Launch, canPromptForRating);
}

void RatingPrompt::appEnteredForeground(bool canPromptForRating)
{
    // Coming back to the foreground counts as a launch, so it adds to the use count just as a cold
    // start does.
    detachCount(CountedEvent::Launch, canPromptForRating);
}

void RatingPrompt::userDidSignificantEvent(bool canPromptForRating)
{
    detachCount(CountedEvent::SignificantEvent, canPromptForRating);
}

void RatingPrompt::detachCount(CountedEvent event, bool canPromptForRating)
{
    // The thread captures its own shared pointer, so the instance stays alive however long the
    // count takes, and the caller never waits on the defaults or the network.
    auto prompt = sharedInstance();
    fnd::Thread::detach("RatingPrompt", [prompt, event, canPromptForRating] {
        prompt->incrementAndRate(event, canPromptForRating);
    });
}

void RatingPrompt::appWillResignActive()
{
    sharedInstance()->hideRatingAlert();
}

std::string RatingPrompt::reviewPageAddress()
{
    static constexpr std::string_view placeholder = "APP_ID";
    std::string address(BrenzoLinks::reviewPageTemplate);
    auto identifier = fnd::format("%d", BrenzoLinks::storeIdentifier);
    // Every occurrence is replaced, and each search resumes after the inserted identifier. With
    // the placeholder in the template twice and storeIdentifier 123, both become "123" and the
    // loop ends when find returns npos.
    for (auto position = address.find(placeholder); position != std::string::npos; position = address.find(placeholder, position + identifier.size()))
        address.replace(position, placeholder.size(), identifier);
    return address;
}

void RatingPrompt::rateApp()
{
    auto address = reviewPageAddress();
    auto defaults = fnd::UserDefaults::standardUserDefaults();
    defaults->setBoolForKey(true, ratedCurrentVersionKey);
    defaults->synchronize();
    // Rated even when the page cannot be opened: the user asked to rate this version.
    if (auto url = fnd::URL::create(address))
        ui::Application::shared().openURL(*url);
}

std::shared_ptr<RatingPrompt> RatingPrompt::sharedInstance()
{
    // Made once whichever thread asks first; never destroyed, since a counting thread may still use
    // it while the process exits.
    static auto* instance = new std::shared_ptr<RatingPrompt>([] {
        // The instance is owned by a shared_ptr before the observer is registered, because
        // weak_from_this yields an empty pointer until a shared_ptr owns the object.
        auto prompt = std::make_shared<RatingPrompt>();
        prompt->observeResignActive();
        return prompt;
    }());
    return *instance;
}

void RatingPrompt::observeResignActive()
{
    // The block holds only a weak pointer, so the registration alone does not keep the instance
    // alive; the token is kept in m_resignActiveObserver.
    m_resignActiveObserver = fnd::NotificationCenter::defaultCenter().addObserver(std::string(ui::Application::willResignActiveNotification), nullptr,
        [weakPrompt = weak_from_this()](const fnd::Notification&) {
            if (auto prompt = weakPrompt.lock())
                prompt->hideRatingAlert();
        });
}

std::string RatingPrompt::connectionTestAddress()
{
    return ServiceEndpoints::shared().url(connectionTestEndpointKey);
}

// Counting, on the counting threads.

void RatingPrompt::incrementAndRate(bool canPromptForRating)
{
    incrementAndRate(CountedEvent::Launch, canPromptForRating);
}

void RatingPrompt::incrementSignificantEventAndRate(bool canPromptForRating)
{
    incrementAndRate(CountedEvent::SignificantEvent, canPromptForRating);
}

void RatingPrompt::incrementAndRate(CountedEvent event, bool canPromptForRating)
{
    increment(event);
    // The count is always recorded, and canPromptForRating only gates the alert. The network check
    // comes last because it starts a load, so it runs only when the stored conditions already
    // pass.
    if (canPromptForRating && ratingConditionsHaveBeenMet() && connectedToNetwork()) {
        // The counting thread does not wait for the alert.
        fnd::RunLoop::main().post([prompt = shared_from_this()] { prompt->showRatingAlert(); });
    }
}

void RatingPrompt::incrementUseCount()
{
    increment(CountedEvent::Launch);
}

void RatingPrompt::incrementSignificantEventCount()
{
    increment(CountedEvent::SignificantEvent);
}

void RatingPrompt::increment(CountedEvent event)
{
    auto version = bundleVersion();
    double now = fnd::Clock::current().now();
    bool isLaunch = event == CountedEvent::Launch;
    auto defaults = fnd::UserDefaults::standardUserDefaults();
    // One read-modify-write under the defaults' lock, so that two counting threads never lose a count.
    defaults->withLock([&](fnd::UserDefaults& values) {
        auto trackingVersion = values.stringForKey(currentVersionKey);
        // On the first count ever, the current version is adopted, and the same-version branch
        // then treats the event as an ordinary count.
        if (!trackingVersion) {
            trackingVersion = version;
            values.setObjectForKey(fnd::String::create(version), currentVersionKey);
        }
        if (*trackingVersion == version) {
            // The code treats a date of 0 as never set. A version whose first count was a
            // significant event keeps 0 until its first launch stamps the date.
            if (values.doubleForKey(firstUseDateKey) == 0)
                values.setDoubleForKey(now, firstUseDateKey);
            auto counter = isLaunch ? useCountKey : significantEventCountKey;
            values.setIntegerForKey(values.integerForKey(counter) + 1, counter);
            return;
        }
        // A new version: counting starts again.
        values.setObjectForKey(fnd::String::create(version), currentVersionKey);
        // For example, stored version "1.0", bundle "1.1" and a launch at time T give first use T,
        // use count 1 and significant events 0. The rated, declined and reminder marks are
        // cleared, so the new version can be prompted for again.
        values.setDoubleForKey(isLaunch ? now : 0, firstUseDateKey);
        values.setIntegerForKey(isLaunch ? 1 : 0, useCountKey);
        values.setIntegerForKey(isLaunch ? 0 : 1, significantEventCountKey);
        values.setBoolForKey(false, ratedCurrentVersionKey);
        values.setBoolForKey(false, declinedToRateKey);
        values.setDoubleForKey(0, reminderRequestDateKey);
    });
    defaults->synchronize();
}

bool RatingPrompt::ratingConditionsHaveBeenMet() const
{
    double now = fnd::Clock::current().now();
    auto defaults = fnd::UserDefaults::standardUserDefaults();
    return defaults->withLock([&](fnd::UserDefaults& values) {
        // Every test must hold: at least minimumSecondsOfUse since first use, at least 21 uses, at
        // least minimumSignificantEventCount events, neither declined nor rated, and a reminder
        // date at least secondsBeforeReminding old. An unset reminder date of 0 passes that last
        // test at once.
        return now - values.doubleForKey(firstUseDateKey) >= minimumSecondsOfUse
            && values.integerForKey(useCountKey) >= minimumUseCount
            && values.integerForKey(significantEventCountKey) >= minimumSignificantEventCount
            && !values.boolForKey(declinedToRateKey)
            && !values.boolForKey(ratedCurrentVersionKey)
            && now - values.doubleForKey(reminderRequestDateKey) >= secondsBeforeReminding;
    });
}

bool RatingPrompt::connectedToNetwork()
{
    // The internet as the platform asks for it: the IPv4 wildcard address.
    sockaddr_in zeroAddress {};
    zeroAddress.sin_family = AF_INET;
    auto reachability = net::Reachability::createWithAddress(reinterpret_cast<const sockaddr*>(&zeroAddress), sizeof zeroAddress);
    auto flags = reachability ? reachability->flags() : std::nullopt;
    if (!flags) {
        fnd::Log::write("Error. Could not recover network reachability flags");
        return false;
    }
    bool isReachable = flags->contains(net::ReachabilityFlag::Reachable);
    bool needsConnection = flags->contains(net::ReachabilityFlag::ConnectionRequired);
    bool isTransient = flags->contains(net::ReachabilityFlag::TransientConnection);
    // The network counts only as reachable without a connection first, or as transient. For
    // example, flags holding Reachable and ConnectionRequired and nothing else return false.
    if (!((isReachable && !needsConnection) || isTransient))
        return false;

    // The load starts on the main run loop and its reply is not read: the thread never waits on it.
    auto url = fnd::URL::create(connectionTestAddress());
    if (!url)
        return false;
    fnd::URLRequest request(url, fnd::URLRequest::CachePolicy::ReloadIgnoringLocalCacheData, connectionTestTimeout);
    // The count is raised before the connection exists, so each decrement from the delegate
    // callbacks pairs with an increment. It is undone when creation fails, since no callback will
    // follow.
    ++m_connectionTestsInProgress;
    if (fnd::URLConnection::create(request, shared_from_this()))
        return true;
    --m_connectionTestsInProgress;
    return false;
}

void RatingPrompt::didFinishLoading(fnd::URLConnection&)
{
    --m_connectionTestsInProgress;
}

void RatingPrompt::didFailWithError(fnd::URLConnection&, const fnd::Ref<fnd::Error>&)
{
    --m_connectionTestsInProgress;
}

// The alert, on the main thread.

void RatingPrompt::showRatingAlert()
{
    // Two counts that both prompt must not stack two alerts, of which only one could be hidden.
    if (m_ratingAlert && m_ratingAlert->isVisible())
        return;
    auto name = infoText("CFBundleName");
    auto title = fnd::format("Rate %@", name);
    auto message = fnd::format("If you enjoy using %@, would you mind taking a moment to rate it? It won't take more than a minute. Thanks for your support!", name);
    // The button titles are given in ButtonIndex order: decline, rate, remind.
    auto alert = ui::AlertView::create(title, message, shared_from_this(), std::string(declineButtonTitle),
        { fnd::format("Rate %@", name), std::string(remindButtonTitle) });
    setRatingAlert(alert);
    alert->show();
}

void RatingPrompt::hideRatingAlert()
{
    if (m_ratingAlert && m_ratingAlert->isVisible())
        m_ratingAlert->dismissWithClickedButtonIndex(-1, false);
}

void RatingPrompt::clickedButtonAtIndex(ui::AlertView&, int buttonIndex)
{
    auto defaults = fnd::UserDefaults::standardUserDefaults();
    switch (buttonIndex) {
    case DeclineButton:
        defaults->setBoolForKey(true, declinedToRateKey);
        defaults->synchronize();
        break;
    case RateButton:
        rateApp();
        break;
    case RemindButton:
        // The stored time holds off ratingConditionsHaveBeenMet until secondsBeforeReminding have
        // passed.
        defaults->setDoubleForKey(fnd::Clock::current().now(), reminderRequestDateKey);
        defaults->synchronize();
        break;
    default:
        break;
    }
}
