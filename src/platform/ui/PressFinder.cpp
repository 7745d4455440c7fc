/*
 * Gathers the press targets of views that are shown and accept touches, and groups them into
 * screens. Modal panels are used alone when any show; otherwise each subview of each touchable
 * window forms a screen, from the top window down. Text is matched exactly everywhere before it is
 * matched ignoring case, and on the first screen with matches, hit-testing through TouchDriver
 * drops covered targets when there are several. press calls a single enabled target. Otherwise it
 * reports an ambiguous, disabled or missing target, or uses the visible scrollable tables to
 * report a row that is out of sight, along with the drag that would bring it into view. Nothing is
 * kept between calls.
 */
#include "platform/ui/PressFinder.h"

#include "platform/foundation/Format.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalPanelRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TouchDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Subviews are visited last to first, so targets in front come before those behind them, and a
// view's own targets come after its subviews' targets.
void collect(View& view, PressTargets& targets)
{
    // Alpha below 0.01 counts as invisible, and the whole subtree is skipped.
    if (view.isHidden() || view.alpha() < 0.01 || !view.isUserInteractionEnabled())
        return;
    auto subviews = view.subviews();
    for (auto subview = subviews.rbegin(); subview != subviews.rend(); ++subview)
        collect(**subview, targets);
    // Only targets added by this view get its pointer; the subviews' targets were already tagged
    // with their own views.
    size_t first = targets.size();
    view.collectPressTargets(targets);
    auto owner = view.weak_from_this();
    for (size_t index = first; index < targets.size(); ++index)
        targets[index].view = std::dynamic_pointer_cast<View>(owner.lock());
}

// Whether a finger on the middle of the target's view would land on something else laid over it.
bool isCovered(const PressTarget& target)
{
    auto view = target.view.lock();
    if (!view || !view->window())
        return false;
    auto bounds = view->bounds();
    auto centre = view->convertPointToScreen({ bounds.midX(), bounds.midY() });
    auto hit = TouchDriver().hitView(centre);
    // A hit on the target's own subview or on one of its ancestors counts as the target itself, so
    // only an unrelated view covers it.
    return hit && hit != view && !hit->isDescendantOfView(view.get()) && !view->isDescendantOfView(hit.get());
}

bool isShown(const View& view)
{
    return !view.isHidden() && view.alpha() >= 0.01;
}

void collectTexts(const View& view, std::vector<std::string>& texts)
{
    if (!isShown(view))
        return;
    // A label yields its own text. Direct label subviews are also joined when there is more than
    // one: labels "12" and ":30" add "12:30" besides each text alone.
    if (auto* label = dynamic_cast<const Label*>(&view); label && !label->text().empty())
        texts.push_back(label->text());
    std::string joined;
    int labelCount = 0;
    for (auto& subview : view.subviews()) {
        auto* label = dynamic_cast<const Label*>(subview.get());
        if (label && isShown(*label) && !label->text().empty()) {
            joined += label->text();
            ++labelCount;
        }
    }
    if (labelCount > 1)
        texts.push_back(std::move(joined));
    for (auto& subview : view.subviews())
        collectTexts(*subview, texts);
}

// The tables a finger can reach, front to back.
void collectTables(View& view, std::vector<std::shared_ptr<TableView>>& tables)
{
    if (!isShown(view) || !view.isUserInteractionEnabled())
        return;
    auto subviews = view.subviews();
    for (auto subview = subviews.rbegin(); subview != subviews.rend(); ++subview)
        collectTables(**subview, tables);
    // Only tables that can scroll are kept, since a drag cannot move the others.
    if (auto table = view.sharedAs<TableView>(); table && table->isScrollEnabled())
        tables.push_back(std::move(table));
}

std::vector<std::shared_ptr<TableView>> tablesOnScreen()
{
    std::vector<std::shared_ptr<TableView>> tables;
    auto panels = ModalPanelRegistry::shared().panels();
    for (auto panel = panels.rbegin(); panel != panels.rend(); ++panel)
        collectTables(**panel, tables);
    // While a panel shows, the windows are ignored, as in targetsOnScreen.
    if (!panels.empty())
        return tables;
    auto windows = Application::shared().windowsInDrawingOrder();
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if ((*window)->isUserInteractionEnabled())
            collectTables(**window, tables);
    }
    return tables;
}

// Whether a finger there moves the table: it lands on the table or one of its rows, not on
// something laid over them or on the table's header, footer or index.
bool dragsTable(const std::shared_ptr<View>& hit, const TableView& table)
{
    // Walking up from the hit view, the first table cell found decides: it counts only when it
    // sits directly in this table.
    for (auto* view = hit.get(); view; view = view->superviewPointer()) {
        if (view == &table)
            return true;
        if (dynamic_cast<TableViewCell*>(view))
            return view->superviewPointer() == &table;
    }
    return false;
}

// Where a finger drags a table: the longest run of screen points down its middle that do, a
// little inside its ends.
struct FingerReach {
    double x = 0;
    double top = 0;
    double bottom = 0;
};

std::optional<FingerReach> fingerReach(TableView& table)
{
    auto area = table.convertRectToScreen(table.bounds()).intersection(Screen::mainScreen().bounds());
    if (area.isEmpty())
        return std::nullopt;
    // bottom -1 below top 0 stands for no run found yet, so any real run is longer.
    FingerReach reach { std::round(area.midX()), 0, -1 };
    TouchDriver finger;
    // Each whole point down the vertical centre line is hit-tested, and any point that would not
    // drag restarts the run just below it.
    for (double y = std::ceil(area.minY()), runTop = y; y < area.maxY(); ++y) {
        if (!dragsTable(finger.hitView({ reach.x, y }), table)) {
            runTop = y + 1;
            continue;
        }
        // Only a strictly longer run replaces the best one, so among equal runs the topmost wins.
        if (y - runTop > reach.bottom - reach.top) {
            reach.top = runTop;
            reach.bottom = y;
        }
    }
    constexpr double inset = 10;
    if (reach.bottom - reach.top < 1)
        return std::nullopt;
    // The 10-point inset is taken only from runs over 40 points long, so the result stays over 20
    // points.
    if (reach.bottom - reach.top > 4 * inset) {
        reach.top += inset;
        reach.bottom -= inset;
    }
    return reach;
}

// The drag that brings a row into sight; several when the way is longer than the reach.
std::string scrollHint(TableView& table, const IndexPath& indexPath, const FingerReach& reach)
{
    // A little more than the row needs: the table takes the first few points of a drag as slop.
    constexpr double extra = 10;
    auto row = table.rectForRowAtIndexPath(indexPath);
    auto visible = table.bounds();
    double distance = 0;
    // A row above the visible part gives a negative distance and a row below gives a positive one,
    // with the slop extra added in the same direction.
    if (row.minY() < visible.minY())
        distance = row.minY() - visible.minY() - extra;
    else if (row.maxY() > visible.maxY())
        distance = row.maxY() - visible.maxY() + extra;
    auto offset = table.contentOffset();
    // Clamping keeps the hint from asking for a scroll past the ends of the content.
    distance = table.clampedContentOffset({ offset.x, offset.y + distance }).y - offset.y;
    if (std::abs(distance) < 1)
        return {};
    // Worked example: a distance of 500 with a 290-point reach gives 2 drags, and the next line
    // makes each step 250 points.
    int drags = static_cast<int>(std::ceil(std::abs(distance) / (reach.bottom - reach.top)));
    double step = std::ceil(std::abs(distance) / drags);
    // The content follows the finger: it moves up to show what lies below.
    double from = distance > 0 ? reach.bottom : reach.top;
    // Example: a reach bottom of 400 and a step of 250 give a drag from 400 up to 150.
    double to = distance > 0 ? from - step : from + step;
    auto hint = fnd::format("drag %d %d %d %d", int(reach.x), int(from), int(reach.x), int(to));
    if (drags > 1)
        hint += fnd::format(", %d times", drags);
    return hint;
}

void sortByKind(PressTargets& targets)
{
    // The sort is stable, so front-to-back order is kept within each kind.
    std::stable_sort(targets.begin(), targets.end(), [](auto& a, auto& b) { return a.kind < b.kind; });
}

}

PressTargets PressFinder::targetsInTree(View& view)
{
    PressTargets targets;
    collect(view, targets);
    return targets;
}

std::vector<PressTargets> PressFinder::targetsOnScreen()
{
    auto& application = Application::shared();
    // Pending layout runs first, so frames and content are current before targets are collected
    // and hit-tested.
    application.layoutIfNeeded();
    std::vector<PressTargets> screens;
    auto addScreen = [&](View& root) {
        auto targets = targetsInTree(root);
        sortByKind(targets);
        if (!targets.empty())
            screens.push_back(std::move(targets));
    };

    auto panels = ModalPanelRegistry::shared().panels();
    if (!panels.empty()) {
        for (auto panel = panels.rbegin(); panel != panels.rend(); ++panel)
            addScreen(**panel);
        return screens;
    }

    auto windows = application.windowsInDrawingOrder();
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if (!(*window)->isUserInteractionEnabled())
            continue;
        auto subviews = (*window)->subviews();
        // Each subview of a window is its own screen, the last (topmost) first.
        for (auto subview = subviews.rbegin(); subview != subviews.rend(); ++subview)
            addScreen(**subview);
        PressTargets own;
        (*window)->collectPressTargets(own);
        if (!own.empty())
            screens.push_back(std::move(own));
    }
    return screens;
}

std::vector<std::string> PressFinder::textsShownIn(const View& view)
{
    std::vector<std::string> texts;
    collectTexts(view, texts);
    return texts;
}

std::vector<PressTarget> PressFinder::find(std::string_view text)
{
    auto screens = targetsOnScreen();
    // The exact pass covers every screen before any match that ignores case is tried.
    for (bool ignoringCase : { false, true }) {
        for (auto& screen : screens) {
            std::vector<PressTarget> matches;
            std::copy_if(screen.begin(), screen.end(), std::back_inserter(matches), [&](auto& target) { return target.matches(text, ignoringCase); });
            if (matches.size() > 1) {
                std::vector<PressTarget> inSight;
                // Covering is tested only when there are several matches; if all of them are
                // covered, all are kept.
                std::copy_if(matches.begin(), matches.end(), std::back_inserter(inSight), [](auto& target) { return !isCovered(target); });
                if (!inSight.empty())
                    matches = std::move(inSight);
            }
            // The first screen with any match decides, and later screens are not searched.
            if (!matches.empty())
                return matches;
        }
    }
    return {};
}

std::optional<PressFinder::Result> PressFinder::findOutOfSight(std::string_view text)
{
    std::vector<std::pair<std::shared_ptr<TableView>, FingerReach>> reachable;
    for (auto& table : tablesOnScreen()) {
        if (auto reach = fingerReach(*table))
            reachable.emplace_back(table, *reach);
    }
    for (bool ignoringCase : { false, true }) {
        for (auto& [table, reach] : reachable) {
            // Tables are tried front to back, and the first one that has such a row gives the
            // result.
            auto indexPath = table->indexPathForRowOutOfSightShowing(text, ignoringCase);
            if (!indexPath)
                continue;
            return Result { Result::Status::OutOfSight, "row \"" + std::string(text) + "\"", scrollHint(*table, *indexPath, reach) };
        }
    }
    return std::nullopt;
}

PressFinder::Result PressFinder::press(std::string_view text)
{
    auto targets = find(text);
    if (targets.empty())
        return findOutOfSight(text).value_or(Result { Result::Status::NotFound, {}, {} });
    if (targets.size() > 1) {
        std::string names;
        for (auto& target : targets)
            names += (names.empty() ? "" : ", ") + target.description;
        return { Result::Status::Ambiguous, names, {} };
    }
    auto& target = targets.front();
    if (!target.enabled)
        return { Result::Status::Disabled, target.description, {} };
    // A target without a press callback is still reported as Pressed.
    if (target.press)
        target.press();
    return { Result::Status::Pressed, target.description, {} };
}

}
