// The stretch screens: two panels stacked upright and side by side across, only sub-departments as panels (a
// teaser and the articles of the children list are passed over), names at once when the records are there, the
// override picture only for the root's children, and the stretch that ends in opening the panel's department.
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/AggregateTeaser.h"
#include "model/RDepartment.h"
#include "model/RTeaser.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UIApplication.h"
#include "screens/ScreensTestSupport.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/DepartmentStretchViewController.h"
#include "screens/catalog/DepartmentStretchViewCell.h"

using namespace platform;

namespace {

std::shared_ptr<AggregateDepartment> stretchDepartment(uint32_t id, const std::string& name) {
    return AggregateDepartment::makeWithDepartmentId(id, std::make_shared<RDepartment>(name, std::vector<uint32_t>{}));
}

// Records the panels stretched to the end.
class RecordingStretchScreen : public DepartmentStretchViewController {
public:
    void didExpandCellAtIndex(ZDRStretchView& view, long index) override {
        expanded.push_back(index);
        DepartmentStretchViewController::didExpandCellAtIndex(view, index);
    }
    std::vector<long> expanded;
};

class StretchScreenTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
    }
    void TearDown() override {
        UIApplication::shared().setStatusBarOrientation(UIInterfaceOrientation::Portrait);
        ScreensTest::TearDown();
    }
    std::shared_ptr<RecordingStretchScreen> open(AggregateDepartment::Children children) {
        auto parent = stretchDepartment(4, "Workshop");
        parent->setChildrenList(std::move(children));
        auto screen = std::make_shared<RecordingStretchScreen>();
        EXPECT_TRUE(screen->initWithNavigatorSelector("initWithDepartment:query:", {}, {{"department", Value(std::shared_ptr<Object>(parent))}}));
        makeWindow()->setRootViewController(screen);
        screen->viewWillAppear(false);
        window->layoutIfNeeded();
        return screen;
    }
    static std::shared_ptr<DepartmentStretchViewCell> panel(RecordingStretchScreen& screen, long index) {
        return std::dynamic_pointer_cast<DepartmentStretchViewCell>(screen.stretchView()->cellAtIndex(index));
    }
};

}  // namespace

TEST_F(StretchScreenTest, OnlySubDepartmentsBecomePanelsAndTheirNamesShowAtOnce) {
    auto teaser = AggregateTeaser::make(std::make_shared<RTeaser>("Sale", 0));
    auto screen = open({teaser, stretchDepartment(10, "Benches"), AggregateArticle::make(20), stretchDepartment(11, "Storage"),
                        stretchDepartment(12, "Lamps")});
    EXPECT_EQ(screen->title(), "Workshop");
    ASSERT_EQ(screen->stretchView()->cellCount(), 2);  // the third sub-department is not shown
    EXPECT_EQ(panel(*screen, 0)->title(), "Benches");
    EXPECT_EQ(panel(*screen, 1)->title(), "Storage");
    EXPECT_EQ(panel(*screen, 0)->backgroundImageView()->contentMode(), UIViewContentMode::ScaleAspectFill);
    // Below another department than the root: a name and no override picture.
    EXPECT_FALSE(panel(*screen, 0)->backgroundImageView()->image());
    // The label: bold 18 on orange, centred on the panel, grown by 2 points around its text.
    auto label = panel(*screen, 0)->titleLabel();
    auto frame = label->frame();
    auto bounds = panel(*screen, 0)->bounds();
    EXPECT_NEAR(frame.origin.x + frame.size.width / 2, bounds.size.width / 2, 1);
    EXPECT_NEAR(frame.origin.y + frame.size.height / 2, bounds.size.height / 2, 1);
}

TEST_F(StretchScreenTest, PanelsAreStackedUprightAndSideBySideAcross) {
    auto screen = open({stretchDepartment(10, "Benches"), stretchDepartment(11, "Storage")});
    struct Case {
        UIInterfaceOrientation orientation;
        CGRect view, first, second;
    } cases[] = {
        // An odd height gives the extra point to the second panel.
        {UIInterfaceOrientation::Portrait, CGRectMake(0, 0, 320, 455), CGRectMake(0, 0, 320, 227), CGRectMake(0, 227, 320, 228)},
        {UIInterfaceOrientation::LandscapeLeft, CGRectMake(0, 0, 480, 300), CGRectMake(0, 0, 240, 300), CGRectMake(240, 0, 240, 300)},
    };
    for (const auto& c : cases) {
        UIApplication::shared().setStatusBarOrientation(c.orientation);
        screen->view()->setFrame(c.view);
        screen->didRotateFromInterfaceOrientation(UIInterfaceOrientation::Portrait);
        screen->view()->layoutIfNeeded();
        EXPECT_EQ(panel(*screen, 0)->frame(), c.first);
        EXPECT_EQ(panel(*screen, 1)->frame(), c.second);
    }
}

TEST_F(StretchScreenTest, ATappedPanelStretchesAndIsActedOnWhenTheAnimationEnds) {
    auto screen = open({stretchDepartment(10, "Benches"), stretchDepartment(11, "Storage")});
    auto centre = panel(*screen, 1)->convertPointToView({160, 100}, nullptr);
    window->tap(centre);
    EXPECT_TRUE(screen->expanded.empty());  // still stretching
    advance(0.6);
    EXPECT_EQ(screen->expanded, std::vector<long>{1});
    EXPECT_EQ(panel(*screen, 1)->frame(), screen->stretchView()->bounds());
    // Coming back collapses the panels.
    screen->viewWillAppear(false);
    screen->view()->layoutIfNeeded();
    EXPECT_EQ(screen->stretchView()->expandedIndex(), ZDRStretchView::kNoExpandedCell);
}

TEST_F(StretchScreenTest, ChildrenThatComeLaterFillThePanels) {
    auto parent = stretchDepartment(4, "Workshop");
    auto screen = std::make_shared<RecordingStretchScreen>();
    screen->initWithDepartment(parent, {});
    makeWindow()->setRootViewController(screen);
    screen->viewWillAppear(false);
    EXPECT_FALSE(panel(*screen, 0)->department());  // no children yet: empty panels
    parent->setChildrenList(AggregateDepartment::Children{stretchDepartment(10, "Benches"), stretchDepartment(11, "Storage")});
    screen->updatedChildren(*parent);
    ASSERT_TRUE(panel(*screen, 0)->department());
    EXPECT_EQ(panel(*screen, 1)->title(), "Storage");
}
