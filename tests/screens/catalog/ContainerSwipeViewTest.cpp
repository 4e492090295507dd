// The paged grid container: pages of the indicator by orientation (4 tiles upright, 3 across), tiles filling a
// column top to bottom and the columns beyond the width on the next page, one shelf per row behind the paging
// scroll view, paging from the indicator and from a swipe, and the mended edges: any number of tiles is counted
// whole, and a page with room for no column or row places nothing.
#include "platform/ui/UIApplication.h"
#include "screens/ScreensTestSupport.h"
#include "screens/catalog/ContainerSwipeView.h"
#include <cmath>

using namespace platform;

namespace {

class SwipeGridView : public UIView {
public:
    std::string className() const override { return "DepartmentGridView"; }
};
class SwipeShelfImageView : public UIView {
public:
    using UIView::UIView;
    std::string className() const override { return "ShelfImageView"; }
};
class Shelves : public ContainerShelfSource {
public:
    bool isImageAvailable() override { return true; }
    double shelfOffset() override { return 7; }
    std::shared_ptr<UIView> shelf() override { return std::make_shared<SwipeShelfImageView>(CGRectMake(0, 0, 320, 20)); }
};

class ContainerSwipeViewTest : public screenstest::ScreensTest {
protected:
    void TearDown() override {
        ContainerShelfSource::setCurrent(nullptr);
        UIApplication::shared().setStatusBarOrientation(UIInterfaceOrientation::Portrait);
        ScreensTest::TearDown();
    }
    // Tiles of the size with no margins.
    void configureTiles(double width, double height) {
        auto f = [](const char* name, double v) {
            return "<float name=\"" + std::string(name) + "\" value=\"" + std::to_string(v) + "\"/>";
        };
        loadBody("<catalog>" + f("containerViewWidth", width) + f("containerViewHeight", height) + "</catalog>");
    }
    static std::vector<std::shared_ptr<UIView>> addTiles(ContainerSwipeView& view, int count) {
        std::vector<std::shared_ptr<UIView>> tiles;
        for (int i = 0; i < count; ++i) {
            tiles.push_back(std::make_shared<SwipeGridView>());
            view.insertChildview(tiles.back(), long(view.childViews().size()));
        }
        return tiles;
    }
    static void layout(ContainerSwipeView& view) {
        view.setNeedsLayout();
        view.layoutIfNeeded();
    }
};

TEST_F(ContainerSwipeViewTest, TheIndicatorCountsFourTilesAPageUprightAndThreeAcross) {
    struct Case {
        UIInterfaceOrientation orientation;
        int tiles;
        long pages;
    };
    const Case cases[] = {
        {UIInterfaceOrientation::Portrait, 7, 2},       {UIInterfaceOrientation::LandscapeLeft, 7, 3},
        {UIInterfaceOrientation::PortraitUpsideDown, 8, 2}, {UIInterfaceOrientation::LandscapeRight, 9, 3},
        {UIInterfaceOrientation::Portrait, 0, 0},        {UIInterfaceOrientation::Portrait, 1, 1},
        {UIInterfaceOrientation::Portrait, 300, 75},     {UIInterfaceOrientation::LandscapeLeft, 300, 100},
    };
    configureTiles(100, 100);
    for (const auto& c : cases) {
        UIApplication::shared().setStatusBarOrientation(c.orientation);
        auto view = std::make_shared<ContainerSwipeView>(CGRectMake(0, 0, 320, 480));
        addTiles(*view, c.tiles);
        layout(*view);
        EXPECT_EQ(view->totalPages(), c.pages) << c.tiles << " tiles, orientation " << int(c.orientation);
        EXPECT_EQ(view->pageControl()->numberOfPages(), c.pages);
        EXPECT_EQ(view->numberOfLayoutedSubviews(), c.tiles);  // whole, also above 255
    }
}

TEST_F(ContainerSwipeViewTest, TilesFillAColumnTopToBottomAndFurtherColumnsLieOnTheNextPage) {
    // 250 × 250 with tiles of 100 × 100: room for 2 columns (gap 50 / 3) and 2 rows (250 − 50 − 200 = 0 left).
    configureTiles(100, 100);
    auto view = std::make_shared<ContainerSwipeView>(CGRectMake(0, 0, 250, 250));
    auto tiles = addTiles(*view, 5);
    layout(*view);
    EXPECT_EQ(view->rows(), 2);
    EXPECT_EQ(view->columns(), 2);
    double k = 50.0 / 3;
    const CGPoint expected[] = {
        {std::ceil(k), 0}, {std::ceil(k), 100}, {std::ceil(100 + 2 * k), 0}, {std::ceil(100 + 2 * k), 100},
        {std::ceil(200 + 3 * k), 0},  // the third column: past the width, on page 2
    };
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i]->frame().origin, expected[i]) << i;
        EXPECT_EQ(tiles[i]->tag(), long(i));
    }
    EXPECT_EQ(view->scrollView()->contentSize(), (CGSize{500, 250}));
    EXPECT_EQ(view->pageControl()->frame(), CGRectMake(0, 200, 250, 50));
}

TEST_F(ContainerSwipeViewTest, APageWithRoomForNoColumnOrRowPlacesNothing) {
    struct Case {
        const char* name;
        double tileWidth, tileHeight;
    };
    const Case cases[] = {{"tiles wider than the page", 400, 100},
                          {"tiles taller than the page", 100, 400},
                          {"no tile size configured", 0, 0}};
    for (const auto& c : cases) {
        configureTiles(c.tileWidth, c.tileHeight);
        auto view = std::make_shared<ContainerSwipeView>(CGRectMake(0, 0, 320, 300));
        auto tiles = addTiles(*view, 3);
        layout(*view);
        EXPECT_TRUE(view->rows() == 0 || view->columns() == 0) << c.name;
        for (const auto& tile : tiles) EXPECT_EQ(tile->frame(), CGRectZero) << c.name;
        EXPECT_EQ(view->scrollView()->contentSize(), (CGSize{320, 300})) << c.name;  // one page
        EXPECT_EQ(view->totalPages(), 1) << c.name;
    }
}

TEST_F(ContainerSwipeViewTest, OneShelfPerRowLiesBehindThePagingScrollView) {
    ContainerShelfSource::setCurrent(std::make_shared<Shelves>());
    configureTiles(100, 100);
    auto view = std::make_shared<ContainerSwipeView>(CGRectMake(0, 0, 250, 250));
    auto screen = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    screen->addSubview(view);  // the container's own subviews know it once it is in the tree
    addTiles(*view, 7);
    layout(*view);
    std::vector<std::shared_ptr<UIView>> shelves;
    for (const auto& v : view->subviews())
        if (v->className() == "ShelfImageView") shelves.push_back(v);
    ASSERT_EQ(shelves.size(), 2u);
    EXPECT_DOUBLE_EQ(shelves[0]->frame().origin.y, 7);
    EXPECT_DOUBLE_EQ(shelves[1]->frame().origin.y, 107);
    const auto& order = view->subviews();
    EXPECT_EQ(order[order.size() - 2], view->scrollView());
    EXPECT_EQ(order.back(), view->pageControl());
    layout(*view);  // nothing changed: no new shelves
    long count = 0;
    for (const auto& v : view->subviews()) count += v->className() == "ShelfImageView";
    EXPECT_EQ(count, 2);
}

TEST_F(ContainerSwipeViewTest, TheIndicatorScrollsToItsPageAndASwipePastHalfAPageAdvancesIt) {
    configureTiles(100, 100);
    auto view = std::make_shared<ContainerSwipeView>(CGRectMake(0, 0, 320, 480));
    addTiles(*view, 9);  // 3 pages upright
    layout(*view);
    view->pageControl()->setCurrentPage(2);
    view->pageChanged();
    advance(1);
    EXPECT_DOUBLE_EQ(view->scrollView()->contentOffset().x, 640);
    view->pageControl()->setCurrentPage(7);  // no such page: stays
    view->pageChanged();
    advance(1);
    EXPECT_DOUBLE_EQ(view->scrollView()->contentOffset().x, 640);

    view->scrollViewWillBeginDragging();
    view->scrollView()->setContentOffset({161, 0});  // past half of the first page
    EXPECT_EQ(view->pageControl()->currentPage(), 1);
    view->scrollView()->setContentOffset({150, 0});
    EXPECT_EQ(view->pageControl()->currentPage(), 0);
    view->scrollViewDidEndDecelerating();
    view->scrollView()->setContentOffset({500, 0});  // not dragged: the indicator stays
    EXPECT_EQ(view->pageControl()->currentPage(), 0);
}

}  // namespace
