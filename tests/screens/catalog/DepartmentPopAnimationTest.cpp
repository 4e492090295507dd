// Leaving a department list by shrinking it onto its tile: where the tile's icon is found, the transform onto
// it, the pop itself with the picture laid over and taken away; and the split container hooks of the list.
#include "platform/ClassRegistry.h"
#include "toolkit/ScreenLook.h"
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/ScreensTestSupport.h"
#include "screens/catalog/AsyncGridView.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/DepartmentPopAnimation.h"
#include "screens/catalog/DepartmentSplitContainer.h"
#include "screens/catalog/DepartmentTableController.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/services/ScreenServices.h"

using namespace platform;

namespace {

// Checks the geometry of the pop by calling its static functions on plain views and rectangles,
// then runs a real pop inside a window and counts the views around it, and finally follows a
// department from a list to the split container. Departments are made by hand with a chosen id,
// and the tests find tiles and compare results by that id.
class DepartmentPopAnimationTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
    }
};

std::shared_ptr<AggregateDepartment> popDepartment(uint32_t id) {
    return AggregateDepartment::makeWithDepartmentId(id, std::make_shared<RDepartment>("Dept " + std::to_string(id), std::vector<uint32_t>{}));
}

// A tile of the department at `frame`, its icon view at `iconFrame` holding a picture of `pictureSize`.
std::shared_ptr<DepartmentGridView> tile(uint32_t id, CGRect frame, CGRect iconFrame, CGSize pictureSize) {
    auto tile = std::make_shared<DepartmentGridView>(frame);
    // The department gives the tile its ident, the only key targetRect is handed to find it by.
    tile->setAggregateObject(popDepartment(id));
    const auto& icon = tile->imageView();
    icon->setFrame(iconFrame);
    Bitmap bitmap;
    bitmap.width = int(pictureSize.width);
    bitmap.height = int(pictureSize.height);
    // One 32-bit value per pixel; the product is taken in int, so pictures here stay small (200 x
    // 200 makes 40000 values).
    bitmap.pixels.assign(size_t(bitmap.width * bitmap.height), 0xff808080u);
    icon->setImage(UIImage::imageWithBitmap(std::move(bitmap)));
    return tile;
}


// Being a view controller lets it stand as the navigator's root; each hook only keeps its last
// argument, and both stay null until called.
class SplitContainer : public UIViewController, public DepartmentSplitContainer {
public:
    void showDepartmentOnRight(const std::shared_ptr<AggregateDepartment>& popDepartment) override { shown = popDepartment; }
    void loadNavbarForDepartment(const ZDRIdentPtr& ident) override { navbar = ident; }
    std::shared_ptr<AggregateDepartment> shown;
    ZDRIdentPtr navbar;
};

}  // namespace

TEST_F(DepartmentPopAnimationTest, TheTargetIsTheTilesIconFittedIntoItsViewInRootCoordinates) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    // The grid sits 100 points down, so a result left in the grid's own coordinates would show up
    // as wrong by 100.
    auto grid = std::make_shared<UIView>(CGRectMake(0, 100, 320, 300));
    root->addSubview(grid);
    // A picture smaller than its view is enlarged: 10 x 10 fills the whole 100 x 100.
    grid->addSubview(tile(3, CGRectMake(0, 0, 100, 100), CGRectMake(0, 0, 100, 100), CGSizeMake(10, 10)));
    // A square picture in a wide icon view: as tall as the view, centred across it.
    grid->addSubview(tile(7, CGRectMake(110, 20, 100, 100), CGRectMake(0, 0, 100, 50), CGSizeMake(200, 200)));

    // The scale is the smaller of 100/200 and 50/200, so the picture becomes 50 x 50; the 50
    // points left over in width put 25 on each side, giving (135, 120).
    EXPECT_EQ(DepartmentPopAnimation::targetRect(*root, *ZDRIdent32::make(7)), CGRectMake(110 + 25, 100 + 20, 50, 50));
    EXPECT_EQ(DepartmentPopAnimation::targetRect(*root, *ZDRIdent32::make(3)), CGRectMake(0, 100, 100, 100));
    EXPECT_EQ(DepartmentPopAnimation::targetRect(*root, *ZDRIdent32::make(9)), CGRectZero) << "no tile of it";
}

TEST_F(DepartmentPopAnimationTest, TheTransformScalesOntoTheTargetAndMovesPastTheBars) {
    const CGRect big = CGRectMake(0, 0, 320, 480);
    struct Case {
        CGRect target;
        // Added to the vertical shift together with a fixed 20: 124 - 240 + 44 + 20 is -52, and a
        // bar of 33 gives -63.
        double bar;
        // In the order a, b, c, d, tx, ty. The scales are 64/320 = 0.2 and 48/480 = 0.1; the shift
        // runs from the centre of the big rectangle (160, 240) to the target's centre (132, 124).
        CGAffineTransform expected;
    } cases[] = {
        {CGRectMake(100, 100, 64, 48), 44, {0.2, 0, 0, 0.1, 132 - 160, 124 - 240 + 44 + 20}},
        {CGRectMake(100, 100, 64, 48), 33, {0.2, 0, 0, 0.1, 132 - 160, 124 - 240 + 33 + 20}},
        // Nothing found: to nothing at the origin.
        {CGRectZero, 44, {0, 0, 0, 0, -160, -240 + 44 + 20}},
    };
    for (const auto& c : cases) {
        auto t = DepartmentPopAnimation::transform(big, c.target, c.bar);
        // Scales and shifts may differ by rounding; b and c must be exactly zero, as nothing is
        // turned or skewed.
        EXPECT_DOUBLE_EQ(t.a, c.expected.a);
        EXPECT_DOUBLE_EQ(t.d, c.expected.d);
        EXPECT_DOUBLE_EQ(t.tx, c.expected.tx);
        EXPECT_DOUBLE_EQ(t.ty, c.expected.ty);
        EXPECT_EQ(t.b, 0);
        EXPECT_EQ(t.c, 0);
    }
}

TEST_F(DepartmentPopAnimationTest, LeavingWithTheAnimationPopsAndTakesThePictureAwayAtTheEnd) {
    // Lies beneath the list, so that the pop has a screen to go back to.
    auto rootScreen = std::make_shared<UIViewController>();
    auto navigation = std::make_shared<UINavigationController>();
    navigation->setViewControllers({rootScreen});
    makeWindow()->setRootViewController(navigation);
    auto list = std::make_shared<DepartmentTableController>();
    list->initWithDepartment(popDepartment(7), {});
    list->setAnimatePop(true);
    navigation->pushViewController(list, false);
    list->view();
    auto item = list->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title(), ScreenLook::localized("catalog"));

    auto parent = navigation->view()->superview();
    ASSERT_TRUE(parent);
    // Counted before the pop, as the picture becomes a sibling of the navigation's view rather
    // than a child of it.
    const size_t before = parent->subviews().size();
    // The stack is down to one screen as soon as this returns; only the picture stays on until the
    // animation ends.
    list->animateOnPop();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(parent->subviews().size(), before + 1) << "the picture lies over the navigation";
    // Slightly longer than the animation, so that its end, which removes the picture, has been
    // reached.
    advance(DepartmentPopAnimation::kDuration + 0.1);
    EXPECT_EQ(parent->subviews().size(), before);
}

TEST_F(DepartmentPopAnimationTest, ASplitContainerOnTopIsHandedTheDepartmentAndItsIdent) {
    // The container is found on the navigator the screen is handed.
    URLNavigator navigator;
    // Roots set on the navigator after this point are still the ones the list finds.
    auto navigation = std::make_shared<screenstest::HandedNavigation>(navigator);
    auto container = std::make_shared<SplitContainer>();
    navigator.setRootViewController(container);
    auto list = std::make_shared<DepartmentTableController>();
    list->setServices(ScreenServices().withNavigation(navigation));
    auto shown = popDepartment(5);
    list->initWithDepartment(shown, {});
    list->view();
    list->updateRight();
    list->loadNavbar();
    EXPECT_EQ(container->shown, shown);
    ASSERT_TRUE(container->navbar);
    // Compared by value, since the list's ident and this one are separate objects; the department
    // above is compared by pointer.
    EXPECT_EQ(*container->navbar, *ZDRIdent32::make(5));

    // A plain controller is no DepartmentSplitContainer, so updateRight must get by with nobody to
    // hand the department to. The test's own pointer keeps the old container alive for the last
    // check.
    navigator.setRootViewController(std::make_shared<UIViewController>());
    list->updateRight();  // no container: only the row is cleared
    EXPECT_EQ(container->shown, shown);
}
