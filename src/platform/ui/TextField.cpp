/*
 * Implements a single-line text field. Becoming and resigning first responder sets an editing
 * flag, then notifies the delegate, sends control events, posts notifications and tells the
 * keyboard, in that order. Inserts and deletions all go through replaceCharacters, which lets the
 * delegate veto an edit before the text changes and is announced. Drawing reads the same state:
 * the border style picks the background and inset, empty displayed text shows the placeholder, and
 * the editing flag adds a caret. The placeholder also makes the field a press target, and
 * treeAttributes reports the displayed text rather than the stored one.
 */
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Unicode.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchSet.h"

namespace ui {

TextFieldDelegate::~TextFieldDelegate() = default;

std::shared_ptr<TextField> TextField::create(const gfx::Rect& frame)
{
    return std::make_shared<TextField>(frame);
}

TextField::TextField(const gfx::Rect& frame)
    : Control(frame)
{
    // No background colour, so with border style None nothing behind the text is filled.
    setBackgroundColor(std::nullopt);
    // Top is the starting alignment; drawRect centres the line only when this is changed to
    // Center.
    setContentVerticalAlignment(ControlContentVerticalAlignment::Top);
}

void TextField::setText(std::string text)
{
    // Setting text by program skips the delegate check, the EditingChanged actions and the change
    // notification that replaceCharacters gives.
    m_text.set(std::move(text));
    setNeedsDisplay();
}

std::string TextField::displayedText() const
{
    if (!m_secure)
        return m_text.string();
    // One bullet per UTF-16 unit, so a character stored as a surrogate pair shows two bullets.
    std::string bullets;
    for (size_t index = 0; index < m_text.utf16Length(); ++index)
        bullets += "\u2022";
    return bullets;
}

bool TextField::becomeFirstResponder()
{
    // Already editing: succeed without repeating the callbacks.
    if (isFirstResponder())
        return true;
    // A disabled field, or one not in a window, cannot start editing.
    if (!canBecomeFirstResponder() || !windowPointer())
        return false;
    // Keeps this field alive while delegate callbacks, actions and notifications run.
    auto protect = sharedAs<TextField>();
    auto delegate = this->delegate();
    // The delegate can refuse before anything changes; with no delegate, editing is allowed.
    if (delegate && !delegate->shouldBeginEditing(*this))
        return false;
    if (!Control::becomeFirstResponder())
        return false;
    // Set before the callbacks so that a delegate or action that inserts text finds the field
    // editing, since insertText drops text otherwise.
    m_editing = true;
    // Clearing goes through setText, so the delegate's change check is not asked.
    if (m_clearsOnBeginEditing)
        setText({});
    if (delegate)
        delegate->didBeginEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    fnd::NotificationCenter::defaultCenter().post("TextFieldTextDidBeginEditing", this);
    Keyboard::shared().editingBegan();
    setNeedsDisplay();
    return true;
}

bool TextField::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto protect = sharedAs<TextField>();
    auto delegate = this->delegate();
    // A refusing delegate keeps the field first responder and editing.
    if (delegate && !delegate->shouldEndEditing(*this))
        return false;
    // The base class's answer is ignored: once the delegate agrees, the field stops editing.
    Control::resignFirstResponder();
    m_editing = false;
    if (delegate)
        delegate->didEndEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidEnd);
    fnd::NotificationCenter::defaultCenter().post("TextFieldTextDidEndEditing", this);
    Keyboard::shared().editingEnded();
    setNeedsDisplay();
    return true;
}

void TextField::replaceCharacters(EditableText::Range range, std::string_view replacement)
{
    // Every keyboard insertion and deletion lands here, with ranges in UTF-16 units passed to the
    // delegate unchanged. A veto drops the edit silently, with no redraw, action or notification.
    auto delegate = this->delegate();
    if (delegate && !delegate->shouldChangeCharactersInRange(*this, range.location, range.length, replacement))
        return;
    m_text.replace(range, replacement);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    fnd::NotificationCenter::defaultCenter().post("TextFieldTextDidChange", this);
}

void TextField::insertText(std::string_view text)
{
    // Text sent to a field that is not editing is dropped.
    if (!m_editing)
        return;
    // Held across the return-key actions, which run code outside the field.
    auto protect = sharedAs<TextField>();
    // Only an exact "\n" counts as the return key; it is never inserted.
    if (text == "\n") {
        auto delegate = this->delegate();
        // No delegate, or one that agrees, sends EditingDidEndOnExit; the field does not resign by
        // itself here.
        if (!delegate || delegate->shouldReturn(*this))
            sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
        return;
    }
    auto sanitized = fnd::unicode::sanitizedUTF8(text);
    // Appends at the end, because there is no caret position: text "ab" gives range {2, 0}.
    replaceCharacters({ m_text.utf16Length(), 0 }, sanitized);
}

void TextField::deleteBackward()
{
    // Nothing to delete, or not editing: the delegate is not asked.
    if (!m_editing || m_text.isEmpty())
        return;
    // Deletes the range lastCharacter reports, which the delegate can veto like any other change.
    replaceCharacters(m_text.lastCharacter(), {});
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event)
{
    // Taken before Control::touchesEnded runs, so the base class's handling of the end cannot
    // change the answer.
    bool inside = isTouchInside();
    Control::touchesEnded(touches, event);
    // Only a touch that ends inside starts editing; a touch dragged out leaves the field alone.
    if (inside)
        becomeFirstResponder();
}

void TextField::drawRect(gfx::GraphicsContext& context, const gfx::Rect&)
{
    auto area = bounds();
    switch (m_borderStyle) {
    case TextBorderStyle::None:
        break;
    case TextBorderStyle::Line:
    case TextBorderStyle::Bezel:
        // Line and Bezel draw alike: a white fill and a 1-point grey frame.
        context.setFillColor(gfx::Color::white());
        context.fillRect(area);
        context.setStrokeColor(gfx::Color::grey(0.4));
        context.setLineWidth(1);
        // Inset by half a point so the 1-point stroke lies inside the bounds.
        context.strokeRect(area.insetBy(0.5, 0.5));
        break;
    case TextBorderStyle::RoundedRect:
        context.setFillColor(gfx::Color::white());
        context.beginPath();
        // Fill and stroke use the same rounded rectangle with 6-point corners, built again for
        // each.
        context.addRoundedRect(area.insetBy(0.5, 0.5), 6);
        context.fillPath();
        context.setStrokeColor(gfx::Color::grey(0.6));
        context.setLineWidth(1);
        context.beginPath();
        context.addRoundedRect(area.insetBy(0.5, 0.5), 6);
        context.strokePath();
        break;
    }
    // The text sits 6 points in from each side whenever there is a border, and flush when there is
    // none.
    double inset = m_borderStyle == TextBorderStyle::None ? 0 : 6;
    auto shown = displayedText();
    // The placeholder shows whenever the displayed text is empty, editing or not; disabled text is
    // grey whatever the text colour.
    bool placeholder = shown.empty();
    auto text = placeholder ? m_placeholder : shown;
    auto color = placeholder ? gfx::Color::grey(0.7) : (isEnabled() ? m_textColor : gfx::Color::grey(0.6));
    // Line height is measured from one "X" in the field's font, so the box is one line tall
    // whatever the text.
    double lineHeight = gfx::TextLayout::sizeOfLine("X", m_font).height;
    // Center centres that line in the bounds; otherwise it sits half the inset below the top, e.g.
    // 3 points with a border.
    double top = contentVerticalAlignment() == ControlContentVerticalAlignment::Center ? area.midY() - lineHeight / 2 : area.minY() + inset / 2;
    // Width is clamped at zero: a bordered field narrower than 12 points gets a zero-width box.
    gfx::Rect box { area.minX() + inset, top, std::max(0.0, area.width() - 2 * inset), lineHeight };
    context.drawText(text, box, m_font, color, m_alignment, gfx::LineBreakMode::TailTruncation, 1);
    if (m_editing) {
        // The caret goes after the displayed text, capped at the box width so that truncated text
        // keeps it inside, and at the start over a placeholder. E.g. text 50 points wide in a
        // 200-point box puts the 2-point caret at 51 points from the box's left edge.
        double caret = placeholder ? 0 : std::min(box.width(), gfx::TextLayout::sizeOfLine(shown, m_font).width);
        context.setFillColor(gfx::Color(0.2, 0.4, 0.9));
        context.fillRect({ box.minX() + caret + 1, box.minY(), 2, lineHeight });
    }
}

void TextField::collectPressTargets(PressTargets& targets)
{
    // Without a placeholder there is no text to press the field by, so no target is offered.
    if (m_placeholder.empty())
        return;
    PressTarget target;
    target.kind = PressTarget::Kind::Button;
    target.texts = { m_placeholder };
    target.enabled = isEnabled();
    target.description = "text field \"" + m_placeholder + "\"";
    // Weak, so a stored press does not keep a removed field alive; pressing after the field is
    // gone does nothing.
    std::weak_ptr<TextField> weakThis = sharedAs<TextField>();
    target.press = [weakThis] {
        if (auto field = weakThis.lock())
            field->becomeFirstResponder();
    };
    targets.push_back(std::move(target));
}

std::string TextField::treeAttributes() const
{
    // Uses the displayed text, so a secure field lists bullets, not its text.
    std::string text = "text=\"" + displayedText() + "\"";
    if (!m_placeholder.empty())
        text += " placeholder=\"" + m_placeholder + "\"";
    if (m_secure)
        text += " secure";
    if (m_editing)
        text += " editing";
    auto control = Control::treeAttributes();
    // Control's attributes follow the field's own, with a space only when there are some.
    return control.empty() ? text : text + " " + control;
}

}
