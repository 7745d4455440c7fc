#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/TabBarItem.h"

#include <functional>

namespace ui {

// One tab of a tab bar: the item's image above its title, lit while selected, faded while the item
// is disabled. A tap selects it. Made by create(), it follows the item's changes.
class TabBarButton : public Control {
public:
    static std::shared_ptr<TabBarButton> create(fnd::Ref<TabBarItem>, std::function<bool()> isSelected, std::function<void()> select);
    TabBarButton(fnd::Ref<TabBarItem>, std::function<bool()> isSelected, std::function<void()> select);

    std::string_view className() const override { return "TabBarButton"; }

    void drawRect(gfx::GraphicsContext&, const gfx::Rect&) override;
    void collectPressTargets(PressTargets&) override;
    std::string treeAttributes() const override;

private:
    fnd::Ref<TabBarItem> m_item;
    std::function<bool()> m_isSelected;
    std::function<void()> m_select;
};

}
