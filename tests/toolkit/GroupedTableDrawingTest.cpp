/*
 * Checks the drawing and measuring of grouped table parts: cell backgrounds, section headers,
 * selection outlines and the disclosure chevron. Drawing is tested as text, by running a view's
 * drawRect() against a recording context and comparing the list of operations. Rows feeds a real
 * table, whose layout pass makes the cells and gives them their themed backgrounds, so a
 * configuration has to be loaded before show() is called. Header sizes come from a factory that
 * reads the titles through the table, and one test also writes a picture for a person to judge.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "ToolkitTestSupport.h"
#include "config/ThemeHelper.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/ZDRColoredSelectedBackgroundView.h"
#include "toolkit/ZDRDisclosureIndicatorView.h"
#include "toolkit/ZDRGroupedTableViewCellBackground.h"
#include "toolkit/ZDRGroupedTableViewHeaderFactory.h"

using namespace platform;

namespace {

// Sections of rows with optional titles; every cell gets the themed grouped background of the demo shop.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // `counts` and `titles` run in parallel, one entry for each section. They are indexed without
    // a range check, so both must have the same length.
    std::vector<long> counts;
    std::vector<std::optional<std::string>> titles;
    ZDRGroupedTableViewHeaderFactory headers;

    long numberOfSectionsInTableView(UITableView&) override { return static_cast<long>(counts.size()); }
    long numberOfRowsInSection(UITableView&, long section) override { return counts[static_cast<size_t>(section)]; }
    std::optional<std::string> titleForHeaderInSection(UITableView&, long section) override {
        return titles[static_cast<size_t>(section)];
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
        // Makes a new cell at every call and takes none from a reuse queue, so no state of an
        // earlier row can show up in a test.
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "row");
        cell->textLabel()->setText("Row " + std::to_string(path.row + 1));
        // An opaque label would cover the themed background behind it.
        cell->textLabel()->setBackgroundColor(UIColor::clearColor());
        // The background's position in its section depends on the path and on the table's row
        // count, so both are handed over.
        config::ThemeHelper::setCellBackgroundForCell(*cell, path, table, config::kScopeShop);
        return cell;
    }
    // Both header callbacks go to the factory, which in turn gets the title from
    // titleForHeaderInSection(). A section without a title gets height 0 and no view.
    std::optional<double> heightForHeaderInSection(UITableView& table, long section) override {
        return headers.heightForHeaderInSection(table, section);
    }
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& table, long section) override {
        return headers.viewForHeaderInSection(table, section);
    }
};

// Returns the operations of one direct drawRect() call over the whole bounds, without an update
// pass. The context lives on this function's stack, so it must be popped before the return, or the
// graphics stack would keep a dangling pointer.
std::vector<std::string> groupedDrawn(UIView& view) {
    RecordingContext context;
    UIGraphicsPushContext(&context);
    view.drawRect(view.bounds());
    UIGraphicsPopContext();
    return context.descriptions();
}

class GroupedTableDrawingTest : public toolkittest::ToolkitTest {
protected:
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<UITableView> table =
        std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), UITableViewStyle::Grouped);
    // Fills the data before the table is connected and reloaded, because the callbacks index into
    // it. The closing layout makes the cells, so tests can fetch them right away.
    void show(std::vector<long> counts, std::vector<std::optional<std::string>> titles) {
        rows->counts = std::move(counts);
        rows->titles = std::move(titles);
        table->setDataSource(rows);
        table->setTableDelegate(rows);
        table->reloadData();
        table->layoutIfNeeded();
    }
};

TEST_F(GroupedTableDrawingTest, PositionsInASection) {
    show({1, 2, 3}, {std::nullopt, std::nullopt, std::nullopt});
    // 1 stands for a row alone in its section, 2 for the first of several, 3 for one in between
    // and 4 for the last. Two rows thus give 2 and 4, with no 3.
    const std::vector<std::vector<int>> expected = {{1}, {2, 4}, {2, 3, 4}};
    for (long section = 0; section < 3; ++section)
        for (long row = 0; row < rows->counts[static_cast<size_t>(section)]; ++row)
            EXPECT_EQ(ZDRGroupedTableViewCellBackground::positionWithTableView(*table, {section, row}),
                      expected[static_cast<size_t>(section)][static_cast<size_t>(row)])
                << section << "/" << row;
}

TEST_F(GroupedTableDrawingTest, CellBackgroundFillsItsBoundsAndRedrawsOnlyOnChange) {
    auto background = ZDRGroupedTableViewCellBackground::initWithTableViewCellPosition(ZDRGroupedTableViewCellBackground::kMiddle);
    background->setFrame(CGRectMake(0, 0, 300, 44));
    // A middle cell has square corners and fills its bounds, so it can be opaque. The top position
    // at the end of the test cannot, since rounded corners leave part of the bounds unpainted.
    EXPECT_TRUE(background->isOpaque());
    EXPECT_EQ(background->cornerRadius(), 10);
    background->setFillColor(UIColor::colorWithRed(1, 1, 1, 1));
    background->setBorderWidth(2);
    // No border or separator colour has been set yet, and the expected list holds no stroke
    // although the border width is 2.
    EXPECT_EQ(groupedDrawn(*background), (std::vector<std::string>{"setLineWidth(2)", "setFillColor(" +
                                                            UIColor::colorWithRed(1, 1, 1, 1)->description() + ")",
                                                            "fillRect(0,0,300,44)"}));
    // Works off the redraws that the setters above asked for; without this pass needsDisplay()
    // would already be true before the equal colour is set.
    UIView::runUpdatePass();
    size_t draws = background->drawCount();
    // A new object with equal components, so the setter has to compare colours by value and not by
    // pointer.
    background->setFillColor(UIColor::colorWithRed(1, 1, 1, 1));  // the same colour: nothing to redraw
    EXPECT_FALSE(background->needsDisplay());
    background->setSeparatorColor(UIColor::redColor());
    EXPECT_TRUE(background->needsDisplay());
    UIView::runUpdatePass();
    EXPECT_EQ(background->drawCount(), draws + 1);
    background->setTableViewPosition(ZDRGroupedTableViewCellBackground::kTop);
    EXPECT_FALSE(background->isOpaque());
}

TEST_F(GroupedTableDrawingTest, ThemedCellsTakeTheConfiguredColoursAndPositions) {
    loadConfig("demoShop");
    show({1, 3}, {std::string("Delivery"), std::string("Payment")});
    // The last of the three rows in the second section, hence the bottom position below.
    auto cell = table->cellForRowAtIndexPath({1, 2});
    ASSERT_TRUE(cell);
    auto background = std::dynamic_pointer_cast<ZDRGroupedTableViewCellBackground>(cell->backgroundView());
    ASSERT_TRUE(background);
    EXPECT_EQ(background->position(), ZDRGroupedTableViewCellBackground::kBottom);
    EXPECT_TRUE(sameColor(background->fillColor(), UIColor::colorWithRed(1, 1, 1, 1)));
    // The configured radius replaces the default of 10.
    EXPECT_EQ(background->cornerRadius(), 8);
    auto selected = std::dynamic_pointer_cast<ZDRGroupedTableViewCellBackground>(cell->selectedBackgroundView());
    ASSERT_TRUE(selected);
    EXPECT_TRUE(sameColor(selected->fillColor(), UIColor::colorWithRed(0, 84 / 255.0, 147 / 255.0, 0.3)));
    EXPECT_TRUE(sameColor(cell->backgroundColor(), background->fillColor()));

    // A cell that shows no selection gets no selected background.
    auto plain = std::make_shared<UITableViewCell>();
    // Must be set before the background call, which reads the selection style to decide on a
    // selected background.
    plain->setSelectionStyle(UITableViewCellSelectionStyle::None);
    config::ThemeHelper::setCellBackgroundForCell(*plain, {0, 0}, *table, config::kScopeShop);
    EXPECT_TRUE(plain->backgroundView());
    // The cast gives null for a missing view and for one of another type, so this rules out only
    // the themed background.
    EXPECT_FALSE(std::dynamic_pointer_cast<ZDRGroupedTableViewCellBackground>(plain->selectedBackgroundView()));

    // The picture a person looks at: two sections with titles and themed grouped cells.
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 400));
    window->setBackgroundColor(UIColor::colorWithRed(0.9, 0.94, 0.98, 1));
    // Lets the window's colour show between the groups.
    table->setBackgroundColor(UIColor::clearColor());
    window->addSubview(table);
    // Selects the middle row of the second section, so that the picture also shows a selected
    // background.
    table->selectRowAtIndexPath({1, 1}, false, UITableViewScrollPosition::None);
    UIView::runUpdatePass();
    auto picture = window->snapshotImage(1);
    ASSERT_TRUE(picture);
    // Only the writing of the file is checked; the look of the picture is compared with nothing.
    EXPECT_TRUE(picture->writePNG(toolkittest::pictureDir() + "/grouped-table.png"));
}

TEST_F(GroupedTableDrawingTest, HeaderHeightsAndViews) {
    show({1, 1}, {std::string("Delivery address"), std::nullopt});
    ZDRGroupedTableViewHeaderFactory factory;
    // Phone insets 7 and 10 around one line of bold 17-point text (fixed metric: 1.25 × 17).
    EXPECT_DOUBLE_EQ(factory.heightForHeaderInSection(*table, 0), 7 + 17 * 1.25 + 10);
    EXPECT_EQ(factory.heightForHeaderInSection(*table, 1), 0);
    EXPECT_FALSE(factory.viewForHeaderInSection(*table, 1));

    auto view = factory.viewForHeaderInSection(*table, 0);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 320, 7 + 17 * 1.25 + 10));
    EXPECT_FALSE(view->isOpaque());
    ASSERT_EQ(view->subviews().size(), 1u);
    auto label = std::dynamic_pointer_cast<UILabel>(view->subviews()[0]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Delivery address");
    // Side insets of 19 leave 320 - 38 = 282 for the text. The label starts below the top inset
    // and is exactly one line high.
    EXPECT_EQ(label->frame(), CGRectMake(19, 7, 320 - 38, 17 * 1.25));
    // 0 means no limit on the lines, which lets a long title wrap.
    EXPECT_EQ(label->numberOfLines(), 0);

    // Wrapped titles grow the header; a scrolled table still places the title inside its header.
    rows->titles[0] = std::string(60, 'x');
    // The table is not reloaded after the change of title, so the factory has to read the title
    // afresh.
    table->setContentOffset({0, 120});
    double height = factory.heightForHeaderInSection(*table, 0);
    // One line would give 38.25, and the limit here is 49.5, so the title must have wrapped. The
    // 60 letters hold no space, so the break falls inside the word.
    EXPECT_GT(height, 7 + 2 * 17 * 1.25);
    auto wrapped = factory.viewForHeaderInSection(*table, 0);
    // The label's origin is relative to the header, so the scroll offset of 120 must not enter
    // into it.
    EXPECT_EQ(wrapped->subviews()[0]->frame().origin.y, 7);

    useTablet();
    ZDRGroupedTableViewHeaderFactory tablet;
    // In the order top, left, bottom, right. The factory is made after the switch to the tablet,
    // and the wider sides replace the phone's 19.
    EXPECT_EQ(tablet.insets(), UIEdgeInsetsMake(6, 54, 9, 54));
}

TEST_F(GroupedTableDrawingTest, SelectedBackgroundOutlines) {
    auto outline = [](int32_t position) {
        ZDRColoredSelectedBackgroundView view(UIColor::redColor(), position);
        view.setFrame(CGRectMake(0, 0, 100, 44));
        return groupedDrawn(view);
    };
    auto middle = outline(ZDRColoredSelectedBackgroundView::kMiddle);
    // Skips the four set-up operations, so that only the path is compared.
    std::vector<std::string> path(middle.begin() + 4, middle.end());
    // The coordinates lie on half points, where a line one point wide fills whole points. The
    // upper edge at -0.5 falls outside the bounds, while the lower one at 43.5 lies just inside.
    EXPECT_EQ(path, (std::vector<std::string>{"moveToPoint(0.5,-0.5)", "addLineToPoint(99.5,-0.5)",
                                              "addLineToPoint(99.5,43.5)", "addLineToPoint(0.5,43.5)", "closePath()",
                                              "drawPath(3)"}));

    auto top = outline(ZDRColoredSelectedBackgroundView::kTop);
    char arc[96];
    // Centre (10.5, 10.5) and radius 10, from the left point (0.5, 10.5) to the upper one (10.5,
    // 0.5). The angles are printed with %g to match the recorded text, as in 3.14159.
    std::snprintf(arc, sizeof arc, "addArc(10.5,10.5,10,%g,%g,0)", M_PI, 3 * M_PI / 2);
    EXPECT_EQ(std::vector<std::string>(top.begin() + 4, top.begin() + 7),
              (std::vector<std::string>{"moveToPoint(0.5,43.5)", "addLineToPoint(0.5,10.5)", arc}));
    EXPECT_EQ(top.back(), "drawPath(3)");

    auto single = outline(ZDRColoredSelectedBackgroundView::kSingle);
    // rfind() with position 0 can match only at the start, so it works as a prefix test. A single
    // row rounds four corners, a bottom row two.
    EXPECT_EQ(std::count_if(single.begin(), single.end(), [](const std::string& op) { return op.rfind("addArc", 0) == 0; }),
              4);
    auto bottom = outline(ZDRColoredSelectedBackgroundView::kBottom);
    EXPECT_EQ(std::count_if(bottom.begin(), bottom.end(), [](const std::string& op) { return op.rfind("addArc", 0) == 0; }),
              2);
    // An unknown position draws nothing at all, not even the set-up operations.
    EXPECT_TRUE(outline(7).empty());

    // The arguments after the colour are the row and the row count: row 0 of 1 is single, row 1 of
    // 3 is in the middle and row 2 of 3 is at the bottom. A null colour is accepted here.
    EXPECT_EQ(ZDRColoredSelectedBackgroundView::initWithCellBackgroundColor(nullptr, 0, 1)->position(),
              ZDRColoredSelectedBackgroundView::kSingle);
    EXPECT_EQ(ZDRColoredSelectedBackgroundView::initWithCellBackgroundColor(nullptr, 1, 3)->position(),
              ZDRColoredSelectedBackgroundView::kMiddle);
    EXPECT_EQ(ZDRColoredSelectedBackgroundView::initWithCellBackgroundColor(nullptr, 2, 3)->position(),
              ZDRColoredSelectedBackgroundView::kBottom);
}

TEST_F(GroupedTableDrawingTest, DisclosureChevron) {
    auto chevron = ZDRDisclosureIndicatorView::initWithIndicatorColor(UIColor::grayColor());
    EXPECT_EQ(chevron->frame(), CGRectMake(0, 0, 15, 15));
    auto ops = groupedDrawn(*chevron);
    std::vector<std::string> path(ops.end() - 4, ops.end());
    // The tip (12, 7.5) lies at half the height of 15, and both arms run 4.5 back and 4.5 up or
    // down. There is no closePath(), so the shape stays an open angle.
    EXPECT_EQ(path, (std::vector<std::string>{"moveToPoint(7.5,3)", "addLineToPoint(12,7.5)", "addLineToPoint(7.5,12)",
                                              "drawPath(2)"}));
}

}  // namespace
