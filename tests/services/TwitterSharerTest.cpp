/*
 * Tests the SHKTwitter sharer against the fake service held by the fixture. The tests cover web
 * and xAuth logins, composing and sending, a fresh login after a rejected send, a redirected
 * update, the mapping of failure replies, picture upload with OAuth Echo, user info, link
 * shortening and the length limit. composeAndSend and composeSendAndFinish drive the compose form,
 * and stored reads the values kept under SHKTwitter. Outcomes are read from the delegate's events,
 * the fake's recorded calls and statuses, problems() (expected to be the empty text) and the
 * alerts on screen.
 */
#include "TwitterTest.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"
#include "sharing/ui/SHKSharerClass.h"
#include "sharing/ui/SHKFormController.h"
#include "sharing/ui/SHKFormControllerLargeTextField.h"
#include "sharing/ui/SHKFormFieldCell.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

using namespace brenzo::testing;

namespace {

class TwitterSharerTest : public TwitterTest {
protected:
    // Waits for the compose screen, checks it starts with the status, and sends what it holds
    // then (the given text when there is one).
    void composeAndSend(const std::string& expectedStatus, std::optional<std::string> edited = std::nullopt)
    {
        std::shared_ptr<SHKFormControllerLargeTextField> form;
        // Polls until a compose form is shown, capturing it in form.
        ASSERT_TRUE(waitFor([&] { return (form = shown<SHKFormControllerLargeTextField>()) != nullptr; }));
        EXPECT_EQ(form->textView()->text(), expectedStatus);
        EXPECT_EQ(form->maxTextLength(), 140u);
        if (edited)
            form->textView()->setText(*edited);
        // save sends whatever the text view holds at that moment, so an edit made above is what
        // gets posted.
        form->save();
        settle();
    }

    // The same, then waits for the status to be posted and reported.
    void composeSendAndFinish(const std::string& expectedStatus)
    {
        // Counted before composing, so the wait looks for exactly one more status, with "finished"
        // as the last event.
        auto posted = m_service.statuses().size();
        composeAndSend(expectedStatus);
        EXPECT_TRUE(waitFor([&] { return m_service.statuses().size() == posted + 1 && !m_delegate->events.empty() && m_delegate->events.back() == "finished"; }));
        EXPECT_EQ(m_service.statuses().back(), expectedStatus);
    }

    static std::shared_ptr<SHKFormFieldCell> cellAt(SHKFormController& form, int row)
    {
        // Lays the table out first so that the cell for the row can be fetched.
        form.tableView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<SHKFormFieldCell>(form.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
    }

    static void type(SHKFormFieldCell& cell, std::string_view text)
    {
        auto field = cell.getTextField();
        // The field must take focus before insertText, as real typing would; otherwise the test
        // fails here.
        ASSERT_TRUE(field->becomeFirstResponder());
        field->insertText(text);
    }

    static fnd::Ref<SHKItem> textItem(std::string text = "Hello from the board") { return SHKItem::createWithText(std::move(text)); }
    static fnd::Ref<SHKItem> linkItem(std::optional<std::string> title)
    {
        // The address holds percent escapes, including %20 in the query, so tests can see it
        // encoded again for the shortener and shown with the space in a status.
        return SHKItem::createWithURL(fnd::URL::create("http://example.com/caf%C3%A9?q=a%20b"), std::move(title));
    }
    static std::optional<std::string> stored(std::string_view account) { return SHK::getAuthValueForKeyForSharer(account, "SHKTwitter"); }
};

}

TEST_F(TwitterSharerTest, WebLoginThenComposeSendsASignedStatus)
{
    auto sharer = makeSharer(textItem());
    EXPECT_FALSE(sharer->isAuthorized());
    sharer->share();
    // The fake's authorize page must appear in the login view.
    auto view = waitForAuthorizePage();
    ASSERT_TRUE(view) << problems();
    EXPECT_EQ(view->webView()->shownPages().front().title, "Authorize Brenzo?");
    // Allow redirects to the callback address, which ends the login and leads to the compose
    // screen.
    view->webView()->clickLink("/oauth/allow");

    // The text is replaced before sending, so the posted status must be the edit.
    composeAndSend("Hello from the board", "Edited on the compose screen");
    ASSERT_TRUE(waitForEvents(3));

    EXPECT_EQ(problems(), "");
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "auth yes", "started", "finished" }));
    EXPECT_EQ(m_service.statuses(), std::vector<std::string> { "Edited on the compose screen" });
    // Five calls in this exact order, and no others.
    EXPECT_EQ(m_service.calls(), (std::vector<std::string> { "POST /oauth/request_token", "GET /oauth/authorize", "GET /oauth/allow",
                                     "POST /oauth/access_token", "POST /1/statuses/update.json" }));
    EXPECT_EQ(stored("accessKey"), "AT");
    EXPECT_EQ(stored("accessSecret"), "ATS");
    EXPECT_TRUE(alertTexts().empty());
}

TEST_F(TwitterSharerTest, EmptyCallbackAddressNeverEndsTheWebLogin)
{
    // With an empty callback address, another page loaded from the API host must not end the
    // login: the view stays and nothing is reported.
    m_configuration->callbackURL = "";
    auto sharer = makeSharer(textItem());
    sharer->share();
    auto view = waitForAuthorizePage();
    ASSERT_TRUE(view);
    view->webView()->clickLink("/oauth/authorize?again=1");
    ASSERT_TRUE(waitFor([&] { return view->webView()->shownPages().size() == 2; }));

    EXPECT_EQ(shown<SHKOAuthView>(), view);
    EXPECT_EQ(m_service.calls(), (std::vector<std::string> { "POST /oauth/request_token", "GET /oauth/authorize", "GET /oauth/authorize" }));
    EXPECT_TRUE(m_delegate->events.empty());
}

TEST_F(TwitterSharerTest, APINPageFromTheAPIHostOfTheEndpointsMeansNoCallbackIsSetUp)
{
    LoopbackServer api;
    api.post("/oauth/request_token", [](const LoopbackRequest&, LoopbackResponse& response) {
        response.setContent("oauth_token=RT&oauth_token_secret=RTS", "text/plain");
    });
    api.get("/oauth/authorize", [](const LoopbackRequest&, LoopbackResponse& response) {
        // The page shows a PIN element instead of redirecting to a callback.
        response.setContent("<html><body><div id='oauth_pin'>1234</div></body></html>", "text/html");
    });
    api.start();
    // Only tw.api moves to this local server.
    ASSERT_FALSE(ServiceEndpoints::shared().apply({ { "tw.api", api.url("") } }));
    makeSharer(textItem())->share();
    ASSERT_TRUE(waitFor([] { return !alertTexts().empty(); }));
    // The alert text is compared in full, including the double space and the button label.
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "Authorize Error: Your SHKTwitter config is incorrect.  You must set your application type to Browser "
                                                       "and define a callback url.  See SHKConfig for more details [Close]" });
    EXPECT_EQ(m_delegate->events, std::vector<std::string> { "auth no" });
}

TEST_F(TwitterSharerTest, AnXAuthReplyWithoutATokenKeepsTheFormForAnotherTry)
{
    m_configuration->useXAuth = true;
    // A token reply without oauth_token must raise an alert and leave the login form on screen.
    m_service.answer([](TwitterFakeService::Answers& answers) { answers.accessTokenReply = "Welcome!"; });
    makeSharer(textItem())->share();
    auto form = shown<SHKFormController>();
    ASSERT_TRUE(form);
    // Only the user row is filled and the password stays empty; validateForm submits the form.
    type(*cellAt(*form, 0), "ann");
    form->validateForm();
    ASSERT_TRUE(waitFor([] { return !alertTexts().empty(); }));
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "Access Error: There was a problem requesting access from Twitter [Close]" });
    EXPECT_EQ(shown<SHKFormController>(), form);
    EXPECT_FALSE(stored("accessKey"));
    form->cancel();
    settle();
}

TEST_F(TwitterSharerTest, XAuthExchangesThePasswordForATokenAndFollowsTheAccount)
{
    m_configuration->useXAuth = true;
    // A configured username adds a third row to the form and a follow of that account after the
    // post.
    m_configuration->username = "brenzo_app";
    auto sharer = makeSharer(textItem());
    sharer->share();
    auto form = shown<SHKFormController>();
    ASSERT_TRUE(form);
    ASSERT_EQ(form->sections().front().rows.size(), 3u);
    EXPECT_EQ(form->sections().front().footer, "Create a free account at https://twitter.com/signup");
    type(*cellAt(*form, 0), "ann");
    // Characters that form encoding must escape; the fake records them decoded and unchanged.
    type(*cellAt(*form, 1), "p&ss=word %");
    form->validateForm();

    composeAndSend("Hello from the board");
    ASSERT_TRUE(waitFor([&] { return m_service.statuses().size() == 1 && m_service.follows().size() == 1; }));
    ASSERT_TRUE(waitForEvents(3));

    EXPECT_EQ(problems(), "");
    ASSERT_EQ(m_service.accessTokenForms().size(), 1u);
    EXPECT_EQ(m_service.accessTokenForms().front(),
        (FormPairs { { "x_auth_username", "ann" }, { "x_auth_password", "p&ss=word %" }, { "x_auth_mode", "client_auth" } }));
    EXPECT_EQ(m_service.follows(), std::vector<std::string> { "brenzo_app" });
    // No followMe value is left on the item after the follow.
    EXPECT_FALSE(sharer->item()->customValueForKey("followMe"));
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "auth yes", "started", "finished" }));
}

TEST_F(TwitterSharerTest, RejectedXAuthLoginShowsTheServiceTextAsItIs)
{
    m_configuration->useXAuth = true;
    m_service.answer([](TwitterFakeService::Answers& answers) {
        answers.accessTokenStatus = 401;
        // The reply holds %@ and %, which must appear in the alert literally rather than be read
        // as a format.
        answers.accessTokenReply = "Invalid user %@ or password 100%";
    });
    auto sharer = makeSharer(textItem());
    sharer->share();
    auto form = shown<SHKFormController>();
    ASSERT_TRUE(form);
    // With no username configured, the form has two rows.
    EXPECT_EQ(form->sections().front().rows.size(), 2u);
    type(*cellAt(*form, 0), "ann");
    form->validateForm();
    ASSERT_TRUE(waitFor([] { return !alertTexts().empty(); }));

    EXPECT_EQ(alertTexts(), std::vector<std::string> { "Access Error: Invalid user %@ or password 100% [Close]" });
    // The form stays for another try.
    EXPECT_EQ(shown<SHKFormController>(), form);
    EXPECT_TRUE(m_service.statuses().empty());
    EXPECT_FALSE(stored("accessKey"));
    form->cancel();
    settle();
    EXPECT_EQ(m_delegate->events, std::vector<std::string> { "cancelled" });
}

TEST_F(TwitterSharerTest, RejectedLoginWhileSendingAsksForANewLoginThenSendsAgain)
{
    storeLogin();
    // The first update gets 401, and the queued 200 answers the retried send.
    m_service.answer([](TwitterFakeService::Answers& answers) {
        answers.statusReplyCode = 401;
        answers.statusReply = R"({"request":"/1/statuses/update.json","error":"Could not authenticate with OAuth."})";
        answers.nextStatusReplies = { { 200, R"({"id":2})" } };
    });
    auto sharer = makeSharer(textItem());
    sharer->share();
    composeAndSend("Hello from the board");

    // The new login is the web page again; the send resumes after it.
    auto view = waitForAuthorizePage();
    ASSERT_TRUE(view);
    ASSERT_GE(m_delegate->events.size(), 2u);
    EXPECT_EQ(m_delegate->events[1], "failed: sharing 1 Could not authenticate you. Please relogin. relogin");
    // The send stays pending across the new login, and it resumes once Allow is clicked.
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionSend);
    view->webView()->clickLink("/oauth/allow");
    ASSERT_TRUE(waitFor([&] { return m_service.statuses().size() == 2; }));
    ASSERT_TRUE(waitForEvents(5));

    EXPECT_EQ(problems(), "");
    EXPECT_EQ(m_service.statuses(), (std::vector<std::string> { "Hello from the board", "Hello from the board" }));
    // The second send reports its start before the login reports success.
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "started", "failed: sharing 1 Could not authenticate you. Please relogin. relogin",
                                      "started", "auth yes", "finished" }));
    EXPECT_TRUE(alertTexts().empty());
}

TEST_F(TwitterSharerTest, AStatusUpdateRedirectedToAnotherSiteIsAFailureNotSaved)
{
    LoopbackServer elsewhere;
    elsewhere.get(".*", [](const LoopbackRequest&, LoopbackResponse& response) { response.setContent(R"({"id":1})", "application/json"); });
    elsewhere.start();
    LoopbackServer redirecting;
    redirecting.post("/1/statuses/update.json", [&](const LoopbackRequest&, LoopbackResponse& response) {
        // A 302 from the API host toward elsewhere, which would answer a GET with a status id.
        response.setRedirect(elsewhere.url("/1/statuses/update.json"), 302);
    });
    redirecting.start();
    ServiceEndpoints::shared().apply({ { "tw.api", redirecting.url("") } });

    storeLogin();
    makeSharer(textItem())->share();
    composeAndSend("Hello from the board");
    ASSERT_TRUE(waitForEvents(2));
    ASSERT_EQ(m_delegate->events.size(), 2u);
    EXPECT_EQ(m_delegate->events[0], "started");
    EXPECT_TRUE(m_delegate->events[1].starts_with("failed: ")) << m_delegate->events[1];
    // Nothing reached elsewhere, and the API host saw the update once.
    EXPECT_EQ(elsewhere.requestCount(), 0u);
    EXPECT_EQ(redirecting.requestCount(), 1u);
}

TEST_F(TwitterSharerTest, UnsuccessfulRepliesMapToANewLoginOrATwitterError)
{
    struct Case {
        std::string reply;
        std::string event;
        SHKSharer::PendingAction pending;
    };
    const std::string relogin = "failed: sharing 1 Could not authenticate you. Please relogin. relogin";
    // The nonce error and the XML code 401 ask for a new login and leave the send pending. Other
    // replies give a Twitter error with code 2, carrying the reply's error text or "Unknown Error"
    // when there is none.
    const std::vector<Case> cases = {
        { R"({"error":"Invalid / used nonce"})", relogin, SHKSharer::PendingActionSend },
        { R"({"request":"/x","error":"Status is a duplicate."})", "failed: Twitter 2 Status is a duplicate.", SHKSharer::PendingActionNone },
        { R"({"error":"100% %@ wrong"})", "failed: Twitter 2 100% %@ wrong", SHKSharer::PendingActionNone },
        { "<?xml version=\"1.0\"?><hash><code>401</code><error>Not authorized</error></hash>", relogin, SHKSharer::PendingActionSend },
        { "<?xml version=\"1.0\"?><hash><code>403</code></hash>", "failed: Twitter 2 Unknown Error", SHKSharer::PendingActionNone },
        { "Bad gateway", "failed: Twitter 2 Unknown Error", SHKSharer::PendingActionNone },
    };
    for (auto& entry : cases) {
        auto delegate = makeDelegate();
        // Only the report is looked at here, not the new login it asks for.
        delegate->loginAgain = false;
        auto sharer = makeSharer(textItem());
        sharer->setShareDelegate(delegate);
        // Fed straight to the reply handler, with no network involved.
        sharer->handleUnsuccessfulTicket(fnd::Data::create(entry.reply));
        EXPECT_EQ(delegate->events, std::vector<std::string> { entry.event }) << entry.reply;
        EXPECT_EQ(sharer->pendingAction(), entry.pending) << entry.reply;
    }
}

TEST_F(TwitterSharerTest, PictureIsUploadedWithOAuthEchoThenLinkedFromTheStatus)
{
    storeLogin();
    auto sharer = makeSharer(SHKItem::createWithImage(solidImage(40, 30, 1, 0.5, 0), "Sunset"));
    sharer->share();
    auto form = shown<SHKFormControllerLargeTextField>();
    ASSERT_TRUE(form);
    // The compose form reserves 25 for the picture and holds the image.
    EXPECT_EQ(form->imageTextLength(), 25u);
    EXPECT_TRUE(form->image());
    composeAndSend("Sunset");
    ASSERT_TRUE(waitForEvents(3));

    EXPECT_EQ(problems(), "");
    EXPECT_EQ(m_service.uploadMessages(), std::vector<std::string> { "Sunset" });
    // The status is the text, a space, and the URL from the upload reply.
    EXPECT_EQ(m_service.statuses(), std::vector<std::string> { "Sunset http://img.test/9" });
    EXPECT_EQ(m_service.calls(), (std::vector<std::string> { "POST /api/2/upload.xml", "POST /1/statuses/update.json" }));
    // The upload reports its start, and so does the send.
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "started", "started", "finished" }));
}

TEST_F(TwitterSharerTest, PictureUploadFailures)
{
    storeLogin();
    m_service.answer([](TwitterFakeService::Answers& answers) {
        // A 500 from the upload ends with a failure carrying no error text.
        answers.uploadStatus = 500;
    });
    auto refused = makeSharer(SHKItem::createWithImage(solidImage(4, 4, 0, 0, 0), "One"));
    refused->share();
    composeAndSend("One");
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(m_delegate->events.back(), "failed: (no error)");

    SHK::resetForTesting();
    m_delegate->events.clear();
    m_service.answer([](TwitterFakeService::Answers& answers) {
        answers.uploadStatus = 200;
        // A reply with no URL element gives Unknown Error and no status post.
        answers.uploadReply = "<image><id>9</id></image>";
    });
    auto noLink = makeSharer(SHKItem::createWithImage(solidImage(4, 4, 0, 0, 0), "Two"));
    noLink->share();
    composeAndSend("Two");
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(m_delegate->events.back(), "failed: Twitter 2 Unknown Error");
    EXPECT_TRUE(m_service.statuses().empty());
    EXPECT_EQ(problems(), "");
}

TEST_F(TwitterSharerTest, UserInfoIsFetchedWithoutAFormAndStoredWithNullsAsEmptyTexts)
{
    storeLogin();
    auto item = SHKItem::create();
    // A user info request skips the compose form, and the sharer stays quiet.
    item->setShareType(SHKShareTypeUserInfoRequest);
    auto sharer = makeSharer(item);
    sharer->share();
    EXPECT_FALSE(shown<SHKFormControllerLargeTextField>());
    ASSERT_TRUE(waitForEvents(2));

    EXPECT_EQ(problems(), "");
    EXPECT_TRUE(sharer->quiet());
    EXPECT_EQ(m_delegate->events, (std::vector<std::string> { "started", "finished" }));
    auto profile = fnd::UserDefaults::standardUserDefaults()->dictionaryForKey("kSHKTwitterUserInfo");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->stringForKey("screen_name"), "brenzo");
    EXPECT_EQ(profile->stringForKey("location"), "");
    // The nested null inside status is also stored as empty text.
    EXPECT_EQ(fnd::as<fnd::Dictionary>(profile->objectForKey("status"))->stringForKey("place"), "");

    // Logging out removes both the stored user info and the access key.
    SHKSharerClass::of<SHKTwitter>().logout();
    EXPECT_FALSE(fnd::UserDefaults::standardUserDefaults()->objectForKey("kSHKTwitterUserInfo"));
    EXPECT_FALSE(stored("accessKey"));
}

TEST_F(TwitterSharerTest, ShortenedLinkGoesIntoTheStatus)
{
    storeLogin();
    m_configuration->shortenerLogin = "brenzo";
    m_configuration->shortenerKey = "R_key";
    makeSharer(linkItem("Caf\xC3\xA9 news"))->share();
    composeSendAndFinish("Caf\xC3\xA9 news http://bit.ly/abc");

    auto shortening = m_service.server().requests().front();
    EXPECT_EQ(shortening.path, "/v3/shorten");
    // The long link is encoded again as a query value, so each % becomes %25: %C3 turns into %25C3
    // and %20 into %2520.
    EXPECT_EQ(shortening.query, "login=brenzo&apikey=R_key&longUrl=http%3A%2F%2Fexample.com%2Fcaf%25C3%25A9%3Fq%3Da%2520b&format=txt");

    SHK::resetForTesting();
    m_service.answer([](TwitterFakeService::Answers& answers) {
        // The shortener says the link is already short, so the original link is used.
        answers.shortenerReply = "ALREADY_A_BITLY_LINK\r\n";
    });
    makeSharer(linkItem(std::nullopt))->share();
    // Without a title or a text, the link alone.
    composeSendAndFinish("http://example.com/caf\xC3\xA9?q=a b");
    EXPECT_TRUE(alertTexts().empty());
    EXPECT_EQ(problems(), "");
}

TEST_F(TwitterSharerTest, ShortenerFailureKeepsTheLongLinkAndNeverPostsTheErrorWord)
{
    storeLogin();
    m_configuration->shortenerLogin = "brenzo";
    m_configuration->shortenerKey = "R_key";
    m_service.answer([](TwitterFakeService::Answers& answers) {
        answers.shortenerStatus = 403;
        answers.shortenerReply = "RATE_LIMIT_EXCEEDED";
    });
    makeSharer(linkItem("News"))->share();
    ASSERT_TRUE(waitFor([] { return !alertTexts().empty(); }));
    // A failed shortening raises an alert with Continue, and the long link then goes into the
    // status.
    EXPECT_EQ(alertTexts(), std::vector<std::string> { "Shorten URL Error: We could not shorten the URL. [Continue]" });
    composeSendAndFinish("News http://example.com/caf\xC3\xA9?q=a b");
}

TEST_F(TwitterSharerTest, WithoutAShortenerLoginTheLinkIsUsedAsItIs)
{
    storeLogin();
    // A key without a login makes no shortener call at all.
    m_configuration->shortenerKey = "R_key";
    makeSharer(linkItem("News"))->share();
    composeSendAndFinish("News http://example.com/caf\xC3\xA9?q=a b");
    EXPECT_EQ(m_service.calls(), std::vector<std::string> { "POST /1/statuses/update.json" });
}

TEST_F(TwitterSharerTest, StatusOverTheLimitIsNotSent)
{
    storeLogin();
    auto sharer = makeSharer(textItem());
    // 140 ASCII characters sit exactly at the limit and pass.
    sharer->item()->setCustomValueForKey(std::string(140, 'x'), "status");
    EXPECT_TRUE(sharer->validateItemAfterUserEdit());
    // An emoji is two units of the limit.
    sharer->item()->setCustomValueForKey(std::string(139, 'x') + "\xF0\x9F\x98\x80", "status");
    EXPECT_FALSE(sharer->validateItemAfterUserEdit());
    EXPECT_FALSE(sharer->send());
    // With no status value, send refuses as well.
    sharer->item()->setCustomValueForKey(std::nullopt, "status");
    EXPECT_FALSE(sharer->send());
    settle();
    // Neither refusal reported an event or reached the service.
    EXPECT_TRUE(m_delegate->events.empty());
    EXPECT_TRUE(m_service.calls().empty());
}
