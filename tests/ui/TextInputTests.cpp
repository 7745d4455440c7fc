/*
 * Drives text fields, a text view and a switch through taps, a scripted terminal and direct calls,
 * and checks what their delegates and target actions hear. The recording delegates log each
 * callback as a short string, and they refuse chosen input so the tests can see that a refused
 * edit leaves the text as it was. TextInputTest resets the shared keyboard around each test,
 * because keyboard visibility is process-wide state. addField puts a rounded field into a key
 * window at a given height.
 */
#include "UITest.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TerminalDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TouchDriver.h"

#include <sstream>

namespace brenzo::testing {
namespace {

using Log = std::vector<std::string>;

// Logs every callback it receives, in order. Beginning and ending are allowed or refused through
// allowBegin and allowEnd. A change is refused only when its replacement is exactly "!", and every
// other change passes.
class RecordingFieldDelegate : public ui::TextFieldDelegate {
public:
    bool shouldBeginEditing(ui::TextField&) override { log.push_back("shouldBegin"); return allowBegin; }
    void didBeginEditing(ui::TextField&) override { log.push_back("didBegin"); }
    bool shouldEndEditing(ui::TextField&) override { log.push_back("shouldEnd"); return allowEnd; }
    void didEndEditing(ui::TextField&) override { log.push_back("didEnd"); }
    bool shouldChangeCharactersInRange(ui::TextField&, size_t location, size_t length, std::string_view replacement) override
    {
        // Entries read as location, then length, then the replacement in quotes. Deleting the last
        // of two characters therefore logs change 1,1 with an empty replacement.
        log.push_back("change " + std::to_string(location) + "," + std::to_string(length) + " \"" + std::string(replacement) + "\"");
        return replacement != "!";
    }
    bool shouldReturn(ui::TextField&) override { log.push_back("shouldReturn"); return true; }
    Log log;
    bool allowBegin = true;
    bool allowEnd = true;
};

class TextInputTest : public UITest {
protected:
    // The reset runs in both the constructor and the destructor, so a keyboard left showing by
    // another test cannot alter the notifications or the visibility checked here.
    TextInputTest() { ui::Keyboard::shared().resetForTesting(); }
    ~TextInputTest() override { ui::Keyboard::shared().resetForTesting(); }

    std::shared_ptr<ui::TextField> addField(const std::shared_ptr<ui::Window>& window, double y)
    {
        // With x at 10 and a height of 31, a field placed at y 100 spans y 100 to 131, so a tap at
        // (50, 110) lands inside it.
        auto field = ui::TextField::create({ 10, y, 300, 31 });
        field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        window->addSubview(field);
        return field;
    }
};

TEST_F(TextInputTest, FieldDelegateHearsEditingInOrder)
{
    auto window = makeKeyWindow();
    auto field = addField(window, 100);
    auto delegate = std::make_shared<RecordingFieldDelegate>();
    field->setDelegate(delegate);
    int returns = 0;
    // The return key typed below is expected to fire this once, after shouldReturn allows it.
    field->addTargetActionForControlEvents(ui::Action("done", [&](const fnd::Id&) { ++returns; }), ui::ControlEvent::EditingDidEndOnExit);

    ui::TouchDriver touches;
    // The tap makes the field first responder, and the delegate is asked before editing begins.
    touches.tap({ 50, 110 });
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(delegate->log, (Log { "shouldBegin", "didBegin" }));

    std::ostringstream output;
    ui::TerminalDriver terminal(output);
    // The escaped newline reaches the field as a return key press rather than as text. An empty
    // output means the terminal reported nothing.
    terminal.execute("type \"h\u00e9!\\n\"", 1);
    EXPECT_EQ(output.str(), "");
    // The change check saw each piece; the refused "!" is not in the text, the return key inserted nothing.
    EXPECT_EQ(field->text(), "h\u00e9!");
    // The text before the newline reaches the check as one change at 0,0. Its replacement is
    // longer than a lone "!", so it is not refused.
    EXPECT_EQ(delegate->log, (Log { "shouldBegin", "didBegin", "change 0,0 \"h\u00e9!\"", "shouldReturn" }));
    EXPECT_EQ(returns, 1);

    // setText is not logged as a change. deleteBackward removes "b" and logs change 1,1 at index
    // 4, after the four entries above. The lone "!" is then refused, which leaves "a".
    field->setText("ab");
    field->deleteBackward();
    field->insertText("!");
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(delegate->log.at(4), "change 1,1 \"\"");

    // Resigning first asks shouldEnd and then logs didEnd. Once editing has ended, insertText no
    // longer changes the text.
    EXPECT_TRUE(field->resignFirstResponder());
    EXPECT_EQ(delegate->log.back(), "didEnd");
    EXPECT_FALSE(field->isEditing());
    field->insertText("x");
    EXPECT_EQ(field->text(), "a");
}

TEST_F(TextInputTest, DelegateCanRefuseToBeginOrEnd)
{
    auto window = makeKeyWindow();
    auto field = addField(window, 100);
    auto delegate = std::make_shared<RecordingFieldDelegate>();
    field->setDelegate(delegate);
    // While beginning is refused, becomeFirstResponder fails and editing never starts.
    delegate->allowBegin = false;
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());

    delegate->allowBegin = true;
    ASSERT_TRUE(field->becomeFirstResponder());
    delegate->allowEnd = false;
    auto other = addField(window, 200);
    // The first field holds on to the keyboard, so the second cannot take it.
    EXPECT_FALSE(other->becomeFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    // Once ending is allowed, the second field takes first responder, and the first field stops
    // editing.
    delegate->allowEnd = true;
    EXPECT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(ui::Application::shared().firstResponder(), other);
}

TEST_F(TextInputTest, SecureFieldsShowBulletsOnly)
{
    auto window = makeKeyWindow();
    auto field = addField(window, 100);
    field->setSecureTextEntry(true);
    field->setPlaceholder("Password");
    // The text has six characters, so it shows six bullets, even though one character takes two
    // bytes in UTF-8. text() still returns the real value.
    field->setText("s\u00e9cret");
    EXPECT_EQ(field->displayedText(), "\u2022\u2022\u2022\u2022\u2022\u2022");
    // The tree attributes must hold no part of the secret, yet they must still mark the field as
    // secure.
    EXPECT_EQ(field->treeAttributes().find("cret"), std::string::npos);
    EXPECT_NE(field->treeAttributes().find("secure"), std::string::npos);
    EXPECT_EQ(field->text(), "s\u00e9cret");

    // The terminal reaches a field by its placeholder.
    std::ostringstream output;
    ui::TerminalDriver terminal(output);
    // The field is cleared first, so afterwards it holds exactly what was typed.
    field->setText("");
    terminal.execute("press \"Password\"", 1);
    terminal.execute("type \"pw\"", 2);
    EXPECT_EQ(field->text(), "pw");
    EXPECT_EQ(output.str(), "");
}

TEST_F(TextInputTest, KeyboardComesUpOnceAndGoesDownWhenNothingEdits)
{
    auto window = makeKeyWindow();
    auto first = addField(window, 100);
    auto second = addField(window, 200);
    Log notifications;
    std::optional<gfx::Rect> shownFrame;
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Observes every notification but keeps only those whose names start with Keyboard. The frame
    // is read from the will-show user info.
    auto token = center.addObserver("", nullptr, [&](const fnd::Notification& notification) {
        if (notification.name().rfind("Keyboard", 0) != 0)
            return;
        notifications.push_back(notification.name());
        if (notification.name() == ui::Keyboard::willShowNotification)
            shownFrame = ui::Keyboard::frameFromUserInfo(notification.userInfo());
    });
    // Moving first responder from one field to another must not hide and reshow the keyboard, so
    // only one show pair is expected.
    first->becomeFirstResponder();
    second->becomeFirstResponder();
    runUntilIdle();
    EXPECT_EQ(notifications, (Log { "KeyboardWillShow", "KeyboardDidShow" }));
    EXPECT_EQ(shownFrame, gfx::Rect(0, 264, 320, 216));
    second->resignFirstResponder();
    runUntilIdle();
    EXPECT_EQ(notifications, (Log { "KeyboardWillShow", "KeyboardDidShow", "KeyboardWillHide", "KeyboardDidHide" }));
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    // The observer captures local variables by reference, so it is removed before they go out of
    // scope.
    center.removeObserver(token);
}

// Records the full text after each change it is told about, and refuses any change whose
// replacement is exactly "x".
class CountingTextViewDelegate : public ui::TextViewDelegate {
public:
    void didChange(ui::TextView& view) override { texts.push_back(view.text()); }
    bool shouldChangeTextInRange(ui::TextView&, size_t, size_t, std::string_view replacement) override { return replacement != "x"; }
    Log texts;
};

TEST_F(TextInputTest, TextViewTakesLineBreaksAndReportsChanges)
{
    auto window = makeKeyWindow();
    auto view = ui::TextView::create({ 0, 20, 320, 200 });
    window->addSubview(view);
    auto delegate = std::make_shared<CountingTextViewDelegate>();
    view->setDelegate(delegate);
    // Setting text from code does not reach didChange, so nothing is recorded yet.
    view->setText("Hello");
    EXPECT_TRUE(delegate->texts.empty());
    ASSERT_TRUE(view->becomeFirstResponder());
    // Trace: the newline is accepted and gives "Hello\n". The "x" is refused and records nothing.
    // The emoji is accepted. deleteBackward then removes the whole emoji, which makes three
    // entries in all.
    view->insertText("\n");
    view->insertText("x");
    view->insertText("\U0001F600");
    view->deleteBackward();
    EXPECT_EQ(view->text(), "Hello\n");
    EXPECT_EQ(delegate->texts, (Log { "Hello\n", "Hello\n\U0001F600", "Hello\n" }));

    // Once the view is not editable, it cannot become first responder again.
    view->setEditable(false);
    view->resignFirstResponder();
    EXPECT_FALSE(view->becomeFirstResponder());
}

class LengthRecordingTextViewDelegate : public ui::TextViewDelegate {
public:
    // Records textLength after each change, so the order of the lengths shows where each edit
    // happened.
    void didChange(ui::TextView& view) override { lengths.push_back(view.textLength()); }
    std::vector<size_t> lengths;
};

TEST_F(TextInputTest, EditsAtTheEndCountInUTF16UnitsWhateverTheText)
{
    auto window = makeKeyWindow();
    auto field = addField(window, 100);
    auto delegate = std::make_shared<RecordingFieldDelegate>();
    field->setDelegate(delegate);
    ASSERT_TRUE(field->becomeFirstResponder());
    // A stray byte counts as one unit, as it reads as one replacement character.
    field->setText("a\xff\xc3\xa9");
    EXPECT_EQ(field->textLength(), 3u);
    // U+1F600 lies outside the basic plane, so it takes two UTF-16 units. The length goes from 3
    // to 5, and the delegate sees an insertion at 3 with length 0.
    field->insertText("\U0001F600");
    EXPECT_EQ(field->textLength(), 5u);
    std::vector<size_t> lengths;
    // Each call removes one character from the end. The emoji goes first as a range of 2 at 3,
    // then one unit goes at a time, so the lengths read 3, 2, 1, 0.
    while (field->hasText()) {
        field->deleteBackward();
        lengths.push_back(field->textLength());
    }
    EXPECT_EQ(lengths, (std::vector<size_t> { 3, 2, 1, 0 }));
    EXPECT_EQ(delegate->log, (Log { "shouldBegin", "didBegin", "change 3,0 \"\U0001F600\"", "change 3,2 \"\"", "change 2,1 \"\"", "change 1,1 \"\"", "change 0,1 \"\"" }));

    // A long text is typed and cleared character by character, each edit reported at its place.
    auto view = ui::TextView::create({ 0, 20, 320, 200 });
    window->addSubview(view);
    auto viewDelegate = std::make_shared<LengthRecordingTextViewDelegate>();
    view->setDelegate(viewDelegate);
    ASSERT_TRUE(view->becomeFirstResponder());
    std::ostringstream output;
    ui::TerminalDriver terminal(output);
    // 80,000 ASCII letters plus one more character make 80,001 UTF-16 units, and the typing
    // reports a single change.
    terminal.execute("type \"" + std::string(80'000, 'w') + "\u00e9\"", 1);
    EXPECT_EQ(view->textLength(), 80'001u);
    // clear deletes one character at a time. The delegate therefore records 80,001 after the
    // typing and then one length for each deletion, down to 0, which gives 80,002 entries.
    terminal.execute("clear", 2);
    EXPECT_EQ(output.str(), "");
    EXPECT_EQ(view->text(), "");
    EXPECT_EQ(view->textLength(), 0u);
    ASSERT_EQ(viewDelegate->lengths.size(), 80'002u);
    for (size_t index = 0; index < viewDelegate->lengths.size(); ++index)
        ASSERT_EQ(viewDelegate->lengths[index], 80'001 - index) << index;
}

TEST_F(TextInputTest, SwitchFlipsOnATapOnly)
{
    auto window = makeKeyWindow();
    // The requested 10 by 10 frame is replaced by the fixed size of the switch.
    auto control = ui::Switch::create({ 200, 100, 10, 10 });
    EXPECT_EQ(control->frame().size, ui::Switch::size);
    window->addSubview(control);
    int changes = 0;
    control->addTargetActionForControlEvents(ui::Action("changed", [&](const fnd::Id&) { ++changes; }), ui::ControlEvent::ValueChanged);
    // Setting the value from code sends no ValueChanged action.
    control->setOn(true);
    EXPECT_EQ(changes, 0);
    ui::TouchDriver touches;
    // A tap inside the switch turns it off and fires once. After setEnabled(false), the same tap
    // changes nothing.
    touches.tap({ 240, 110 });
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(changes, 1);
    control->setEnabled(false);
    touches.tap({ 240, 110 });
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(changes, 1);
}

}
}
