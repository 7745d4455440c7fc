/*
 * Builds a tab button around one TabBarItem and two callbacks from its owner. One callback is
 * asked on every draw and tree dump whether the tab is selected; the other runs on a tap or a
 * press. create registers an item observer that refreshes the enabled state and redraws the button
 * whenever the item changes; constructing the button directly skips that observer. Drawing puts
 * the item's image at the top, scaled to at most 30 points tall, and the title in small bold text
 * at the bottom.
 */
#include "platform/ui/TabBarButton.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/BarButtonView.h"

namespace ui {

std::shared_ptr<TabBarButton> TabBarButton::create(fnd::Ref<TabBarItem> item, std::function<bool()> isSelected, std::function<void()> select)
{
    auto button = std::make_shared<TabBarButton>(std::move(item), std::move(isSelected), std::move(select));
    // The observer captures only a weak pointer, so the observer does not keep the button alive
    // and does nothing once the button is gone.
    std::weak_ptr<TabBarButton> weakButton = button;
    button->m_item->addObserver(weakButton, [weakButton] {
        if (auto button = weakButton.lock()) {
            button->setEnabled(button->m_item->isEnabled());
            button->setNeedsDisplay();
        }
    });
    return button;
}

TabBarButton::TabBarButton(fnd::Ref<TabBarItem> item, std::function<bool()> isSelected, std::function<void()> select)
    : m_item(std::move(item))
    , m_isSelected(std::move(isSelected))
    , m_select(std::move(select))
{
    setOpaque(false);
    // Starts from the item's current enabled state; later changes arrive only through the observer
    // that create adds.
    setEnabled(m_item->isEnabled());
    // The button owns the action, so it never outlives the button.
    addTargetActionForControlEvents(Action("select", [this](const fnd::Id&) { m_select(); }), ControlEvent::TouchUpInside);
}

void TabBarButton::drawRect(gfx::GraphicsContext& context, const gfx::Rect&)
{
    auto area = bounds();
    // Asked once, so the highlight and the text colour agree within a single draw.
    bool selected = m_isSelected();
    if (!isEnabled())
        context.setAlpha(context.alpha() * BarButtonView::disabledAlpha);
    if (selected) {
        context.setFillColor(gfx::Color(1, 1, 1, 0.15));
        context.beginPath();
        context.addRoundedRect(area.insetBy(2, 2), 4);
        context.fillPath();
    }
    auto color = selected ? gfx::Color(0.2, 0.6, 1) : gfx::Color::grey(0.6);
    if (auto& image = m_item->image()) {
        auto size = image->size();
        // Only images taller than 30 are shrunk. A 60-tall image scales by 0.5; a 20-tall one is
        // drawn at its own size.
        double scale = size.height > 30 ? 30 / size.height : 1;
        context.drawImage(*image, { area.midX() - size.width * scale / 2, area.minY() + 3, size.width * scale, size.height * scale },
            gfx::BlendMode::Normal, context.alpha());
    }
    auto font = gfx::Font::boldSystemFont(10);
    double height = gfx::TextLayout::sizeOfLine(m_item->title(), font).height;
    context.drawText(m_item->title(), { area.minX(), area.maxY() - height - 2, area.size.width, height }, font, color, gfx::TextAlignment::Center);
}

void TabBarButton::collectPressTargets(PressTargets& targets)
{
    // Untitled tabs offer no press target, so an image-only tab cannot be found by text.
    if (m_item->title().empty())
        return;
    PressTarget target;
    target.kind = PressTarget::Kind::BarItem;
    target.texts = { m_item->title() };
    target.enabled = m_item->isEnabled();
    target.description = "tab \"" + m_item->title() + "\"";
    std::weak_ptr<TabBarButton> weakThis = sharedAs<TabBarButton>();
    // The target may outlive the button; the weak pointer makes a late press do nothing.
    target.press = [weakThis] {
        if (auto button = weakThis.lock())
            button->m_select();
    };
    targets.push_back(std::move(target));
}

std::string TabBarButton::treeAttributes() const
{
    // Asks the selection callback, so the dump shows the owner's current selection.
    return "title=\"" + m_item->title() + "\"" + (m_isSelected() ? " selected" : "");
}

}
