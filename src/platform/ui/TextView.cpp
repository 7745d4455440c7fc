/*
 * Implements the multi-line text view on top of ScrollView. The responder overrides toggle
 * m_editing, tell the delegate, post begin and end notifications and inform the keyboard, while
 * keyboard input goes through replaceText. Unlike the text field, it sends no control events and
 * inserts line feeds as text; each accepted change reaches both the delegate's didChange and a
 * notification.
 */
#include "platform/ui/TextView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Unicode.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Keyboard.h"

namespace ui {

TextViewDelegate::~TextViewDelegate() = default;

std::shared_ptr<TextView> TextView::create(const gfx::Rect& frame)
{
    return std::make_shared<TextView>(frame);
}

TextView::TextView(const gfx::Rect& frame)
    : ScrollView(frame)
{
    // White background, where the text field clears its own.
    setBackgroundColor(gfx::Color::white());
}

void TextView::setText(std::string text)
{
    m_text.set(std::move(text));
    setNeedsDisplay();
}

bool TextView::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    // Only an editable view that is in a window can start editing.
    if (!canBecomeFirstResponder() || !windowPointer())
        return false;
    // Keeps the view alive through delegate calls and notifications.
    auto protect = sharedAs<TextView>();
    auto delegate = this->delegate();
    if (delegate && !delegate->shouldBeginEditing(*this))
        return false;
    if (!ScrollView::becomeFirstResponder())
        return false;
    m_editing = true;
    if (delegate)
        delegate->didBeginEditing(*this);
    fnd::NotificationCenter::defaultCenter().post("TextViewTextDidBeginEditing", this);
    Keyboard::shared().editingBegan();
    setNeedsDisplay();
    return true;
}

bool TextView::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto protect = sharedAs<TextView>();
    auto delegate = this->delegate();
    if (delegate && !delegate->shouldEndEditing(*this))
        return false;
    // The base class's answer is ignored once the delegate agrees.
    ScrollView::resignFirstResponder();
    m_editing = false;
    if (delegate)
        delegate->didEndEditing(*this);
    fnd::NotificationCenter::defaultCenter().post("TextViewTextDidEndEditing", this);
    Keyboard::shared().editingEnded();
    setNeedsDisplay();
    return true;
}

void TextView::replaceText(EditableText::Range range, std::string_view replacement)
{
    auto protect = sharedAs<TextView>();
    auto delegate = this->delegate();
    // A veto drops the edit with no redraw, didChange or notification.
    if (delegate && !delegate->shouldChangeTextInRange(*this, range.location, range.length, replacement))
        return;
    m_text.replace(range, replacement);
    setNeedsDisplay();
    if (delegate)
        delegate->didChange(*this);
    fnd::NotificationCenter::defaultCenter().post("TextViewTextDidChange", this);
}

void TextView::insertText(std::string_view text)
{
    if (!m_editing)
        return;
    // Appends at the end with range {current UTF-16 length, 0}; with no return-key check, "\n"
    // becomes text.
    replaceText({ m_text.utf16Length(), 0 }, fnd::unicode::sanitizedUTF8(text));
}

void TextView::deleteBackward()
{
    // Nothing to delete, or not editing: the delegate is not asked.
    if (!m_editing || m_text.isEmpty())
        return;
    replaceText(m_text.lastCharacter(), {});
}

void TextView::touchesEnded(const TouchSet& touches, const Event& event)
{
    // Taken before ScrollView::touchesEnded runs; a touch that scrolled the view does not start
    // editing.
    bool dragged = isDragging();
    ScrollView::touchesEnded(touches, event);
    if (!dragged)
        becomeFirstResponder();
}

void TextView::drawRect(gfx::GraphicsContext& context, const gfx::Rect&)
{
    auto area = bounds();
    auto insets = contentInset();
    // The box sits 4 points inside the content insets on each side. Its top uses insets.top, not
    // the bounds' minY. E.g. width 320 with no insets gives x 4 and width 312.
    gfx::Rect box { area.minX() + insets.left + 4, insets.top + 4, std::max(0.0, area.width() - insets.left - insets.right - 8), 0 };
    gfx::TextLayout layout(m_text.string(), m_font, { box.width(), 0 }, gfx::LineBreakMode::WordWrap);
    // At least one line tall, so empty text still gets a box of one line height.
    box.size.height = std::max(layout.size().height, layout.lineHeight());
    context.drawText(m_text.string(), box, m_font, m_textColor, m_alignment, gfx::LineBreakMode::WordWrap);
}

std::string TextView::treeAttributes() const
{
    // The text is shown in full, since a text view has no secure mode.
    std::string text = "text=\"" + m_text.string() + "\"";
    if (m_editing)
        text += " editing";
    // Unlike the field, no base-class attributes are appended.
    if (!m_editable)
        text += " read-only";
    return text;
}

}
