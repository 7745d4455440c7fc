/*
 * Implements a scrolling table of sections and rows. Counts, titles and cells come from a data
 * source; row heights and the selection hooks come from a delegate. loadDataIfNeeded lazily loads
 * the counts, and computeGeometry then turns them into row tops and heights for each section;
 * m_loaded and m_geometryValid record when either step must be redone. Layout and scrolling call
 * updateVisibleCells, which keeps cells only for rows overlapping the bounds and returns the rest
 * to a reuse pool keyed by identifier. Insert, delete and reload calls are collected between
 * beginUpdates and endUpdates and checked against the data source's new counts. Surviving cells
 * and the selection then move to their new index paths.
 */
#include "platform/ui/TableView.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Number.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/TableIndexView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchSet.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Vertical space added both above and below each section in the grouped style.
constexpr double groupedGap = 10;
// Horizontal inset from each side for grouped rows and their rounded background.
constexpr double groupedInset = 10;
// Band heights for a one-line title; titleBandHeight adds one line height for each wrapped line
// beyond the first.
constexpr double plainTitleBand = 22;
constexpr double groupedHeaderBand = 36;
constexpr double groupedFooterBand = 30;
// A finger that moves further than this scrolls instead of selecting.
constexpr double touchSlop = 5;

const gfx::Color groupedBackground { 0.84, 0.86, 0.9 };

// Section titles: the font, and the margins around the text within its band.
const gfx::Font& headerFont()
{
    static const auto font = gfx::Font::boldSystemFont(17);
    return font;
}

const gfx::Font& footerFont()
{
    static const auto font = gfx::Font::systemFont(15);
    return font;
}

constexpr gfx::Size groupedHeaderMargins { 20, 8 };
constexpr gfx::Size plainTitleMargins { 12, 1 };
constexpr gfx::Size groupedFooterMargins { 20, 5 };

// The band a title needs: `oneLine` for one line, and a line more for each line the text wraps onto.
double titleBandHeight(const std::string& title, const gfx::Font& font, double width, gfx::Size margins, double oneLine)
{
    // Clamped to at least 1, so a very narrow table still gives the layout a positive width.
    double textWidth = std::max(1.0, width - 2 * margins.width);
    // The very tall box means only word wrapping limits how many lines the title takes.
    gfx::TextLayout layout(title, font, { textWidth, 1e6 }, gfx::LineBreakMode::WordWrap);
    size_t lines = std::max<size_t>(1, layout.lines().size());
    // For example, a title wrapping onto 3 lines with a 20-point line height in a plain table
    // gives 22 + 40 = 62.
    return oneLine + std::ceil(double(lines - 1) * layout.lineHeight());
}

// The k-th index (from 0) of 0, 1, 2... that is not in `taken`.
int nthFreeIndex(int k, const std::set<int>& taken)
{
    // Walks the sorted set and moves the candidate past each taken index at or below it. For
    // example, k = 1 with taken {0, 2} starts at 1, passes 0 to reach 2, passes 2 to reach 3, and
    // returns 3, the second free index.
    int index = k;
    for (int used : taken) {
        if (used <= index)
            ++index;
        else
            break;
    }
    return index;
}

std::set<int> rowsOfSection(const std::set<IndexPath>& paths, int section)
{
    // The result is sorted, which nthFreeIndex and the lower_bound in applyUpdates rely on.
    std::set<int> rows;
    for (auto& path : paths) {
        if (path.section == section)
            rows.insert(path.row);
    }
    return rows;
}

[[noreturn]] void inconsistent(const std::string& reason)
{
    // Every update check in applyUpdates ends here with an fnd::Exception carrying
    // inconsistencyException and the reason text.
    throw fnd::Exception(std::string(TableView::inconsistencyException), "Invalid table update: " + reason);
}

}

TableViewDataSource::~TableViewDataSource() = default;
TableViewDelegate::~TableViewDelegate() = default;

std::shared_ptr<TableView> TableView::create(const gfx::Rect& frame, TableViewStyle style)
{
    return std::make_shared<TableView>(frame, style);
}

TableView::TableView(const gfx::Rect& frame, TableViewStyle style)
    : ScrollView(frame)
    , m_style(style)
{
    // Grouped tables get a blue-grey backdrop so the white row groups stand out; plain tables are
    // white.
    setBackgroundColor(style == TableViewStyle::Grouped ? groupedBackground : gfx::Color::white());
    // Touch handling tracks a single touched row and a single start point, so only one finger is
    // accepted.
    setMultipleTouchEnabled(false);
}

TableView::~TableView() = default;

void TableView::setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource)
{
    m_dataSource = dataSource;
    // Counts are read again lazily, on the next query or layout, not here.
    m_loaded = false;
    setNeedsLayout();
}

void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& delegate)
{
    m_delegate = delegate;
    // The delegate also becomes the scroll delegate; it may answer row heights differently, so
    // geometry is marked stale.
    setScrollDelegate(delegate);
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setRowHeight(double height)
{
    m_rowHeight = height;
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view)
{
    if (m_headerView)
        m_headerView->removeFromSuperview();
    m_headerView = std::move(view);
    if (m_headerView)
        addSubview(m_headerView);
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view)
{
    if (m_footerView)
        m_footerView->removeFromSuperview();
    m_footerView = std::move(view);
    if (m_footerView)
        addSubview(m_footerView);
    m_geometryValid = false;
    setNeedsLayout();
}

void TableView::reloadData()
{
    // Every visible cell goes back through recycle, and the table starts with no visible cells.
    // The selection is dropped because its path may no longer exist.
    auto visible = std::move(m_visibleCells);
    m_visibleCells.clear();
    for (auto& [indexPath, cell] : visible)
        recycle(cell);
    m_selected.reset();
    // Unlike setDataSource, the counts are read again at once.
    loadCounts();
    setNeedsLayout();
}

void TableView::loadDataIfNeeded()
{
    if (!m_loaded)
        loadCounts();
    if (!m_geometryValid)
        computeGeometry();
}

void TableView::loadCounts()
{
    // Set before the data source is asked, so a query made from inside the data source does not
    // start a nested load.
    m_loaded = true;
    m_geometryValid = false;
    m_rowCounts.clear();
    m_sections.clear();
    m_indexTitles.clear();
    auto source = dataSource();
    if (!source)
        return;
    // Negative section and row counts from the data source are treated as zero.
    int sections = std::max(0, source->numberOfSectionsInTableView(*this));
    for (int section = 0; section < sections; ++section) {
        m_rowCounts.push_back(std::max(0, source->numberOfRowsInSection(*this, section)));
        SectionLayout layout;
        layout.headerTitle = source->titleForHeaderInSection(*this, section);
        layout.footerTitle = source->titleForFooterInSection(*this, section);
        m_sections.push_back(std::move(layout));
    }
    m_indexTitles = source->sectionIndexTitlesForTableView(*this);
}

double TableView::headerBandHeight(const std::optional<std::string>& title) const
{
    // Missing and empty titles take no band at all.
    if (!title || title->empty())
        return 0;
    if (m_style == TableViewStyle::Grouped)
        return titleBandHeight(*title, headerFont(), bounds().width(), groupedHeaderMargins, groupedHeaderBand);
    return titleBandHeight(*title, headerFont(), bounds().width(), plainTitleMargins, plainTitleBand);
}

double TableView::footerBandHeight(const std::optional<std::string>& title) const
{
    if (!title || title->empty())
        return 0;
    if (m_style == TableViewStyle::Grouped)
        return titleBandHeight(*title, footerFont(), bounds().width(), groupedFooterMargins, groupedFooterBand);
    return titleBandHeight(*title, footerFont(), bounds().width(), plainTitleMargins, plainTitleBand);
}

void TableView::computeGeometry()
{
    // Marked valid before the delegate is asked for heights, so a delegate that queries the table
    // during this pass does not start the pass over.
    m_geometryValid = true;
    auto delegate = this->delegate();
    bool grouped = m_style == TableViewStyle::Grouped;
    // Sections start below the table header view, at its current frame height.
    double y = m_headerView ? m_headerView->frame().height() : 0;
    for (size_t section = 0; section < m_sections.size(); ++section) {
        auto& layout = m_sections[section];
        // top and bottom include the grouped gaps, with the header, rows and footer between them.
        // For example, grouped with no titles and 2 rows of 44 from y = 0: top is 0, the rows
        // start at 10 and 54, and bottom is 108.
        layout.top = y;
        if (grouped)
            y += groupedGap;
        layout.headerHeight = headerBandHeight(layout.headerTitle);
        y += layout.headerHeight;
        int rows = m_rowCounts[section];
        layout.rowTops.resize(rows);
        layout.rowHeights.resize(rows);
        for (int row = 0; row < rows; ++row) {
            double height = m_rowHeight;
            if (delegate) {
                // A delegate answer replaces the default height for that row. Negative answers
                // clamp to 0, and updateVisibleCells never gives a cell to a row of height 0.
                if (auto answered = delegate->heightForRowAtIndexPath(*this, IndexPath::forRow(row, static_cast<int>(section))))
                    height = std::max(0.0, *answered);
            }
            layout.rowTops[row] = y;
            layout.rowHeights[row] = height;
            y += height;
        }
        layout.footerHeight = footerBandHeight(layout.footerTitle);
        y += layout.footerHeight;
        if (grouped)
            y += groupedGap;
        layout.bottom = y;
    }
    // The table footer view adds its current height after the last section.
    if (m_footerView) {
        auto frame = m_footerView->frame();
        y += frame.height();
    }
    m_contentHeight = y;
    // The content width follows the bounds; layoutSubviews recomputes once the two differ by more
    // than half a point.
    setContentSize({ bounds().width(), m_contentHeight });
}

bool TableView::isValid(const IndexPath& indexPath) const
{
    // Checks against the counts already loaded and never triggers a load.
    return indexPath.section >= 0 && indexPath.section < static_cast<int>(m_rowCounts.size()) && indexPath.row >= 0
        && indexPath.row < m_rowCounts[indexPath.section];
}

int TableView::numberOfSections()
{
    loadDataIfNeeded();
    return static_cast<int>(m_rowCounts.size());
}

int TableView::numberOfRowsInSection(int section)
{
    loadDataIfNeeded();
    if (section < 0 || section >= static_cast<int>(m_rowCounts.size()))
        return 0;
    return m_rowCounts[section];
}

const std::vector<std::string>& TableView::sectionIndexTitles()
{
    loadDataIfNeeded();
    return m_indexTitles;
}

std::optional<std::string> TableView::headerTitleForSection(int section)
{
    loadDataIfNeeded();
    if (section < 0 || section >= static_cast<int>(m_sections.size()))
        return std::nullopt;
    return m_sections[section].headerTitle;
}

std::optional<std::string> TableView::footerTitleForSection(int section)
{
    loadDataIfNeeded();
    if (section < 0 || section >= static_cast<int>(m_sections.size()))
        return std::nullopt;
    return m_sections[section].footerTitle;
}

gfx::Rect TableView::cellFrame(const IndexPath& indexPath) const
{
    // Expects a valid path and current geometry; rectForRowAtIndexPath checks validity, and the
    // other callers pass only rows taken from the current geometry.
    auto& layout = m_sections[indexPath.section];
    double width = bounds().width();
    // Rows stay clear of the section index in both styles, so the index never covers a row's text.
    if (!m_indexTitles.empty())
        width -= TableIndexView::width;
    // Grouped rows are inset on both sides. For example, a 320-wide table with no index gives rows
    // 300 wide starting at x = 10.
    if (m_style == TableViewStyle::Grouped)
        return { groupedInset, layout.rowTops[indexPath.row], std::max(0.0, width - 2 * groupedInset), layout.rowHeights[indexPath.row] };
    return { 0, layout.rowTops[indexPath.row], std::max(0.0, width), layout.rowHeights[indexPath.row] };
}

gfx::Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath)
{
    loadDataIfNeeded();
    // Invalid paths give an empty rect, which scrollToRowAtIndexPath and
    // indexPathForRowOutOfSightShowing both treat as nothing to show.
    if (!isValid(indexPath))
        return {};
    return cellFrame(indexPath);
}

gfx::Rect TableView::rectForSection(int section)
{
    loadDataIfNeeded();
    if (section < 0 || section >= static_cast<int>(m_sections.size()))
        return {};
    auto& layout = m_sections[section];
    // Spans the whole section, including the grouped gaps above and below.
    return { 0, layout.top, bounds().width(), layout.bottom - layout.top };
}

gfx::Rect TableView::rectForHeaderInSection(int section)
{
    loadDataIfNeeded();
    if (section < 0 || section >= static_cast<int>(m_sections.size()))
        return {};
    auto& layout = m_sections[section];
    // In the grouped style the header band starts below the section's top gap.
    double top = layout.top + (m_style == TableViewStyle::Grouped ? groupedGap : 0);
    return { 0, top, bounds().width(), layout.headerHeight };
}

gfx::Rect TableView::rectForFooterInSection(int section)
{
    loadDataIfNeeded();
    if (section < 0 || section >= static_cast<int>(m_sections.size()))
        return {};
    auto& layout = m_sections[section];
    // The footer band ends above the section's bottom gap, matching where drawRect puts it.
    double bottom = layout.bottom - (m_style == TableViewStyle::Grouped ? groupedGap : 0);
    return { 0, bottom - layout.footerHeight, bounds().width(), layout.footerHeight };
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(gfx::Point point)
{
    loadDataIfNeeded();
    for (size_t section = 0; section < m_sections.size(); ++section) {
        auto& layout = m_sections[section];
        // Sections whose span misses the point are skipped. The first section that contains the
        // point decides the answer, so a point in a header, footer or gap finds no row.
        if (point.y < layout.top || point.y >= layout.bottom)
            continue;
        auto& tops = layout.rowTops;
        // upper_bound finds the first row starting below the point, so only the row before it can
        // contain the point. For example, tops 10 and 54 with y = 60 give row 1 if 60 is before
        // that row's end.
        auto after = std::upper_bound(tops.begin(), tops.end(), point.y);
        if (after == tops.begin())
            return std::nullopt;
        int row = static_cast<int>(after - tops.begin()) - 1;
        // Rejects points past the end of the candidate row, such as in the footer band or a
        // zero-height row.
        if (point.y >= tops[row] + layout.rowHeights[row])
            return std::nullopt;
        return IndexPath::forRow(row, static_cast<int>(section));
    }
    return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(std::string_view identifier)
{
    auto found = m_reusePool.find(identifier);
    // Returns null when no cell with this identifier is waiting in the pool.
    if (found == m_reusePool.end() || found->second.empty())
        return nullptr;
    // Takes the most recently recycled cell and resets it before it is filled for a new row.
    auto cell = std::move(found->second.back());
    found->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void TableView::recycle(const std::shared_ptr<TableViewCell>& cell)
{
    cell->removeFromSuperview();
    // A cell without a reuse identifier is only removed from the view; the table keeps no
    // reference to it.
    if (!cell->reuseIdentifier().empty())
        m_reusePool[cell->reuseIdentifier()].push_back(cell);
}

std::shared_ptr<TableViewCell> TableView::requestCell(const IndexPath& indexPath)
{
    // Counts every cell the table asks its data source for while filling visible rows.
    ++m_cellRequestCount;
    std::shared_ptr<TableViewCell> cell;
    if (auto source = dataSource())
        cell = source->cellForRowAtIndexPath(*this, indexPath);
    if (!cell) {
        // The device would stop here; an empty row keeps the screen usable.
        fnd::Log::write("TableView: the data source gave no cell for row " + indexPath.description());
        cell = TableViewCell::create();
    }
    cell->setFrame(cellFrame(indexPath));
    cell->setSeparatorShown(m_separatorStyle != TableViewCellSeparatorStyle::None);
    // Without a delegate every row indents while editing. With a delegate, a row indents only when
    // the delegate allows it and the row has an editing style.
    bool indents = true;
    if (auto delegate = this->delegate())
        indents = delegate->shouldIndentWhileEditingRowAtIndexPath(*this, indexPath)
            && delegate->editingStyleForRowAtIndexPath(*this, indexPath) != TableViewCellEditingStyle::None;
    cell->setTableEditingIndent(indents);
    cell->setEditing(m_editing);
    cell->setSelected(m_selected == indexPath);
    // Cells go below the section index view, so the index stays drawn above the rows.
    if (m_indexView)
        insertSubviewBelowSubview(cell, *m_indexView);
    else
        addSubview(cell);
    // Laid out at once, so the cell's content already fits its frame when it is returned.
    cell->layoutIfNeeded();
    return cell;
}

void TableView::updateVisibleCells()
{
    // Any data source or delegate call made during the fill that reaches updateVisibleCells again
    // returns at once.
    if (m_fillingCells)
        return;
    m_fillingCells = true;
    loadDataIfNeeded();
    // The bounds are compared directly with row tops, so they are in the same coordinates as the
    // geometry.
    auto visibleArea = bounds();
    std::vector<IndexPath> wanted;
    for (size_t section = 0; section < m_sections.size(); ++section) {
        auto& layout = m_sections[section];
        if (layout.bottom <= visibleArea.minY() || layout.top >= visibleArea.maxY())
            continue;
        auto& tops = layout.rowTops;
        // Steps back one from the first row starting below the top edge, so a row cut by that edge
        // is included.
        auto first = std::upper_bound(tops.begin(), tops.end(), visibleArea.minY());
        if (first != tops.begin())
            --first;
        for (auto row = first; row != tops.end() && *row < visibleArea.maxY(); ++row) {
            int index = static_cast<int>(row - tops.begin());
            // Rows that end exactly at the top edge, and rows of zero height, get no cell.
            if (*row + layout.rowHeights[index] <= visibleArea.minY() || layout.rowHeights[index] <= 0)
                continue;
            wanted.push_back(IndexPath::forRow(index, static_cast<int>(section)));
        }
    }
    std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
    // Kept cells get their frame refreshed because widths or heights may have changed. Cells that
    // leave are recycled before new cells are requested, so the data source can dequeue them.
    for (auto entry = m_visibleCells.begin(); entry != m_visibleCells.end();) {
        if (wantedSet.count(entry->first)) {
            entry->second->setFrame(cellFrame(entry->first));
            ++entry;
            continue;
        }
        auto cell = entry->second;
        entry = m_visibleCells.erase(entry);
        recycle(cell);
    }
    // Holds the table alive in case a data source or delegate callback drops the last other
    // reference during the loop.
    auto protect = sharedAs<TableView>();
    auto delegate = this->delegate();
    for (auto& indexPath : wanted) {
        if (m_visibleCells.count(indexPath))
            continue;
        auto cell = requestCell(indexPath);
        m_visibleCells[indexPath] = cell;
        if (delegate)
            delegate->willDisplayCellForRowAtIndexPath(*this, *cell, indexPath);
    }
    m_fillingCells = false;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath)
{
    // Fills the visible rows first, so a row just scrolled into view returns a cell; rows out of
    // sight return null.
    updateVisibleCells();
    auto found = m_visibleCells.find(indexPath);
    return found == m_visibleCells.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells()
{
    updateVisibleCells();
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (auto& [indexPath, cell] : m_visibleCells)
        cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows()
{
    updateVisibleCells();
    std::vector<IndexPath> paths;
    for (auto& [indexPath, cell] : m_visibleCells)
        paths.push_back(indexPath);
    return paths;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    // A linear search over the visible cells only; a cell not on screen gives nullopt.
    for (auto& [indexPath, visible] : m_visibleCells) {
        if (visible.get() == &cell)
            return indexPath;
    }
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowOutOfSightShowing(std::string_view text, bool ignoringCase)
{
    // Keeps the table alive through data source calls that might drop the last other reference.
    auto protect = sharedAs<TableView>();
    updateVisibleCells();
    auto source = dataSource();
    if (!source)
        return std::nullopt;
    // Copied: a data source may reload the table while it fills a cell.
    auto rowCounts = m_rowCounts;
    for (size_t section = 0; section < rowCounts.size(); ++section) {
        for (int row = 0; row < rowCounts[section]; ++row) {
            auto indexPath = IndexPath::forRow(row, static_cast<int>(section));
            // A row without height never comes into sight.
            auto frame = rectForRowAtIndexPath(indexPath);
            if (m_visibleCells.count(indexPath) || frame.isEmpty())
                continue;
            // Asks the data source for a cell for a row out of sight. The cell is laid out only to
            // read its press texts and is then recycled.
            auto cell = source->cellForRowAtIndexPath(*this, indexPath);
            // A cell that is currently shown for some row is skipped, because recycling it would
            // take it off screen.
            bool isShown = std::any_of(m_visibleCells.begin(), m_visibleCells.end(), [&](auto& entry) { return entry.second == cell; });
            if (!cell || isShown)
                continue;
            cell->setFrame(frame);
            cell->layoutIfNeeded();
            PressTarget probe;
            probe.texts = cell->pressTexts();
            recycle(cell);
            // Rows are tried section by section and then row by row, and the first match in that
            // order is returned.
            if (probe.matches(text, ignoringCase))
                return indexPath;
        }
    }
    return std::nullopt;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated)
{
    auto rect = rectForRowAtIndexPath(indexPath);
    if (rect.isEmpty())
        return;
    double height = bounds().height();
    auto offset = contentOffset();
    switch (position) {
    // Top, Middle and Bottom place the row at that part of the visible height, clamped to the
    // scrollable range; None scrolls only as far as needed. For example, Middle with a row at 440
    // to 484 in a 400-tall view gives offset 262 before clamping.
    case TableViewScrollPosition::Top:
        offset.y = rect.minY();
        break;
    case TableViewScrollPosition::Middle:
        offset.y = rect.midY() - height / 2;
        break;
    case TableViewScrollPosition::Bottom:
        offset.y = rect.maxY() - height;
        break;
    case TableViewScrollPosition::None:
        scrollRectToVisible(rect, animated);
        return;
    }
    setContentOffset(clampedContentOffset(offset), animated);
}

void TableView::selectRowAtIndexPath(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position)
{
    // Any other selected row is deselected first, even when the new path is invalid, so passing
    // nullopt clears the selection.
    if (m_selected && m_selected != indexPath)
        deselectRowAtIndexPath(*m_selected, animated);
    if (!indexPath || !isValid(*indexPath))
        return;
    m_selected = indexPath;
    // Scrolls before looking up the cell, so a row brought into view gets its cell and shows as
    // selected.
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath(*indexPath, position, animated);
    if (auto cell = cellForRowAtIndexPath(*indexPath))
        cell->setSelected(true, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated)
{
    if (m_selected == indexPath)
        m_selected.reset();
    auto found = m_visibleCells.find(indexPath);
    if (found != m_visibleCells.end())
        found->second->setSelected(false, animated);
}

// Unlike selectRowAtIndexPath, this consults the delegate. willSelect may redirect the selection
// or cancel it with nullopt. willDeselect may redirect the deselection or skip it with nullopt.
// The did-callbacks then report what happened.
void TableView::selectRowByUser(const IndexPath& requested)
{
    loadDataIfNeeded();
    if (!m_allowsSelection || (m_editing && !m_allowsSelectionDuringEditing) || !isValid(requested))
        return;
    // Keeps the table alive while delegate callbacks run.
    auto protect = sharedAs<TableView>();
    auto delegate = this->delegate();
    std::optional<IndexPath> target = requested;
    if (delegate)
        target = delegate->willSelectRowAtIndexPath(*this, requested);
    if (!target || !isValid(*target))
        return;
    if (m_selected && m_selected != target) {
        auto previous = *m_selected;
        std::optional<IndexPath> toDeselect = previous;
        if (delegate)
            toDeselect = delegate->willDeselectRowAtIndexPath(*this, previous);
        if (toDeselect) {
            deselectRowAtIndexPath(*toDeselect, false);
            if (delegate)
                delegate->didDeselectRowAtIndexPath(*this, *toDeselect);
        }
    }
    m_selected = target;
    if (auto cell = cellForRowAtIndexPath(*target))
        cell->setSelected(true);
    if (delegate)
        delegate->didSelectRowAtIndexPath(*this, *target);
}

void TableView::selectSectionIndexTitle(int index)
{
    auto source = dataSource();
    // Loads data if needed, so the titles and the section tops used below are current.
    auto& titles = sectionIndexTitles();
    if (!source || index < 0 || index >= static_cast<int>(titles.size()))
        return;
    int section = source->sectionForSectionIndexTitle(*this, titles[index], index);
    if (section < 0 || section >= numberOfSections())
        return;
    auto top = m_sections[section].top;
    // Keeps the horizontal offset and puts the section's top, including its grouped gap, at the
    // top of the view.
    setContentOffset(clampedContentOffset({ contentOffset().x, top }));
}

void TableView::setEditing(bool editing, bool animated)
{
    // Unchanged state returns early, so cells are not told again.
    if (m_editing == editing)
        return;
    m_editing = editing;
    for (auto& [indexPath, cell] : m_visibleCells)
        cell->setEditing(editing, animated);
    // Relayout makes later cells pick up the new m_editing in requestCell.
    setNeedsLayout();
}

void TableView::beginUpdates()
{
    // Batches nest; only the outermost endUpdates applies them.
    ++m_updateDepth;
}

void TableView::endUpdates()
{
    // An endUpdates without a matching beginUpdates is ignored.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth > 0)
        return;
    applyUpdates();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation)
{
    // Each change wraps itself in begin and end, so outside a batch it applies at once and inside
    // one it is only recorded. The animation argument is ignored, and the sets merge repeated
    // paths.
    beginUpdates();
    m_updates.insertedRows.insert(paths.begin(), paths.end());
    endUpdates();
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation)
{
    beginUpdates();
    m_updates.deletedRows.insert(paths.begin(), paths.end());
    endUpdates();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation)
{
    beginUpdates();
    m_updates.reloadedRows.insert(paths.begin(), paths.end());
    endUpdates();
}

void TableView::insertSections(const std::set<int>& sections, TableViewRowAnimation)
{
    beginUpdates();
    m_updates.insertedSections.insert(sections.begin(), sections.end());
    endUpdates();
}

void TableView::deleteSections(const std::set<int>& sections, TableViewRowAnimation)
{
    beginUpdates();
    m_updates.deletedSections.insert(sections.begin(), sections.end());
    endUpdates();
}

void TableView::reloadSections(const std::set<int>& sections, TableViewRowAnimation)
{
    beginUpdates();
    m_updates.reloadedSections.insert(sections.begin(), sections.end());
    endUpdates();
}

// Maps each surviving old section to its new index. Survivors keep their order and fill the
// indexes that insertions leave free. For example, with 3 old sections, {1} deleted and {0}
// inserted, old 0 becomes 1 and old 2 becomes 2.
std::map<int, int> TableView::mapSections(int oldCount, int newCount, const Updates& updates) const
{
    std::map<int, int> mapping;
    int survivor = 0;
    for (int old = 0; old < oldCount; ++old) {
        if (updates.deletedSections.count(old))
            continue;
        int target = nthFreeIndex(survivor++, updates.insertedSections);
        // Targets at or past the new count get no entry.
        if (target < newCount)
            mapping[old] = target;
    }
    return mapping;
}

void TableView::applyUpdates()
{
    // The pending changes are taken before any check, so a check that throws discards them.
    auto updates = std::move(m_updates);
    m_updates = {};
    if (!m_loaded) {
        // Nothing was shown yet: the new data is simply loaded.
        setNeedsLayout();
        return;
    }
    auto source = dataSource();
    int oldSections = static_cast<int>(m_rowCounts.size());
    // With no data source the new section count is zero.
    int newSections = source ? std::max(0, source->numberOfSectionsInTableView(*this)) : 0;

    // Deleted and reloaded sections are checked against the old count, inserted sections against
    // the new count.
    for (int section : updates.deletedSections) {
        if (section < 0 || section >= oldSections)
            inconsistent(fnd::format("deleting section %d, but there were only %d sections before the update", section, oldSections));
    }
    for (int section : updates.reloadedSections) {
        if (section < 0 || section >= oldSections)
            inconsistent(fnd::format("reloading section %d, but there were only %d sections before the update", section, oldSections));
    }
    for (int section : updates.insertedSections) {
        if (section < 0 || section >= newSections)
            inconsistent(fnd::format("inserting section %d, but there are only %d sections after the update", section, newSections));
    }
    // For example, 3 sections with one inserted and one deleted must still be 3 afterwards, or the
    // update throws.
    int expectedSections = oldSections + static_cast<int>(updates.insertedSections.size()) - static_cast<int>(updates.deletedSections.size());
    if (newSections != expectedSections)
        inconsistent(fnd::format("there are %d sections after the update, but %d before, %lu inserted and %lu deleted", newSections, oldSections,
            updates.insertedSections.size(), updates.deletedSections.size()));

    auto sectionMap = mapSections(oldSections, newSections, updates);
    std::map<int, int> newRowCounts;
    // Row counts are checked only for surviving sections; a deleted or inserted section takes its
    // rows with it.
    for (auto& [oldSection, newSection] : sectionMap) {
        int oldRows = m_rowCounts[oldSection];
        int newRows = std::max(0, source->numberOfRowsInSection(*this, newSection));
        newRowCounts[newSection] = newRows;
        // Deleted and reloaded rows use old section numbers; inserted rows use new ones.
        auto deleted = rowsOfSection(updates.deletedRows, oldSection);
        auto inserted = rowsOfSection(updates.insertedRows, newSection);
        for (int row : deleted) {
            if (row < 0 || row >= oldRows)
                inconsistent(fnd::format("deleting row %d of section %d, which had %d rows before the update", row, oldSection, oldRows));
        }
        for (int row : rowsOfSection(updates.reloadedRows, oldSection)) {
            if (row < 0 || row >= oldRows)
                inconsistent(fnd::format("reloading row %d of section %d, which had %d rows before the update", row, oldSection, oldRows));
        }
        for (int row : inserted) {
            if (row < 0 || row >= newRows)
                inconsistent(fnd::format("inserting row %d of section %d, which has %d rows after the update", row, newSection, newRows));
        }
        // For example, 5 old rows with 2 inserted and 1 deleted must become 6.
        int expected = oldRows + static_cast<int>(inserted.size()) - static_cast<int>(deleted.size());
        if (newRows != expected)
            inconsistent(fnd::format("section %d has %d rows after the update, but had %d before, with %lu inserted and %lu deleted", newSection, newRows,
                oldRows, inserted.size(), deleted.size()));
    }
    for (auto& path : updates.deletedRows) {
        if (path.section < 0 || path.section >= oldSections)
            inconsistent(fnd::format("deleting a row of section %d, but there were only %d sections before the update", path.section, oldSections));
    }
    for (auto& path : updates.insertedRows) {
        if (path.section < 0 || path.section >= newSections)
            inconsistent(fnd::format("inserting a row into section %d, but there are only %d sections after the update", path.section, newSections));
    }

    // Rows that stay keep their cells and their selection, at their new positions.
    auto mapRow = [&](const IndexPath& old) -> std::optional<IndexPath> {
        auto section = sectionMap.find(old.section);
        // Rows in deleted or reloaded sections, and rows that were themselves deleted or reloaded,
        // lose their cell and their selection.
        if (section == sectionMap.end() || updates.reloadedSections.count(old.section) || updates.deletedRows.count(old)
            || updates.reloadedRows.count(old))
            return std::nullopt;
        auto deleted = rowsOfSection(updates.deletedRows, old.section);
        // A row's place among the survivors is its old row minus the deleted rows before it; it
        // then takes that free slot among the inserted rows. For example, old row 3 with {1}
        // deleted and {0} inserted has survivor index 2 and becomes row 3.
        int survivorIndex = old.row - static_cast<int>(std::distance(deleted.begin(), deleted.lower_bound(old.row)));
        int row = nthFreeIndex(survivorIndex, rowsOfSection(updates.insertedRows, section->second));
        return IndexPath::forRow(row, section->second);
    };
    // Cells are moved under their new paths before the counts reload, so the refill below reuses
    // them and requests cells only for rows without one.
    auto oldCells = std::move(m_visibleCells);
    m_visibleCells.clear();
    for (auto& [old, cell] : oldCells) {
        if (auto moved = mapRow(old))
            m_visibleCells[*moved] = cell;
        else
            recycle(cell);
    }
    if (m_selected)
        m_selected = mapRow(*m_selected);
    // Reloading the counts also marks the geometry stale, so updateVisibleCells recomputes
    // positions and fills any newly exposed rows.
    loadCounts();
    updateVisibleCells();
    setNeedsLayout();
    setNeedsDisplay();
}

void TableView::layOutIndexAndHeader()
{
    auto area = bounds();
    if (m_headerView) {
        auto frame = m_headerView->frame();
        // The header is pinned at the top at full width and keeps its own height.
        m_headerView->setFrame({ 0, 0, area.width(), frame.height() });
    }
    if (m_footerView) {
        auto frame = m_footerView->frame();
        // The footer goes below the last section's bottom, or below the header when there are no
        // sections.
        double top = m_sections.empty() ? (m_headerView ? m_headerView->frame().height() : 0) : m_sections.back().bottom;
        m_footerView->setFrame({ 0, top, area.width(), frame.height() });
    }
    // With no index titles any index view is removed, and nothing else is laid out.
    if (m_indexTitles.empty()) {
        if (m_indexView) {
            m_indexView->removeFromSuperview();
            m_indexView.reset();
        }
        return;
    }
    if (!m_indexView) {
        m_indexView = std::make_shared<TableIndexView>(*this);
        addSubview(m_indexView);
    }
    auto* index = static_cast<TableIndexView*>(m_indexView.get());
    // The titles are set only when they differ from what the index already shows.
    if (index->titles() != m_indexTitles)
        index->setTitles(m_indexTitles);
    // Placed at the right edge of the bounds at full height and raised above every cell.
    m_indexView->setFrame({ area.maxX() - TableIndexView::width, area.minY(), TableIndexView::width, area.height() });
    bringSubviewToFront(*m_indexView);
}

void TableView::layoutSubviews()
{
    loadDataIfNeeded();
    // Wrapped title heights and the content width depend on the width, so the geometry is
    // recomputed when the width changes.
    if (std::abs(contentSize().width - bounds().width()) > 0.5)
        computeGeometry();
    layOutIndexAndHeader();
    updateVisibleCells();
}

void TableView::contentOffsetDidChange()
{
    // Each scroll triggers relayout, which adds cells for rows coming into view and recycles the
    // rest.
    setNeedsLayout();
}

void TableView::drawRect(gfx::GraphicsContext& context, const gfx::Rect&)
{
    loadDataIfNeeded();
    auto area = bounds();
    bool grouped = m_style == TableViewStyle::Grouped;
    for (size_t section = 0; section < m_sections.size(); ++section) {
        auto& layout = m_sections[section];
        // Only sections overlapping the bounds are painted.
        if (layout.bottom <= area.minY() || layout.top >= area.maxY())
            continue;
        double top = layout.top + (grouped ? groupedGap : 0);
        if (layout.headerHeight > 0) {
            gfx::Rect band { 0, top, area.width(), layout.headerHeight };
            if (grouped) {
                // Grouped headers are text on the table background; plain headers get a filled
                // band with white text.
                context.drawText(*layout.headerTitle, band.insetBy(groupedHeaderMargins.width, groupedHeaderMargins.height), headerFont(),
                    gfx::Color(0.3, 0.34, 0.42));
            } else {
                context.setFillColor(gfx::Color(0.6, 0.65, 0.72));
                context.fillRect(band);
                context.drawText(*layout.headerTitle, band.insetBy(plainTitleMargins.width, plainTitleMargins.height), headerFont(), gfx::Color::white());
            }
        }
        int rows = m_rowCounts[section];
        if (grouped && rows > 0) {
            // The white rounded group runs from the first row's top to the last row's end. Its
            // stroke is pushed half a point outward, so the 1-point line sits just outside the
            // fill.
            double rowsTop = layout.rowTops.front();
            double rowsBottom = layout.rowTops.back() + layout.rowHeights.back();
            gfx::Rect group { groupedInset, rowsTop, area.width() - 2 * groupedInset, rowsBottom - rowsTop };
            context.setFillColor(gfx::Color::white());
            context.beginPath();
            context.addRoundedRect(group, 8);
            context.fillPath();
            context.setStrokeColor(gfx::Color::grey(0.67));
            context.setLineWidth(1);
            context.beginPath();
            context.addRoundedRect(group.insetBy(-0.5, -0.5), 8);
            context.strokePath();
        }
        if (layout.footerHeight > 0) {
            // Mirrors rectForFooterInSection: the band ends above the grouped bottom gap.
            double footerTop = layout.bottom - (grouped ? groupedGap : 0) - layout.footerHeight;
            auto margins = grouped ? groupedFooterMargins : plainTitleMargins;
            gfx::Rect band { 0, footerTop, area.width(), layout.footerHeight };
            context.drawText(*layout.footerTitle, band.insetBy(margins.width, margins.height), footerFont(), gfx::Color(0.3, 0.34, 0.42),
                gfx::TextAlignment::Center);
        }
    }
}

std::optional<IndexPath> TableView::rowUnderTouch(const TouchSet& touches)
{
    // Only one touch is read; an empty set gives no row.
    auto touch = touches.anyObject();
    if (!touch)
        return std::nullopt;
    return indexPathForRowAtPoint(touch->locationInView(this));
}

void TableView::touchesBegan(const TouchSet& touches, const Event& event)
{
    ScrollView::touchesBegan(touches, event);
    m_touchMoved = false;
    m_touchedRow = rowUnderTouch(touches);
    // Measured in the superview's coordinates, so scrolling the table does not change the distance
    // later compared with touchSlop.
    if (auto touch = touches.anyObject())
        m_touchStart = touch->locationInView(superviewPointer());
    // Uses the same rule as selectRowByUser, so a row that cannot be selected is never
    // highlighted.
    bool selectable = m_allowsSelection && (!m_editing || m_allowsSelectionDuringEditing);
    if (!selectable)
        m_touchedRow.reset();
    if (m_touchedRow) {
        if (auto cell = cellForRowAtIndexPath(*m_touchedRow))
            cell->setHighlighted(true);
    }
}

void TableView::touchesMoved(const TouchSet& touches, const Event& event)
{
    auto touch = touches.anyObject();
    if (!touch)
        return;
    if (!m_touchMoved) {
        auto now = touch->locationInView(superviewPointer());
        // Movement up to touchSlop keeps the touch a tap and is not passed on for scrolling. For
        // example, an offset of 3 by 4 is exactly 5 and still counts as a tap.
        if (std::hypot(now.x - m_touchStart.x, now.y - m_touchStart.y) <= touchSlop)
            return;
        // Once the finger moves past the slop, the highlight is cleared, the row is forgotten and
        // every later move scrolls.
        m_touchMoved = true;
        if (m_touchedRow) {
            if (auto cell = cellForRowAtIndexPath(*m_touchedRow))
                cell->setHighlighted(false);
        }
        m_touchedRow.reset();
    }
    ScrollView::touchesMoved(touches, event);
}

void TableView::touchesEnded(const TouchSet& touches, const Event& event)
{
    ScrollView::touchesEnded(touches, event);
    // Cleared before selection, so delegate callbacks run with no touched row pending.
    auto row = m_touchedRow;
    m_touchedRow.reset();
    if (!row)
        return;
    if (auto cell = cellForRowAtIndexPath(*row))
        cell->setHighlighted(false);
    // Selection happens only when the finger lifts on a row that was not dragged.
    selectRowByUser(*row);
}

void TableView::touchesCancelled(const TouchSet& touches, const Event& event)
{
    ScrollView::touchesCancelled(touches, event);
    if (m_touchedRow) {
        if (auto cell = cellForRowAtIndexPath(*m_touchedRow))
            cell->setHighlighted(false);
    }
    m_touchedRow.reset();
}

std::string TableView::treeAttributes() const
{
    // Summed from the counts already loaded, without loading.
    int rows = 0;
    for (int count : m_rowCounts)
        rows += count;
    std::string text = m_style == TableViewStyle::Grouped ? "grouped" : "plain";
    text += " sections=" + std::to_string(m_rowCounts.size()) + " rows=" + std::to_string(rows);
    if (m_editing)
        text += " editing";
    return text + " " + ScrollView::treeAttributes();
}

}
