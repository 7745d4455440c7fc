/*
 * Drives the Evernote sharer end to end against an in-process test service and checks three
 * things: the notes it builds, the calls it makes and the events it reports. Each fixture installs
 * an in-memory keychain, points a fresh sharing configuration at the service's user and note
 * stores, and forces reachability on. Its destructor undoes this after waiting for detached
 * threads. A send stores a login first and releases the sharer. It then pumps the main run loop
 * until the recording delegate sees a finish or a failure, and reads back the last note the
 * service kept. A login subclass fills and submits the authorization form and watches captured UI
 * effects for alerts.
 */
#include "EvernoteTestServer.h"
#include "platform/crypto/Digest.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/graphics/ImageContext.h"
#include "platform/network/Reachability.h"
#include "platform/security/Keychain.h"
#include "platform/ui/EffectCapture.h"
#include "services/common/ServiceEndpoints.h"
#include "services/evernote/EvernoteNoteMarkup.h"
#include "services/evernote/SHKEvernote.h"
#include "services/evernote/SHKEvernoteItem.h"
#include "sharing/core/MySHKConfigurator.h"
#include "sharing/core/SHKConfiguration.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKCustomFormController.h"
#include "sharing/ui/SHKSharerDelegate.h"
#include "support/LoopbackServer.h"
#include "support/TemporaryDirectory.h"
#include "support/TemporaryHome.h"
#include "support/VirtualTime.h"
#include "support/ui/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace brenzo::testing;

// Upper bound handed to every run-loop, service and detached-thread wait in these tests, so a
// stuck upload fails the test instead of hanging it.
constexpr double patience = 20;

// Supplies a fixed consumer key and secret; the call log checked in the first test expects both to
// reach the authenticate call.
class TestConfigurator final : public MySHKConfigurator {
public:
    using MySHKConfigurator::MySHKConfigurator;
    std::string evernoteConsumerKey() const override { return "brenzo-key"; }
    std::string evernoteSecret() const override { return "brenzo-secret"; }
};

// What a sharer reported, in order.
class RecordingDelegate final : public SHKSharerDelegate {
public:
    void sharerStartedSending(SHKSharer&) override { events.push_back("started"); }
    void sharerFinishedSending(SHKSharer&) override { events.push_back("finished"); }
    // A failure that asks for a new login is recorded under its own text, so tests can tell it
    // from a plain failure. The error text is kept, or left empty without an error object, so it
    // can be printed when an expected note is missing.
    void sharerFailedWithErrorShouldRelogin(SHKSharer&, const fnd::Ref<fnd::Error>& failure, bool shouldRelogin) override
    {
        events.push_back(shouldRelogin ? "failed, login again" : "failed");
        error = failure ? failure->localizedDescription() : std::string();
    }
    void sharerCancelledSending(SHKSharer&) override { events.push_back("cancelled"); }
    void sharerAuthDidFinishSuccess(SHKSharer&, bool success) override { events.push_back(success ? "logged in" : "not logged in"); }

    // Only a finish or a failure ends a wait. A trailing "started", "logged in" or "cancelled"
    // leaves waitForOutcome pumping until patience runs out.
    bool ended() const
    {
        return !events.empty() && (events.back() == "finished" || events.back().starts_with("failed"));
    }

    std::vector<std::string> events;
    std::string error;
};

// Builds an image of the given size filled with one colour; tests later find these dimensions in
// the en-media tags (640 by 480, 32 by 16).
fnd::Ref<gfx::Image> solidImage(double width, double height)
{
    auto context = gfx::ImageContext::create({ width, height }, true, 1);
    context->setFillColor({ 0.2, 0.4, 0.6 });
    context->fillRect({ 0, 0, width, height });
    return context->image();
}

class EvernoteSharerTest : public ::testing::Test {
protected:
    // The note store base can be swapped later by calling configure again, which lets a test send
    // note store traffic to a loopback server while logins still reach the test service.
    EvernoteSharerTest()
    {
        configure(m_service.noteStoreURLBase());
    }

    // The destructor body runs before any member is destroyed, so upload threads are waited for
    // while the service, delegate and configuration still exist; shared state is cleared only
    // after that.
    ~EvernoteSharerTest() override
    {
        fnd::Thread::waitForDetachedThreads(patience);
        net::Reachability::clearOverride();
        SHK::resetForTesting();
        SHKConfiguration::resetForTesting();
        sec::Keychain::setShared(nullptr);
    }

    // Each call starts from an empty in-memory keychain, so logins stored before a reconfiguration
    // are gone afterwards and must be stored again.
    void configure(const std::string& noteStoreURLBase)
    {
        resetSimulatedDevice();
        sec::Keychain::setShared(sec::Keychain::createInMemory());
        // The shared configuration is reset before a new configurator is installed, so the store
        // addresses passed here are the ones the next sharer sees.
        SHKConfiguration::resetForTesting();
        SHKConfiguration::sharedInstanceWithConfigurator(
            std::make_shared<TestConfigurator>(MySHKConfigurator::EvernoteStores { m_service.userStoreURL(), noteStoreURLBase }));
        SHK::resetForTesting();
        net::Reachability::setOverride(net::ReachabilityFlag::Reachable | net::ReachabilityFlag::IsDirect);
    }

    // Every sharer reports to the one recording delegate, so events pile up across sends until a
    // test clears them.
    std::shared_ptr<SHKEvernote> makeSharer(fnd::Ref<SHKItem> item)
    {
        auto sharer = SHKSharer::create<SHKEvernote>();
        sharer->setShareDelegate(m_delegate);
        sharer->setItem(std::move(item));
        return sharer;
    }

    // Credentials are saved under the "SHKEvernote" sharer key, the same key the login tests read
    // back, so a send can proceed without showing the login form.
    void storeLogin(const std::string& username, const std::string& password)
    {
        SHK::setAuthValueForKeyForSharer(username, "username", "SHKEvernote");
        SHK::setAuthValueForKeyForSharer(password, "password", "SHKEvernote");
    }

    // Sends with a stored login and waits for the outcome; answers the note the service kept, if any.
    std::optional<EDAMNote> send(fnd::Ref<SHKItem> item)
    {
        storeLogin("ada", "lovelace");
        auto sharer = makeSharer(std::move(item));
        EXPECT_TRUE(sharer->send());
        // The only strong reference is dropped before waiting, so an outcome still arriving shows
        // that the upload holds the sharer itself.
        sharer = nullptr;
        EXPECT_TRUE(waitForOutcome());
        return lastNote();
    }

    bool waitForOutcome()
    {
        // Returns false if patience runs out before the delegate reports a finish or a failure.
        return fnd::RunLoop::main().runUntil([&] { return m_delegate->ended(); }, patience);
    }

    std::optional<EDAMNote> lastNote()
    {
        // Gives nullopt when the service kept no note, so EXPECT_FALSE(send(...)) holds for every
        // failed share.
        return m_service.with([](auto& state) { return state.createdNotes.empty() ? std::nullopt : std::optional(state.createdNotes.back()); });
    }

    // Members are built in this order and destroyed in reverse, so the delegate goes first and the
    // temporary home last.
    TemporaryHome m_home;
    VirtualTime m_time;
    EvernoteTestServer m_service;
    std::shared_ptr<RecordingDelegate> m_delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(EvernoteSharerTest, ALinkBecomesAWellFormedNoteInTheDefaultNotebook)
{
    // nb-2 is the first notebook flagged true; it is expected over nb-3, which is also flagged.
    m_service.with([](auto& state) {
        state.notebooks = { EvernoteTestServer::notebook("nb-1", "Inbox", false), EvernoteTestServer::notebook("nb-2", "Main", true),
            EvernoteTestServer::notebook("nb-3", "Other", true) };
    });
    auto item = SHKItem::createWithURL(fnd::URL::create("http://example.com/a?b=1&c=2"), "Tips <& tricks>");
    // The double space yields an empty middle tag, so tags are split on each single space and
    // empty pieces are kept.
    item->setTags("news  tech");
    // Flooring to whole seconds matches a creation time kept in whole-second milliseconds. For
    // example, 100.7 floors to 100, and the note must then be created between 100000 and 105000.
    double before = std::floor(fnd::Date::now()->timeIntervalSince1970());

    auto note = send(item);

    ASSERT_TRUE(note) << m_delegate->error;
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "started", "finished" }));
    EXPECT_EQ(note->title, "Tips <& tricks>");
    // Everything inserted is escaped, so an address with a query and a title with markup characters
    // make a note the service takes.
    EXPECT_EQ(note->content,
        enmlHeader + "<h1><a href=\"http://example.com/a?b=1&amp;c=2\">Tips &lt;&amp; tricks&gt;</a></h1>"
                 "<p><a href=\"http://example.com/a?b=1&amp;c=2\">http://example.com/a?b=1&amp;c=2</a></p></en-note>");
    EXPECT_EQ(note->attributes.sourceURL, "http://example.com/a?b=1&c=2");
    EXPECT_EQ(note->notebookGuid, "nb-2");
    EXPECT_EQ(note->tagNames, (std::vector<std::string> { "news", "", "tech" }));
    // The note carries an explicitly set, empty resource list rather than an unset field.
    EXPECT_TRUE(note->__isset.resources);
    EXPECT_TRUE(note->resources.empty());
    EXPECT_EQ(note->created % 1000, 0);
    EXPECT_GE(note->created, int64_t(before) * 1000);
    EXPECT_LE(note->created, int64_t(before + 5) * 1000);
    // Authenticate runs after the version check; the token it returns is used for both note store
    // calls.
    EXPECT_EQ(m_service.with([](auto& state) { return state.calls; }),
        (std::vector<std::string> { "checkVersion ShrareKit EDMA 1.16", "authenticate ada brenzo-key brenzo-secret", "listNotebooks S=s7:U=1:token",
            "createNote S=s7:U=1:token" }));
}

TEST_F(EvernoteSharerTest, AnUntitledTextWithoutADefaultNotebook)
{
    // Markup tags in plain text become single spaces, so "one <b>" turns into "one  " (two
    // spaces). The newline is kept and "&" is escaped.
    auto note = send(SHKItem::createWithText("Line one <b>bold</b>\nR&D"));

    ASSERT_TRUE(note) << m_delegate->error;
    EXPECT_EQ(note->title, "Untitled");
    EXPECT_EQ(note->content, enmlHeader + "<p>Line one  bold \nR&amp;D</p></en-note>");
    // Without a default notebook or tags, both fields stay unset instead of being sent empty.
    EXPECT_FALSE(note->__isset.notebookGuid);
    EXPECT_FALSE(note->__isset.tagNames);
}

TEST_F(EvernoteSharerTest, APictureAndAFileBecomeResourcesShownByTheirDigest)
{
    // The picture becomes a JPEG resource and the PDF data becomes a second resource. The content
    // refers to each by its hex MD5, with height and width given only for the picture.
    auto item = SHKItem::createWithImage(solidImage(640, 480), "Photo");
    item->setData(fnd::Data::create(std::string("%PDF-1.4 file")));
    item->setMimeType("application/pdf");

    auto note = send(item);

    ASSERT_TRUE(note) << m_delegate->error;
    ASSERT_EQ(note->resources.size(), 2u);
    auto& picture = note->resources[0];
    EXPECT_EQ(picture.mime, "image/jpeg");
    // The body must begin like a JPEG stream, and its recorded size must equal the byte length.
    EXPECT_EQ(picture.data.body.substr(0, 2), "\xff\xd8");
    EXPECT_EQ(picture.data.size, int32_t(picture.data.body.size()));
    auto digest = crypto::md5(picture.data.body);
    // bodyHash holds the raw MD5 bytes, while the en-media tag below uses the hex form of the same
    // digest.
    EXPECT_EQ(picture.data.bodyHash, std::string(digest.begin(), digest.end()));
    EXPECT_EQ(picture.recognition, picture.data);
    auto& file = note->resources[1];
    EXPECT_EQ(file.mime, "application/pdf");
    EXPECT_EQ(file.data.body, "%PDF-1.4 file");
    EXPECT_EQ(note->content,
        enmlHeader + "<h1>Photo</h1><p><en-media type=\"image/jpeg\" height=\"480\" width=\"640\" hash=\"" + crypto::md5Hex(picture.data.body)
            + "\"/></p><p><en-media type=\"application/pdf\" hash=\"" + crypto::md5Hex(std::string_view("%PDF-1.4 file")) + "\"/></p></en-note>");
}

TEST_F(EvernoteSharerTest, APreparedNoteIsCompletedInPlaceAndOnlyWebPicturesAreDownloaded)
{
    auto jpeg = solidImage(32, 16)->jpegRepresentation(0.9);
    // Serves the same JPEG bytes that are also written to a local file. The web picture can
    // therefore be downloaded, and the file one could be read if the sharer tried; its missing
    // data shows it did not.
    LoopbackServer pictures;
    pictures.get("/pic.jpg", [&](const LoopbackRequest&, LoopbackResponse& response) {
        response.setContent(std::string(jpeg->asStringView()), "image/jpeg");
    });
    pictures.start();
    TemporaryDirectory folder;
    auto localPicture = folder.path() / "private.jpg";
    std::ofstream(localPicture, std::ios::binary) << jpeg->asStringView();
    auto webAddress = pictures.url("/pic.jpg");
    auto fileAddress = "file://" + localPicture.string();

    EDAMNote prepared;
    prepared.__set_title("Kept title");
    prepared.__set_content("<en-note><img src=\"" + webAddress + "\" /><img src=\"" + fileAddress + "\" /></en-note>");
    prepared.__set_tagNames({ "kept" });
    prepared.__set_notebookGuid("nb-9");
    EDAMNoteAttributes attributes;
    attributes.__set_sourceURL("http://kept.example.com/");
    prepared.__set_attributes(attributes);
    for (auto& address : { webAddress, fileAddress }) {
        EDAMResource linked;
        linked.__set_mime("image/jpeg");
        EDAMResourceAttributes resourceAttributes;
        resourceAttributes.__set_sourceURL(address);
        linked.__set_attributes(resourceAttributes);
        prepared.resources.push_back(linked);
    }
    // Pushing into resources directly does not mark the field as set, unlike the __set_ calls
    // above, so it is marked by hand.
    prepared.__isset.resources = true;
    auto item = SHKEvernoteItem::create();
    item->setShareType(SHKShareTypeURL);
    item->setURL(fnd::URL::create("http://example.com/new"));
    // These tags, like the URL above, must lose to the prepared note's own fields.
    item->setTags("ignored");
    item->setNote(std::make_shared<EDAMNote>(prepared));

    auto note = send(item);

    ASSERT_TRUE(note) << m_delegate->error;
    EXPECT_EQ(note->title, "Kept title");
    EXPECT_EQ(note->tagNames, std::vector<std::string> { "kept" });
    EXPECT_EQ(note->notebookGuid, "nb-9");
    EXPECT_EQ(note->attributes.sourceURL, "http://kept.example.com/");
    ASSERT_EQ(note->resources.size(), 2u);
    EXPECT_EQ(note->resources[0].data.body, std::string(jpeg->asStringView()));
    EXPECT_FALSE(note->resources[1].__isset.data);
    auto media = "<en-media type=\"image/jpeg\" height=\"16\" width=\"32\" hash=\"" + crypto::md5Hex(jpeg->asStringView()) + "\"/>";
    // Only the web image is replaced by an en-media tag carrying its size and hash; the file image
    // tag is left untouched.
    EXPECT_EQ(note->content, "<en-note>" + media + "<img src=\"" + fileAddress + "\" /></en-note>");
    // Three calls means version check, authenticate and createNote, with no notebook lookup.
    EXPECT_EQ(m_service.with([](auto& state) { return state.calls.size(); }), 3u) << "no notebook list for a note that names one";
}

TEST_F(EvernoteSharerTest, ServiceErrorsAreReportedWithTheirTextsAndExpiredLoginsReplayTheSend)
{
    // The next createNote fails with the code set here; the assertions expect a plain failure
    // whose text names Note.title.
    m_service.with([](auto& state) { state.nextCreateNoteError = 2; });
    EXPECT_FALSE(send(SHKItem::createWithText("first")));
    EXPECT_EQ(m_delegate->events.back(), "failed");
    EXPECT_EQ(m_delegate->error, "Evernote Error on Note.title: Invalid format");

    m_delegate->events.clear();
    // This code instead makes the delegate hear that a new login is needed, and the sharer keeps
    // the send as its pending action.
    m_service.with([](auto& state) { state.nextCreateNoteError = 9; });
    storeLogin("ada", "lovelace");
    auto sharer = makeSharer(SHKItem::createWithText("second"));
    ASSERT_TRUE(sharer->send());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(m_delegate->events.back(), "failed, login again");
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionSend);

    // What the login form does once the new login is stored: the send runs again.
    m_delegate->events.clear();
    // Replays the same item. The injected error hit only the earlier createNote, as the successful
    // replay shows.
    sharer->tryPendingAction();
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "started", "finished" }));
    EXPECT_EQ(lastNote()->content, enmlHeader + "<p>second</p></en-note>");
}

TEST_F(EvernoteSharerTest, SystemErrorsTransportFailuresAndAWrongLoginFail)
{
    // An internal service failure surfaces only as the generic sharing message.
    m_service.with([](auto& state) { state.nextCreateNoteFailsInternally = true; });
    EXPECT_FALSE(send(SHKItem::createWithText("down")));
    EXPECT_EQ(m_delegate->events.back(), "failed");
    EXPECT_EQ(m_delegate->error, "There was a problem sharing with Evernote");

    m_delegate->events.clear();
    LoopbackServer broken;
    // Note store requests arrive at the base plus s7, the shard named in the token the test
    // service issues.
    broken.post("/edam/note/s7", [](const LoopbackRequest&, LoopbackResponse& response) { response.status = 500; });
    broken.start();
    configure(broken.url("/edam/note/"));
    EXPECT_FALSE(send(SHKItem::createWithText("lost")));
    EXPECT_EQ(m_delegate->events.back(), "failed");
    EXPECT_EQ(m_delegate->error, "There was a problem sharing with Evernote");
    // A single request means the failing first note store call ends the share, without a retry and
    // without createNote.
    EXPECT_EQ(broken.requestCount(), 1u);

    m_delegate->events.clear();
    // Authentication is refused before any note store call, so the loopback note store configured
    // above is never reached.
    m_service.with([](auto& state) { state.password = "changed"; });
    EXPECT_FALSE(send(SHKItem::createWithText("refused")));
    EXPECT_EQ(m_delegate->error, "Evernote Error on password: Invalid format");
}

TEST_F(EvernoteSharerTest, ANotebookListClaimingMoreThanTheReplyHoldsFailsTheShare)
{
    // 30 bytes: the reply's name, then a list of 20,000,000 records and nothing more.
    std::string reply = std::string("\0\0\0\x0dlistNotebooks\x02\0\0\0\0\x0f\0\0\x0c\x01\x31\x2d\0", 30);
    LoopbackServer hostile;
    hostile.post("/edam/note/s7", [reply](const LoopbackRequest&, LoopbackResponse& response) { response.setContent(reply, "application/x-thrift"); });
    hostile.start();
    configure(hostile.url("/edam/note/"));
    // The share must end in a failure report rather than hang or report success.
    EXPECT_FALSE(send(SHKItem::createWithText("never stored")));
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "started", "failed" }));
    EXPECT_EQ(hostile.requestCount(), 1u) << "the list was asked for, and the note never sent";
}

TEST_F(EvernoteSharerTest, TheUploadWorksOnACopyOfTheItemAndHoldsTheSharerUntilTheMainThreadHasTheResult)
{
    storeLogin("ada", "lovelace");
    auto item = SHKItem::createWithText("original");
    auto sharer = makeSharer(item);
    // The weak reference observes the sharer's lifetime without extending it.
    std::weak_ptr<SHKEvernote> weakSharer = sharer;
    ASSERT_TRUE(sharer->send());
    // Nobody else holds the sharer, and the item changes on the main thread while the upload runs.
    sharer = nullptr;
    // Changed after send returns; the note below still holds "original", so the upload uses a copy
    // taken at send time.
    item->setText("changed");
    EXPECT_FALSE(weakSharer.expired());

    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(m_delegate->events.back(), "finished");
    EXPECT_EQ(lastNote()->content, enmlHeader + "<p>original</p></en-note>");
    // The last reference is released once the upload thread has handed over its result and ended.
    fnd::Thread::waitForDetachedThreads(patience);
    EXPECT_TRUE(weakSharer.expired());
}

TEST_F(EvernoteSharerTest, AnUploadEndingAfterTheMainLoopShutDownDoesNotWaitForIt)
{
    storeLogin("ada", "lovelace");
    auto sharer = makeSharer(SHKItem::createWithText("late"));
    ASSERT_TRUE(sharer->send());
    // With the main loop shut down, the result can no longer be delivered to it. The detached
    // thread must still end within patience, and the delegate hears nothing beyond "started".
    fnd::RunLoop::main().shutDown();
    ASSERT_TRUE(m_service.waitUntil([](auto& state) { return !state.createdNotes.empty(); }));

    EXPECT_TRUE(fnd::Thread::waitForDetachedThreads(patience));
    EXPECT_EQ(m_delegate->events, std::vector<std::string> { "started" });
    // Restores the main loop so later waits and the fixture teardown can run.
    fnd::RunLoop::main().resetForTesting();
}

class EvernoteLoginTest : public EvernoteSharerTest {
protected:
    // Fills the login form as the user would and submits it.
    void logIn(const std::shared_ptr<SHKEvernote>& sharer, const std::string& username, const std::string& password)
    {
        auto fields = SHKEvernote::authorizationFormFields();
        fields[0]->setStart(username);
        fields[1]->setStart(password);
        m_form = SHKCustomFormController::create(ui::TableViewStyle::Grouped, "Login", "Login");
        m_form->addSection(fields, std::nullopt, std::nullopt);
        m_form->setDelegate(std::static_pointer_cast<SHKSharer>(sharer), &SHKSharer::authorizationFormValidate, &SHKSharer::authorizationFormSave, &SHKSharer::authorizationFormCancel);
        // Layout runs before values are read; the assertion checks that the start values reached
        // the form.
        m_form->view()->layoutIfNeeded();
        ASSERT_EQ(m_form->formValues().at("username"), username);
        m_form->validateForm();
    }

    bool waitForEffect(const std::string& fragment)
    {
        return fnd::RunLoop::main().runUntil([&] { return m_effects.contains(fragment); }, patience);
    }

    // Joins every captured effect line, so a failed check shows all alerts seen.
    std::string effects() const
    {
        std::string text;
        for (auto& line : m_effects.lines())
            text += line + "\n";
        return text;
    }

    ui::EffectCapture m_effects;
    std::shared_ptr<SHKCustomFormController> m_form;
};

TEST_F(EvernoteLoginTest, AGoodLoginIsStoredAndABadOneOrARefusedVersionIsNot)
{
    auto sharer = makeSharer(SHKItem::createWithText("hello"));
    // A wrong password shows the mismatch alert, stores nothing and sends no delegate event.
    logIn(sharer, "ada", "wrong");
    ASSERT_TRUE(waitForEffect("Your username and password did not match"));
    EXPECT_FALSE(SHK::getAuthValueForKeyForSharer("username", "SHKEvernote"));
    EXPECT_TRUE(m_delegate->events.empty());

    // A refused version is said by its own alert, not as a wrong password.
    m_service.with([](auto& state) { state.versionAccepted = false; });
    // Clearing removes the earlier mismatch alert, so the absence check below looks only at this
    // attempt.
    m_effects.clear();
    logIn(sharer, "ada", "lovelace");
    ASSERT_TRUE(waitForEffect("EDMA Version is too old."));
    // Waiting for threads and an idle loop lets any late mismatch alert be captured before its
    // absence is checked.
    fnd::Thread::waitForDetachedThreads(patience);
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(m_effects.contains("did not match")) << effects();

    m_service.with([](auto& state) { state.versionAccepted = true; });
    logIn(sharer, "ada", "lovelace");
    // Success is reported to the share delegate as "logged in", and both credentials are stored.
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return !m_delegate->events.empty(); }, patience));
    EXPECT_EQ(m_delegate->events, std::vector<std::string> { "logged in" });
    EXPECT_EQ(SHK::getAuthValueForKeyForSharer("username", "SHKEvernote"), "ada");
    EXPECT_EQ(SHK::getAuthValueForKeyForSharer("password", "SHKEvernote"), "lovelace");
}

TEST_F(EvernoteLoginTest, OnlyARefusalFromTheUserStoreBlamesTheUserNameAndPassword)
{
    // A host nobody answers at, a peer whose reply is not the service's, and one that answers 500.
    LoopbackServer wrongReplies;
    wrongReplies.post("/garbage", [](const LoopbackRequest&, LoopbackResponse& response) {
        response.setContent(std::string("\x80\x01\x00\x02\x00\x00\x00\x0c" "checkVer", 16), "application/x-thrift");
    });
    wrongReplies.post("/failing", [](const LoopbackRequest&, LoopbackResponse& response) { response.status = 500; });
    wrongReplies.start();
    // Each user store address is paired with the alert text expected when login goes through it.
    std::vector<std::pair<std::string, std::string>> cases = {
        { "http://127.0.0.1:" + std::to_string(LoopbackServer::closedPort()) + "/edam/user", "Evernote could not be reached." },
        { wrongReplies.url("/garbage"), "Evernote did not answer as expected." },
        { wrongReplies.url("/failing"), "Evernote did not answer as expected." },
    };
    for (auto& [userStore, message] : cases) {
        SCOPED_TRACE(userStore);
        // Only the user store changes per case; the note store still points at the test service.
        SHKConfiguration::resetForTesting();
        SHKConfiguration::sharedInstanceWithConfigurator(
            std::make_shared<TestConfigurator>(MySHKConfigurator::EvernoteStores { userStore, m_service.noteStoreURLBase() }));
        m_effects.clear();
        logIn(makeSharer(SHKItem::createWithText("hello")), "ada", "lovelace");
        ASSERT_TRUE(waitForEffect(message)) << effects();
        EXPECT_TRUE(m_effects.contains("Login Error"));
        EXPECT_FALSE(m_effects.contains("did not match"));
        // No credentials are stored in any case, so a later case cannot pass on an earlier login.
        EXPECT_FALSE(SHK::getAuthValueForKeyForSharer("username", "SHKEvernote"));
    }
    // Failed validations never reach the share delegate.
    EXPECT_TRUE(m_delegate->events.empty());
}

}
