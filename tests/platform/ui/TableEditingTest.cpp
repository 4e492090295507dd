/*
 * Drives a table through touches sent to its window and checks what the data source and delegate
 * were told, which cells remain and where the content stands. Tests first fill the shared rows
 * object, then call attach, which hands it to the table and lays it out; only then do swipes and
 * taps find rows to hit. Deleting runs in a circle: a touch brings up the confirmation, a tap on
 * it makes the table call the source, and the source drops the row and tells the table to remove
 * it. The event log keeps the order of these calls, so a test can compare it whole.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewIndex.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

// Sections of titled rows; deletions and editing messages are logged.
class EditingLetters : public UITableViewDataSource, public UITableViewDelegate {
public:
    // Either empty, for a table without headers or index, or one key per section in the same order
    // as sections, since headers look keys up by section number.
    std::vector<std::string> keys;
    std::vector<std::vector<std::string>> sections;
    std::vector<std::string> events;
    long numberOfSectionsInTableView(UITableView&) override { return long(sections.size()); }
    long numberOfRowsInSection(UITableView&, long section) override { return long(sections[size_t(section)].size()); }
    // The title is set on each call, as a reused cell still carries the text of the row it showed
    // before.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        cell->textLabel()->setText(title(path));
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(UITableView&, long section) override {
        return keys.empty() ? std::nullopt : std::optional(keys[size_t(section)]);
    }
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override { return keys; }
    // The title alone decides: a row called "locked" refuses editing wherever it stands.
    bool canEditRowAtIndexPath(UITableView&, const NSIndexPath& path) override { return title(path) != "locked"; }
    bool commitsEditing() const override { return true; }
    // The order matters: the title is logged while the path still names the row, and the row
    // leaves the source before the table is told, so that the table finds the new row count when
    // it asks.
    void commitEditingStyle(UITableView& table, UITableViewCellEditingStyle, const NSIndexPath& path) override {
        events.push_back("delete " + title(path));
        sections[size_t(path.section)].erase(sections[size_t(path.section)].begin() + path.row);
        table.deleteRowsAtIndexPaths({path}, UITableViewRowAnimation::Fade);
    }
    void willBeginEditingRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        events.push_back("willBeginEditing " + title(path));
    }
    // Logs numbers instead of the title, so nothing is looked up in sections and the path need not
    // name an existing row.
    void didEndEditingRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        events.push_back("didEndEditing " + std::to_string(path.section) + "." + std::to_string(path.row));
    }
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) override { events.push_back("select " + title(path)); }
    std::string title(const NSIndexPath& path) const { return sections[size_t(path.section)][size_t(path.row)]; }
};

class TableEditingTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480));
        window->addSubview(table);
    }
    // Sections, keys or another rows object must be in place before this call, because the layout
    // at its end already asks the source for its rows.
    void attach() {
        table->setDataSource(rows);
        table->setTableDelegate(rows);
        table->layoutIfNeeded();
    }
    // A finger moving across the row's middle by dx points.
    void swipe(const NSIndexPath& path, double dx) {
        // Touches are given in window coordinates, so the row's rectangle is converted from the
        // table's. The start leaves room for the move: with dx = -120 the finger goes from 250
        // through 220, 190 and 160 to 130, inside the 320 points of the window.
        CGRect r = table->convertRectToView(table->rectForRowAtIndexPath(path), window.get());
        CGPoint from{dx < 0 ? 250.0 : 60.0, CGRectGetMidY(r)};
        auto touch = window->touchDown(from);
        for (int i = 1; i <= 4; ++i) {
            advance(0.02);
            window->touchMove(touch, {from.x + dx * i / 4, from.y + 2});
        }
        window->touchUp(touch);
        table->layoutIfNeeded();
    }
    // The row must have a cell on screen with its confirmation showing, otherwise there is no
    // button to aim at.
    CGPoint confirmButtonCentre(const NSIndexPath& path) {
        auto cell = table->cellForRowAtIndexPath(path);
        CGRect r = cell->convertRectToView(cell->deleteConfirmationRect(), window.get());
        return {CGRectGetMidX(r), CGRectGetMidY(r)};
    }
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (auto& cell : table->visibleCells()) out.push_back(cell->textLabel()->text());
        return out;
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<EditingLetters> rows = std::make_shared<EditingLetters>();
};

TEST_F(TableEditingTest, SwipeShowsTheConfirmationWhichDeletesOrGoesAway) {
    rows->sections = {{"apples", "locked", "pears", "plums"}};
    attach();
    struct Case {
        const char* name;
        double dx;
        long row;
        bool confirms;
    } cases[] = {
        {"a swipe to the left", -120, 0, true},
        {"a swipe to the right", 120, 2, true},
        {"a short move", -20, 0, false},
        {"a row that cannot be edited", -120, 1, false},
    };
    for (const auto& c : cases) {
        swipe({0, c.row}, c.dx);
        EXPECT_EQ(table->indexPathForDeleteConfirmation().has_value(), c.confirms) << c.name;
        // Each case starts without a confirmation, so one left by the case before cannot pass for
        // its own.
        table->hideDeleteConfirmation();
    }
    // Row 0 was swiped and also moved by a mere 20 points; neither may count as a tap.
    EXPECT_TRUE(std::find(rows->events.begin(), rows->events.end(), "select apples") == rows->events.end());

    // The confirmation replaces nothing until touched: a touch elsewhere only hides it.
    rows->events.clear();
    swipe({0, 2}, -120);
    auto cell = table->cellForRowAtIndexPath({0, 2});
    EXPECT_TRUE(cell->showingDeleteConfirmation());
    EXPECT_FALSE(cell->deleteConfirmationButton()->isHidden());
    EXPECT_LE(CGRectGetMaxX(cell->contentView()->frame()), CGRectGetMinX(cell->deleteConfirmationRect()));
    // The point lies in the first row, "apples", yet the log below holds no selection: the touch
    // is used up by hiding the confirmation.
    window->tap({100, 22});
    EXPECT_FALSE(table->indexPathForDeleteConfirmation());
    EXPECT_EQ(rows->events, (std::vector<std::string>{"willBeginEditing pears", "didEndEditing 0.2"}));

    rows->events.clear();
    swipe({0, 2}, -120);
    // Editing ends before the deletion is committed, so path 0.2 still names "pears" in both
    // messages.
    window->tap(confirmButtonCentre({0, 2}));
    table->layoutIfNeeded();
    EXPECT_EQ(rows->events, (std::vector<std::string>{"willBeginEditing pears", "didEndEditing 0.2", "delete pears"}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"apples", "locked", "plums"}));
    // Row 2 is now "plums", which moved up and must not inherit the confirmation of the deleted
    // row.
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 2})->showingDeleteConfirmation());
}

// Rows of a list whose source deletes nothing are editable by default, yet a swipe must not offer a delete
// button that would do nothing.
TEST_F(TableEditingTest, ASwipeOffersNoDeleteWhereTheSourceDeletesNothing) {
    // Only commitsEditing differs; canEditRowAtIndexPath still answers true for both rows, so the
    // missing confirmation can come from nothing else.
    struct LettersNobodyDeletes : EditingLetters {
        bool commitsEditing() const override { return false; }
    };
    rows = std::make_shared<LettersNobodyDeletes>();
    rows->sections = {{"apples", "pears"}};
    attach();
    swipe({0, 0}, -120);
    EXPECT_FALSE(table->indexPathForDeleteConfirmation());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0})->showingDeleteConfirmation());
    EXPECT_TRUE(rows->events.empty());
}

TEST_F(TableEditingTest, EditingControlAsksForConfirmationBeforeDeleting) {
    rows->sections = {{"apples", "pears"}};
    attach();
    table->setEditing(true);
    table->layoutIfNeeded();
    window->tap({19, 44 + 22});  // the red minus of "pears"
    ASSERT_EQ(table->indexPathForDeleteConfirmation(), (NSIndexPath{0, 1}));
    EXPECT_TRUE(rows->events.empty());
    window->tap({19, 44 + 22});  // the minus again: no deletion
    EXPECT_FALSE(table->indexPathForDeleteConfirmation());
    window->tap({19, 44 + 22});
    window->tap(confirmButtonCentre({0, 1}));
    // Unlike a swipe, the editing control sends no begin or end message for the row, so the
    // deletion stands alone in the log.
    EXPECT_EQ(rows->events, (std::vector<std::string>{"delete pears"}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"apples"}));
}

TEST_F(TableEditingTest, SectionIndexStripScrollsToTheTouchedSection) {
    rows->keys = {"A", "B", "C", "D"};
    for (const auto& key : rows->keys) {
        std::vector<std::string> section;
        // Six rows in each of four sections make 24 rows, at 44 points 1056 without headers, well
        // over the 480 visible, so the table has to scroll.
        for (int i = 0; i < 6; ++i) section.push_back(key + std::to_string(i));
        rows->sections.push_back(section);
    }
    attach();
    auto index = table->sectionIndexView();
    ASSERT_TRUE(index);
    EXPECT_EQ(index->titles(), rows->keys);
    EXPECT_EQ(index->frame(), CGRectMake(320 - UITableViewIndex::kWidth, 0, UITableViewIndex::kWidth, 480));
    EXPECT_EQ(table->visibleCells().front()->frame().size.width, 320 - UITableViewIndex::kWidth);
    // Titles sit in the middle of the strip, one every kTitleHeight points.
    EXPECT_EQ(index->rectForTitleAtIndex(0).origin.y, 240 - 2 * UITableViewIndex::kTitleHeight);
    // Section 2 can reach the top because the twelve rows from there on fill 528 points. Section 3
    // has only 264 points of rows, too few for the window, so its jump stops at the largest
    // offset.
    struct Case {
        long title;
        double offset;
    } cases[] = {{2, table->rectForSection(2).origin.y}, {0, 0}, {3, table->maximumContentOffset().y}};
    for (const auto& c : cases) {
        // Converted anew for each case, since the strip's frame moves along with the content
        // offset while its place in the window stays the same.
        CGRect r = index->convertRectToView(index->rectForTitleAtIndex(c.title), window.get());
        window->tap({CGRectGetMidX(r), CGRectGetMidY(r)});
        EXPECT_EQ(table->contentOffset().y, c.offset) << "title " << c.title;
        table->layoutIfNeeded();
        // The strip stays put over the scrolled rows.
        EXPECT_EQ(index->frame().origin.y, table->contentOffset().y);
    }
    EXPECT_TRUE(rows->events.empty());  // touches on the strip select no row
}

TEST_F(TableEditingTest, PictureOfTheSwipedRowAndTheIndex) {
    // Chosen before the table is laid out, so that its text is measured with the font it is drawn
    // in.
    uitest::usePangoText();
    rows->keys = {"A", "B", "C", "D", "E", "F", "G", "H", "K", "L", "M", "P", "S", "W"};
    for (const auto& key : rows->keys) rows->sections.push_back({key + " store", key + " market"});
    attach();
    swipe({0, 1}, -120);
    advance(2);  // the drag's scroll indicator fades
    uitest::writePicture(*window, "table-swipe-delete-index");
}

}  // namespace
