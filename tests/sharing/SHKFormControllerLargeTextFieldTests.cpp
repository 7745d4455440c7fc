/*
 * Tests the large-text compose screen as shown through the sharing helper. The counter counts down
 * from the limit in UTF-16 units and turns red and negative past it. The Send button follows the
 * counter and the text. The text view ends at the keyboard. Send and Cancel close the screen
 * before telling the delegate. The screen holds its delegate until it has gone. Each test shows a
 * form with show(), built from a Setup, and closes it with the Cancel button so the next one
 * starts clean.
 */
#include "SharingScreenTest.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationItem.h"
#include "sharing/ui/SHK.h"
#include "sharing/ui/SHKCustomFormControllerLargeTextField.h"
#include "sharing/ui/SHKSharer.h"

namespace brenzo::testing {

namespace {

// The colour the counter takes once the text is over the limit; otherwise it is compared with
// black.
constexpr gfx::Color red { 1, 0, 0 };

// What the screens told their delegates, kept outside the delegates, which may be gone by then.
struct DelegateLog {
    // Shared through a shared_ptr so that entries survive the delegate that wrote them, as the
    // lifetime test needs.
    std::vector<std::string> events;
};

class ComposeDelegate : public SHKFormControllerLargeTextFieldDelegate {
public:
    explicit ComposeDelegate(std::shared_ptr<DelegateLog> log)
        : m_log(std::move(log))
    {
    }

    void sendForm(SHKFormControllerLargeTextField& form) override
    {
        // Records the text sent and whether the helper was already dismissing, which shows the
        // screen is hidden before the delegate is told.
        m_log->events.push_back("send \"" + form.textView()->text() + "\"" + (SHK::currentHelper().isDismissingView() ? " after hiding" : ""));
    }
    void sendDidCancel() override { m_log->events.push_back(std::string("cancel") + (SHK::currentHelper().isDismissingView() ? " after hiding" : "")); }

private:
    std::shared_ptr<DelegateLog> m_log;
};

// A service that composes its posts on the screen.
class ChirpSharer : public SHKSharer, public SHKFormControllerLargeTextFieldDelegate {
public:
    static constexpr std::string_view sharerClassName = "ChirpSharer";
    // Supplies the service name used in the Send button's title, "Send to Chirp".
    static std::string sharerTitle() { return "Chirp"; }

    void sendForm(SHKFormControllerLargeTextField&) override { }
    // Passes the cancel on to the sharer's own handling.
    void sendDidCancel() override { SHKSharer::sendDidCancel(); }
};

}

class SHKFormControllerLargeTextFieldTest : public SharingScreenTest {
protected:
    // Resets the shared keyboard before and after each test, so its frame and focus state do not
    // carry over between tests.
    SHKFormControllerLargeTextFieldTest() { ui::Keyboard::shared().resetForTesting(); }
    ~SHKFormControllerLargeTextFieldTest() override { ui::Keyboard::shared().resetForTesting(); }

    struct Setup {
        // A limit of 0 means no limit. imageLength is counted against the limit only when an image
        // is set.
        size_t limit = 0;
        bool image = false;
        size_t imageLength = 0;
        std::string text;
    };

    // A compose screen for the delegate, shown through the sharing helper, its keyboard up.
    std::shared_ptr<SHKFormControllerLargeTextField> show(const Setup& setup, std::shared_ptr<SHKFormControllerLargeTextFieldDelegate> delegate = nullptr)
    {
        // With no delegate given, one writing to the fixture's log is used.
        if (!delegate)
            delegate = std::make_shared<ComposeDelegate>(m_log);
        auto form = SHKCustomFormControllerLargeTextField::create(delegate);
        form->setMaxTextLength(setup.limit);
        if (setup.image)
            form->setImage(solidImage(8, 8, 0, 0, 1));
        form->setImageTextLength(setup.imageLength);
        form->setText(setup.text);
        SHK::currentHelper().showViewController(form);
        // Settling lets the screen appear and the keyboard come up before the checks run.
        settle();
        return form;
    }

    // Takes the shown screen away through its Cancel button.
    void close(SHKFormControllerLargeTextField& form)
    {
        // The left button is the Cancel item, as the Chirp test checks.
        form.navigationItem()->leftBarButtonItem()->press();
        settle();
    }

    std::shared_ptr<DelegateLog> m_log = std::make_shared<DelegateLog>();
};

TEST_F(SHKFormControllerLargeTextFieldTest, TheCounterCountsDownInUTF16UnitsAndGoesRedAndNegativePastTheLimit)
{
    struct Case {
        Setup setup;
        std::string counter;
        bool isRed;
        bool canSend;
    };
    const std::string emoji = "\xF0\x9F\x98\x80";
    std::vector<Case> cases;
    auto add = [&](Setup setup, std::string counter, bool isRed, bool canSend) {
        cases.push_back({ std::move(setup), std::move(counter), isRed, canSend });
    };
    // 141 characters against a limit of 140 read -1 in red and cannot be sent. 139 characters plus
    // the emoji also read -1, so the emoji counts as two units. Empty text reads 140 but still
    // cannot be sent.
    add({ 140, false, 0, std::string(141, 'a') }, "-1", true, false);
    add({ 140, false, 0, std::string(140, 'a') }, "0", false, true);
    add({ 140, false, 0, std::string(139, 'a') + emoji }, "-1", true, false);
    add({ 140, false, 0, std::string(138, 'a') + emoji }, "0", false, true);
    add({ 140, false, 0, "" }, "140", false, false);
    // With an image of length 20, 100 characters leave 140 - 100 - 20 = 20, shown as "Image + 20".
    // 120 characters give "Image  0", and 121 give "Image  -1". With no limit, only "Image  " is
    // shown and sending is allowed.
    add({ 140, true, 20, std::string(100, 'a') }, "Image + 20", false, true);
    add({ 140, true, 20, std::string(120, 'a') }, "Image  0", false, true);
    add({ 140, true, 20, std::string(121, 'a') }, "Image  -1", true, false);
    add({ 0, true, 20, "hello" }, "Image  ", false, true);
    // Each case gets a fresh screen, closed before the next one is shown.
    for (auto& testCase : cases) {
        auto form = show(testCase.setup);
        auto& counter = form->counter();
        ASSERT_TRUE(counter) << testCase.counter;
        EXPECT_EQ(counter->text(), testCase.counter);
        EXPECT_EQ(counter->textColor(), testCase.isRed ? red : gfx::Color::black()) << testCase.counter;
        EXPECT_EQ(form->sendButton()->isEnabled(), testCase.canSend) << testCase.counter;
        close(*form);
    }
}

TEST_F(SHKFormControllerLargeTextFieldTest, WithoutLimitPictureOrLinkThereIsNoCounterAndSendNeedsText)
{
    auto form = show({ 0, false, 0, "" });
    EXPECT_FALSE(form->counter());
    EXPECT_FALSE(form->sendButton()->isEnabled());

    form->textView()->insertText("Hi");
    EXPECT_TRUE(form->sendButton()->isEnabled());
    EXPECT_FALSE(form->counter());

    // A link makes an empty counter appear even with no limit.
    form->setHasLink(true);
    form->textView()->insertText("!");
    ASSERT_TRUE(form->counter());
    EXPECT_EQ(form->counter()->text(), "");
    close(*form);
}

TEST_F(SHKFormControllerLargeTextFieldTest, TypingUpdatesTheCounterAndTheSendButton)
{
    // A limit of 5 with "abcd" leaves 1. Typing "ef" gives 6 characters, -1 in red. Deleting one
    // goes back to 0 in black.
    auto form = show({ 5, false, 0, "abcd" });
    EXPECT_EQ(form->counter()->text(), "1");
    EXPECT_TRUE(form->sendButton()->isEnabled());

    form->textView()->insertText("ef");
    EXPECT_EQ(form->counter()->text(), "-1");
    EXPECT_EQ(form->counter()->textColor(), red);
    EXPECT_FALSE(form->sendButton()->isEnabled());

    form->textView()->deleteBackward();
    EXPECT_EQ(form->counter()->text(), "0");
    EXPECT_EQ(form->counter()->textColor(), gfx::Color::black());
    EXPECT_TRUE(form->sendButton()->isEnabled());
    close(*form);
}

TEST_F(SHKFormControllerLargeTextFieldTest, TheTextEndsAtTheKeyboardWithTheCounterAboveItsBottomEdge)
{
    auto form = show({ 140, false, 0, "Hello" });
    auto& textView = form->textView();
    EXPECT_TRUE(textView->isFirstResponder());
    EXPECT_EQ(textView->font(), gfx::Font::systemFont(15));

    auto textFrame = textView->convertRectToScreen(textView->bounds());
    // The bottom of the text view meets the top of the keyboard on a screen 480 high.
    EXPECT_EQ(textFrame.maxY(), ui::Keyboard::shared().frame().minY());
    EXPECT_EQ(textFrame.maxY(), 480 - ui::Keyboard::height);

    auto height = textView->bounds().height();
    // The counter sits 165 from the right of a 320-wide screen and 24 above the bottom of the text
    // view. The bottom inset of 32 keeps text clear of it.
    EXPECT_EQ(form->counter()->frame(), (gfx::Rect { 320 - 165, height - 24, 150, 15 }));
    EXPECT_EQ(form->counter()->font(), gfx::Font::boldSystemFont(14));
    EXPECT_EQ(form->counter()->textAlignment(), gfx::TextAlignment::Right);
    EXPECT_EQ(textView->contentInset(), (ui::EdgeInsets { 5, 5, 32, 0 }));
    close(*form);
}

TEST_F(SHKFormControllerLargeTextFieldTest, SendAndCancelCloseTheScreenFirstThenTellTheDelegate)
{
    auto form = show({ 140, false, 0, "Post this" });
    form->textView()->insertText(" now");
    // Pressing Send closes the screen. After settling, the helper shows nothing.
    form->sendButton()->press();
    settle();
    EXPECT_FALSE(SHK::currentHelper().currentView());

    auto again = show({ 140, false, 0, "Never mind" });
    close(*again);
    // Both entries say "after hiding": dismissal had begun before the delegate heard of the send
    // or the cancel.
    EXPECT_EQ(m_log->events, (std::vector<std::string> { "send \"Post this now\" after hiding", "cancel after hiding" }));
}

TEST_F(SHKFormControllerLargeTextFieldTest, TheDelegateStaysAliveWhileTheScreenIsUp)
{
    auto delegate = std::make_shared<ComposeDelegate>(m_log);
    std::weak_ptr<ComposeDelegate> watched = delegate;
    // The delegate is moved in, so the form holds the only strong reference to it from here on.
    auto form = show({ 0, false, 0, "Still here" }, std::move(delegate));
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(form->delegate(), watched.lock());

    form->sendButton()->press();
    // The send is reported at the press itself, before settling.
    EXPECT_EQ(m_log->events, std::vector<std::string> { "send \"Still here\" after hiding" });
    settle();
    // Once the screen has gone after settling, the delegate is released with it.
    EXPECT_TRUE(watched.expired());
}

TEST_F(SHKFormControllerLargeTextFieldTest, TheSendButtonNamesTheService)
{
    // The sharer is itself the delegate, so the Send button takes its title from the sharer.
    auto sharer = SHKSharer::create<ChirpSharer>();
    auto form = show({ 140, false, 0, "Hello" }, sharer);
    EXPECT_EQ(form->sendButton()->title(), "Send to Chirp");
    EXPECT_EQ(form->sendButton()->style(), ui::BarButtonItemStyle::Done);
    EXPECT_EQ(form->navigationItem()->leftBarButtonItem()->systemItem(), ui::BarButtonSystemItem::Cancel);
    close(*form);
}

}
