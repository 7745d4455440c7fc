/*
 * Tests of the SHKSharer base: class-level answers, stored logins and authorisation, the share
 * form and its auto-share switch, offline queuing and alerts, delegate reports and notifications,
 * relogin with a pending action, and when a sharer keeps itself alive. ScriptedSharer reads each
 * class answer and its send() behaviour from one process-wide Script, which the fixture resets on
 * construction and destruction, so a test changes behaviour by editing script() before it shares.
 * The fixture registers ScriptedSharer, records each SHK notification in m_posted, and gives each
 * sharer made by makeSharer a RecordingSharerDelegate whose events list the tests compare.
 * Inherited helpers such as shownForm, type, settle and alerts drive the screens, and tests
 * usually end by pressing Cancel or Close and settling so no screen is left up.
 */
#include "RecordingSharerDelegate.h"
#include "SharingScreenTest.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/PressFinder.h"
#include "platform/security/Keychain.h"
#include "platform/security/SQLiteDatabase.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableView.h"
#include "sharing/core/KeychainStore.h"
#include "sharing/core/MySHKConfigurator.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKSharer.h"
#include "sharing/core/SHKRequest.h"
#include "sharing/ui/SHKSharerDelegate.h"
#include "sharing/ui/SHKActivityIndicator.h"
#include "sharing/ui/SHKCustomFormController.h"
#include "sharing/ui/SHKFormFieldCell.h"
#include "sharing/ui/SHKFormOptionController.h"
#include "support/LoopbackServer.h"

#include <atomic>
#include <chrono>
#include <functional>

using brenzo::testing::RecordingSharerDelegate;
using brenzo::testing::SharingScreenTest;

namespace {

// What the scripted sharer's class answers and how its instances behave; each test sets its own.
struct Script {
    std::string title = "Scripted";
    bool requiresAuthentication = true;
    bool needsInternet = true;
    bool canShareOffline = false;
    bool canAutoShare = true;
    // Becomes the footer of the login form's single section, as the login test checks.
    std::optional<std::string> caption = "Create an account at example.org";
    // The login form is saved when validated.
    bool acceptLogin = true;
    // What send() does; by default it reports a start and a finish at once.
    std::function<bool(SHKSharer&)> send;
    // Counts calls of ScriptedSharer::send and InstantLoginSharer::send, including sends the
    // script refuses, so tests can tell whether a share reached the sending step.
    int sendCount = 0;
    // Counts ScriptedSharer::logout calls made through the class.
    int logoutCount = 0;
};

// One Script shared by every scripted class; the function-local static exists from first use, and
// the fixture assigns a fresh Script before and after each test so no setting leaks between tests.
Script& script()
{
    static Script current;
    return current;
}

// Each static answer forwards to script() at the moment it is asked, so a change to the script
// mid-test takes effect at the next query.
class ScriptedSharer : public SHKSharer {
public:
    // The registered name, which also serves as the sharer id: stored logins live under the
    // keychain service "SHK_AUTH_ScriptedSharer" and the auto-share flag under the defaults key
    // "ScriptedSharer_shouldAutoShare".
    static constexpr std::string_view sharerClassName = "ScriptedSharer";

    static std::string sharerTitle() { return script().title; }
    static bool canShareText() { return true; }
    static bool canShareURL() { return true; }
    static bool requiresAuthentication() { return script().requiresAuthentication; }
    static bool shareRequiresInternetConnection() { return script().needsInternet; }
    static bool canShareOffline() { return script().canShareOffline; }
    static bool canAutoShare() { return script().canAutoShare; }
    static std::optional<std::string> authorizationFormCaption() { return script().caption; }
    // Counts, then calls the base so the stored login is still removed; the authorisation test
    // relies on both effects.
    static void logout(const SHKSharerClass& sharerClass)
    {
        ++script().logoutCount;
        SHKSharer::logout(sharerClass);
    }

    // Saving the form is what stores the typed login and lets the pending share resume; with
    // acceptLogin false the form is left unsaved.
    void authorizationFormValidate(SHKFormController& form) override
    {
        if (script().acceptLogin)
            form.saveForm();
    }

    // The count comes first so that refusing scripts are counted too. A script that returns false
    // means the send did not start, which tryToSend passes on and which, for an auto share, brings
    // up the share form instead.
    bool send() override
    {
        ++script().sendCount;
        if (script().send)
            return script().send(*this);
        sendDidStart();
        sendDidFinish();
        return true;
    }

    // For the re-login of a service that had pushed an option screen over its share form.
    void recordOptionController(std::shared_ptr<SHKFormOptionController> controller) { m_curOptionController = std::move(controller); }
};

// A sharer of another class whose id is not its class name, answering everything by default.
class RenamedSharer : public SHKSharer {
public:
    static constexpr std::string_view sharerClassName = "RenamedSharer";
    // Answers an id that differs from its class name, so the class-level test can show the id
    // comes from this override rather than from sharerClassName.
    static std::string sharerId(const SHKSharerClass&) { return "ScriptedSharer"; }
    // Image and user-info sharing are declared here; URL sharing is not, so the base's answer of
    // false holds for it.
    static bool canShareImage() { return true; }
    static bool canGetUserInfo() { return true; }
};


// Fixture shared by every test below; it owns the recording delegate and the notification log.
class SHKSharerTest : public SharingScreenTest {
protected:
    // The configurator is forwarded to the screen fixture; only SHKSharerWithoutAutoShareTest
    // passes one.
    explicit SHKSharerTest(std::shared_ptr<const DefaultSHKConfigurator> configurator = nullptr)
        : SharingScreenTest(std::move(configurator))
    {
        // Reset before registering so no state from an earlier test is seen by the class answers.
        script() = Script();
        SHKSharerClass::registerSharer<ScriptedSharer>();
        // An empty name and a null object subscribe to every notification; the filter below keeps
        // only the ones whose name starts with SHK.
        m_notifications = fnd::NotificationCenter::defaultCenter().addObserver({}, nullptr, [this](const fnd::Notification& notification) {
            // rfind with position 0 tests for the prefix; the hide-view-finished notification is
            // dropped so the logs hold only share and auth reports.
            if (notification.name().rfind("SHK", 0) != 0 || notification.name() == SHK::hideCurrentViewFinishedNotification)
                return;
            std::string entry = notification.name();
            // Reports that carry userInfo gain their success flag, giving entries such as
            // "SHKAuthDidFinish success=1".
            if (notification.userInfo())
                entry += " success=" + fnd::descriptionOf(notification.userInfo()->objectForKey("success"));
            // Compares identities only; a notification from any sharer other than the one most
            // recently made is tagged so tests can see it.
            if (notification.object() != m_observed)
                entry += " (another sender)";
            m_posted.push_back(std::move(entry));
        });
    }

    // The observer is removed first so its lambda cannot run against a fixture being destroyed;
    // unregistering lets the next test register ScriptedSharer afresh.
    ~SHKSharerTest() override
    {
        m_notifications.remove();
        rt::ClassRegistry::shared().unregisterClass(ScriptedSharer::sharerClassName);
        script() = Script();
    }

    // Defaults to the URL item, wires the recording delegate and marks the sharer as the observed
    // sender, so notifications from sharers made earlier are tagged from then on.
    std::shared_ptr<SHKSharer> makeSharer(fnd::Ref<SHKItem> item = nullptr)
    {
        auto sharer = SHKSharer::create<ScriptedSharer>();
        sharer->setItem(item ? std::move(item) : urlItem());
        sharer->setShareDelegate(m_delegate);
        m_observed = sharer.get();
        return sharer;
    }

    // A URL item titled "Brenzo"; the share form starts its title row with "Brenzo" and shows the
    // URL as the section footer.
    static fnd::Ref<SHKItem> urlItem() { return SHKItem::createWithURL(fnd::URL::create("http://example.org/app?id=1"), std::string("Brenzo")); }

    // Storing both keys under the ScriptedSharer id makes the class authorised, so shares skip the
    // login form.
    static void storeLogin(std::string username = "joe", std::string password = "secret")
    {
        SHK::setAuthValueForKeyForSharer(username, "username", "ScriptedSharer");
        SHK::setAuthValueForKeyForSharer(password, "password", "ScriptedSharer");
    }

    // An ASSERT inside a helper returns only from the helper, not from the test; the pressed text
    // is added to the failure message.
    static void press(std::string_view text) { ASSERT_EQ(ui::PressFinder::press(text).status, ui::PressFinder::Result::Status::Pressed) << text; }

    // Reads the shared indicator: "(hidden)" when it is out of the view hierarchy or fully
    // transparent, otherwise the center message, a space, then the sub message, as in "Saving to
    // Scripted".
    static std::string indicatorText()
    {
        auto& indicator = SHKActivityIndicator::currentIndicator();
        if (!indicator.superview() || indicator.alpha() <= 0)
            return "(hidden)";
        std::string text = indicator.centerMessageLabel() ? indicator.centerMessageLabel()->text() + " " : "";
        return text + (indicator.subMessageLabel() ? indicator.subMessageLabel()->text() : "");
    }

    // events receives one short entry per delegate report, such as "started" or "failed relogin".
    std::shared_ptr<RecordingSharerDelegate> m_delegate = std::make_shared<RecordingSharerDelegate>(RecordingSharerDelegate::Failures::WithoutMessages);
    std::vector<std::string> m_posted;
    // Used only for identity comparison in the observer and never dereferenced.
    const void* m_observed = nullptr;
    fnd::ObserverToken m_notifications;
};

// A sharer made through the class registry already has a delegate and an item of undefined type
// before any setItem call.
TEST_F(SHKSharerTest, ASharerIsMadeFromItsClassName)
{
    auto made = rt::ClassRegistry::shared().create<SHKSharer>("ScriptedSharer");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->className(), "ScriptedSharer");
    EXPECT_TRUE(made->shareDelegate());
    EXPECT_EQ(made->item()->shareType(), SHKShareTypeUndefined);

    auto metaclass = SHKSharerMetaclass::named("ScriptedSharer");
    ASSERT_TRUE(metaclass);
    EXPECT_EQ(metaclass->sharerId(), "ScriptedSharer");
    EXPECT_EQ(metaclass->sharerTitle(), "Scripted");
    EXPECT_TRUE(metaclass->canShareType(SHKShareTypeText));
    EXPECT_FALSE(metaclass->canShareType(SHKShareTypeImage));
    // A share type value the sharer does not declare is refused like any unsupported type.
    EXPECT_FALSE(metaclass->canShareType(static_cast<SHKShareType>(9)));
    EXPECT_FALSE(SHKSharerClass::named("NoSuchSharer"));

    // What a class does not declare comes from the base.
    auto& renamed = SHKSharerClass::of<RenamedSharer>();
    EXPECT_EQ(renamed.sharerId(), "ScriptedSharer");
    EXPECT_TRUE(renamed.canShareType(SHKShareTypeUserInfoRequest));
    EXPECT_FALSE(renamed.canShareType(SHKShareTypeURL));
    EXPECT_TRUE(renamed.requiresAuthentication());
    // The base login form has two fields: a username typed without correction and a password.
    auto fields = renamed.authorizationFormFields();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->key(), "username");
    EXPECT_EQ(fields[0]->type(), FormFieldKind::TextNoCorrect);
    EXPECT_EQ(fields[1]->key(), "password");
    EXPECT_EQ(fields[1]->type(), FormFieldKind::Password);
}

// One stored field is enough: with only the password stored the class counts as authorised.
TEST_F(SHKSharerTest, AuthorisationNeedsOneStoredLoginField)
{
    auto& sharerClass = SHKSharerClass::of<ScriptedSharer>();
    EXPECT_FALSE(sharerClass.isServiceAuthorized());
    SHK::setAuthValueForKeyForSharer(std::string("only the password"), "password", "ScriptedSharer");
    EXPECT_TRUE(sharerClass.isServiceAuthorized());
    EXPECT_EQ(makeSharer()->getAuthValueForKey("password"), "only the password");

    // Logout through the class reaches ScriptedSharer::logout, which counts the call and then
    // clears the stored values.
    sharerClass.logout();
    EXPECT_EQ(script().logoutCount, 1);
    EXPECT_FALSE(sharerClass.isServiceAuthorized());

    // A sharer that needs no login is authorised with nothing stored.
    script().requiresAuthentication = false;
    // A sharer that needs no login reports authorised even though logout left nothing stored.
    EXPECT_TRUE(makeSharer()->isAuthorized());
}

TEST_F(SHKSharerTest, AShareWithoutLoginAsksForItStoresItAndResumes)
{
    auto sharer = makeSharer();
    sharer->share();
    // The share is recorded as pending before the login form shows, so saving the login can resume
    // it.
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionShare);

    auto login = shownForm();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->title(), "Login");
    EXPECT_EQ(login->navigationItem()->rightBarButtonItem()->displayTitle(), "Login");
    EXPECT_TRUE(login->autoSelect());
    ASSERT_EQ(login->sections().size(), 1u);
    auto& rows = login->sections()[0].rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->key(), "username");
    EXPECT_EQ(rows[1]->key(), "password");
    EXPECT_EQ(login->sections()[0].footer, "Create an account at example.org");
    // autoSelect makes the first row's text field take focus as soon as the form is up.
    EXPECT_TRUE(cellAt(*login, 0)->getTextField()->isFirstResponder());

    type(*login, 0, "joe");
    type(*login, 1, "s3cret");
    press("Login");
    // Each field is stored under the service "SHK_AUTH_" plus the sharer id, with the field key as
    // the account.
    EXPECT_EQ(KeychainStore::passwordForServiceAccount("SHK_AUTH_ScriptedSharer", "username"), "joe");
    EXPECT_EQ(KeychainStore::passwordForServiceAccount("SHK_AUTH_ScriptedSharer", "password"), "s3cret");
    // Resuming the share clears the pending action.
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionNone);

    // Authorised now, the share goes on to its share form.
    auto shareForm = shownForm();
    ASSERT_TRUE(shareForm);
    EXPECT_NE(shareForm, login);
    EXPECT_EQ(shareForm->navigationItem()->rightBarButtonItem()->displayTitle(), "Send to Scripted");
    ASSERT_EQ(shareForm->sections().size(), 2u);
    EXPECT_EQ(shareForm->sections()[0].rows[0]->key(), "title");
    EXPECT_EQ(shareForm->sections()[0].rows[0]->start(), "Brenzo");
    EXPECT_EQ(shareForm->sections()[0].footer, "http://example.org/app?id=1");
    EXPECT_EQ(shareForm->sections()[1].rows[0]->key(), "autoShare");
    EXPECT_EQ(shareForm->sections()[1].rows[0]->type(), FormFieldKind::Switch);
    // The switch starts "0" because no auto-share flag has been stored for this sharer.
    EXPECT_EQ(shareForm->sections()[1].rows[0]->start(), "0");
    EXPECT_EQ(shareForm->sections()[1].footer, "Enable auto share to skip this step in the future.");

    // Typing appends to the row's existing text: "Brenzo" plus " for phones" gives "Brenzo for
    // phones", which the send copies back into the item.
    type(*shareForm, 0, " for phones");
    press("Send to Scripted");
    EXPECT_EQ(script().sendCount, 1);
    EXPECT_EQ(sharer->item()->title(), "Brenzo for phones");
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "started", "finished" }));
    // After the finish report the indicator shows the saved message; settling then takes the
    // sharing screen down.
    EXPECT_EQ(indicatorText(), "\u2713 Saved!");
    settle();
    EXPECT_FALSE(SHK::currentHelper().currentView());
}

TEST_F(SHKSharerTest, TheAutoShareSwitchIsStoredAndTheNextShareSendsWithoutAForm)
{
    storeLogin();
    auto first = makeSharer();
    first->share();
    auto form = shownForm();
    ASSERT_TRUE(form);
    cellAt(*form, 0, 1)->toggle()->toggle();
    press("Send to Scripted");
    // Sending with the switch on stores the flag under "<sharer id>_shouldAutoShare" in standard
    // user defaults.
    EXPECT_TRUE(fnd::UserDefaults::standardUserDefaults()->boolForKey("ScriptedSharer_shouldAutoShare"));
    EXPECT_EQ(script().sendCount, 1);
    settle();
    // Releasing the first sharer leaves the second as the only one in play.
    first = nullptr;

    auto second = makeSharer();
    EXPECT_TRUE(second->shouldAutoShare());
    // With the flag stored, share sends straight away and no form comes up.
    second->share();
    EXPECT_EQ(script().sendCount, 2);
    EXPECT_FALSE(shownForm());

    // Shown again, the switch starts on.
    script().send = [](SHKSharer&) { return false; };
    auto third = makeSharer();
    third->share();
    form = shownForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->sections()[1].rows[0]->start(), "1");
    press("Cancel");
    settle();
}

// A text item has nothing for the share form to edit, so share goes straight to send.
TEST_F(SHKSharerTest, ATextItemHasNoShareFormAndSendsAtOnce)
{
    storeLogin();
    auto sharer = makeSharer(SHKItem::createWithText(std::string("hello")));
    sharer->share();
    EXPECT_EQ(script().sendCount, 1);
    EXPECT_FALSE(shownForm());
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "started", "finished" }));
}

// Offline with canShareOffline, tryToSend answers true but only queues the share, recording the
// sharer id; nothing is sent, no alert shows and the sharer does not keep itself.
TEST_F(SHKSharerTest, OfflineTheShareIsQueuedWhenTheSharerAllowsIt)
{
    storeLogin();
    setOnline(false);
    script().canShareOffline = true;
    auto sharer = makeSharer(SHKItem::createWithText(std::string("later")));
    EXPECT_TRUE(sharer->tryToSend());
    EXPECT_EQ(script().sendCount, 0);
    auto queue = SHK::getOfflineQueueList();
    ASSERT_TRUE(queue);
    ASSERT_EQ(queue->count(), 1u);
    auto entry = fnd::as<fnd::Dictionary>(queue->objectAtIndex(0));
    EXPECT_EQ(entry->stringForKey("sharer"), "ScriptedSharer");
    EXPECT_TRUE(alerts().empty());
    EXPECT_FALSE(sharer->isKeptAlive());
}

TEST_F(SHKSharerTest, OfflineOtherwiseTheUserIsToldAndNoFormFollows)
{
    storeLogin();
    setOnline(false);
    auto sharer = makeSharer();
    // Automatic sharing answers "under way", so no share form follows the alert.
    sharer->setShouldAutoShare(true);
    sharer->share();
    // Alert texts are read as "title: message [buttons]".
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "Offline: You must be online in order to share with Scripted [Close]" }));
    EXPECT_FALSE(shownForm());
    EXPECT_EQ(script().sendCount, 0);
    EXPECT_FALSE(sharer->isKeptAlive());

    // Without a login, the login form is not offered offline.
    alerts().front()->pressButtonWithTitle("Close");
    settle();
    // With the login removed, the next share needs a login, which cannot be offered offline.
    SHK::logoutOfService("ScriptedSharer");
    auto another = makeSharer();
    another->share();
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "Offline: You must be online to login to Scripted [Close]" }));
    EXPECT_FALSE(shownForm());
    // The share stays pending even though no login form was shown.
    EXPECT_EQ(another->pendingAction(), SHKSharer::PendingActionShare);
}

// A quiet sharer still reports to its delegate but shows no alert, no indicator and no error.
TEST_F(SHKSharerTest, AQuietSharerShowsNothing)
{
    storeLogin();
    setOnline(false);
    auto sharer = makeSharer(SHKItem::createWithText(std::string("quiet")));
    sharer->setQuiet(true);
    // Offline without canShareOffline, the quiet send answers false instead of alerting.
    EXPECT_FALSE(sharer->tryToSend());
    EXPECT_TRUE(alerts().empty());

    setOnline(true);
    EXPECT_TRUE(sharer->tryToSend());
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "started", "finished" }));
    EXPECT_EQ(indicatorText(), "(hidden)");

    sharer->sendDidFailWithError(SHK::error("%@", "The service said no"));
    EXPECT_TRUE(alerts().empty());
}

TEST_F(SHKSharerTest, TheDefaultDelegateShowsProgressAndErrors)
{
    storeLogin();
    script().send = [](SHKSharer& sharer) {
        sharer.sendDidStart();
        return true;
    };
    auto sharer = makeSharer(SHKItem::createWithText(std::string("hello")));
    sharer->share();
    EXPECT_EQ(indicatorText(), "Saving to Scripted");
    // The failure hides the indicator and shows the error's description in an alert; lastError
    // keeps the error, whose domain is "sharing".
    sharer->sendDidFailWithError(SHK::error("%@", "Status is a duplicate."));
    EXPECT_EQ(indicatorText(), "(hidden)");
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "Error: Status is a duplicate. [Close]" }));
    EXPECT_EQ(sharer->lastError()->domain(), "sharing");

    alerts().front()->pressButtonWithTitle("Close");
    settle();
    sharer->setLastError(nullptr);
    // With neither an error nor a stored last error, a plain SHKSharerDelegate falls back to a
    // generic message.
    SHKSharerDelegate().sharerFailedWithErrorShouldRelogin(*sharer, nullptr, false);
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "Error: There was an error while sharing [Close]" }));
}

// Each report method posts its own notification, under the names listed below, and calls the
// delegate once.
TEST_F(SHKSharerTest, EveryReportPostsItsNotification)
{
    auto sharer = makeSharer();
    sharer->sendDidStart();
    sharer->sendDidFinish();
    sharer->sendDidCancel();
    // Quiet, so the failure with a null error posts and reports without raising an alert.
    sharer->setQuiet(true);
    sharer->sendDidFailWithError(nullptr);
    sharer->authDidFinish(true);
    sharer->authDidFinish(false);
    EXPECT_EQ(m_posted, (std::vector<std::string> { "SHKSendDidStartNotification", "SHKSendDidFinish", "SHKSendDidCancel", "SHKSendDidFailWithError",
                            "SHKAuthDidFinish success=1", "SHKAuthDidFinish success=0" }));
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "started", "finished", "cancelled", "failed", "auth yes", "auth no" }));
}

TEST_F(SHKSharerTest, ARejectedLoginAsksAgainAndThenResendsWithoutAnErrorAlert)
{
    storeLogin("joe", "old");
    // The first send, with the old password, asks for a relogin; the resent one, after the new
    // login, finishes.
    script().send = [](SHKSharer& sharer) {
        sharer.sendDidStart();
        if (sharer.getAuthValueForKey("password") == "old")
            sharer.shouldReloginWithPendingAction(SHKSharer::PendingActionSend);
        else
            sharer.sendDidFinish();
        return true;
    };
    auto sharer = makeSharer(SHKItem::createWithText(std::string("hello")));
    sharer->share();
    EXPECT_EQ(script().sendCount, 1);
    // Asking for a relogin records the send as pending, stores a relogin error as lastError and
    // reports a failure without an alert.
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionSend);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(sharer->lastError()->localizedDescription(), "Could not authenticate you. Please relogin.");
    EXPECT_EQ(m_posted, (std::vector<std::string> { "SHKSendDidStartNotification", "SHKSendDidFailWithError" }));

    auto login = shownForm();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->title(), "Login");
    // The old values are not shown: the rows start empty and take new ones.
    type(*login, 0, "joe");
    type(*login, 1, "new");
    press("Login");
    EXPECT_EQ(script().sendCount, 2);
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionNone);
    // The delegate hears the relogin failure as "failed relogin", then the resent send's start and
    // finish.
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "started", "failed relogin", "started", "finished" }));
    settle();
}

TEST_F(SHKSharerTest, AResumedSendThatAsksForAnotherLoginKeepsItsPendingAction)
{
    storeLogin("joe", "old");
    script().send = [](SHKSharer& sharer) {
        sharer.shouldReloginWithPendingAction(SHKSharer::PendingActionSend);
        return true;
    };
    auto sharer = makeSharer(SHKItem::createWithText(std::string("hello")));
    sharer->share();
    auto login = shownForm();
    ASSERT_TRUE(login);
    // Only the password row is filled; that is enough to save the login and rerun the send.
    type(*login, 1, "still wrong");
    press("Login");
    // The send ran again and was refused again: it must still wait for the next login.
    EXPECT_EQ(script().sendCount, 2);
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionSend);
    ASSERT_TRUE(shownForm());
    press("Cancel");
    settle();
}

// A service whose login completes at once, as a stored token would.
class InstantLoginSharer : public SHKSharer {
public:
    static constexpr std::string_view sharerClassName = "InstantLoginSharer";
    static bool canShareText() { return true; }

    bool isAuthorized() override { return m_authorised; }
    void promptAuthorization() override
    {
        m_authorised = true;
        tryPendingAction();
    }
    bool send() override
    {
        ++script().sendCount;
        // Refuses, so the sharer does not keep itself after the send.
        return false;
    }

private:
    bool m_authorised = false;
};

TEST_F(SHKSharerTest, AShareIsRecordedAsPendingBeforeTheLoginIsAskedFor)
{
    auto sharer = SHKSharer::create<InstantLoginSharer>();
    sharer->setItem(SHKItem::createWithText(std::string("hello")));
    sharer->share();
    // One send and no pending action show the share was recorded as pending before the login
    // prompt ran.
    EXPECT_EQ(script().sendCount, 1);
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionNone);
}

TEST_F(SHKSharerTest, SavingAnEmptiedLoginFieldForgetsTheStoredValue)
{
    storeLogin("joe", "old");
    script().requiresAuthentication = true;
    auto sharer = makeSharer();
    sharer->authorizationFormShow();
    auto login = shownForm();
    ASSERT_TRUE(login);
    // The rows start empty, so only the username is typed and the password row is saved empty.
    type(*login, 0, "ann");
    press("Login");
    EXPECT_EQ(SHK::getAuthValueForKeyForSharer("username", "ScriptedSharer"), "ann");
    // Saving an empty field removes its stored value rather than storing an empty string.
    EXPECT_EQ(SHK::getAuthValueForKeyForSharer("password", "ScriptedSharer"), std::nullopt);
    settle();
}

TEST_F(SHKSharerTest, APendingRefreshOrSendIsTriedAgainOnce)
{
    storeLogin();
    auto sharer = makeSharer(SHKItem::createWithText(std::string("hello")));
    // A pending token refresh is handled by trying the send again.
    sharer->setPendingAction(SHKSharer::PendingActionRefreshToken);
    sharer->tryPendingAction();
    EXPECT_EQ(script().sendCount, 1);
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionNone);
    // The first try cleared the pending action, so a second call sends nothing.
    sharer->tryPendingAction();
    EXPECT_EQ(script().sendCount, 1);
}

TEST_F(SHKSharerTest, ASharerKeepsItselfOnlyWhileWorkIsPending)
{
    // Starts the work on a new sharer and lets go of it.
    auto start = [&](fnd::Ref<SHKItem> item, const std::function<void(SHKSharer&)>& work) {
        auto sharer = makeSharer(std::move(item));
        std::weak_ptr<SHKSharer> weakSharer = sharer;
        work(*sharer);
        return weakSharer;
    };
    auto share = [](SHKSharer& sharer) { sharer.share(); };
    auto text = [](std::string words) { return SHKItem::createWithText(std::move(words)); };
    storeLogin();

    // A send in flight holds the sharer until it reports.
    script().send = [](SHKSharer& sharer) {
        sharer.sendDidStart();
        return true;
    };
    auto sending = start(text("a"), share);
    ASSERT_FALSE(sending.expired());
    EXPECT_TRUE(sending.lock()->isKeptAlive());
    // The finish report releases the hold; with no other owner the sharer is gone at once.
    sending.lock()->sendDidFinish();
    EXPECT_TRUE(sending.expired());

    // A share form, then a login form, cancelled.
    script().send = nullptr;
    auto cancelled = start(urlItem(), share);
    ASSERT_TRUE(shownForm());
    EXPECT_FALSE(cancelled.expired());
    press("Cancel");
    settle();
    EXPECT_TRUE(cancelled.expired());

    SHK::logoutOfService("ScriptedSharer");
    // Cancelling the login form ends the share with a "cancelled" report and releases the sharer.
    auto loggingIn = start(urlItem(), share);
    ASSERT_TRUE(shownForm());
    press("Cancel");
    settle();
    EXPECT_TRUE(loggingIn.expired());
    EXPECT_EQ(m_delegate->events.back(), "cancelled");

    // A send that does not start, a queued share and an offline alert end the work too.
    storeLogin();
    script().send = [](SHKSharer&) { return false; };
    auto refused = start(text("b"), [](SHKSharer& sharer) { EXPECT_FALSE(sharer.tryToSend()); });
    EXPECT_TRUE(refused.expired());

    setOnline(false);
    script().canShareOffline = true;
    auto queued = start(text("c"), share);
    EXPECT_TRUE(queued.expired());
    script().canShareOffline = false;
    // The offline alert is up, yet the sharer has already let itself go; the alert is closed
    // afterwards.
    auto told = start(text("d"), share);
    EXPECT_TRUE(told.expired());
    press("Close");
    settle();

    // A failed login check ends the work; a failure that asks for a new login holds it again.
    setOnline(true);
    auto failing = start(urlItem(), [](SHKSharer& sharer) { sharer.authorizationFormShow(); });
    ASSERT_TRUE(shownForm());
    // A failed login check releases the hold; the relogin request takes it again, shows the
    // relogin error, then the login form once the alert is closed.
    failing.lock()->authDidFinish(false);
    EXPECT_FALSE(failing.lock()->isKeptAlive());
    failing.lock()->shouldReloginWithPendingAction(SHKSharer::PendingActionNone);
    EXPECT_TRUE(failing.lock()->isKeptAlive());
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "Error: Could not authenticate you. Please relogin. [Close]" }));
    press("Close");
    ASSERT_TRUE(shownForm());
    press("Cancel");
    settle();
    EXPECT_TRUE(failing.expired());
}

// A service that posts the item's text and maps the reply's status as the bookmark services do.
class PostingSharer : public SHKSharer {
public:
    static constexpr std::string_view sharerClassName = "PostingSharer";
    static bool canShareText() { return true; }
    static bool requiresAuthentication() { return false; }

    bool send() override
    {
        auto body = "text=" + item()->text().value_or("");
        // The request is given the sharer through sharedAs and sendFinished as its completion.
        setRequest(SHKRequest::create(fnd::URL::create(address), body, sharedAs<PostingSharer>(), &PostingSharer::sendFinished, "POST", true));
        sendDidStart();
        return true;
    }

    // Maps the reply: success finishes, a 401 status asks for a relogin with the send pending, and
    // any other failure reports the reply body as the error's message.
    void sendFinished(SHKRequest& request)
    {
        if (request.success())
            sendDidFinish();
        else if (request.response() && request.response()->statusCode() == 401)
            shouldReloginWithPendingAction(PendingActionSend);
        else
            sendDidFailWithError(SHK::error("%@", request.getResult().value_or("")));
    }

    // Set by each test to the loopback server's endpoint before sharing.
    static inline std::string address;
};

TEST_F(SHKSharerTest, ASharerWaitingForItsRequestNeedsNoOtherOwner)
{
    brenzo::testing::LoopbackServer server;
    // Replies 500 with "Something broke" for the body "text=fail" and 201 with an empty body
    // otherwise.
    server.post("/add", [](const brenzo::testing::LoopbackRequest& request, brenzo::testing::LoopbackResponse& response) {
        response.status = request.body == "text=fail" ? 500 : 201;
        response.setContent(request.body == "text=fail" ? "Something broke" : "", "text/plain");
    });
    server.start();
    PostingSharer::address = server.url("/add");

    for (auto words : { "hello", "fail" }) {
        m_delegate->events.clear();
        auto sharer = SHKSharer::create<PostingSharer>();
        sharer->setShareDelegate(m_delegate);
        sharer->setItem(SHKItem::createWithText(std::string(words)));
        std::weak_ptr<SHKSharer> weakSharer = sharer;
        sharer->share();
        // The test drops its only strong reference; the sharer must survive on its own until the
        // reply is handled.
        sharer = nullptr;
        ASSERT_FALSE(weakSharer.expired());
        // PostingSharer declares no title, so the indicator reads "Saving to " with nothing after
        // it.
        EXPECT_EQ(indicatorText(), "Saving to ");
        // Spins the main run loop, with a limit of 10, until the sharer lets go after its reply.
        ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return weakSharer.expired(); }, 10)) << words;
        EXPECT_EQ(m_delegate->events.back(), words == std::string("fail") ? "failed" : "finished");
    }
    EXPECT_EQ(server.requestCount(), 2u);
    // Only the failing reply raises an alert, with the reply body as its message.
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "Error: Something broke [Close]" }));
}

TEST_F(SHKSharerTest, ALoginThatCannotBeStoredEndsTheShareWithAFailureTheUserSees)
{
    // A keychain that fails every write, as one whose file cannot be opened does.
    sec::Keychain::setShared(std::make_shared<sec::Keychain>(nullptr));
    std::weak_ptr<SHKSharer> sharer;
    {
        // The inner scope drops the only strong reference once share has shown the login form.
        auto sharing = makeSharer();
        sharing->share();
        sharer = sharing;
    }
    auto login = shownForm();
    ASSERT_TRUE(login);
    type(*login, 0, "joe");
    type(*login, 1, "s3cret");
    press("Login");
    settle();
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "Error: The login for Scripted could not be stored on this device. [Close]" }));
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "failed" }));
    EXPECT_EQ(script().sendCount, 0);
    // Neither the login form again nor the share form: the share has ended.
    EXPECT_FALSE(shownForm());
    press("Close");
    settle();
    EXPECT_TRUE(sharer.expired());
    // The in-memory keychain is put back so later tests can store logins again.
    sec::Keychain::setShared(sec::Keychain::createInMemory());
}

TEST_F(SHKSharerTest, WhenTheSessionEndsASharerWaitingForItsRequestIsLetGo)
{
    brenzo::testing::LoopbackServer server;
    std::atomic<bool> arrived = false;
    // Blocks the request until released or for up to 20 seconds, keeping the sharer waiting with
    // its request in flight.
    server.post("/add", [&](const brenzo::testing::LoopbackRequest&, brenzo::testing::LoopbackResponse&) {
        arrived = true;
        server.waitUntilReleased(std::chrono::seconds(20));
    });
    server.start();
    PostingSharer::address = server.url("/add");
    std::weak_ptr<SHKSharer> sharer;
    {
        auto posting = SHKSharer::create<PostingSharer>();
        posting->setShareDelegate(m_delegate);
        posting->setItem(SHKItem::createWithText(std::string("late")));
        posting->share();
        sharer = posting;
    }
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return arrived.load(); }, 10));
    ASSERT_FALSE(sharer.expired());
    EXPECT_TRUE(sharer.lock()->isKeptAlive());

    // Terminating the application lets go of the waiting sharer without any further report to its
    // delegate.
    ui::Application::shared().terminate();
    settle();
    EXPECT_TRUE(sharer.expired());
    // Nobody is told: the application is going.
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "started" }));
    // Frees the blocked handler so the server can shut down.
    server.releaseWaiters();
}

TEST_F(SHKSharerTest, AScreenReplacedBeforeItCameUpEndsItsShareCancelled)
{
    // A sharing screen is up; the next one, another share's, waits for it to go. The screen taken
    // down never answers, so its share ends at once, cancelled.
    std::weak_ptr<SHKSharer> covering;
    {
        auto sharer = makeSharer();
        sharer->authorizationFormShow();
        covering = sharer;
    }
    ASSERT_TRUE(shownForm());
    std::weak_ptr<SHKSharer> replaced;
    {
        auto sharer = makeSharer();
        sharer->authorizationFormShow();
        replaced = sharer;
    }
    // The second screen waits as the pending view while the first is up.
    EXPECT_EQ(SHK::currentHelper().pendingView(), replaced.lock());
    // The covering screen is taken down for the waiting one, so its share has already been
    // reported cancelled.
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "cancelled" }));
    auto next = makeSharer();
    // A third screen takes the pending place of the second, whose screen never came up, so that
    // share ends cancelled too.
    next->authorizationFormShow();
    settle();
    EXPECT_TRUE(replaced.expired());
    EXPECT_TRUE(covering.expired());
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "cancelled", "cancelled" }));
    // The screen that took their place comes up, and its share goes on.
    ASSERT_TRUE(shownForm());
    EXPECT_EQ(SHK::currentHelper().currentView(), next);
    EXPECT_TRUE(next->isKeptAlive());
    press("Cancel");
    settle();
}

TEST_F(SHKSharerTest, AReloginOverAnOptionScreenTakesTheShareFormsValues)
{
    storeLogin();
    auto sharer = std::dynamic_pointer_cast<ScriptedSharer>(makeSharer());
    sharer->share();
    auto form = shownForm();
    ASSERT_TRUE(form);
    type(*form, 0, " edited");
    auto info = fnd::MutableDictionary::create();
    // Options info for a picker with one fixed option, "Red"; the share form is the controller's
    // client.
    info->setObjectForKey(fnd::String::create("-1"), "curIndexes");
    info->setObjectForKey(fnd::Array::create({ fnd::String::create("Red") }), "itemsList");
    info->setObjectForKey(fnd::Number::yes(), "static");
    auto options = SHKFormOptionController::createWithOptionsInfoClient(SHKFormFieldSettings::create("A", "a", FormFieldKind::OptionPicker, std::nullopt, info),
        std::shared_ptr<SHKFormOptionControllerClient>(form));
    sharer->pushViewController(options, false);
    sharer->recordOptionController(options);

    // The relogin replaces the option screen: the stack becomes the share form and the login form,
    // and the typed " edited" is copied into the item first.
    sharer->shouldReloginWithPendingAction(SHKSharer::PendingActionShare);
    ASSERT_EQ(sharer->viewControllers().size(), 2u);
    EXPECT_EQ(sharer->viewControllers()[0], std::static_pointer_cast<ui::ViewController>(form));
    EXPECT_EQ(sharer->viewControllers()[1]->title(), "Login");
    EXPECT_EQ(sharer->item()->title(), "Brenzo edited");
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionShare);
    settle();
    // Advancing the fixture clock by the pending-view delay lets the waiting login screen come up
    // so Cancel can be pressed.
    m_time.advance(SHK::pendingViewDelay);
    settle();
    press("Cancel");
    settle();
}

TEST_F(SHKSharerTest, ClassLevelSharesFillTheirOwnItem)
{
    storeLogin();
    auto& sharerClass = SHKSharerClass::of<ScriptedSharer>();
    script().send = [](SHKSharer& sharer) {
        EXPECT_EQ(sharer.item()->shareType(), SHKShareTypeText);
        EXPECT_EQ(sharer.item()->text(), "words");
        return false;
    };
    // The class builds a text item itself and shares it; the refused send leaves nothing holding
    // the sharer.
    auto sharer = sharerClass.shareText(std::string("words"));
    EXPECT_EQ(script().sendCount, 1);
    EXPECT_FALSE(sharer->isKeptAlive());

    script().send = nullptr;
    // A URL share builds its own item with the given title and, with auto share off, shows the
    // share form.
    auto urlSharer = sharerClass.shareURL(fnd::URL::create("http://example.org/"), std::string("Example"));
    EXPECT_EQ(urlSharer->item()->shareType(), SHKShareTypeURL);
    EXPECT_EQ(urlSharer->item()->title(), "Example");
    ASSERT_TRUE(shownForm());
    press("Cancel");
    settle();

    // getUserInfo builds a user-info request item; the scripted class declares no user-info
    // sharing, so the item does not validate.
    auto info = sharerClass.getUserInfo();
    EXPECT_EQ(info->item()->shareType(), SHKShareTypeUserInfoRequest);
    // The scripted service cannot answer for the account.
    EXPECT_FALSE(info->validateItem());
}

TEST_F(SHKSharerTest, TheItemIsCheckedForWhatItsTypeNeeds)
{
    auto sharer = makeSharer();
    auto image = brenzo::testing::solidImage(2, 2, 1, 0, 0);
    // Validity rests on each item's content: items without a URL, text or file data fail, while
    // the image item passes even though ScriptedSharer declares no image sharing.
    for (auto [item, valid] : std::vector<std::pair<fnd::Ref<SHKItem>, bool>> { { SHKItem::create(), false }, { SHKItem::createWithURL(nullptr), false },
             { urlItem(), true }, { SHKItem::createWithText(std::nullopt), false }, { SHKItem::createWithImage(image), true },
             { SHKItem::createWithFile(nullptr, std::string("a.txt"), std::nullopt, std::nullopt), false },
             { SHKItem::createWithFile(fnd::Data::create("x"), std::string("a.txt"), std::nullopt, std::nullopt), true } }) {
        sharer->setItem(item);
        EXPECT_EQ(sharer->validateItem(), valid) << item->description();
    }
}

// A configurator that turns auto share off for the whole library.
class NoAutoShareConfigurator : public MySHKConfigurator {
public:
    bool allowAutoShare() const override { return false; }
};

class SHKSharerWithoutAutoShareTest : public SHKSharerTest {
protected:
    SHKSharerWithoutAutoShareTest()
        : SHKSharerTest(std::make_shared<NoAutoShareConfigurator>())
    {
    }
};

// With auto share off, a stored flag is ignored: the form shows, has no switch section, and sends
// only when the send button is pressed.
TEST_F(SHKSharerWithoutAutoShareTest, TheFormIsAlwaysShownAndHasNoAutoShareSwitch)
{
    storeLogin();
    auto sharer = makeSharer();
    sharer->setShouldAutoShare(true);
    sharer->share();
    auto form = shownForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->sections().size(), 1u);
    EXPECT_EQ(script().sendCount, 0);
    press("Send to Scripted");
    EXPECT_EQ(script().sendCount, 1);
    settle();
}

}
