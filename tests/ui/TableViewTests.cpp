/*
 * Drives a table view through a RowsController, which is both its data source and its delegate and
 * makes numbered rows for each section. The tests check which rows the table asks for, how it lays
 * out rows, headers, footers and the section index, and how selection, editing, batch updates and
 * reload behave. Each TableViewTest case puts the controller in a fresh key window, runs the loop
 * until idle and lays out, so the visible cells exist before any check. RowsController records
 * each cell request, each cell it had to create, and each select and deselect call, and the tests
 * read these fields directly. Tests change its counts and flags between steps to steer the table's
 * next query. The last two tests check a lone cell's layout and press texts without a table.
 */
#include "UITest.h"

#include "platform/foundation/Exception.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PressFinder.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TouchDriver.h"

#include <cstdio>
#include <set>

namespace brenzo::testing {
namespace {

// Sections of numbered rows; counts that tests change to exercise batch updates.
class RowsController : public ui::TableViewController {
public:
    // The counts are moved in, and the style goes to the base controller, which owns the table it
    // creates.
    explicit RowsController(std::vector<int> counts, ui::TableViewStyle style = ui::TableViewStyle::Plain)
        : TableViewController(style)
        , counts(std::move(counts))
    {
    }

    // Both answers come straight from counts, so assigning counts changes what the table is told
    // on its next query; section must be a valid index into counts.
    int numberOfSectionsInTableView(ui::TableView&) override { return static_cast<int>(counts.size()); }
    int numberOfRowsInSection(ui::TableView&, int section) override { return counts[section]; }
    // Each section's title is one letter counted from 'A', so section 1 is "B" and section 2 is
    // "C". There is no title while headers is off.
    std::optional<std::string> titleForHeaderInSection(ui::TableView&, int section) override
    {
        if (!headers)
            return std::nullopt;
        return std::string(1, char('A' + section));
    }
    // The index titles are the same letters as the header titles, one per section in order, so
    // index position 2 leads to section 2.
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView&) override
    {
        if (!headers)
            return {};
        std::vector<std::string> titles;
        for (size_t section = 0; section < counts.size(); ++section)
            titles.push_back(std::string(1, char('A' + section)));
        return titles;
    }
    // Every call counts in requests, whether or not a cell is reused. A fresh cell is made only
    // when the table has no queued "Row" cell, and its address goes into madeCells, so the set's
    // size is the number of distinct cells ever made.
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override
    {
        ++requests;
        auto cell = table.dequeueReusableCellWithIdentifier("Row");
        if (!cell) {
            cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "Row");
            madeCells.insert(cell.get());
        }
        // The text is set on every call because a reused cell still carries its previous row's
        // text. "Row S.R" is what the tests and PressFinder look for.
        cell->textLabel()->setText("Row " + std::to_string(indexPath.section) + "." + std::to_string(indexPath.row));
        return cell;
    }
    // Returning nullopt stops the selection before didSelectRowAtIndexPath. Otherwise the same
    // path is accepted unchanged.
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override
    {
        if (refuseSelection)
            return std::nullopt;
        return indexPath;
    }
    // Only section 0 gets a footer, and only while headers is on, so later sections end right
    // after their last row.
    std::optional<std::string> titleForFooterInSection(ui::TableView&, int section) override
    {
        if (!headers || section != 0)
            return std::nullopt;
        return std::string("Footer");
    }
    // While tallFirstRow is on, row 0 of every section is 100 points tall. nullopt leaves the
    // height to the table's own row height.
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override
    {
        if (tallFirstRow && indexPath.row == 0)
            return 100;
        return std::nullopt;
    }
    // Selections and deselections are kept in call order, so tests can compare the whole history
    // or just its last entry.
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override { selections.push_back(indexPath); }
    void didDeselectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override { deselections.push_back(indexPath); }

    std::vector<int> counts;
    bool headers = false;
    bool refuseSelection = false;
    bool tallFirstRow = false;
    // This counts calls, not cells: a reused cell still adds one.
    size_t requests = 0;
    // These raw pointers are only compared and counted, never dereferenced by the tests.
    std::set<const ui::TableViewCell*> madeCells;
    std::vector<ui::IndexPath> selections;
    std::vector<ui::IndexPath> deselections;
};

class TableViewTest : public UITest {
protected:
    // Builds a window, makes the controller with the given style and shows it as the root. Running
    // until idle and then laying out ensures the first screenful of cells exists when show
    // returns.
    std::shared_ptr<RowsController> show(std::vector<int> counts, ui::TableViewStyle style = ui::TableViewStyle::Plain, bool headers = false)
    {
        m_window = makeKeyWindow();
        auto controller = std::make_shared<RowsController>(std::move(counts), style);
        // Headers are set before the controller is shown, so the table's first queries already see
        // titles, the footer and the index.
        controller->headers = headers;
        m_window->setRootViewController(controller);
        runUntilIdle();
        m_window->layoutIfNeeded();
        return controller;
    }

    // The fixture holds the window so it lives for the whole test.
    std::shared_ptr<ui::Window> m_window;
};

// A null cell prints as "(none)", so a missing row shows up as a readable mismatch instead of a
// crash.
std::string textOf(const std::shared_ptr<ui::TableViewCell>& cell)
{
    return cell ? cell->textLabel()->text() : "(none)";
}

TEST_F(TableViewTest, LargeTableAsksOnlyForVisibleRowsAndReusesCellsWhileScrolling)
{
    // Ten thousand rows in one section; only the rows on screen may be requested.
    auto controller = show({ 10000 });
    auto table = controller->tableView();
    // 460 points of 44-point rows: eleven rows, the last one partly.
    EXPECT_EQ(controller->requests, 11u);
    EXPECT_EQ(table->visibleCells().size(), 11u);
    // 10000 rows of 44 points give a content height of 440000.
    EXPECT_EQ(table->contentSize().height, 440000);

    // Two hundred steps of 37 points end at an offset of 7400. Laying out after each step lets
    // rows that left hand their cells to the reuse queue, so at most 12 cells are ever on screen.
    for (int step = 1; step <= 200; ++step) {
        table->setContentOffset({ 0, step * 37.0 });
        table->layoutIfNeeded();
        EXPECT_LE(table->visibleCells().size(), 12u);
    }
    auto visible = table->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    // At offset 7400 the first visible row is 7400 / 44 = 168 in integer division. Row 168 spans
    // 7392 to 7436, so it shows partly.
    EXPECT_EQ(visible.front(), ui::IndexPath::forRow(7400 / 44, 0));
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath(visible.front())), "Row 0." + std::to_string(7400 / 44));
    // Rows that left the screen handed their cells back: only a screenful was ever made.
    EXPECT_LE(controller->madeCells.size(), 13u);
    // About 168 new rows come into view after the first 11. Fewer than 200 requests means rows
    // still on screen were not asked for again at each step.
    EXPECT_LT(controller->requests, 200u);
    // Row 0 scrolled off long ago, so the table no longer holds a cell for it.
    EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)), nullptr);

    // A jump to the end shows the last rows.
    table->scrollToRowAtIndexPath(ui::IndexPath::forRow(9999, 0), ui::TableViewScrollPosition::Bottom, false);
    // Scrolling without animation takes effect at once, so the last row already has a cell
    // labelled with its index.
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath(ui::IndexPath::forRow(9999, 0))), "Row 0.9999");
    EXPECT_LE(controller->madeCells.size(), 13u);
}

TEST_F(TableViewTest, SectionsTitlesAndIndex)
{
    // Counts 3, 0 and 20 with headers on. The empty middle section still gets a header title and
    // an index letter.
    auto controller = show({ 3, 0, 20 }, ui::TableViewStyle::Plain, true);
    auto table = controller->tableView();
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(2), 20);
    EXPECT_EQ(table->headerTitleForSection(1), "B");
    EXPECT_EQ(table->sectionIndexTitles(), (std::vector<std::string> { "A", "B", "C" }));

    // Header bands of 22 points come before their rows.
    EXPECT_EQ(table->rectForHeaderInSection(0), gfx::Rect(0, 0, 320, 22));
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).minY(), 22);
    EXPECT_EQ(table->footerTitleForSection(0), "Footer");
    // Section 0's footer follows its 22-point header and three 44-point rows, so it starts at y
    // 154.
    EXPECT_EQ(table->rectForFooterInSection(0), gfx::Rect(0, 22 + 3 * 44, 320, 22));
    // Row 0 of section 2 sits below section 0 (a 22-point header, 132 points of rows, a 22-point
    // footer), section 1's lone 22-point header, and section 2's own header: 22 + 132 + 22 + 22 +
    // 22 = 220.
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 2)).minY(), 22 + 3 * 44 + 22 + 22 + 22);
    // The index takes the right edge, so rows stop short of it.
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).width(), 300);
    // Section 1 has no rows, so asking for row 5 there gives an empty rect.
    EXPECT_TRUE(table->rectForRowAtIndexPath(ui::IndexPath::forRow(5, 1)).isEmpty());

    // A touch on the index's last letter shows section C at the top.
    table->selectSectionIndexTitle(2);
    // Choosing index entry 2 scrolls until section 2's top, its header, meets the top of the
    // table.
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(2).minY());
    EXPECT_EQ(textOf(table->visibleCells().front()), "Row 2.0");
}

// The controller is built by hand so that tallFirstRow is set before the table first loads. The
// table's row height is changed afterwards.
TEST_F(TableViewTest, RowHeightsComeFromTheDelegateOrTheTable)
{
    m_window = makeKeyWindow();
    auto controller = std::make_shared<RowsController>(std::vector<int> { 20 });
    controller->tallFirstRow = true;
    m_window->setRootViewController(controller);
    runUntilIdle();
    auto table = controller->tableView();
    table->setRowHeight(40);
    // The delegate's 100 points win over the table's 40 for row 0.
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).height(), 100);
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath::forRow(1, 0)), gfx::Rect(0, 100, 320, 40));
    // Row 1 spans y 100 to 140, so a point at y 139 still falls inside it.
    EXPECT_EQ(table->indexPathForRowAtPoint({ 10, 139 }), ui::IndexPath::forRow(1, 0));
    // One 100-point row plus 19 rows of 40 points gives 860.
    EXPECT_EQ(table->contentSize().height, 100 + 19 * 40);
    // 460 points: the tall row and nine more, the last of them partly.
    EXPECT_EQ(table->visibleCells().size(), 10u);
}

TEST_F(TableViewTest, GroupedRowsAreInsetBetweenGaps)
{
    // A grouped table with headers: section 0 has one row and a footer, section 1 has two rows.
    auto controller = show({ 1, 2 }, ui::TableViewStyle::Grouped, true);
    auto table = controller->tableView();
    // 10-point gap, 36-point header, the row, inset and clear of the 20-point section index.
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)), gfx::Rect(10, 46, 280, 44));
    // The first section has a 30-point footer title.
    EXPECT_EQ(table->rectForSection(1).minY(), 10 + 36 + 44 + 30 + 10);
    // The cell placed on screen takes the same inset frame the table reports for its row.
    EXPECT_EQ(table->visibleCells().front()->frame(), gfx::Rect(10, 46, 280, 44));
}

TEST_F(TableViewTest, TapsAndPressesSelectThroughTheDelegate)
{
    // Five rows; a tap or a press selects through willSelect and then didSelect.
    auto controller = show({ 5 });
    auto table = controller->tableView();
    ui::TouchDriver touches;
    // Row 2 lies at 88..132 in the table, which starts at y 20 on screen.
    touches.tap({ 100, 20 + 100 });
    // A single tap produces exactly one didSelect call.
    ASSERT_EQ(controller->selections.size(), 1u);
    EXPECT_EQ(controller->selections[0], ui::IndexPath::forRow(2, 0));
    EXPECT_EQ(table->indexPathForSelectedRow(), ui::IndexPath::forRow(2, 0));
    EXPECT_TRUE(table->cellForRowAtIndexPath(ui::IndexPath::forRow(2, 0))->isSelected());

    // Pressing another row by its text moves the selection, telling the delegate of both.
    EXPECT_EQ(ui::PressFinder::press("Row 0.4").status, ui::PressFinder::Result::Status::Pressed);
    // The delegate hears exactly one deselection, the old row 2, before the new selection.
    EXPECT_EQ(controller->deselections, std::vector<ui::IndexPath> { ui::IndexPath::forRow(2, 0) });
    EXPECT_EQ(controller->selections.back(), ui::IndexPath::forRow(4, 0));
    EXPECT_FALSE(table->cellForRowAtIndexPath(ui::IndexPath::forRow(2, 0))->isSelected());

    // The program's deselection tells nobody.
    table->deselectRowAtIndexPath(ui::IndexPath::forRow(4, 0), true);
    // deselectRowAtIndexPath clears the selected row, while the deselection list stays at one.
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_EQ(controller->deselections.size(), 1u);

    // A delegate that refuses keeps the row unselected.
    controller->refuseSelection = true;
    // Row 0 lies at screen y 20 to 64. willSelect refuses it, so didSelect is not called and the
    // selection count stays at 2.
    touches.tap({ 100, 20 + 10 });
    EXPECT_EQ(controller->selections.size(), 2u);
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(TableViewTest, DraggingScrollsWithoutSelecting)
{
    // A 200-point drag upward in 10 steps must scroll the table, not select a row.
    auto controller = show({ 100 });
    auto table = controller->tableView();
    ui::TouchDriver touches;
    touches.drag({ 100, 400 }, { 100, 200 }, 10);
    EXPECT_TRUE(controller->selections.empty());
    // The offset only has to exceed 150 after a 200-point drag.
    EXPECT_GT(table->contentOffset().y, 150);
    // Row 0 has scrolled out, so the table holds no cell for it.
    EXPECT_FALSE(table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
}

// Plays the scroll hint of a press ("drag X1 Y1 X2 Y2" with ", N times" when it takes several)
// and answers which way the finger moved: up (negative) or down.
double playScrollHint(const std::string& hint)
{
    // sscanf returns how many fields it filled. It returns 4 when the ", N times" part is absent,
    // leaving times at 1, and 5 when it is present. For example, "drag 100 400 100 200, 3 times"
    // plays three 10-step drags and returns -200.
    double fromX = 0, fromY = 0, toX = 0, toY = 0;
    int times = 1;
    int read = std::sscanf(hint.c_str(), "drag %lf %lf %lf %lf, %d times", &fromX, &fromY, &toX, &toY, &times);
    EXPECT_GE(read, 4) << hint;
    ui::TouchDriver finger;
    for (int drag = 0; drag < times; ++drag)
        finger.drag({ fromX, fromY }, { toX, toY }, 10);
    // Only the vertical movement decides the sign: negative when the finger went up.
    return toY - fromY;
}

TEST_F(TableViewTest, APressForARowOutOfSightSaysSoAndGivesTheDragThatBringsItIntoSight)
{
    // Sixty rows numbered 0 to 59. Row 45 lies well below the first screenful.
    auto controller = show({ 60 });
    auto table = controller->tableView();
    // The number of subviews is taken now so the test can show that searching for rows out of
    // sight adds none to the table.
    auto subviews = table->subviews().size();
    auto result = ui::PressFinder::press("Row 0.45");
    EXPECT_EQ(result.status, ui::PressFinder::Result::Status::OutOfSight);
    EXPECT_EQ(result.description, "row \"Row 0.45\"");
    EXPECT_TRUE(controller->selections.empty());
    // Looking at the rows out of sight left no cell on the table and made at most one cell more.
    EXPECT_EQ(table->subviews().size(), subviews);
    EXPECT_LE(controller->madeCells.size(), 12u);
    // Row 60 does not exist, so the answer is NotFound rather than OutOfSight.
    EXPECT_EQ(ui::PressFinder::press("Row 0.60").status, ui::PressFinder::Result::Status::NotFound);

    // The finger moves up to bring a row below into sight, as often as the hint says.
    EXPECT_LT(playScrollHint(result.scrollHint), 0);
    // After the hint's drags, row 45 must have a cell. The hint is printed on failure.
    ASSERT_TRUE(table->cellForRowAtIndexPath(ui::IndexPath::forRow(45, 0))) << result.scrollHint;
    EXPECT_EQ(ui::PressFinder::press("Row 0.45").status, ui::PressFinder::Result::Status::Pressed);
    EXPECT_EQ(controller->selections, std::vector<ui::IndexPath> { ui::IndexPath::forRow(45, 0) });

    // A row above comes back with the finger moving down; the text may differ in case.
    result = ui::PressFinder::press("row 0.1");
    // Row 1 is above the screen now, so the hint must drag downward.
    EXPECT_EQ(result.status, ui::PressFinder::Result::Status::OutOfSight);
    EXPECT_GT(playScrollHint(result.scrollHint), 0);
    EXPECT_EQ(ui::PressFinder::press("row 0.1").status, ui::PressFinder::Result::Status::Pressed);
    EXPECT_EQ(controller->selections.back(), ui::IndexPath::forRow(1, 0));
}

TEST_F(TableViewTest, EditingBlocksSelectionUnlessAllowed)
{
    // Three rows. Editing is switched on at the controller, which passes it on to the table and
    // its cells.
    auto controller = show({ 3 });
    auto table = controller->tableView();
    controller->setEditing(true);
    EXPECT_TRUE(table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0))->isEditing());
    table->layoutIfNeeded();
    // Editing indents the content past the delete control.
    EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0))->contentView()->frame().minX(), 32);
    // selectRowByUser goes through the delegate as a touch would. While editing it selects nothing
    // until selection during editing is allowed.
    table->selectRowByUser(ui::IndexPath::forRow(1, 0));
    EXPECT_TRUE(controller->selections.empty());
    table->setAllowsSelectionDuringEditing(true);
    table->selectRowByUser(ui::IndexPath::forRow(1, 0));
    EXPECT_EQ(controller->selections.size(), 1u);
}

TEST_F(TableViewTest, BatchUpdatesMustMatchTheDataSource)
{
    auto controller = show({ 4, 2 });
    auto table = controller->tableView();
    // Keeps the cell now shown for row 2 of section 0, to check later that it moved with its row.
    auto secondRow = table->cellForRowAtIndexPath(ui::IndexPath::forRow(2, 0));
    // A selection made by the program, so the delegate is not told of it.
    table->selectRowAtIndexPath(ui::IndexPath::forRow(3, 0), false, ui::TableViewScrollPosition::None);

    // Deleting a row the data source still counts is refused, and the table stays as it was.
    try {
        // The data source still counts 4 rows, but one deletion means 3 are expected. The table
        // throws and leaves its rows as they were.
        table->deleteRowsAtIndexPaths({ ui::IndexPath::forRow(0, 0) }, ui::TableViewRowAnimation::Fade);
        FAIL() << "an inconsistent update was accepted";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), ui::TableView::inconsistencyException);
        EXPECT_NE(std::string(exception.reason()).find("section 0 has 4 rows after the update, but had 4 before, with 0 inserted and 1 deleted"),
            std::string::npos)
            << exception.reason();
    }
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);

    // Rows outside the old or new ranges are refused too.
    controller->counts = { 5, 2 };
    // Section 0's new range is rows 0 to 4, so an insert at row 5 lies outside it.
    EXPECT_THROW(table->insertRowsAtIndexPaths({ ui::IndexPath::forRow(5, 0) }, ui::TableViewRowAnimation::Fade), fnd::Exception);
    // There is no section 7 to delete.
    EXPECT_THROW(table->deleteSections({ 7 }, ui::TableViewRowAnimation::Fade), fnd::Exception);

    // A consistent batch: row 0 deleted, two rows inserted at the top; the rows that stay keep their
    // cells and the selection follows its row.
    controller->counts = { 5, 2 };
    // Inside beginUpdates and endUpdates the batch is checked as a whole: 4 - 1 + 2 = 5 rows,
    // matching the data source.
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({ ui::IndexPath::forRow(0, 0) }, ui::TableViewRowAnimation::Fade);
    table->insertRowsAtIndexPaths({ ui::IndexPath::forRow(0, 0), ui::IndexPath::forRow(1, 0) }, ui::TableViewRowAnimation::Fade);
    table->endUpdates();
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    // Old row 2 becomes row 1 after the deletion and row 3 after the two insertions. By the same
    // shift, the selected old row 3 becomes row 4.
    EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath::forRow(3, 0)), secondRow);
    EXPECT_EQ(table->indexPathForSelectedRow(), ui::IndexPath::forRow(4, 0));

    // Sections: deleting the first moves the second up.
    controller->counts = { 2 };
    // Counts {2} match the former section 1. Deleting section 0 also drops the selection that was
    // in it.
    table->deleteSections({ 0 }, ui::TableViewRowAnimation::Fade);
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_FALSE(table->indexPathForSelectedRow());
    // The moved cell keeps its old label "Row 1.1", which shows the table moved it rather than
    // asking for it again. A new request would label it "Row 0.1".
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0))), "Row 1.1");
}

TEST_F(TableViewTest, ReloadAsksAgainAndClearsTheSelection)
{
    auto controller = show({ 2 });
    auto table = controller->tableView();
    table->selectRowAtIndexPath(ui::IndexPath::forRow(1, 0), false, ui::TableViewScrollPosition::None);
    controller->counts = { 1 };
    // reloadData asks the data source again from scratch, so the shrunken count takes effect and
    // the old row 1 no longer exists.
    table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->visibleCells().size(), 1u);
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST(TableViewCellTest, LayoutLeavesRoomForTheAccessoryImageAndEditing)
{
    // The fixed-advance measurer stays installed while `measurer` lives, so label frames do not
    // depend on the system's fonts.
    gfx::ScopedTextMeasurer measurer(std::make_shared<gfx::FixedAdvanceTextMeasurer>());
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Subtitle, "Cell");
    cell->setFrame({ 0, 0, 320, 44 });
    cell->textLabel()->setText("Title");
    cell->detailTextLabel()->setText("Detail");
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->contentView()->frame(), gfx::Rect(0, 0, 320, 44));
    // With no accessory the text has a 10-point margin on each side: 320 - 20 = 300.
    EXPECT_EQ(cell->textLabel()->frame().minX(), 10);
    EXPECT_EQ(cell->textLabel()->frame().width(), 300);
    EXPECT_LT(cell->textLabel()->frame().maxY(), cell->detailTextLabel()->frame().maxY());

    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    cell->layoutIfNeeded();
    // The disclosure indicator narrows the content view to 290.
    EXPECT_EQ(cell->contentView()->frame().width(), 290);

    auto accessory = ui::View::create({ 0, 0, 94, 27 });
    cell->setAccessoryView(accessory);
    cell->layoutIfNeeded();
    // A custom accessory sits 10 points in from the right edge, at x 216.
    EXPECT_EQ(accessory->frame(), gfx::Rect(320 - 10 - 94, 9, 94, 27));
    // The content view leaves room for the accessory plus 20 points: 320 - 94 - 20 = 206.
    EXPECT_EQ(cell->contentView()->frame().width(), 320 - 94 - 20);

    cell->imageView()->setImage(gfx::ImageContext::create({ 80, 80 }, false, 1)->image());
    // A layout is requested explicitly before the next pass, so the new image is placed.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    // The 80-by-80 image is shown in a 44-point square at the left, and the text starts 10 points
    // past it at x 54.
    EXPECT_EQ(cell->imageView()->frame(), gfx::Rect(0, 0, 44, 44));
    EXPECT_EQ(cell->textLabel()->frame().minX(), 54);

    // A selected cell shows its labels highlighted unless it has no selection style.
    cell->setSelected(true);
    EXPECT_TRUE(cell->textLabel()->isHighlighted());
    // With selection style None, even a highlighted cell leaves its labels unhighlighted.
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setHighlighted(true);
    EXPECT_FALSE(cell->textLabel()->isHighlighted());
}

TEST(TableViewCellTest, PressTextsJoinLabelsLaidSideBySide)
{
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "Cell");
    cell->textLabel()->setText("plain");
    auto parts = ui::View::create({ 0, 0, 200, 20 });
    // Three labels at x 0, 50 and 60 are read left to right as one joined text. The label's own
    // text still counts as a separate press text.
    for (auto [text, x] : { std::pair { "Jean", 0.0 }, { " ", 50.0 }, { "Dupont", 60.0 } }) {
        auto label = ui::Label::create({ x, 0, 40, 20 });
        label->setText(text);
        parts->addSubview(label);
    }
    cell->textLabel()->addSubview(parts);
    auto texts = cell->pressTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Jean Dupont"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "plain"), texts.end());
}

}
}
