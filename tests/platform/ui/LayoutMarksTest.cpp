// A layout pass goes down only the branches that lead to a view marked for layout. These tests show that no
// marked view is left out that way: deep views, views marked while their parent lays out or after the walk
// passed them, views marked before they knew their superview, and the device profile's switch in tests.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "UiTestSupport.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

namespace {

// A view that counts its layouts and may run a step during one.
class LayoutMarksView : public platform::UIView {
public:
    using platform::UIView::UIView;
    int layouts = 0;
    std::function<void()> duringLayout;
    void layoutSubviews() override {
        ++layouts;
        if (duringLayout) duringLayout();
    }
};

// A view that adds a subview (itself with one) while it is being made, before anything owns it.
class LayoutMarksBuiltView : public LayoutMarksView {
public:
    LayoutMarksBuiltView() : LayoutMarksView(platform::CGRectMake(0, 0, 100, 100)) {
        inner = std::make_shared<LayoutMarksView>(platform::CGRectMake(0, 0, 50, 50));
        innermost = std::make_shared<LayoutMarksView>(platform::CGRectMake(0, 0, 10, 10));
        inner->addSubview(innermost);
        addSubview(inner);
    }
    std::shared_ptr<LayoutMarksView> inner, innermost;
};

std::shared_ptr<LayoutMarksView> layoutMarksView(double side) {
    return std::make_shared<LayoutMarksView>(platform::CGRectMake(0, 0, side, side));
}

class LayoutMarksTest : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        turn();
    }
    void TearDown() override {
        window->setHidden(true);
        uitest::UiTest::TearDown();
    }
    std::shared_ptr<platform::UIWindow> window;
};

TEST_F(LayoutMarksTest, OnlyMarkedBranchesAreLaidOutAndDeepChangesStillTake) {
    auto left = layoutMarksView(100), right = layoutMarksView(100);
    auto deep = layoutMarksView(50), deeper = layoutMarksView(20);
    window->addSubview(left);
    window->addSubview(right);
    left->addSubview(deep);
    deep->addSubview(deeper);
    turn();
    for (auto* v : {left.get(), right.get(), deep.get(), deeper.get()}) EXPECT_EQ(v->layouts, 1);

    // A size change far down is laid out by the next pass; the branches beside it are not.
    deeper->setFrame(platform::CGRectMake(0, 0, 30, 30));
    turn();
    EXPECT_EQ(deeper->layouts, 2);
    EXPECT_EQ(left->layouts, 1);
    EXPECT_EQ(deep->layouts, 1);
    EXPECT_EQ(right->layouts, 1);

    // A picture lays out what is marked before it is drawn, and again after a second change.
    deeper->setNeedsLayout();
    window->snapshotImage();
    EXPECT_EQ(deeper->layouts, 3);
    deeper->setFrame(platform::CGRectMake(0, 0, 40, 40));
    window->snapshotImage();
    EXPECT_EQ(deeper->layouts, 4);
    turn();
    EXPECT_EQ(deeper->layouts, 4);  // nothing left for the pass

    // A view moved under another branch is laid out there.
    right->addSubview(deeper);
    turn();
    EXPECT_EQ(deeper->layouts, 5);
    EXPECT_EQ(right->layouts, 2);  // its subviews changed
}

TEST_F(LayoutMarksTest, ViewsMarkedWhileTheWalkRunsAreNotLost) {
    auto parent = layoutMarksView(200), first = layoutMarksView(50), second = layoutMarksView(50);
    auto child = layoutMarksView(40);
    window->addSubview(parent);
    parent->addSubview(first);
    parent->addSubview(second);
    first->addSubview(child);
    turn();

    // The parent's layout resizes a child: laid out in the same pass.
    parent->duringLayout = [&] { child->setFrame(platform::CGRectMake(0, 0, child->bounds().size.width + 1, 10)); };
    parent->setNeedsLayout();
    turn();
    EXPECT_EQ(parent->layouts, 2);
    EXPECT_EQ(child->layouts, 2);
    parent->duringLayout = nullptr;

    // A later sibling's layout marks a view in a branch the walk has passed: laid out by the next pass.
    second->duringLayout = [&] { child->setNeedsLayout(); };
    second->setNeedsLayout();
    first->setNeedsLayout();
    turn();
    second->duringLayout = nullptr;
    EXPECT_EQ(first->layouts, 2);
    EXPECT_EQ(second->layouts, 2);
    turn();
    EXPECT_EQ(child->layouts, 3);
    EXPECT_FALSE(child->needsLayout());

    // A layout that moves a subview elsewhere shifts the ones after it: the next one is laid out all the same.
    auto a = layoutMarksView(10), b = layoutMarksView(10), c = layoutMarksView(10);
    for (auto& v : {a, b, c}) parent->addSubview(v);
    turn();
    a->duringLayout = [&] { window->addSubview(a); };
    a->setNeedsLayout();
    b->setNeedsLayout();
    c->setNeedsLayout();
    window->layoutIfNeeded();
    window->layoutIfNeeded();
    EXPECT_EQ(a->layouts, 3);  // again in its new place
    EXPECT_EQ(b->layouts, 2);
    EXPECT_EQ(c->layouts, 2);
}

TEST_F(LayoutMarksTest, ViewsMarkedBeforeTheyKnewTheirSuperviewAreLaidOut) {
    auto built = std::make_shared<LayoutMarksBuiltView>();
    built->layoutIfNeeded();  // not in a window: laid out at once, the whole branch
    EXPECT_EQ(built->layouts, 1);
    EXPECT_EQ(built->inner->layouts, 1);
    EXPECT_EQ(built->innermost->layouts, 1);

    auto second = std::make_shared<LayoutMarksBuiltView>();
    window->addSubview(second);
    turn();
    EXPECT_EQ(second->layouts, 1);
    EXPECT_EQ(second->inner->layouts, 1);
    EXPECT_EQ(second->innermost->layouts, 1);
    second->innermost->setFrame(platform::CGRectMake(0, 0, 12, 12));
    turn();
    EXPECT_EQ(second->innermost->layouts, 2);
}

TEST_F(LayoutMarksTest, TheDeviceProfileSwitchesInTestsAndComesBack) {
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::tablet());
    EXPECT_TRUE(platform::DeviceProfile::current().isTablet());
    EXPECT_EQ(platform::UIScreen::mainScreen()->bounds().size.width, 768);
    platform::DeviceProfile::setCurrent(platform::phoneProfile(true));
    EXPECT_FALSE(platform::DeviceProfile::current().isTablet());
    EXPECT_EQ(platform::UIScreen::mainScreen()->bounds().size.height, 568);
    platform::DeviceProfile::resetCurrent();
    // The machine's own profile, the same at every call: the machine's names, the kernel release.
    platform::DeviceProfile first = platform::DeviceProfile::current(), again = platform::DeviceProfile::current();
    EXPECT_FALSE(first.model.empty());
    EXPECT_FALSE(first.systemVersion.empty());
    EXPECT_EQ(first.model, again.model);
    EXPECT_EQ(first.systemVersion, again.systemVersion);
    EXPECT_EQ(first.kind, again.kind);
    EXPECT_EQ(platform::DeviceProfile::phone().systemVersion, first.systemVersion);
}

}  // namespace
