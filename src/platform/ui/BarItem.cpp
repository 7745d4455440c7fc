/*
 * Holds a bar item's shared state and tells listeners when it changes. Setters store the value and
 * call changed(), which runs each live observer's handler and then the bar's change handler. Only
 * setEnabled skips notifying when the value is unchanged.
 */
#include "platform/ui/BarItem.h"

namespace ui {

void BarItem::setTitle(std::string title)
{
    m_title = std::move(title);
    changed();
}

void BarItem::setImage(fnd::Ref<gfx::Image> image)
{
    m_image = std::move(image);
    changed();
}

void BarItem::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    changed();
}

void BarItem::addObserver(std::weak_ptr<const void> owner, std::function<void()> handler)
{
    std::erase_if(m_observers, [](auto& observer) { return observer.owner.expired(); });
    m_observers.push_back({ std::move(owner), std::move(handler) });
}

void BarItem::changed()
{
    // The views that draw the item take its state before the bar lays them out again.
    auto observers = m_observers;
    for (auto& observer : observers) {
        if (auto owner = observer.owner.lock())
            observer.handler();
    }
    if (m_changeHandler) {
        auto handler = m_changeHandler;
        handler();
    }
}

}
