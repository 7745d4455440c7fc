/*
 * Lays out a toolbar's bar button items in one row inside a bar with a hairline on its top edge.
 * setItems drops null items and gives each item a change handler; each change marks the item views
 * outdated and requests layout. layoutSubviews rebuilds the views first when they are outdated,
 * then positions them. Flexible spaces share whatever width the fixed items and spacing leave.
 * m_itemViews stays index-aligned with m_items, with a null slot for each space.
 */
#include "platform/ui/Toolbar.h"

#include "platform/ui/BarButtonView.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Inset at both ends of the row.
constexpr double barMargin = 6;
// Gap between neighbouring items, flexible spaces included.
constexpr double itemSpacing = 8;

}

void Toolbar::layOutItemViews()
{
    const auto& items = m_items;
    const auto& views = m_itemViews;
    auto bounds = this->bounds();
    const double margin = barMargin;
    const double spacing = itemSpacing;
    std::vector<double> widths;
    size_t flexibleCount = 0;
    double used = 0;
    // First pass: measure fixed items and count flexible spaces, which contribute 0 here.
    for (size_t index = 0; index < items.size(); ++index) {
        auto& item = *items[index];
        double width = 0;
        if (item.systemItem() == BarButtonSystemItem::FlexibleSpace)
            ++flexibleCount;
        else if (item.customView())
            width = item.customView()->frame().size.width;
        else
            width = BarButtonView::preferredWidth(item);
        widths.push_back(width);
        used += width;
    }
    if (!items.empty())
        used += spacing * double(items.size() - 1);
    // Example: bounds width 320 and items of 50, 60 and one flexible space give used = 110 + 2·8 =
    // 126 and leftover = 320 − 12 − 126 = 182, all of it going to the space. Clamped so an
    // overfull bar gives spaces 0, not a negative width.
    double leftover = std::max(0.0, bounds.size.width - 2 * margin - used);
    double flexibleWidth = flexibleCount ? leftover / double(flexibleCount) : 0;

    double x = bounds.minX() + margin;
    // A 44-point bar gives 30; a bar shorter than 4 points gives 0.
    double itemHeight = std::min(30.0, std::max(0.0, bounds.size.height - 4));
    for (size_t index = 0; index < items.size(); ++index) {
        double width = items[index]->systemItem() == BarButtonSystemItem::FlexibleSpace ? flexibleWidth : widths[index];
        // Spaces have no view but still advance x by their width.
        if (auto& view = views[index]) {
            double height = items[index]->customView() ? view->frame().size.height : itemHeight;
            // Position is rounded to whole points; width and height are not.
            view->setFrame({ std::round(x), std::round(bounds.midY() - height / 2), width, height });
        }
        x += width + spacing;
    }
}

std::shared_ptr<Toolbar> Toolbar::create(const gfx::Rect& frame)
{
    return std::make_shared<Toolbar>(frame);
}

Toolbar::Toolbar(const gfx::Rect& frame)
    : Bar(frame, HairlineEdge::Top)
{
}

void Toolbar::setItems(std::vector<fnd::Ref<BarButtonItem>> items, bool)
{
    // Old items must no longer call back into this toolbar.
    for (auto& item : m_items)
        item->setChangeHandler(nullptr);
    // Removing nulls lets later code dereference every item.
    std::erase(items, nullptr);
    m_items = std::move(items);
    // A weak pointer keeps items from holding the toolbar alive; sharedAs requires the toolbar to
    // be owned by a shared_ptr.
    std::weak_ptr<Toolbar> weakThis = sharedAs<Toolbar>();
    for (auto& item : m_items) {
        item->setChangeHandler([weakThis] {
            if (auto toolbar = weakThis.lock())
                toolbar->itemsChanged();
        });
    }
    itemsChanged();
}

void Toolbar::itemsChanged()
{
    m_itemViewsOutdated = true;
    setNeedsLayout();
}

void Toolbar::rebuildItemViews()
{
    for (auto& view : m_itemViews) {
        // A custom view may since have moved to another superview; only views still under this
        // toolbar are removed.
        if (view && view->superviewPointer() == this)
            view->removeFromSuperview();
    }
    m_itemViews.clear();
    auto itemTextColor = textColor();
    for (auto& item : m_items) {
        std::shared_ptr<View> view;
        if (item->customView())
            view = item->customView();
        else if (!item->isSpace())
            view = BarButtonView::create(item, itemTextColor);
        if (view)
            addSubview(view);
        // Null views are pushed too, keeping indices aligned with m_items.
        m_itemViews.push_back(view);
    }
    m_itemViewsOutdated = false;
}

std::shared_ptr<View> Toolbar::viewForItem(const BarButtonItem& item)
{
    // Forces any pending rebuild so the views match the current items; items are matched by
    // identity.
    layoutIfNeeded();
    for (size_t index = 0; index < m_items.size() && index < m_itemViews.size(); ++index) {
        if (m_items[index].get() == &item)
            return m_itemViews[index];
    }
    return nullptr;
}

void Toolbar::layoutSubviews()
{
    if (m_itemViewsOutdated)
        rebuildItemViews();
    layOutItemViews();
}

gfx::Size Toolbar::sizeThatFits(gfx::Size limit) const
{
    // The height is always 44; a width limit of 0 or less keeps the current width.
    return { limit.width > 0 ? limit.width : bounds().size.width, 44 };
}

std::string Toolbar::treeAttributes() const
{
    std::string text = "style=" + std::to_string(int(barStyle()));
    if (isTranslucent())
        text += " translucent";
    return text;
}

}
