/*
 * Shows the top of a stack of NavigationItems: a centred title, the top item's right button, and
 * on the left either its own button or a generated back button titled from the item below. Each
 * change to the stack, and each change reported by an observed item, goes through itemsChanged.
 * That call rebuilds the back button and marks the content outdated, so the next layoutSubviews
 * replaces the subviews and then places them. Items are observed only while they are on the stack,
 * and their handlers hold the bar weakly, so items never keep it alive.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/BarButtonView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double barHeight = 44;
// This gap separates a button from the bar's edge, and is added again between the buttons and the
// title.
constexpr double sideMargin = 5;

}

std::shared_ptr<NavigationBar> NavigationBar::create(const gfx::Rect& frame)
{
    return std::make_shared<NavigationBar>(frame);
}

NavigationBar::NavigationBar(const gfx::Rect& frame)
    : Bar(frame, HairlineEdge::Bottom)
    , m_titleLabel(Label::create())
{
    // The label lives as long as the bar; rebuildContent changes only its text and colour.
    m_titleLabel->setBackgroundColor(std::nullopt);
    m_titleLabel->setFont(gfx::Font::boldSystemFont(20));
    m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_titleLabel->setAdjustsFontSizeToFitWidth(true);
    m_titleLabel->setMinimumFontSize(14);
    addSubview(m_titleLabel);
}

void NavigationBar::observe(const fnd::Ref<NavigationItem>& item)
{
    std::weak_ptr<NavigationBar> weakThis = sharedAs<NavigationBar>();
    // The handler captures a weak pointer, so an item that outlives the bar calls nothing once the
    // bar is gone.
    item->setChangeHandler([weakThis] {
        if (auto bar = weakThis.lock())
            bar->itemsChanged();
    });
}

void NavigationBar::setItems(std::vector<fnd::Ref<NavigationItem>> items, bool)
{
    // The old items' handlers are cleared first so they stop reporting to this bar; the animation
    // flag is ignored.
    for (auto& item : m_items)
        item->setChangeHandler(nullptr);
    // Null entries are dropped here, so every stored item can be dereferenced later.
    std::erase(items, nullptr);
    m_items = std::move(items);
    for (auto& item : m_items)
        observe(item);
    itemsChanged();
}

void NavigationBar::pushNavigationItem(fnd::Ref<NavigationItem> item, bool)
{
    if (!item)
        return;
    observe(item);
    m_items.push_back(std::move(item));
    itemsChanged();
}

fnd::Ref<NavigationItem> NavigationBar::popNavigationItem(bool)
{
    if (m_items.empty())
        return nullptr;
    auto item = std::move(m_items.back());
    m_items.pop_back();
    // Once popped, the item no longer reports changes to this bar.
    item->setChangeHandler(nullptr);
    itemsChanged();
    return item;
}

fnd::Ref<NavigationItem> NavigationBar::topItem() const
{
    return m_items.empty() ? nullptr : m_items.back();
}

fnd::Ref<NavigationItem> NavigationBar::backItem() const
{
    // This is the item just under the top: with three items it is the one at index 1.
    return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2];
}

std::string NavigationBar::backButtonTitle() const
{
    auto below = backItem();
    if (!below)
        return {};
    // The back title comes from the lower item's own back button title, then that item's title,
    // then "Back".
    if (auto& back = below->backBarButtonItem(); back && !back->title().empty())
        return back->title();
    if (!below->title().empty())
        return below->title();
    return "Back";
}

fnd::Ref<BarButtonItem> NavigationBar::shownLeftItem() const
{
    auto top = topItem();
    if (!top)
        return nullptr;
    // An explicit left button wins. The back button appears only when there is an item below and
    // the top item does not hide it.
    if (top->leftBarButtonItem())
        return top->leftBarButtonItem();
    if (!backItem() || top->hidesBackButton())
        return nullptr;
    return m_backButtonItem;
}

void NavigationBar::goBack()
{
    if (m_backHandler) {
        // Calling a copy keeps the handler alive even if it replaces m_backHandler while running.
        auto handler = m_backHandler;
        handler();
        return;
    }
    popNavigationItem(true);
}

void NavigationBar::itemsChanged()
{
    // The back button is made at once, so the shown items are right before the next layout.
    m_backButtonItem.reset();
    if (backItem()) {
        std::weak_ptr<NavigationBar> weakThis = sharedAs<NavigationBar>();
        m_backButtonItem = BarButtonItem::createWithTitle(backButtonTitle(), BarButtonItemStyle::Bordered, Action("back", [weakThis](const fnd::Id&) {
            if (auto bar = weakThis.lock())
                bar->goBack();
        }));
    }
    m_contentOutdated = true;
    setNeedsLayout();
}

std::shared_ptr<View> NavigationBar::makeItemView(const fnd::Ref<BarButtonItem>& item)
{
    if (!item)
        return nullptr;
    if (item->customView())
        return item->customView();
    auto itemTextColor = textColor();
    return BarButtonView::create(item, itemTextColor);
}

void NavigationBar::rebuildContent()
{
    // A view is detached only if it is still this bar's subview, since a custom view may have been
    // moved into another view.
    for (auto* view : { &m_leftView, &m_rightView, &m_titleView }) {
        if (*view && (*view)->superviewPointer() == this)
            (*view)->removeFromSuperview();
        view->reset();
    }
    auto top = topItem();
    m_leftView = makeItemView(shownLeftItem());
    m_rightView = top ? makeItemView(top->rightBarButtonItem()) : nullptr;
    m_titleView = top ? top->titleView() : nullptr;
    for (auto& view : { m_leftView, m_rightView, m_titleView }) {
        if (view)
            addSubview(view);
    }
    // With a title view, the label stays in place but empty, so the two do not draw over each
    // other.
    m_titleLabel->setText(top && !top->titleView() ? top->title() : std::string());
    m_titleLabel->setTextColor(textColor());
    m_contentOutdated = false;
}

void NavigationBar::layoutSubviews()
{
    if (m_contentOutdated)
        rebuildContent();
    auto area = bounds();
    // The button height is the bar height less 14, capped at 30 and never negative: 30 for a
    // 44-point bar, 26 for a 40-point one.
    double itemHeight = std::min(30.0, std::max(0.0, area.size.height - 14));
    auto placeItem = [&](const std::shared_ptr<View>& view, const fnd::Ref<BarButtonItem>& item, bool atLeft) {
        if (!view || !item)
            return 0.0;
        // Custom views keep their own size; standard buttons take their preferred width and the
        // computed height.
        double width = item->customView() ? view->frame().size.width : BarButtonView::preferredWidth(*item);
        double height = item->customView() ? view->frame().size.height : itemHeight;
        double x = atLeft ? area.minX() + sideMargin : area.maxX() - sideMargin - width;
        view->setFrame({ std::round(x), std::round(area.midY() - height / 2), width, height });
        return width + sideMargin;
    };
    auto top = topItem();
    double left = placeItem(m_leftView, shownLeftItem(), true);
    double right = placeItem(m_rightView, top ? top->rightBarButtonItem() : nullptr, false);
    // The title stays centred on the bar, clear of the buttons.
    double side = std::max(left, right) + sideMargin;
    // Worked example: width 320 with a 60-point left button and no right one gives side 65 and
    // title width 190.
    double titleWidth = std::max(0.0, area.size.width - 2 * side);
    if (m_titleView) {
        auto size = m_titleView->frame().size;
        // The title view is centred on the whole bar, whatever buttons are present.
        m_titleView->setFrame({ std::round(area.midX() - size.width / 2), std::round(area.midY() - size.height / 2), size.width, size.height });
    }
    m_titleLabel->setFrame({ area.minX() + side, area.minY(), titleWidth, area.size.height });
}

gfx::Size NavigationBar::sizeThatFits(gfx::Size limit) const
{
    // The height is always 44; a limit that is not positive falls back to the current width.
    return { limit.width > 0 ? limit.width : bounds().size.width, barHeight };
}

std::string NavigationBar::treeAttributes() const
{
    auto top = topItem();
    std::string text = "style=" + std::to_string(int(barStyle()));
    if (top)
        text += " title=\"" + top->title() + "\"";
    return text;
}

}
