/*
 * Draws and operates the button a bar shows for an item. create() subscribes the view to its item
 * through a weak reference. Each item change then refreshes the enabled state, redraws the view
 * and asks the containing bar to lay out again, and the item does not keep the view alive. A
 * touch-up-inside and a scripted press from collectPressTargets both reach the item through a weak
 * reference and call its press. Drawing shows one content, chosen in order: the title, else the
 * image, else a system icon; the bordered and done styles add a rounded face behind it.
 */
#include "platform/ui/BarButtonView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"

#include <cmath>

namespace ui {

namespace {

const gfx::Font itemFont = gfx::Font::boldSystemFont(12);
// Width used when the item has no width of its own, no title and no image.
constexpr double iconWidth = 36;

bool isBordered(const BarButtonItem& item)
{
    return item.style() != BarButtonItemStyle::Plain;
}

}

std::shared_ptr<BarButtonView> BarButtonView::create(fnd::Ref<BarButtonItem> item, gfx::Color textColor)
{
    auto view = std::make_shared<BarButtonView>(std::move(item), textColor);
    std::weak_ptr<BarButtonView> weakView = view;
    // Subscribed here rather than in the constructor, because a weak reference to the view needs
    // the shared pointer that exists only after make_shared returns. The view is also the
    // observer's owner, so the subscription lapses when the view dies.
    view->m_item->addObserver(weakView, [weakView] {
        if (auto view = weakView.lock())
            view->itemChanged();
    });
    return view;
}

BarButtonView::BarButtonView(fnd::Ref<BarButtonItem> item, gfx::Color textColor)
    : m_item(std::move(item))
    , m_textColor(textColor)
{
    setOpaque(false);
    setEnabled(m_item->isEnabled());
    std::weak_ptr<BarButtonItem> weakItem = m_item;
    // Captures the item weakly, so a press after the item is gone does nothing.
    addTargetActionForControlEvents(Action("press", [weakItem](const fnd::Id&) {
        if (auto item = weakItem.lock())
            item->press();
    }),
        ControlEvent::TouchUpInside);
}

void BarButtonView::itemChanged()
{
    setEnabled(m_item->isEnabled());
    setNeedsDisplay();
    // A new title or image may need another width.
    if (auto* bar = superviewPointer())
        bar->setNeedsLayout();
}

double BarButtonView::preferredWidth(const BarButtonItem& item)
{
    // An explicit width wins. Otherwise a title is measured and padded, 20 when bordered and 12
    // when plain, with a floor of 32: a bordered title measuring 40.3 gives 41 + 20 = 61, while a
    // plain one measuring 10 gives 22, raised to 32. An image gets the padding but no floor.
    if (item.width() > 0)
        return item.width();
    double padding = isBordered(item) ? 20 : 12;
    auto title = item.displayTitle();
    if (!title.empty())
        return std::max(std::ceil(gfx::TextLayout::sizeOfLine(title, itemFont).width) + padding, 32.0);
    if (item.image())
        return std::ceil(item.image()->size().width) + padding;
    return iconWidth;
}

void BarButtonView::drawRect(gfx::GraphicsContext& context, const gfx::Rect&)
{
    auto area = bounds();
    auto color = m_textColor;
    // A disabled item fades as a whole, face and title alike (the renderer restores the state).
    if (!isEnabled())
        context.setAlpha(context.alpha() * disabledAlpha);
    if (isBordered(*m_item)) {
        bool done = m_item->style() == BarButtonItemStyle::Done;
        // Done items get a solid face and white text. Other bordered items get a translucent white
        // face that brightens from 0.15 to 0.35 while highlighted.
        context.setFillColor(done ? gfx::Color(0.16, 0.38, 0.82) : gfx::Color(1, 1, 1, isHighlighted() ? 0.35 : 0.15));
        context.beginPath();
        // Inset by half a point so the 1-point stroke falls on pixel centres inside the bounds.
        context.addRoundedRect(area.insetBy(0.5, 0.5), 5);
        context.fillPath();
        context.setStrokeColor(gfx::Color(0, 0, 0, 0.45));
        context.setLineWidth(1);
        context.beginPath();
        context.addRoundedRect(area.insetBy(0.5, 0.5), 5);
        context.strokePath();
        if (done)
            color = gfx::Color::white();
    }
    auto title = m_item->displayTitle();
    if (!title.empty()) {
        double height = gfx::TextLayout::sizeOfLine(title, itemFont).height;
        // The text box spans the full width and is centred vertically on the measured line height.
        context.drawText(title, { area.minX(), area.midY() - height / 2, area.size.width, height }, itemFont, color, gfx::TextAlignment::Center);
        return;
    }
    if (auto& image = m_item->image()) {
        auto size = image->size();
        // The origin is floored so the image lands on whole points.
        context.drawImage(*image, { std::floor(area.midX() - size.width / 2), std::floor(area.midY() - size.height / 2), size.width, size.height },
            gfx::BlendMode::Normal, context.alpha());
        return;
    }
    if (auto systemItem = m_item->systemItem()) {
        context.setStrokeColor(color);
        context.setFillColor(color);
        drawSystemIcon(context, *systemItem, area);
    }
}

void BarButtonView::drawSystemIcon(gfx::GraphicsContext& context, BarButtonSystemItem item, const gfx::Rect& area)
{
    gfx::Point middle { area.midX(), area.midY() };
    // The icon box is at most 16 points and shrinks to keep 2 points free above and below: in an
    // area 14 points high the box is 10.
    double size = std::min(16.0, area.size.height - 4);
    gfx::Rect box { middle.x - size / 2, middle.y - size / 2, size, size };
    context.setLineWidth(1.5);
    switch (item) {
    case BarButtonSystemItem::Compose:
        context.strokeRect(box);
        context.beginPath();
        context.moveTo({ box.minX() + 3, box.maxY() - 3 });
        // The pen stroke runs 2 points past the box's top-right corner on each axis.
        context.addLineTo({ box.maxX() + 2, box.minY() - 2 });
        context.strokePath();
        break;
    case BarButtonSystemItem::Action:
        context.beginPath();
        context.moveTo({ box.minX() + 4, box.midY() });
        context.addLineTo({ box.minX(), box.midY() });
        context.addLineTo({ box.minX(), box.maxY() });
        context.addLineTo({ box.maxX(), box.maxY() });
        context.addLineTo({ box.maxX(), box.midY() });
        context.addLineTo({ box.maxX() - 4, box.midY() });
        context.moveTo({ middle.x, box.maxY() - 4 });
        context.addLineTo({ middle.x, box.minY() });
        context.moveTo({ middle.x - 4, box.minY() + 4 });
        context.addLineTo({ middle.x, box.minY() });
        context.addLineTo({ middle.x + 4, box.minY() + 4 });
        context.strokePath();
        break;
    case BarButtonSystemItem::Trash:
        context.strokeRect({ box.minX() + 2, box.minY() + 4, box.size.width - 4, box.size.height - 4 });
        context.beginPath();
        context.moveTo({ box.minX(), box.minY() + 2 });
        context.addLineTo({ box.maxX(), box.minY() + 2 });
        context.strokePath();
        break;
    case BarButtonSystemItem::Add:
        context.beginPath();
        context.moveTo({ middle.x, box.minY() });
        context.addLineTo({ middle.x, box.maxY() });
        context.moveTo({ box.minX(), middle.y });
        context.addLineTo({ box.maxX(), middle.y });
        context.strokePath();
        break;
    default: {
        // The other icons are drawn by their names, small.
        auto name = std::string(systemItemName(item));
        auto font = gfx::Font::systemFont(8);
        double height = gfx::TextLayout::sizeOfLine(name, font).height;
        // Clipped rather than wrapped, so a long name stays on one line.
        context.drawText(name, { area.minX(), middle.y - height / 2, area.size.width, height }, font, m_textColor, gfx::TextAlignment::Center,
            gfx::LineBreakMode::Clip);
        break;
    }
    }
}

void BarButtonView::collectPressTargets(PressTargets& targets)
{
    // An item with no press names offers no target. The first name labels the target, and all
    // names can be used to find it.
    auto names = m_item->pressNames();
    if (names.empty())
        return;
    PressTarget target;
    target.kind = PressTarget::Kind::BarItem;
    target.texts = names;
    target.enabled = m_item->isEnabled();
    target.description = "bar item \"" + names.front() + "\"";
    std::weak_ptr<BarButtonItem> weakItem = m_item;
    target.press = [weakItem] {
        if (auto item = weakItem.lock())
            item->press();
    };
    targets.push_back(std::move(target));
}

std::string BarButtonView::treeAttributes() const
{
    auto names = m_item->pressNames();
    // Yields an empty string for an enabled item with no names and no action name.
    std::string text = names.empty() ? std::string() : "item=\"" + names.front() + "\"";
    if (!m_item->action().name().empty())
        text += " action=" + m_item->action().name();
    if (!m_item->isEnabled())
        text += " disabled";
    return text;
}

}
