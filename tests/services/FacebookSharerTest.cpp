/*
 * Drives SHKFacebook sharing end to end against loopback routes: the login dialog that redirects
 * back with a token, the feed dialog, photo and feed posts, and /me. Handlers take canned replies
 * from per-route queues under m_repliesLock and fall back to a default success, so a test can
 * queue errors or stale tokens before it shares. The token, its expiry, the parked item and the
 * user info live in standard user defaults under SHKFacebook keys. Tests seed them with storeToken
 * and check them afterwards. Returning addresses are fed in through SHKFacebook::handleOpenURL,
 * and pump and settle let presentations, notifications and server replies complete.
 */
#include "FacebookTestSupport.h"

#include "json/JsonCodec.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/ModalPanelRegistry.h"
#include "services/facebook/Facebook.h"
#include "services/facebook/SHKFacebook.h"
#include "sharing/ui/SHKFormControllerLargeTextField.h"

#include <gtest/gtest.h>

#include <deque>

using namespace brenzo::testing;

namespace {

// The address the service returns to, built from the sharer's app id. handleOpenURL accepts
// addresses that start with it.
constexpr std::string_view returnPrefix = "fb517390286044913://authorize";

fnd::UserDefaults& defaults()
{
    return *fnd::UserDefaults::standardUserDefaults();
}

class FacebookSharerTest : public FacebookTest {
protected:
    FacebookSharerTest()
    {
        m_server.get("/dialog/oauth", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            m_logins.record(request);
            response.setRedirect(nextReply(m_loginRedirects, "fbconnect://success#access_token=DIALOGTOKEN&expires_in=3600"));
        });
        m_server.get("/dialog/feed", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            m_feedDialogs.record(request);
            // By default the feed dialog reports success with a post id.
            response.setRedirect(nextReply(m_feedRedirects, "fbconnect://success?post_id=1"));
        });
        m_server.post("/me/photos", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            m_posts.record(request);
            response.setContent("{\"id\":\"9\"}", "application/json");
        });
        m_server.post("/me/feed", [this](const LoopbackRequest& request, LoopbackResponse& response) {
            m_posts.record(request);
            auto reply = nextReply(m_feedReplies, "{\"id\":\"10\"}");
            // Any queued reply containing "error" is served with status 400, and every other
            // reply, including bodies that are not JSON, with 200.
            response.status = reply.find("error") == std::string::npos ? 200 : 400;
            response.setContent(reply, "application/json");
        });
        m_server.get("/me", [](const LoopbackRequest&, LoopbackResponse& response) {
            // The null location lets the user-info test show how a null field is stored.
            response.setContent("{\"id\":\"7\",\"name\":\"Ann\",\"location\":null}", "application/json");
        });
        startServer();
        // With fbauth openable and multitasking on, a login opens the app URL rather than the
        // in-app dialog.
        ui::Application::shared().setCanOpenScheme("fbauth", true);
    }

    // The server lives in the base fixture, longer than the queues its handlers read.
    ~FacebookSharerTest() override { m_server.stop(); }

    // The handlers read these queues on the server's threads.
    void queue(std::deque<std::string>& replies, std::string reply)
    {
        std::lock_guard guard(m_repliesLock);
        replies.push_back(std::move(reply));
    }

    // Each request consumes at most one queued reply, oldest first. Queuing five covers however
    // many attempts a test allows.
    std::string nextReply(std::deque<std::string>& replies, std::string otherwise)
    {
        std::lock_guard guard(m_repliesLock);
        if (replies.empty())
            return otherwise;
        auto reply = replies.front();
        replies.pop_front();
        return reply;
    }

    // The expiry is now plus secondsLeft, so a negative value stores a token that has already
    // expired.
    static void storeToken(std::string token, double secondsLeft)
    {
        defaults().setObjectForKey(fnd::String::create(token), SHKFacebook::accessTokenKey);
        defaults().setObjectForKey(fnd::Date::now()->addingTimeInterval(secondsLeft), SHKFacebook::expiryDateKey);
    }

    // Returns the only strong reference the test holds. Tests that keep just a weak_ptr use it to
    // see whether the sharer stays alive after share returns.
    std::shared_ptr<SHKFacebook> share(fnd::Ref<SHKItem> item)
    {
        auto sharer = SHKSharer::create<SHKFacebook>();
        sharer->loadItem(std::move(item));
        sharer->share();
        return sharer;
    }

    static fnd::Ref<SHKItem> link()
    {
        return SHKItem::createWithURL(fnd::URL::create("https://store.example.com/apps/brenzo"), "Brenzo");
    }

    // Lets presentations and animations end.
    void pump()
    {
        m_time.runUntilIdle();
        m_time.advance(1);
        ui::Application::shared().layoutIfNeeded();
    }

    // Null if the top controller after pumping is not the large text form.
    std::shared_ptr<SHKFormControllerLargeTextField> composeScreen(SHKFacebook& sharer)
    {
        pump();
        return std::dynamic_pointer_cast<SHKFormControllerLargeTextField>(sharer.topViewController());
    }

    // Notification counts accumulate through a test, so count is the total number of finishes
    // expected so far.
    bool finished(size_t count = 1)
    {
        return settle([&] { return notificationCount("SHKSendDidFinish") >= count; });
    }

    CallLog m_logins;
    CallLog m_feedDialogs;
    CallLog m_posts;
    std::mutex m_repliesLock;
    std::deque<std::string> m_loginRedirects;
    std::deque<std::string> m_feedRedirects;
    std::deque<std::string> m_feedReplies;
};

}

TEST_F(FacebookSharerTest, LinkShareLogsInThroughTheDialogAndPostsThroughTheFeedDialog)
{
    // Without multitasking, login runs in the in-app dialog and no URL is opened.
    ui::Device::current().setMultitaskingSupported(false);
    std::weak_ptr<SHKFacebook> sharer = share(link());
    // The item is parked in defaults while login is pending and removed once it has been sent.
    EXPECT_TRUE(defaults().dictionaryForKey(SHKFacebook::storedItemKey));
    EXPECT_FALSE(sharer.expired());

    ASSERT_TRUE(finished());
    EXPECT_EQ(m_logins.count(), 1u);
    // The login asks for publish_stream and offline_access, and its token is stored.
    EXPECT_EQ(m_logins.calls().front().param("scope"), "publish_stream,offline_access");
    EXPECT_EQ(defaults().stringForKey(SHKFacebook::accessTokenKey), "DIALOGTOKEN");
    EXPECT_FALSE(defaults().dictionaryForKey(SHKFacebook::storedItemKey));

    ASSERT_EQ(m_feedDialogs.count(), 1u);
    auto feed = m_feedDialogs.calls().front();
    EXPECT_EQ(feed.param("app_id"), "517390286044913");
    EXPECT_EQ(feed.param("access_token"), "DIALOGTOKEN");
    EXPECT_EQ(feed.param("link"), "https://store.example.com/apps/brenzo");
    EXPECT_EQ(feed.param("name"), "Brenzo");
    EXPECT_EQ(feed.param("redirect_uri"), "fbconnect://success");
    // A link share goes through the feed dialog with no message. actions is sent as a JSON object.
    EXPECT_EQ(feed.param("message"), "<absent>");
    JsonCodec codec;
    auto actions = fnd::as<fnd::Dictionary>(codec.objectWithString(fnd::String::create(feed.param("actions"))));
    ASSERT_TRUE(actions) << feed.param("actions");
    EXPECT_EQ(actions->stringForKey("name"), "Get My App Name");
    EXPECT_EQ(actions->stringForKey("link"), "https://www.example.com");

    EXPECT_EQ(notifications(), (std::vector<std::string> { "SHKAuthDidFinish", "SHKSendDidFinish" }));
    EXPECT_TRUE(openedURLs().empty());
    pump();
    // Once done and pumped, nothing keeps the sharer alive.
    EXPECT_TRUE(sharer.expired());
}

TEST_F(FacebookSharerTest, PictureShareUploadsTheMultipartBodyWithTheToken)
{
    // A stored token that is still valid skips login, so the compose form appears at once.
    storeToken("STORED", 600);
    auto picture = solidImage(4, 3, 1, 0, 0);
    auto sharer = share(SHKItem::createWithImage(picture, "Old title"));
    auto form = composeScreen(*sharer);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->image(), picture);
    ASSERT_TRUE(form->textView());
    // The text field starts with the item's title.
    EXPECT_EQ(form->textView()->text(), "Old title");
    form->textView()->setText("Our board");
    form->save();
    ASSERT_TRUE(finished());

    ASSERT_EQ(m_posts.count(), 1u);
    auto post = m_posts.calls().front();
    EXPECT_EQ(post.path, "/me/photos");
    EXPECT_EQ(post.param("access_token"), "STORED");
    // The caption travels in the multipart body rather than the query, and the picture is not a
    // query parameter.
    EXPECT_EQ(post.param("caption"), "Our board");
    EXPECT_EQ(post.param("message"), "<absent>");
    EXPECT_EQ(post.param("picture"), "<absent>");
    EXPECT_EQ(post.userAgent, "FacebookConnect");
    ASSERT_EQ(post.parts.count("caption"), 1u);
    EXPECT_EQ(post.parts.find("caption")->second.body, "Our board");
    EXPECT_EQ(post.parts.count("actions"), 1u);
    // The picture part has a file name and no field name.
    ASSERT_EQ(post.parts.count(""), 1u);
    auto& part = post.parts.find("")->second;
    EXPECT_EQ(part.contentType, "image/png");
    auto uploaded = gfx::Image::createWithData(*fnd::Data::create(part.body));
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->size(), picture->size());
    // There is no auth notification, because no login took place.
    EXPECT_EQ(notifications(), (std::vector<std::string> { "SHKSendDidStartNotification", "SHKSendDidFinish" }));
}

TEST_F(FacebookSharerTest, ExpiredTokenAsksForANewLoginThatSendsThePendingShare)
{
    // An expired stored token makes the share open the app login URL. Nothing is sent until the
    // return address arrives.
    storeToken("OLD", -1);
    share(link());
    ASSERT_EQ(openedURLs().size(), 1u);
    EXPECT_TRUE(openedURLs().front().starts_with("fbauth://authorize?client_id=517390286044913"));
    EXPECT_TRUE(m_feedDialogs.calls().empty());

    // Another app id's return address is not handled.
    EXPECT_FALSE(SHKFacebook::handleOpenURL(*fnd::URL::create("fb42://authorize#access_token=X")));
    EXPECT_TRUE(SHKFacebook::handleOpenURL(*fnd::URL::create(std::string(returnPrefix) + "#access_token=NEW&expires_in=3600")));
    ASSERT_TRUE(finished());
    ASSERT_EQ(m_feedDialogs.count(), 1u);
    EXPECT_EQ(m_feedDialogs.calls().front().param("access_token"), "NEW");
    EXPECT_EQ(m_feedDialogs.calls().front().param("link"), "https://store.example.com/apps/brenzo");
    EXPECT_EQ(defaults().stringForKey(SHKFacebook::accessTokenKey), "NEW");
    auto expiry = fnd::as<fnd::Date>(defaults().objectForKey(SHKFacebook::expiryDateKey));
    ASSERT_TRUE(expiry);
    // The new expiry is stored as now plus 3600 seconds.
    EXPECT_DOUBLE_EQ(expiry->timeIntervalSinceNow(), 3600);
}

TEST_F(FacebookSharerTest, ParkedPictureComesBackAndItsFileIsDeletedEvenWhenUnreadable)
{
    // Pictures waiting for a login are parked as files in this folder.
    auto folder = fnd::FileManager::cachesDirectory() / "SHKImage";
    auto parkedFiles = [&] { return fnd::FileManager::contentsOfDirectory(folder).value_or(std::vector<std::string> {}); };
    auto picture = solidImage(5, 5, 0, 1, 0);

    auto sharer = share(SHKItem::createWithImage(picture, "Board"));
    ASSERT_EQ(parkedFiles().size(), 1u);
    EXPECT_TRUE(parkedFiles().front().starts_with("img-"));
    // The parked item records the file's full path under imagePath.
    EXPECT_EQ(defaults().dictionaryForKey(SHKFacebook::storedItemKey)->stringForKey("imagePath"), (folder / parkedFiles().front()).string());
    EXPECT_TRUE(SHKFacebook::handleOpenURL(*fnd::URL::create(std::string(returnPrefix) + "#access_token=T")));
    // Handling the return reads the file back and deletes it before the form opens.
    EXPECT_TRUE(parkedFiles().empty());
    auto form = composeScreen(*sharer);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->image());
    EXPECT_EQ(form->image()->size(), picture->size());
    form->cancel();

    // Flushing the token makes the second share log in again and park its picture.
    SHKFacebook::flushAccessToken();
    auto second = share(SHKItem::createWithImage(picture, "Board"));
    ASSERT_EQ(parkedFiles().size(), 1u);
    // The parked file is overwritten with bytes that are not an image. It is still deleted, the
    // item comes back without an image, and the form still opens.
    ASSERT_TRUE(fnd::FileManager::writeAtomically(folder / parkedFiles().front(), std::string_view("not a picture")));
    EXPECT_TRUE(SHKFacebook::handleOpenURL(*fnd::URL::create(std::string(returnPrefix) + "#access_token=T")));
    EXPECT_TRUE(parkedFiles().empty());
    EXPECT_FALSE(second->item()->image());
    auto secondForm = composeScreen(*second);
    ASSERT_TRUE(secondForm);
    secondForm->cancel();
}

TEST_F(FacebookSharerTest, GraphError190LogsInAgainAndResendsThePost)
{
    storeToken("STORED", 600);
    queue(m_feedReplies, "{\"error\":{\"type\":\"OAuthException\",\"code\":190,\"message\":\"Error validating access token\"}}");
    auto sharer = share(SHKItem::createWithText("Hello"));
    auto form = composeScreen(*sharer);
    ASSERT_TRUE(form);
    form->save();
    ASSERT_TRUE(settle([&] { return !openedURLs().empty(); }));
    // A 190 reply to the first post starts a new login instead of failing. The send stays pending,
    // with no alert and no finish.
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionSend);
    EXPECT_TRUE(alertTexts().empty());
    EXPECT_EQ(notificationCount("SHKSendDidFinish"), 0u);

    // After the return, the same message is posted again with the new token. expires_in=0 is
    // accepted as a login.
    EXPECT_TRUE(SHKFacebook::handleOpenURL(*fnd::URL::create(std::string(returnPrefix) + "#access_token=FRESH&expires_in=0")));
    ASSERT_TRUE(finished());
    auto posts = m_posts.calls();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].param("access_token"), "STORED");
    EXPECT_EQ(posts[1].param("access_token"), "FRESH");
    EXPECT_EQ(posts[1].param("message"), "Hello");
    EXPECT_TRUE(alertTexts().empty());
}

TEST_F(FacebookSharerTest, FeedDialogError190LogsInAgainAndOtherCodesFail)
{
    storeToken("STORED", 600);
    // The feed dialog redirects back with error_code 190.
    queue(m_feedRedirects, "fbconnect://success?error_code=190&error_msg=Expired");
    share(link());
    ASSERT_TRUE(settle([&] { return !openedURLs().empty(); }));
    EXPECT_EQ(notificationCount("SHKSendDidFinish"), 0u);
    // The refused token is cleared from defaults before the new login.
    EXPECT_FALSE(defaults().stringForKey(SHKFacebook::accessTokenKey));
    EXPECT_TRUE(alertTexts().empty());

    EXPECT_TRUE(SHKFacebook::handleOpenURL(*fnd::URL::create(std::string(returnPrefix) + "#access_token=FRESH")));
    ASSERT_TRUE(finished());
    // The dialog is shown again with the fresh token.
    ASSERT_EQ(m_feedDialogs.count(), 2u);
    EXPECT_EQ(m_feedDialogs.calls().back().param("access_token"), "FRESH");

    // Posting skipped: no post id, and nothing to say about it.
    queue(m_feedRedirects, "fbconnect://success");
    auto skipped = share(link());
    ASSERT_TRUE(finished(2));
    EXPECT_TRUE(skipped->quiet());

    // Any other error code fails the share and shows the service's message. The finish count stays
    // at 2.
    queue(m_feedRedirects, "fbconnect://success?error_code=100&error_msg=Invalid%20link");
    share(link());
    ASSERT_TRUE(settle([&] { return notificationCount("SHKSendDidFailWithError") == 2; }));
    pump();
    EXPECT_EQ(notificationCount("SHKSendDidFinish"), 2u);
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "Error: Invalid link" }));
}

TEST_F(FacebookSharerTest, UserInfoIsStoredAndLogoutForgetsEverything)
{
    storeToken("STORED", 600);
    // getUserInfo fetches /me with the stored token and saves the profile. The null location is
    // stored as an empty string.
    auto sharer = SHKSharerClass::of<SHKFacebook>().getUserInfo();
    ASSERT_TRUE(finished());
    auto profile = defaults().dictionaryForKey(SHKFacebook::userInfoKey);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->stringForKey("name"), "Ann");
    EXPECT_EQ(profile->stringForKey("location"), "");

    // A stored item is set so logout can be seen removing it too.
    defaults().setObjectForKey(fnd::Dictionary::create(), SHKFacebook::storedItemKey);
    // Logout removes the token, expiry, user info and parked item, and leaves the session invalid.
    SHKSharerClass::of<SHKFacebook>().logout();
    for (auto key : { SHKFacebook::accessTokenKey, SHKFacebook::expiryDateKey, SHKFacebook::userInfoKey, SHKFacebook::storedItemKey })
        EXPECT_FALSE(defaults().objectForKey(key)) << key;
    EXPECT_FALSE(SHKFacebook::facebook()->isSessionValid());
    EXPECT_FALSE(SHKSharerClass::of<SHKFacebook>().isServiceAuthorized());
}

TEST_F(FacebookSharerTest, AGraphReplyThatIsNotTheServicesJSONIsAFailureNotSaved)
{
    storeToken("STORED", 600);
    // HTML from a captive page, an empty body, and bytes that are not valid JSON. Each is served
    // with status 200.
    std::vector<std::string> replies = { "<html><body>Welcome to the hotel's network</body></html>", "", "\xff\xfe{\"id\"" };
    for (size_t index = 0; index < replies.size(); ++index) {
        SCOPED_TRACE(index);
        queue(m_feedReplies, replies[index]);
        auto sharer = share(SHKItem::createWithText("Hello"));
        auto form = composeScreen(*sharer);
        ASSERT_TRUE(form);
        form->save();
        ASSERT_TRUE(settle([&] { return notificationCount("SHKSendDidFailWithError") == index + 1; }));
        pump();
        EXPECT_EQ(alertTexts(), std::vector<std::string> { "Error: Facebook sent an answer that could not be understood, so the share was not confirmed." });
        // Dismissing every alert lets the next pass expect exactly its own one alert.
        for (auto& panel : ui::ModalPanelRegistry::shared().panels())
            std::dynamic_pointer_cast<ui::AlertView>(panel)->dismissWithClickedButtonIndex(0, false);
    }
    // Each reply was posted once and not retried.
    EXPECT_EQ(m_posts.count(), replies.size());
    EXPECT_EQ(notificationCount("SHKSendDidFinish"), 0u);
    // Nothing said the token was refused: it is kept.
    EXPECT_EQ(defaults().stringForKey(SHKFacebook::accessTokenKey), "STORED");
}

TEST_F(FacebookSharerTest, ALoginAnswerThatHasExpiredAlreadyFailsInsteadOfLoggingInAgainAndAgain)
{
    // The in-app login page answers at once, with a token past its expiry.
    ui::Device::current().setMultitaskingSupported(false);
    // Five stale answers are queued, but only one login takes place: a token that has already
    // expired ends the share instead of starting another login.
    for (int answers = 0; answers < 5; ++answers)
        queue(m_loginRedirects, "fbconnect://success#access_token=STALE&expires_in=-60");
    std::weak_ptr<SHKFacebook> sharer = share(link());
    ASSERT_TRUE(settle([&] { return notificationCount("SHKAuthDidFinish") == 1; }));
    pump();
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "Authorize Error: The login Facebook returned has already expired." });
    EXPECT_EQ(m_logins.count(), 1u);
    EXPECT_EQ(m_feedDialogs.count(), 0u);
    EXPECT_FALSE(defaults().stringForKey(SHKFacebook::accessTokenKey));
    EXPECT_FALSE(SHKFacebook::facebook()->isSessionValid());
    // The failed login leaves nothing holding the sharer.
    EXPECT_TRUE(sharer.expired());

    // The same answer coming back from the browser fails the same way.
    ui::Device::current().setMultitaskingSupported(true);
    share(link());
    ASSERT_EQ(openedURLs().size(), 1u);
    // The browser return with an expired token fails the same way and opens no further URL.
    EXPECT_TRUE(SHKFacebook::handleOpenURL(*fnd::URL::create(std::string(returnPrefix) + "#access_token=STALE&expires_in=-1")));
    pump();
    EXPECT_EQ(notificationCount("SHKAuthDidFinish"), 2u);
    EXPECT_EQ(openedURLs().size(), 1u);
    EXPECT_EQ(m_feedDialogs.count(), 0u);
}

TEST_F(FacebookSharerTest, ASecondError190AfterTheNewLoginFailsInsteadOfLoggingInAgain)
{
    storeToken("STORED", 600);
    ui::Device::current().setMultitaskingSupported(false);
    // Every post is refused with 190, including the one made after the new login.
    for (int refusals = 0; refusals < 5; ++refusals)
        queue(m_feedReplies, "{\"error\":{\"type\":\"OAuthException\",\"code\":190,\"message\":\"Error validating access token\"}}");
    auto sharer = share(SHKItem::createWithText("Hello"));
    auto form = composeScreen(*sharer);
    ASSERT_TRUE(form);
    form->save();
    ASSERT_TRUE(settle([&] { return notificationCount("SHKSendDidFailWithError") == 2; }));
    pump();

    // One new login, whose token is refused too: the share fails, and says so.
    EXPECT_EQ(m_logins.count(), 1u);
    auto posts = m_posts.calls();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].param("access_token"), "STORED");
    EXPECT_EQ(posts[1].param("access_token"), "DIALOGTOKEN");
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "Error: Facebook did not accept the new login. Please try again later." });
    EXPECT_EQ(notificationCount("SHKSendDidFinish"), 0u);
    // The refused token is not kept, and the sharer is no longer kept alive.
    EXPECT_FALSE(defaults().stringForKey(SHKFacebook::accessTokenKey));
    EXPECT_FALSE(sharer->isKeptAlive());
}

TEST_F(FacebookSharerTest, AnExpiryBeyondWhatTheDefaultsCanStoreCountsAsNoExpiry)
{
    share(link());
    // Some 127 years from now.
    EXPECT_TRUE(SHKFacebook::handleOpenURL(*fnd::URL::create(std::string(returnPrefix) + "#access_token=LONG&expires_in=4000000000")));
    ASSERT_TRUE(finished());
    auto expiry = fnd::as<fnd::Date>(defaults().objectForKey(SHKFacebook::expiryDateKey));
    ASSERT_TRUE(expiry);
    // The expiry is stored as distantFuture instead.
    EXPECT_EQ(expiry->timeIntervalSince1970(), Facebook::distantFuture()->timeIntervalSince1970());
    // The session, and whatever is stored after it, still reach the file.
    defaults().setObjectForKey(fnd::String::create("later"), "laterValue");
    // Later values still reach the defaults file.
    EXPECT_TRUE(defaults().synchronize());

    EXPECT_DOUBLE_EQ(Facebook::expirationDateAfter(3600)->timeIntervalSinceNow(), 3600);
    // expirationDateAfter keeps small spans as they are and clamps INT64_MAX to distantFuture.
    EXPECT_EQ(Facebook::expirationDateAfter(INT64_MAX)->timeIntervalSince1970(), Facebook::distantFuture()->timeIntervalSince1970());
}

TEST_F(FacebookSharerTest, AWebLoginThatNeverAnswersIsLetGoWhenTheNextLoginStarts)
{
    std::weak_ptr<SHKFacebook> first = share(link());
    pump();
    EXPECT_FALSE(first.expired());
    // Starting the second share's login releases the first sharer, whose login never answered.
    // That abandoned login is reported as finished once.
    std::weak_ptr<SHKFacebook> second = share(link());
    pump();
    EXPECT_TRUE(first.expired());
    EXPECT_FALSE(second.expired());
    EXPECT_EQ(notificationCount("SHKAuthDidFinish"), 1u);

    // The late return completes only the second share, so one feed dialog is shown.
    EXPECT_TRUE(SHKFacebook::handleOpenURL(*fnd::URL::create(std::string(returnPrefix) + "#access_token=LATE&expires_in=3600")));
    ASSERT_TRUE(finished());
    EXPECT_EQ(m_feedDialogs.count(), 1u);
    pump();
    EXPECT_TRUE(second.expired());
}
