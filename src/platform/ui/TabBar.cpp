/*
 * Lays out one TabBarButton per tab item side by side across the bar and paints a dark background
 * behind them. setItems keeps the non-null items and only marks the buttons outdated. The next
 * layoutSubviews rebuilds every button and then sizes them. Buttons ask the bar, through
 * weak-pointer callbacks, whether their item is selected. They report taps back through
 * selectItemAtIndex, which either passes the index to the selection handler or selects the item
 * directly.
 */
#include "platform/ui/TabBar.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/TabBarButton.h"

#include <cmath>

namespace ui {

std::shared_ptr<TabBar> TabBar::create(const gfx::Rect& frame)
{
    return std::make_shared<TabBar>(frame);
}

TabBar::TabBar(const gfx::Rect& frame)
    : View(frame)
{
}

void TabBar::setItems(std::vector<fnd::Ref<TabBarItem>> items, bool)
{
    // Null entries are dropped before storing, so every index a button is built with refers to a
    // real item.
    std::erase(items, nullptr);
    m_items = std::move(items);
    // The change handlers capture only a weak pointer, so an item never keeps the bar alive, and a
    // handler that fires after the bar is gone does nothing.
    std::weak_ptr<TabBar> weakThis = sharedAs<TabBar>();
    for (auto& item : m_items) {
        item->setChangeHandler([weakThis] {
            if (auto bar = weakThis.lock()) {
                bar->m_buttonsOutdated = true;
                bar->setNeedsLayout();
            }
        });
    }
    m_buttonsOutdated = true;
    setNeedsLayout();
}

void TabBar::setSelectedItem(const fnd::Ref<TabBarItem>& item)
{
    // Only the buttons are redrawn. Each one asks the bar for the selection when it draws, so no
    // button state is changed here.
    m_selectedItem = item;
    for (auto& button : m_buttons)
        button->setNeedsDisplay();
}

void TabBar::selectItemAtIndex(size_t index)
{
    // Out-of-range indexes and disabled items are ignored.
    if (index >= m_items.size() || !m_items[index]->isEnabled())
        return;
    if (m_selectionHandler) {
        // The handler is copied before the call, so it stays alive even if it replaces
        // m_selectionHandler while running. With a handler set, the selection changes only if the
        // handler calls setSelectedItem itself.
        auto handler = m_selectionHandler;
        handler(index);
    } else {
        setSelectedItem(m_items[index]);
    }
}

void TabBar::rebuildButtons()
{
    for (auto& button : m_buttons)
        button->removeFromSuperview();
    m_buttons.clear();
    std::weak_ptr<TabBar> weakThis = sharedAs<TabBar>();
    for (size_t index = 0; index < m_items.size(); ++index) {
        // Held weakly, so a button whose item is gone reports not selected instead of comparing
        // against it.
        std::weak_ptr<TabBarItem> weakItem = m_items[index];
        auto button = TabBarButton::create(
            m_items[index],
            [weakThis, weakItem] {
                auto bar = weakThis.lock();
                return bar && !weakItem.expired() && bar->selectedItem() == weakItem.lock();
            },
            [weakThis, index] {
                if (auto bar = weakThis.lock())
                    bar->selectItemAtIndex(index);
            });
        addSubview(button);
        m_buttons.push_back(button);
    }
    m_buttonsOutdated = false;
}

void TabBar::layoutSubviews()
{
    if (m_buttonsOutdated)
        rebuildButtons();
    if (m_buttons.empty())
        return;
    auto area = bounds();
    // Widths are floored. For example, 320 points across 3 buttons gives 106 each, and the last 2
    // points stay unfilled.
    double width = std::floor(area.size.width / double(m_buttons.size()));
    for (size_t index = 0; index < m_buttons.size(); ++index)
        m_buttons[index]->setFrame({ area.minX() + width * double(index), area.minY(), width, area.size.height });
}

void TabBar::drawRect(gfx::GraphicsContext& context, const gfx::Rect&)
{
    auto area = bounds();
    context.setFillColor(gfx::Color::grey(0.1));
    context.fillRect(area);
}

}
