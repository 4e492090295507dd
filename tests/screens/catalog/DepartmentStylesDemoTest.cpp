// The department screens over the synced demo catalogue where a journey cannot show them: the tablet's pages
// in the page shell (the root grid as base, a list page followed by the page of its highlighted row, then a
// swipe), and the stretch screen of the root's children with the pictures the department icon override gives
// them. Pictures "pages-tablet-*.png" and "stretch-override-phone.png" in the build's pictures/screens.
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"
#include "model/RShop.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ReadablePicture.h"
#include "screens/catalog/CatalogDelegateIPad.h"
#include "screens/catalog/DepartmentGridControllerIPad.h"
#include "screens/catalog/DepartmentStretchViewController.h"
#include "screens/catalog/DepartmentTableControllerIPad.h"
#include "screens/catalog/DepartmentStretchViewCell.h"
#include "shell/DoublePageScrollView.h"
#include "shell/ScrollViewControllerIPad.h"
#include "shell/ZDRConfiguredBarViewController.h"

using namespace platform;

namespace {

constexpr uint32_t kHandTools = 111;
constexpr uint32_t kMeasuring = 112;
constexpr uint32_t kTapeMeasures = 113;

class DepartmentStylesDemoTest : public screenstest::DemoCatalogueFixture {
protected:
    // A department of the synced catalogue with its record and children at hand.
    std::shared_ptr<UIWindow> window;

    std::shared_ptr<AggregateDepartment> loaded(uint32_t id) {
        platform::threadcheck::MainThreadWaitAllowance reading("DepartmentStylesDemoTest department");
        auto department = AggregateDepartment::makeWithDepartmentId(id, delegate->ra()->loadDepartmentSynchronous(id));
        EXPECT_TRUE(RunLoop::runUntil([&] { return department->childrenList().has_value(); }, std::chrono::seconds(10)));
        return department;
    }
    // The tablet's page screen for the department, made as the customer's router makes it.
    template <class Screen>
    std::shared_ptr<Screen> page(const std::shared_ptr<AggregateDepartment>& department) {
        auto screen = std::make_shared<Screen>();
        EXPECT_TRUE(screen->initWithNavigatorSelector("initWithDepartment:query:", {}, {{"department", Value(std::shared_ptr<Object>(department))}}));
        return screen;
    }
    void write(const std::string& name) {
        RunLoop::main()->runPending();
        window->layoutIfNeeded();
        ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/" + name));
        screenstest::expectReadable(*window, name);
    }
    void SetUp() override {
        DemoCatalogueFixture::SetUp();
        screenstest::useFontMetrics();
    }
    // Until each page given has its rows in sight drawn whole, then the page shell is at rest (no zoom, no page
    // sliding, nothing animated in the window) and no picture is under way. The pages first: the shell takes a
    // pushed page on a later turn and only then starts to move, and it drops a page pushed while it moves.
    ::testing::AssertionResult settled(ZDRConfiguredBarViewController& owner,
                                       std::vector<std::shared_ptr<DepartmentTableControllerIPad>> pages = {}) {
        for (const auto& page : pages)
            if (auto drawn = screenstest::rowsDrawn(*page); !drawn) return drawn << " (" << page->title() << ")";
        auto shell = owner.scrollViewController();
        bool rest = RunLoop::runUntil([&] {
            UIView::runUpdatePass();
            auto pages = shell ? shell->scrollView() : nullptr;
            auto scroll = pages ? pages->scrollView() : nullptr;
            return scroll && !shell->animationInProgress() && !pages->animationInProgress() && !scroll->isTracking() &&
                   !scroll->isDecelerating() && screenstest::isStill(*window) && !ResourceAccessImpl::picturesBeingRead() &&
                   !UIImageDecodeQueue::pending();
        }, std::chrono::seconds(20));
        if (!rest) return ::testing::AssertionFailure() << "the page shell did not come to rest";
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

TEST_F(DepartmentStylesDemoTest, TheTabletPagesShowTheRowOfTheNextPageAndSwipe) {
    DeviceProfile::setCurrent(DeviceProfile::tablet());
    UIScreen::mainScreen()->reset();
    launchSynced();
    auto rootId = delegate->rshop()->rootDepartment();
    ASSERT_TRUE(rootId);
    auto owner = std::make_shared<ZDRConfiguredBarViewController>();
    owner->initWithNavigatorURL("shopclient://shopNavBar", {});
    // A window of its own: the delegate's holds the start-up screens.
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    window->setRootViewController(owner);

    auto grid = page<DepartmentGridControllerIPad>(loaded(*rootId));
    owner->pushViewController(grid, false);
    ASSERT_TRUE(settled(*owner));
    auto handTools = page<DepartmentTableControllerIPad>(loaded(kHandTools));
    auto measuring = page<DepartmentTableControllerIPad>(loaded(kMeasuring));
    owner->pushViewController(handTools, true);
    ASSERT_TRUE(settled(*owner, {handTools}));
    owner->pushViewController(measuring, true);
    ASSERT_TRUE(settled(*owner, {handTools, measuring}));
    auto tapeMeasures = page<DepartmentTableControllerIPad>(loaded(kTapeMeasures));
    owner->pushViewController(tapeMeasures, true);
    ASSERT_TRUE(settled(*owner, {measuring, tapeMeasures}));

    auto shell = owner->scrollViewController();
    ASSERT_EQ(shell->scrollView()->viewControllers()->size(), 3u);
    // Each list page highlights the row of the department whose page follows it.
    auto highlightedId = [](DepartmentTableControllerIPad& list) -> std::string {
        auto path = list.catalogDelegate()->highlightedIndexPath();
        auto element = path ? list.fetchedResultsController()->objectAtIndexPath(*path) : nullptr;
        return element ? element->ident()->identifier() : "none";
    };
    EXPECT_EQ(highlightedId(*handTools), std::to_string(kMeasuring));
    EXPECT_EQ(highlightedId(*measuring), std::to_string(kTapeMeasures));
    EXPECT_EQ(shell->scrollView()->currentPage(), 1u);  // the last two pages in view
    write("pages-tablet-1-last-pages.png");

    // A finger drags the row to the right: the first two pages come into view.
    auto touch = window->touchDown({200, 600});
    for (int step = 1; step <= 10; ++step) {
        RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(50));
        window->touchMove(touch, {200 + 30.0 * step, 600});
    }
    window->touchUp(touch);
    ASSERT_TRUE(settled(*owner, {handTools, measuring}));
    EXPECT_EQ(shell->scrollView()->currentPage(), 0u);
    write("pages-tablet-2-after-swipe.png");
}

TEST_F(DepartmentStylesDemoTest, TheRootsChildrenInAStretchScreenTakeTheirOverridePictures) {
    launchSynced();
    auto rootId = delegate->rshop()->rootDepartment();
    ASSERT_TRUE(rootId);
    auto screen = makeScreen<DepartmentStretchViewController>();
    screen->initWithDepartment(loaded(*rootId), {});
    auto navigation = std::make_shared<UINavigationController>();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    window->setRootViewController(navigation);
    navigation->pushViewController(screen, false);
    ASSERT_TRUE(RunLoop::runUntil([&] {
        auto panel = std::dynamic_pointer_cast<DepartmentStretchViewCell>(screen->stretchView()->cellAtIndex(1));
        return panel && panel->backgroundImageView()->image();
    }));
    auto first = std::dynamic_pointer_cast<DepartmentStretchViewCell>(screen->stretchView()->cellAtIndex(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title(), "Elektrowerkzeuge");
    // department_power.pdf, drawn at the panel's size (not at the 10 x 10 points it had when its record came).
    ASSERT_TRUE(first->backgroundImageView()->image());
    EXPECT_EQ(first->backgroundImageView()->image()->size(), first->backgroundImageView()->bounds().size);
    write("stretch-override-phone.png");
}
