#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "PageShellTestSupport.h"
#include "config/ConfigHost.h"
#include "config/ViewHost.h"
#include "config/ZDRConfiguredBar.h"
#include "config/ZDRShopConfig.h"
#include "platform/Bundle.h"
#include "platform/MainLoop.h"
#include "platform/ui/ControllerTestSupport.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScreen.h"
#include "shell/ScrollViewControllerIPad.h"
#include "shell/ZDRConfiguredBarViewController.h"
#include "support/TempDir.h"

using namespace pageshelltest;
using platform::CGRectMake;

namespace {

class ShellViewHost : public config::ConfigHost, public config::ViewHost {
public:
    std::optional<std::string> localUserShopConfig() override { return std::string("shell"); }
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return nullptr; }
    std::string syncMessageFromError(const platform::Error*) override { return {}; }
    std::shared_ptr<const config::ZDRShopConfig> shopConfig() override { return config; }
    std::shared_ptr<const config::ZDRShopConfig> config;
};

// A department tile of the root grid, as the shell sees one.
class TestTile : public platform::UIView, public DepartmentGridTileIPad {
public:
    using platform::UIView::UIView;
};

// The root grid of the test: a tile per child department of the root.
class TestGrid : public platform::UIViewController, public DepartmentGridPageIPad {
public:
    std::vector<uint32_t> childrenIds() const override { return {5, 10}; }
    std::shared_ptr<platform::UIView> departmentViewForIndex(size_t index) override {
        return index < tiles.size() ? tiles[index] : nullptr;
    }
    void loadView() override {
        auto v = std::make_shared<platform::UIView>(CGRectMake(0, 0, 768, 960));
        v->setBackgroundColor(platform::UIColor::colorWithRed(0.2, 0.25, 0.3));
        for (size_t i = 0; i < 2; ++i) {
            auto tile = std::make_shared<TestTile>(CGRectMake(80 + 320.0 * double(i), 120, 280, 200));
            tile->setBackgroundColor(i == 0 ? platform::UIColor::colorWithRed(0.8, 0.5, 0.2)
                                            : platform::UIColor::colorWithRed(0.3, 0.6, 0.8));
            v->addSubview(tile);
            tiles.push_back(tile);
        }
        setView(v);
    }
    std::vector<std::shared_ptr<platform::UIView>> tiles;
};

class PageShellTest : public uitest::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        useTablet();
        platform::Bundle::setMainBundlePath(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo");
        config::ViewHost::setCurrent(host);
        makeShell("<string name=\"navBarButtonStyle\" value=\"yq\"/>"
                  "<color name=\"navBarTextColor\" red=\"255\" green=\"255\" blue=\"255\"/>"
                  "<color name=\"scrollViewBackground\" red=\"40\" green=\"40\" blue=\"40\"/>");
        window->setRootViewController(owner);
        settle();
    }
    // The shop configuration of the bar's list and the entries given, and a bar controller with its shell over it
    // (not yet in the window).
    void makeShell(const std::string& entries) {
        std::ofstream(std::filesystem::path(dir.path()) / "shell.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop><body>"
               "<string name=\"navBarShop\" value=\"home,shop,spacer,catalog_title,spacer,basket\"/>"
            << entries << "<info><string name=\"URLscheme\" value=\"shop\"/></info></body></shop>\n";
        std::string path = dir.path();
        host->config = std::make_shared<config::ZDRShopConfig>(host, [path](const std::string& f) -> std::optional<std::string> {
            auto p = std::filesystem::path(path) / f;
            if (!std::filesystem::exists(p)) return std::nullopt;
            return p.string();
        });
        owner = std::make_shared<ZDRConfiguredBarViewController>();
        owner->initWithNavigatorURL("shop://shopNavBar", {});
        owner->scrollViewController()->setRootDepartmentId([] { return std::optional<uint32_t>(1); });
    }
    void TearDown() override {
        ControllerTest::TearDown();
        config::ViewHost::setCurrent({});
        platform::Bundle::setMainBundlePath("");
    }
    // Hands the department answers over and lets the zoom end.
    void settleAll() {
        for (int i = 0; i < 5; ++i) turn();
        settle();
    }
    std::shared_ptr<TestPage> pageOf(uint32_t id, double r, double g, double b) {
        auto page = std::make_shared<TestPage>(id);
        page->color = platform::UIColor::colorWithRed(r, g, b);
        return page;
    }
    // The catalogue title in the bar (none when the bar has no title button).
    std::optional<std::string> barTitle() {
        auto title = owner->navBar()->itemWithName("catalog_title");
        auto button = title ? std::dynamic_pointer_cast<platform::UIButton>(title->contentView()) : nullptr;
        if (!button) return std::nullopt;
        return button->titleForState(platform::UIControlStateNormal);
    }
    void write(const std::string& name) {
        window->layoutIfNeeded();
        turn();
        auto picture = window->snapshotImage(1);
        ASSERT_TRUE(picture);
        auto dirPath = std::filesystem::path(SHOPCLIENT_BINARY_DIR) / "pictures" / "shell";
        std::filesystem::create_directories(dirPath);
        EXPECT_TRUE(picture->writePNG((dirPath / name).string()));
    }

    testsupport::TempDir dir{"shopclient-pageshell"};
    std::shared_ptr<ShellViewHost> host = std::make_shared<ShellViewHost>();
    std::shared_ptr<ZDRConfiguredBarViewController> owner;
    FakeCatalogueSource source;
};

// The page shell on the tablet: the root grid, a department zoomed in from its tile, two more pages appended,
// then a swipe to the right brings the first two pages back into view. Drawn to "page-shell-before-swipe.png" and
// "page-shell-after-swipe.png" under pictures/shell.
TEST_F(PageShellTest, SwipesBetweenPagesOfATestScreen) {
    // Real text measuring, so that the bar's title is as wide as its drawn text in the picture.
    platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango());
    auto grid = std::make_shared<TestGrid>();
    owner->pushViewController(grid, false);
    settleAll();
    auto shell = owner->scrollViewController();
    ASSERT_EQ(owner->viewControllers().size(), 1u);
    EXPECT_EQ(owner->topViewController(), shell);
    ASSERT_TRUE(shell->rebuilder());
    source.install(*shell->rebuilder());
    write("page-shell-grid.png");

    owner->pushViewController(pageOf(10, 0.95, 0.85, 0.6), true);
    settleAll();
    EXPECT_FALSE(shell->showingBaseView());
    // The zoom started at the tile of department 10.
    EXPECT_EQ(shell->topView()->lastDepartmentView(), grid->tiles[1]);
    owner->pushViewController(pageOf(20, 0.7, 0.9, 0.7), true);
    settleAll();
    owner->pushViewController(pageOf(30, 0.7, 0.8, 0.95), true);
    settleAll();
    // The stack holds only the shell; the screens are its pages.
    EXPECT_EQ(owner->viewControllers().size(), 1u);
    EXPECT_EQ(idsOf(*shell->scrollView()->viewControllers()), (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_TRUE(source.everyPageOnMainThread);
    const double pageWidth = shell->scrollView()->pageWidth();
    EXPECT_EQ(pageWidth, 384);
    EXPECT_EQ(shell->scrollView()->scrollView()->contentOffset().x, pageWidth);  // pages 20 and 30
    EXPECT_EQ(shell->pageControl()->numberOfPages(), 3u);
    // The bar shows the first page's title.
    EXPECT_EQ(barTitle(), "Department 10");
    write("page-shell-before-swipe.png");

    // A finger drags the row to the right: the first page comes back.
    auto touch = window->touchDown({200, 500});
    for (int step = 1; step <= 10; ++step) {
        advance(0.05);
        window->touchMove(touch, {200 + 30.0 * step, 500});
    }
    window->touchUp(touch);
    settleAll();
    EXPECT_EQ(shell->scrollView()->scrollView()->contentOffset().x, 0);
    EXPECT_EQ(shell->scrollView()->currentPage(), 0u);
    EXPECT_FLOAT_EQ(shell->pageControl()->scrollPercentage(), 0);
    write("page-shell-after-swipe.png");

    // The catalogue title goes to the first page; opening the root department zooms back to the grid.
    owner->pushViewController(std::make_shared<TestPage>(1), true);
    settleAll();
    EXPECT_TRUE(shell->showingBaseView());
    EXPECT_FALSE(shell->scrollView()->hasTableViewController());
    EXPECT_TRUE(shell->swipeNavigationView()->isHidden());
}

// A turned device keeps the pair of pages in sight: the row moves to the left page's origin at the turned page
// width, also when the row was out of sight earlier and came back (the page it showed then is long past).
TEST_F(PageShellTest, ATurnKeepsThePairOfPagesInSight) {
    owner->pushViewController(std::make_shared<TestGrid>(), false);
    settleAll();
    auto shell = owner->scrollViewController();
    source.install(*shell->rebuilder());
    for (uint32_t id : {10u, 20u, 30u, 40u}) {
        auto page = pageOf(id, 1, 1, 1);
        if (id == 40) page->parent = 30;  // an article of department 30
        owner->pushViewController(page, true);
        settleAll();
    }
    auto row = shell->scrollView();
    ASSERT_EQ(idsOf(*row->viewControllers()), (std::vector<uint32_t>{10, 20, 30, 40}));
    // Away to another tab and back, then the first pair paged into sight.
    shell->viewWillDisappear(false);
    shell->viewWillAppear(false);
    settleAll();
    row->showFirstPageAnimated(false);
    settleAll();
    struct Turn {
        platform::UIInterfaceOrientation to;
        uint32_t page;  // paged to before the turn
        double pageWidth;
    } turns[] = {
        {platform::UIInterfaceOrientation::LandscapeLeft, 0, 512},
        {platform::UIInterfaceOrientation::Portrait, 0, 384},
        {platform::UIInterfaceOrientation::LandscapeRight, 2, 512},  // the last pair
        {platform::UIInterfaceOrientation::Portrait, 2, 384},
        {platform::UIInterfaceOrientation::LandscapeLeft, 1, 512},
    };
    for (const auto& turn : turns) {
        SCOPED_TRACE(int(turn.to) * 10 + int(turn.page));
        row->showOnLeftSide(turn.page, false);
        settleAll();
        ASSERT_TRUE(platform::UIApplication::shared().rotateInterface(turn.to));
        settleAll();
        EXPECT_EQ(row->pageWidth(), turn.pageWidth);
        EXPECT_EQ(row->scrollView()->contentOffset().x, turn.page * turn.pageWidth);
        EXPECT_EQ(row->currentPage(), turn.page);
        for (size_t i = 0; i < row->viewControllers()->size(); ++i)
            EXPECT_EQ((*row->viewControllers())[i]->view()->frame().origin.x, double(i) * turn.pageWidth) << i;
    }
}

// The demo bundle has no picture for the indicator's strip: the strip is dark enough for the white marks of the
// pages in view to be seen on it.
TEST_F(PageShellTest, TheMarksOfThePagesInViewStandOutOfTheirStrip) {
    owner->pushViewController(std::make_shared<TestGrid>(), false);
    settleAll();
    auto shell = owner->scrollViewController();
    ASSERT_FALSE(platform::UIImage::imageNamed("bottomBar"));
    const auto& strip = shell->pageControlBackground()->backgroundColor();
    ASSERT_TRUE(strip);
    EXPECT_FALSE(platform::barTextNeedsColour(shell->pageControl()->visiblePageColor(), strip));
}

// Departments that name each other as parents: the shell shows the two pages of the loop, the bar the first
// one's title, and loads nothing more. Drawn to "page-shell-parent-loop.png" under pictures/shell.
TEST_F(PageShellTest, ALoopOfParentsShowsThePagesBuilt) {
    platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango());
    owner->pushViewController(std::make_shared<TestGrid>(), false);
    settleAll();
    auto shell = owner->scrollViewController();
    source.install(*shell->rebuilder());
    shell->rebuilder()->setPageFactory([this](uint32_t id, RecordPtr<RDepartment>) -> std::shared_ptr<platform::UIViewController> {
        auto page = pageOf(id, 0.95, 0.85, 0.6);
        page->parent = 40;  // 41 names 40, which names 41
        return page;
    });
    auto opened = pageOf(40, 0.7, 0.8, 0.95);
    opened->parent = 41;
    owner->pushViewController(opened, true);
    settleAll();
    EXPECT_EQ(idsOf(*shell->scrollView()->viewControllers()), (std::vector<uint32_t>{41, 40}));
    EXPECT_EQ(source.loads, (std::vector<uint32_t>{41}));
    EXPECT_EQ(barTitle(), "Department 41");
    write("page-shell-parent-loop.png");
}

TEST_F(PageShellTest, ASecondOpeningDuringAZoomIsIgnored) {
    owner->pushViewController(std::make_shared<TestGrid>(), false);
    settleAll();
    auto shell = owner->scrollViewController();
    source.install(*shell->rebuilder());
    owner->pushViewController(pageOf(10, 1, 1, 1), true);
    for (int i = 0; i < 5; ++i) turn();
    ASSERT_TRUE(shell->animationInProgress());
    owner->pushViewController(pageOf(20, 1, 1, 1), true);
    settleAll();
    EXPECT_EQ(idsOf(*shell->scrollView()->viewControllers()), (std::vector<uint32_t>{10}));
    // After the rebuild the zoom target is the grid tile of the row's first department, found by its id.
    auto grid = std::dynamic_pointer_cast<TestGrid>(shell->baseViewController());
    EXPECT_EQ(shell->topView()->lastDepartmentView(), grid->tiles[1]);
}

// A department whose first row is a department not yet read: the row's entry opens when its record comes in,
// which is during the zoom, and the zoom ignores openings. Once the zoom ends the row is selected again, and its
// entry fills the second half.
TEST_F(PageShellTest, TheFirstEntryOpensBesideItsListOnceTheZoomEnds) {
    owner->pushViewController(std::make_shared<TestGrid>(), false);
    settleAll();
    auto shell = owner->scrollViewController();
    source.install(*shell->rebuilder());
    auto list = pageOf(10, 1, 1, 1);
    int touches = 0;
    bool openedDuringTheZoom = false;
    list->onTouch = [&](const platform::NSIndexPath&) {
        if (++touches == 1) {
            // The record is not in yet: the entry opens on a later turn, when the zoom runs.
            platform::MainLoop::post([&] {
                openedDuringTheZoom = shell->animationInProgress();
                owner->pushViewController(pageOf(20, 0.9, 0.9, 1), true);
            });
        } else {
            owner->pushViewController(pageOf(20, 0.9, 0.9, 1), true);
        }
    };
    owner->pushViewController(list, true);
    settleAll();
    EXPECT_TRUE(openedDuringTheZoom);
    EXPECT_EQ(touches, 2);
    EXPECT_EQ(idsOf(*shell->scrollView()->viewControllers()), (std::vector<uint32_t>{10, 20}));
}

// An entry that opens at once (an article already read) is opened once: the end of the zoom finds two pages.
TEST_F(PageShellTest, AFirstEntryOpenedAtOnceIsNotOpenedAgain) {
    owner->pushViewController(std::make_shared<TestGrid>(), false);
    settleAll();
    auto shell = owner->scrollViewController();
    source.install(*shell->rebuilder());
    auto list = pageOf(10, 1, 1, 1);
    int touches = 0;
    list->onTouch = [&](const platform::NSIndexPath&) {
        ++touches;
        owner->pushViewController(pageOf(20, 0.9, 0.9, 1), true);
    };
    owner->pushViewController(list, true);
    settleAll();
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(idsOf(*shell->scrollView()->viewControllers()), (std::vector<uint32_t>{10, 20}));
}

TEST_F(PageShellTest, TheZoomStartsAtTheCentreWithoutATile) {
    owner->pushViewController(std::make_shared<TestGrid>(), false);
    settleAll();
    auto shell = owner->scrollViewController();
    shell->topView()->setLastDepartmentView(nullptr);
    const auto base = shell->baseViewController()->view()->frame();
    auto frame = shell->animationFrame();
    EXPECT_EQ(frame, CGRectMake(base.origin.x + base.size.width / 2 - 1, base.origin.y + base.size.height / 2 - 1, 2, 2));
    // A tile without image: its own frame, in the top view's coordinates.
    auto grid = std::dynamic_pointer_cast<TestGrid>(shell->baseViewController());
    shell->topView()->setLastDepartmentView(grid->tiles[0]);
    EXPECT_EQ(shell->animationFrame(), CGRectMake(80, 120, 280, 200));
}

TEST_F(PageShellTest, HidingTheNavigationBarHidesTheConfiguredBar) {
    auto bar = owner->navBar();
    EXPECT_EQ(bar->superview(), owner->navigationBar());
    owner->setNavigationBarHidden(true, false);
    EXPECT_TRUE(owner->isNavigationBarHidden());
    owner->navigationBar()->addSubview(std::make_shared<platform::UIView>());
    owner->setNavigationBarHidden(false, true);
    EXPECT_FALSE(owner->isNavigationBarHidden());
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(owner->navigationBar()->subviews().back(), bar);
    EXPECT_EQ(platform::UIView::animationLog().back().name, "showCustomNavigationBar");
    owner->setNavigationBarMode(0, false);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(owner->isNavigationBarHidden());
    // "shop" is the active item, the items left of the first spacer hidden.
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::UIButton>(bar->itemWithName("shop")->contentView())->isSelected());
    EXPECT_EQ(bar->homeButton()->alpha(), 0);
}

// The bar's buttons: the catalogue title shows the first page, home zooms back to the grid, back does nothing
// while the shell is the only screen.
TEST_F(PageShellTest, TheBarsButtonsDriveTheShell) {
    owner->pushViewController(std::make_shared<TestGrid>(), false);
    settleAll();
    auto shell = owner->scrollViewController();
    source.install(*shell->rebuilder());
    for (uint32_t id : {10u, 20u, 30u}) {
        owner->pushViewController(pageOf(id, 1, 1, 1), true);
        settleAll();
    }
    ASSERT_EQ(shell->scrollView()->scrollView()->contentOffset().x, 384);
    auto bar = owner->navBar();
    auto title = std::dynamic_pointer_cast<platform::UIButton>(bar->itemWithName("catalog_title")->contentView());
    ASSERT_TRUE(title);
    title->sendActionsForControlEvents(platform::UIControlEventTouchUpInside);
    settleAll();
    EXPECT_EQ(shell->scrollView()->scrollView()->contentOffset().x, 0);
    owner->backButtonPressed(nullptr);
    EXPECT_EQ(owner->viewControllers().size(), 1u);
    EXPECT_FALSE(shell->showingBaseView());
    owner->homeButtonPressed(nullptr);
    settleAll();
    EXPECT_TRUE(shell->showingBaseView());
    EXPECT_FALSE(shell->scrollView()->hasTableViewController());
    EXPECT_EQ(owner->viewControllers().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::UIButton>(bar->itemWithName("shop")->contentView())->isSelected());
}

}  // namespace

// The URL navigator pushes through the container interface and shows a controller modally when the container says
// it did not take it: a page opened from a list must land in the shell's row (and be told it appears there, so it
// lays itself out), never over the shell with no way back to the grid.
TEST_F(PageShellTest, WhatTheNavigatorPushesGoesIntoTheRow) {
    owner->pushViewController(std::make_shared<TestGrid>(), false);
    settleAll();
    auto shell = owner->scrollViewController();
    source.install(*shell->rebuilder());
    auto page = pageOf(10, 1, 1, 1);
    EXPECT_TRUE(owner->addSubcontroller(page, true, 0));
    settleAll();
    EXPECT_EQ(owner->presentedViewController(), nullptr);
    EXPECT_EQ(idsOf(*shell->scrollView()->viewControllers()), (std::vector<uint32_t>{10}));
    EXPECT_EQ(page->appearanceState(), platform::UIAppearanceState::Appeared);
    // A container is no page.
    EXPECT_FALSE(owner->addSubcontroller(std::make_shared<platform::UINavigationController>(), false, 0));
}

// A landscape-only shop's shell shown while the tablet stands upright turns the interface to landscape once it has
// appeared, and the configured bar takes the landscape width with it; upright is refused from then on.
TEST_F(PageShellTest, ALandscapeOnlyShellTurnsAnUprightStartToLandscape) {
    window->setRootViewController(nullptr);
    makeShell("<boolean name=\"iPadLandscapeOnly\" value=\"true\"/>");
    ASSERT_EQ(platform::UIScreen::mainScreen()->statusBarOrientation(), platform::UIInterfaceOrientation::Portrait);
    window->setRootViewController(owner);
    owner->pushViewController(std::make_shared<TestGrid>(), false);
    settleAll();
    EXPECT_TRUE(platform::UIInterfaceOrientationIsLandscape(platform::UIScreen::mainScreen()->statusBarOrientation()));
    auto bar = owner->navBar();
    ASSERT_TRUE(bar);
    auto basket = bar->itemWithName("basket");
    ASSERT_TRUE(basket && basket->contentView());
    EXPECT_GT(basket->contentView()->frame().origin.x, 768);
    EXPECT_FALSE(platform::UIApplication::shared().rotateInterface(platform::UIInterfaceOrientation::Portrait));
    platform::UIApplication::shared().reset();
}
