/*
 * Tests the bookmark sharers against a loopback peer through the ServiceSharerTest fixture. Each
 * test starts a share, drives the login form or send button, waits, and then checks the exact
 * requests sent, the events the recording delegate saw, the alerts shown and what the login store
 * holds. BookmarkConfigurator and linkItem supply values full of '&', quotes, markup, newlines and
 * non-ASCII bytes, so the expected bodies show how each service escapes them. BookmarkService
 * descriptors let two parameterised suites run login refusals and save outcomes for several
 * services. storeLogin seeds a login beforehand so a share can go on without the login form.
 */
#include "ServiceSharerTest.h"

#include "platform/foundation/Date.h"
#include "services/bookmarks/SHKDiigo.h"
#include "services/bookmarks/SHKGoogleReader.h"
#include "services/bookmarks/SHKInstapaper.h"
#include "services/bookmarks/SHKPinboard.h"
#include "services/bookmarks/SHKReadItLater.h"
#include "sharing/core/MySHKConfigurator.h"
#include "support/HttpForm.h"

#include <gtest/gtest.h>
#include <ostream>

namespace brenzo::testing {

namespace {

// A password with every character that ends or splits an address's user information.
constexpr std::string_view trickyPassword = "p/a@s&s?w#o:rd&amp;";

// Fixed values the sharers read. The app name and URL hold '&', '?', '=' and spaces, so Google
// Reader's source shows them escaped as "Sharing-Brenzo%20%26%20Co-0.2.1", while its srcUrl
// escapes only the '&'.
class BookmarkConfigurator : public MySHKConfigurator {
public:
    std::string diigoKey() const override { return "diigo-key"; }
    std::string readItLaterKey() const override { return "ril-key"; }
    std::string appName() const override { return "Brenzo & Co"; }
    std::string appURL() const override { return "http://brenzo.example/?from=app&x=1"; }
};

// What a peer receives as Basic authorisation, decoded.
std::optional<std::string> basicCredentials(const LoopbackRequest& request)
{
    auto header = request.header("Authorization");
    // A missing header or one that does not decode gives nullopt, so the comparison in the tests
    // fails instead of dereferencing nothing.
    auto credentials = header ? decodeBasicAuthorization(*header) : std::nullopt;
    if (!credentials)
        return std::nullopt;
    return credentials->user + ":" + credentials->password;
}

// One bookmark service, as the shapes every such service shares drive it.
struct BookmarkService {
    std::string name;
    // A factory, so one descriptor can build a fresh sharer for each share.
    std::shared_ptr<SHKSharer> (*create)();
    // The id the login store files this service's values under, as passed to
    // SHK::setAuthValueForKeyForSharer.
    std::string sharerId;
    // The key of the stored user name.
    std::string userKey;
    // The share form's send button; nothing for a service that shares without the form.
    std::optional<std::string> sendButton;
};

// Adapts SHKSharer::create<Sharer> to a plain function pointer that fits BookmarkService::create.
template<typename Sharer>
std::shared_ptr<SHKSharer> createSharer()
{
    return SHKSharer::create<Sharer>();
}

// Google Reader stores its user under "email" and the others under "username". Instapaper and
// ReadItLater have no send button, so the save tests press nothing for them.
const BookmarkService instapaper { "Instapaper", createSharer<SHKInstapaper>, "SHKInstapaper", "username", std::nullopt };
const BookmarkService pinboard { "Pinboard", createSharer<SHKPinboard>, "SHKPinboard", "username", "Send to Pinboard" };
const BookmarkService diigo { "Diigo", createSharer<SHKDiigo>, "SHKDiigo", "username", "Send to Diigo" };
const BookmarkService readItLater { "ReadItLater", createSharer<SHKReadItLater>, "SHKReadItLater", "username", std::nullopt };
const BookmarkService googleReader { "GoogleReader", createSharer<SHKGoogleReader>, "SHKGoogleReader", "email", "Send to Google Reader" };

class BookmarkSharersTest : public ServiceSharerTest {
protected:
    BookmarkSharersTest()
        : ServiceSharerTest(std::make_shared<BookmarkConfigurator>(),
            { "instapaper", "pinboard", "diigo", "ril", "greader.login", "greader.api.http", "greader.api.https" })
    {
    }

    // The URL's ':', '/', '?', '=' and '&' must all be escaped when it is sent as a value. The
    // title holds UTF-8 bytes, '&' and quotes, the text holds markup and a newline, and the tags
    // hold quotes. Instapaper, for example, sends the title as Caf%C3%A9%20%26%20%22Co%22.
    static fnd::Ref<SHKItem> linkItem()
    {
        auto item = SHKItem::createWithURL(fnd::URL::create("http://example.org/app?id=1&b=2"), std::string("Caf\xc3\xa9 & \"Co\""));
        item->setText("<b>Bold</b> note\nsecond line");
        item->setTags("phones \"best\"");
        return item;
    }

    // The user goes under the service's own key and the password always under "password". A later
    // share then finds a login and goes straight on, which the save-outcome and retry tests rely
    // on.
    static void storeLogin(std::string_view sharerId, std::string_view userKey, std::string_view user, std::string_view password)
    {
        SHK::setAuthValueForKeyForSharer(user, userKey, sharerId);
        SHK::setAuthValueForKeyForSharer(password, "password", sharerId);
    }

    // A sharer of the service with the link item and the recording delegate, its share started.
    std::shared_ptr<SHKSharer> share(const BookmarkService& service)
    {
        auto sharer = service.create();
        // Item and delegate are set before share() so the delegate records every event from the
        // start.
        sharer->setItem(linkItem());
        sharer->setShareDelegate(m_delegate);
        sharer->share();
        return sharer;
    }
};

TEST_F(BookmarkSharersTest, InstapaperChecksTheLoginThenSavesTheLinkAtOnce)
{
    auto sharer = makeSharer<SHKInstapaper>(linkItem());
    sharer->share();
    // The password holds ':', '/' and '@'. In the bodies below only '@' becomes %40, while ':' and
    // '/' go out as typed.
    logIn("joe@example.com", "pa:ss/w@rd");
    EXPECT_EQ(indicatorText(), "Logging In...");
    ASSERT_TRUE(waitFor(2, 3));

    auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "/api/authenticate");
    EXPECT_EQ(sent[0].body, "username=joe%40example.com&password=pa:ss/w%40rd");
    EXPECT_EQ(sent[1].method, "POST");
    EXPECT_EQ(sent[1].path, "/api/add");
    // The url is fully escaped. The selection is the text with its markup removed: two spaces are
    // left between "Bold" and "note", and the newline becomes %0A.
    EXPECT_EQ(sent[1].body,
        "url=http%3A%2F%2Fexample.org%2Fapp%3Fid%3D1%26b%3D2&title=Caf%C3%A9%20%26%20%22Co%22&selection=Bold%20%20note%0Asecond%20line"
        "&username=joe%40example.com&password=pa:ss/w%40rd");
    EXPECT_EQ(sent[1].header("Content-Type"), "application/x-www-form-urlencoded");
    // The save starts from the stored login before the login is reported done.
    EXPECT_EQ(events(), (std::vector<std::string> { "started", "auth yes", "finished" }));
    // The login is kept only after the service accepted it.
    EXPECT_EQ(SHK::getAuthValueForKeyForSharer("password", "SHKInstapaper"), "pa:ss/w@rd");
}

// A login the service refuses, through one reply after the other on the same form.
struct LoginRefusals {
    const BookmarkService* service;
    // The path where the peer answers each reply in turn.
    std::string loginPath;
    // Each reply, and the alert that says it.
    std::vector<std::pair<PeerReply, std::string>> replies;
};

// gtest prints a parameter through this. Naming only the service keeps failure output readable.
void PrintTo(const LoginRefusals& refusals, std::ostream* stream)
{
    *stream << refusals.service->name;
}

class BookmarkLoginRefusalTest : public BookmarkSharersTest, public ::testing::WithParamInterface<LoginRefusals> { };

TEST_P(BookmarkLoginRefusalTest, EachRefusalIsSaidAndNothingIsStored)
{
    auto& refusals = GetParam();
    // The login form is shown first, since nothing is stored for the service.
    share(*refusals.service);
    std::vector<std::string> shown;
    std::vector<std::string> expected;
    // Each reply is installed before the request that should receive it.
    for (auto& [peerReply, alert] : refusals.replies) {
        reply(refusals.loginPath, peerReply);
        ASSERT_TRUE(waitForOneMoreRequest([&] {
            // With no request yet, the first refusal comes from filling in the login form. Later
            // ones press "Login" again on the same form, which stays after the alert.
            if (m_server.requestCount() == 0)
                logIn("joe", "wrong");
            else
                press("Login");
        }, 1)) << alert;
        // takeAlerts drains the list, so each pass gathers only the alert its own reply caused.
        auto alerts = takeAlerts();
        shown.insert(shown.end(), alerts.begin(), alerts.end());
        expected.push_back(alert);
    }
    EXPECT_EQ(shown, expected);
    // Only one "auth no" per reply and no "started": a refused login never begins a share.
    EXPECT_EQ(events(), std::vector<std::string>(refusals.replies.size(), "auth no"));
    // Neither the user nor the password survives any refusal.
    EXPECT_FALSE(SHK::getAuthValueForKeyForSharer(refusals.service->userKey, refusals.service->sharerId));
    EXPECT_FALSE(SHK::getAuthValueForKeyForSharer("password", refusals.service->sharerId));
}

// Pinboard and Diigo check a login with a read of their bookmark API. Google Reader reads key
// lines from the body: an "Auth" line with a second '=' still gives the generic error.
INSTANTIATE_TEST_SUITE_P(BookmarkServices, BookmarkLoginRefusalTest,
    ::testing::Values(
        LoginRefusals { &instapaper, "/api/authenticate", {
            { { 403, "", std::nullopt }, "Login Error: Sorry, Instapaper did not accept your credentials. Please try again. [Close]" },
            { { 500, "", std::nullopt }, "Login Error: Sorry, Instapaper encountered an error. Please try again. [Close]" },
        } },
        LoginRefusals { &pinboard, "/v1/posts/get", {
            { { 401, "", std::nullopt }, "Login Error: Invalid email or password. [Close]" },
            // A login check answered with a refusal stores nothing, whatever its status.
            { { 200, "<result code=\"something went wrong\" />", std::nullopt }, "Login Error: Pinboard refused the login: something went wrong [Close]" },
        } },
        LoginRefusals { &diigo, "/api/v2/bookmarks", {
            { { 401, "", std::nullopt }, "Login Error: Sorry, Diigo did not accept your credentials. Please try again. [Close]" },
            { { 503, "", std::nullopt }, "Login Error: Sorry, Diigo encountered an error. Please try again. [Close]" },
        } },
        // Without the service's own text the failures still say why.
        LoginRefusals { &readItLater, "/v2/auth", {
            { { 401, "", std::nullopt }, "Login Error: Sorry, Read It Later did not accept your credentials. Please try again. [Close]" },
            { { 403, "", std::nullopt }, "Login Error: Sorry, Read It Later did not accept your credentials. Please try again. [Close]" },
            { { 503, "", std::nullopt }, "Login Error: Sorry, Read It Later encountered an error. Please try again. [Close]" },
        } },
        LoginRefusals { &googleReader, "/accounts/ClientLogin", {
            { { 403, "Error=BadAuthentication\n", std::nullopt }, "Login Error: Incorrect username and password [Close]" },
            { { 403, "Error=CaptchaRequired\nUrl=x\n", std::nullopt }, "Login Error: CaptchaRequired [Close]" },
            { { 403, "Auth=a=b\n", std::nullopt }, "Login Error: There was an error logging into Google Reader [Close]" },
        } }));

// One save, sent with a stored login, and what the service's reply makes of it.
struct SaveOutcome {
    const BookmarkService* service;
    std::string savePath;
    // What the peer sends back at savePath.
    PeerReply reply;
    // The sharer's last report.
    std::string outcome;
    // Shown for a failure that needs no new login.
    std::optional<std::string> alert;
};

// Several cases share a service, so the status and body are printed to tell them apart.
void PrintTo(const SaveOutcome& save, std::ostream* stream)
{
    *stream << save.service->name << " " << save.reply.status << " \"" << save.reply.body << "\"";
}

class BookmarkSaveOutcomeTest : public BookmarkSharersTest, public ::testing::WithParamInterface<SaveOutcome> { };

TEST_P(BookmarkSaveOutcomeTest, TheReplyDecidesTheOutcomeAndARejectedLoginAsksForANewOneAtOnce)
{
    auto& save = GetParam();
    // With a stored login the share skips the login form and goes straight to saving.
    storeLogin(save.service->sharerId, save.service->userKey, "joe", "secret");
    reply(save.savePath, save.reply);
    // The share and the button press run inside the wait, so the one request counted is the save
    // itself.
    ASSERT_TRUE(waitForOneMoreRequest([&] {
        share(*save.service);
        if (save.service->sendButton)
            press(*save.service->sendButton);
    }, 2));
    EXPECT_EQ(requests().back().path, save.savePath);
    // There is no "auth" event, because no login happens before the save.
    EXPECT_EQ(events(), (std::vector<std::string> { "started", save.outcome }));
    // An alert appears only for a failure that needs no new login. A relogin outcome shows none.
    EXPECT_EQ(takeAlerts(), save.alert ? std::vector<std::string> { *save.alert } : std::vector<std::string> {});
    // A rejected login puts the login form up at once, without any further call.
    if (save.outcome.ends_with(" relogin")) {
        auto form = shownForm();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->title(), "Login");
    }
}

// The event text for a save whose login the service rejected. The test finds it by its " relogin"
// ending.
constexpr std::string_view relogin = "failed: Could not authenticate you. Please relogin. relogin";

// Pairs the event with the alert that shows the same message. For example "There was an error
// saving to Diigo" gives "failed: There was an error saving to Diigo" and "Error: There was an
// error saving to Diigo [Close]".
SaveOutcome failedWithAlert(const BookmarkService& service, std::string savePath, PeerReply reply, const std::string& message)
{
    return { &service, std::move(savePath), std::move(reply), "failed: " + message, "Error: " + message + " [Close]" };
}

// Instapaper treats 403 as a rejected login but 401 and 404 as plain failures. For Pinboard, a 201
// answering "done" finishes, while a 200 carrying another code, HTML or nothing fails.
// ReadItLater's message comes from the reply's third field, not from its body.
INSTANTIATE_TEST_SUITE_P(BookmarkServices, BookmarkSaveOutcomeTest,
    ::testing::Values(
        // Instapaper answers by status alone.
        failedWithAlert(instapaper, "/api/add", { 500, "", std::nullopt }, "The service encountered an error. Please try again later."),
        failedWithAlert(instapaper, "/api/add", { 404, "", std::nullopt }, "There was a problem saving to Instapaper."),
        failedWithAlert(instapaper, "/api/add", { 401, "", std::nullopt }, "There was a problem saving to Instapaper."),
        SaveOutcome { &instapaper, "/api/add", { 403, "", std::nullopt }, std::string(relogin), std::nullopt },
        // Pinboard saved only what it answers "done" for, whatever the status.
        failedWithAlert(pinboard, "/v1/posts/add", { 500, "", std::nullopt }, "There was an error saving to Pinboard"),
        SaveOutcome { &pinboard, "/v1/posts/add", { 401, "", std::nullopt }, std::string(relogin), std::nullopt },
        failedWithAlert(pinboard, "/v1/posts/add", { 200, "<?xml version=\"1.0\"?>\n<result code=\"item already exists\" />", std::nullopt },
            "There was an error saving to Pinboard: item already exists"),
        failedWithAlert(pinboard, "/v1/posts/add", { 200, "<html><body>Welcome to the hotel's network</body></html>", std::nullopt }, "There was an error saving to Pinboard"),
        failedWithAlert(pinboard, "/v1/posts/add", { 200, "", std::nullopt }, "There was an error saving to Pinboard"),
        SaveOutcome { &pinboard, "/v1/posts/add", { 201, "<?xml version=\"1.0\"?>\n<result code=\"done\" />", std::nullopt }, "finished", std::nullopt },
        // Diigo needs the bookmark named in its reply.
        failedWithAlert(diigo, "/api/v2/bookmarks", { 200, "rate limited", std::nullopt }, "There was an error saving to Diigo"),
        SaveOutcome { &diigo, "/api/v2/bookmarks", { 200, "", std::nullopt }, "finished", std::nullopt },
        SaveOutcome { &diigo, "/api/v2/bookmarks", { 401, "", std::nullopt }, std::string(relogin), std::nullopt },
        // Read It Later says why in a header field.
        failedWithAlert(readItLater, "/v2/send", { 400, "", std::string("Missing 'url' & title") }, "Missing 'url' & title"),
        SaveOutcome { &readItLater, "/v2/send", { 401, "", std::string("Bad login") }, std::string(relogin), std::nullopt }));

TEST_F(BookmarkSharersTest, InstapaperSendsARejectedSaveAgainAfterTheNewLogin)
{
    storeLogin("SHKInstapaper", "username", "joe", "secret");
    // The first save is rejected as a bad login, which brings up the login form.
    reply("/api/add", { 403, "", std::nullopt });
    makeSharer<SHKInstapaper>(linkItem())->share();
    ASSERT_TRUE(waitFor(1, 2));

    reply("/api/add", { 201, "", std::nullopt });
    // Installed before the new login, so the check passes and the resent save gets 201.
    reply("/api/authenticate", { 200, "", std::nullopt });
    logIn("joe", "better");
    ASSERT_TRUE(waitFor(3, 5));
    auto sent = requests();
    EXPECT_EQ(sent[1].path, "/api/authenticate");
    // The resent save carries the new password, so it was rebuilt from the new login rather than
    // replayed.
    EXPECT_EQ(sent[2].body.substr(sent[2].body.find("&username=")), "&username=joe&password=better");
    // Only the last three events are checked, after the earlier failed save's events.
    EXPECT_EQ(std::vector<std::string>(events().end() - 3, events().end()), (std::vector<std::string> { "started", "auth yes", "finished" }));
}

TEST_F(BookmarkSharersTest, PinboardSendsTheLoginAsBasicAuthorisationThatDecodesExactly)
{
    reply("/v1/posts/add", { 200, "<result code=\"done\" />", std::nullopt });
    auto sharer = makeSharer<SHKPinboard>(linkItem());
    sharer->share();
    // The password holds characters that would split a URL's user information if they were put
    // there.
    logIn("joe@example.com", trickyPassword);
    ASSERT_TRUE(waitFor(1, 1));
    auto form = shownForm();
    ASSERT_TRUE(form);
    // After login the send form is shown. Its first section starts from the item: title, tags,
    // text, and shared as "0".
    ASSERT_EQ(form->sections().size(), 2u);
    std::vector<std::string> keys;
    for (auto& row : form->sections()[0].rows)
        keys.push_back(row->key() + "=" + row->start().value_or("(none)"));
    EXPECT_EQ(keys, (std::vector<std::string> { "title=Caf\xc3\xa9 & \"Co\"", "tags=phones \"best\"", "text=<b>Bold</b> note\nsecond line", "shared=0" }));
    press("Send to Pinboard");
    ASSERT_TRUE(waitFor(2, 3));

    auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    // Named a POST, but without a body the check goes out as a GET.
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].path, "/v1/posts/get");
    EXPECT_EQ(sent[1].method, "GET");
    EXPECT_EQ(sent[1].path, "/v1/posts/add");
    // The title is sent as description and the text as extended. Markup brackets are escaped but
    // '/' is not, and a shared value of "0" goes out as "no".
    EXPECT_EQ(sent[1].query,
        "url=http%3A%2F%2Fexample.org%2Fapp%3Fid%3D1%26b%3D2&description=Caf%C3%A9%20%26%20%22Co%22&tags=phones%20%22best%22"
        "&extended=%3Cb%3EBold%3C/b%3E%20note%0Asecond%20line&shared=no");
    // Both the login check and the save carry the login, and each decodes to exactly what was
    // typed.
    for (auto& request : sent)
        EXPECT_EQ(basicCredentials(request), "joe@example.com:" + std::string(trickyPassword)) << request.path;
    // Unlike Instapaper, the login is reported before the share starts.
    EXPECT_EQ(events(), (std::vector<std::string> { "auth yes", "started", "finished" }));
}

TEST_F(BookmarkSharersTest, DiigoSendsItsKeyAndTheLoginAndNeedsTheBookmarkNamedInTheReply)
{
    reply("/api/v2/bookmarks", { 200, "[]", std::nullopt });
    auto sharer = makeSharer<SHKDiigo>(linkItem());
    sharer->share();
    logIn("joe@example.com", trickyPassword);
    ASSERT_TRUE(waitFor(1, 1));
    // The reply is replaced before pressing send, so the save gets its own answer.
    reply("/api/v2/bookmarks", { 200, "{\"message\":\"added 1 bookmark\"}", std::nullopt });
    press("Send to Diigo");
    ASSERT_TRUE(waitFor(2, 3));

    auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].path, "/api/v2/bookmarks");
    // The login check sends the configurator's key and the escaped user as query values.
    EXPECT_EQ(sent[0].query, "key=diigo-key&count=1&user=joe%40example.com");
    EXPECT_EQ(sent[1].method, "POST");
    // The save sends the text as desc and the same key first.
    EXPECT_EQ(sent[1].body,
        "key=diigo-key&url=http%3A%2F%2Fexample.org%2Fapp%3Fid%3D1%26b%3D2&title=Caf%C3%A9%20%26%20%22Co%22&tags=phones%20%22best%22"
        "&desc=%3Cb%3EBold%3C/b%3E%20note%0Asecond%20line&shared=no");
    for (auto& request : sent)
        EXPECT_EQ(basicCredentials(request), "joe@example.com:" + std::string(trickyPassword)) << request.path;
    EXPECT_EQ(events(), (std::vector<std::string> { "auth yes", "started", "finished" }));
}

TEST_F(BookmarkSharersTest, ReadItLaterSharesWithoutTheFormAndQuotesTitleAndTags)
{
    // The stored password holds '&', which must reach the body as %26.
    storeLogin("SHKReadItLater", "username", "joe", "pa&ss");
    makeSharer<SHKReadItLater>(linkItem())->share();
    ASSERT_TRUE(waitFor(1, 2));
    auto item = linkItem();
    // The second share has no tags, to show the tag update is left out entirely.
    item->setTags("");
    makeSharer<SHKReadItLater>(item)->share();
    ASSERT_TRUE(waitFor(2, 4));

    auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "/v2/send");
    // Each JSON value is escaped on its own, so its '&' and spaces become %26 and %20. A quote is
    // first turned into &quot;, whose '&' then becomes %26. The JSON braces and quotes themselves
    // stay plain.
    std::string expected = "apikey=ril-key&username=joe&password=pa%26ss"
                           "&new={\"0\":{\"url\":\"http%3A%2F%2Fexample.org%2Fapp%3Fid%3D1%26b%3D2\",\"title\":\"Caf%C3%A9%20%26%20%26quot;Co%26quot;\"}}";
    EXPECT_EQ(sent[0].body, expected + "&update_tags={\"0\":{\"url\":\"http%3A%2F%2Fexample.org%2Fapp%3Fid%3D1%26b%3D2\",\"tags\":\"phones%20%26quot;best%26quot;\"}}");
    // With empty tags there is no update_tags field at all.
    EXPECT_EQ(sent[1].body, expected);
    // Decoded by the peer, the quotes are the service's entity and the JSON holds together.
    auto form = decodeForm(sent[0].body);
    EXPECT_EQ(formValue(form, "new"), "{\"0\":{\"url\":\"http://example.org/app?id=1&b=2\",\"title\":\"Caf\xc3\xa9 & &quot;Co&quot;\"}}");
    EXPECT_EQ(formValue(form, "update_tags"), "{\"0\":{\"url\":\"http://example.org/app?id=1&b=2\",\"tags\":\"phones &quot;best&quot;\"}}");
    EXPECT_EQ(events(), (std::vector<std::string> { "started", "finished", "started", "finished" }));
}

TEST_F(BookmarkSharersTest, ReadItLaterLoginShowsTheServiceErrorAsItStands)
{
    // The service's message has '%' sequences. It is shown as it stands, not used as a format.
    reply("/v2/auth", { 401, "", std::string("100% wrong: %@ %d") });
    makeSharer<SHKReadItLater>(linkItem())->share();
    logIn("joe", "pa&ss");
    ASSERT_TRUE(waitFor(1, 1));
    auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/v2/auth");
    EXPECT_EQ(sent[0].body, "apikey=ril-key&username=joe&password=pa%26ss");
    EXPECT_EQ(alertTexts(), (std::vector<std::string> { "Login Error: 100% wrong: %@ %d [Close]" }));
}

TEST_F(BookmarkSharersTest, GoogleReaderLogsInFetchesATokenAndPostsTheEscapedItem)
{
    // The Broken line has a second '=', and it does not end up in the session.
    reply("/accounts/ClientLogin", { 200, "SID=sid1\nLSID=lsid1\nAuth=auth1\nBroken=a=b\n", std::nullopt });
    reply("/reader/api/0/token", { 200, "tok/en", std::nullopt });
    auto sharer = makeSharer<SHKGoogleReader>(linkItem());
    sharer->share();
    logIn("joe@example.com", "pa&ss");
    ASSERT_TRUE(waitFor(1, 1));
    ASSERT_TRUE(sharer->session());
    // Only SID, LSID and Auth are kept.
    EXPECT_EQ(*sharer->session(), (std::map<std::string, std::string> { { "Auth", "auth1" }, { "LSID", "lsid1" }, { "SID", "sid1" } }));
    // Read before sending, so the token request's ck value cannot be earlier.
    auto before = static_cast<int64_t>(fnd::Date::now()->timeIntervalSince1970());
    press("Send to Google Reader");
    ASSERT_TRUE(waitFor(3, 3));

    auto sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "/accounts/ClientLogin");
    // Every value is escaped, and source joins a fixed prefix, the configurator's app name and a
    // number.
    EXPECT_EQ(sent[0].body, "service=reader&source=Sharing-Brenzo%20%26%20Co-0.2.1&Email=joe%40example.com&Passwd=pa%26ss&accountType=GOOGLE");
    EXPECT_EQ(sent[1].method, "GET");
    EXPECT_EQ(sent[1].path, "/reader/api/0/token");
    ASSERT_EQ(sent[1].query.rfind("ck=", 0), 0u);
    auto seconds = std::stoll(sent[1].query.substr(3));
    // Rereading the number and printing it again shows the rest of the query is a plain decimal
    // with nothing after it.
    EXPECT_EQ(std::to_string(seconds), sent[1].query.substr(3));
    EXPECT_GE(seconds, before);
    EXPECT_EQ(sent[2].method, "POST");
    EXPECT_EQ(sent[2].path, "/reader/api/0/item/edit");
    // The token "tok/en" is sent as received. The snippet is the text, srcTitle is the app name,
    // and srcUrl escapes only its '&'.
    EXPECT_EQ(sent[2].body,
        "T=tok/en&linkify=false&snippet=%3Cb%3EBold%3C/b%3E%20note%0Asecond%20line&srcTitle=Brenzo%20%26%20Co"
        "&srcUrl=http://brenzo.example/?from=app%26x=1&title=Caf%C3%A9%20%26%20%22Co%22&url=http%3A%2F%2Fexample.org%2Fapp%3Fid%3D1%26b%3D2&share=");
    // The token fetch and the edit both carry the session as cookies sorted by name, plus the Auth
    // value as a GoogleLogin header.
    for (size_t index : { 1u, 2u }) {
        EXPECT_EQ(sent[index].header("Cookie"), "Auth=auth1; LSID=lsid1; SID=sid1");
        EXPECT_EQ(sent[index].header("Authorization"), "GoogleLogin auth=auth1");
    }
    EXPECT_EQ(events(), (std::vector<std::string> { "auth yes", "started", "finished" }));
}

// A stored login without a session logs in first; a rejected token asks for a new login that
// resumes nothing.
TEST_F(BookmarkSharersTest, GoogleReaderLogsInAgainForASessionAndARejectedTokenAsksForANewLogin)
{
    storeLogin("SHKGoogleReader", "email", "joe@example.com", "secret");
    reply("/accounts/ClientLogin", { 200, "Auth=auth2\n", std::nullopt });
    reply("/reader/api/0/token", { 401, "", std::nullopt });
    auto sharer = makeSharer<SHKGoogleReader>(linkItem());
    // No session exists yet, so the stored login is used to log in again before the token is
    // fetched.
    sharer->share();
    press("Send to Google Reader");
    ASSERT_TRUE(waitFor(2, 3));
    auto sent = requests();
    EXPECT_EQ(sent[0].body, "service=reader&source=Sharing-Brenzo%20%26%20Co-0.2.1&Email=joe%40example.com&Passwd=secret&accountType=GOOGLE");
    EXPECT_EQ(sent[1].path, "/reader/api/0/token");
    // "auth yes" comes from the re-login made inside the started share. The rejected token then
    // fails it with a relogin.
    EXPECT_EQ(events(), (std::vector<std::string> { "started", "auth yes", "failed: Could not authenticate you. Please relogin. relogin" }));
    // Nothing is pending, so a later login does not resend this item.
    EXPECT_EQ(sharer->pendingAction(), SHKSharer::PendingActionNone);
}

}

}
