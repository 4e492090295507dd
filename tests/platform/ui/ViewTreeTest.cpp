/*
 * Checks a tree of views without looking at pixels: how a parent's resize reaches its children,
 * how points map between coordinate systems, which view a touch finds, how layers keep step with
 * subviews, and how events and first responder status travel. Each test builds its own small tree,
 * changes it through the views' methods and compares the outcome with values worked out by hand.
 * Steps inside a test build on the state left by earlier ones, so moving or removing one can
 * change what later expectations mean. The fixture adds nothing to its base, which sets up the
 * screen profile, clock and animation state.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "UiTestSupport.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

class ViewTreeTest : public uitest::UiTest {};

// One resize of a parent that starts at 100 × 100. Along each axis the parts named in the mask
// absorb the change and the others keep their size, so a mask naming only the right or bottom
// margin leaves the frame as it was.
struct AutoresizeCase {
    const char* name;
    unsigned mask;
    CGRect before;  // child frame in a 100 × 100 parent
    CGSize parent;  // the parent's new size
    CGRect after;
};

TEST_F(ViewTreeTest, AutoresizingMasksShareTheChangeAmongFlexibleParts) {
    // Several flexible parts on one axis share the change in proportion to their old sizes.
    // Shrinking the height from 100 to 60 takes 40 away: a top margin of 20 and a height of 60
    // stand 1 to 3, so they lose 10 and 30 and become 10 and 30. When the flexible parts are all
    // zero there is no proportion to follow, and a growth of 10 is split into 5 and 5.
    const AutoresizeCase cases[] = {
        {"none keeps the frame", UIViewAutoresizingNone, CGRectMake(10, 10, 20, 20), {200, 50}, CGRectMake(10, 10, 20, 20)},
        {"flexible width", UIViewAutoresizingFlexibleWidth, CGRectMake(10, 0, 80, 10), {200, 100}, CGRectMake(10, 0, 180, 10)},
        {"flexible left margin sticks to the right", UIViewAutoresizingFlexibleLeftMargin, CGRectMake(70, 0, 20, 10),
         {200, 100}, CGRectMake(170, 0, 20, 10)},
        {"flexible right margin sticks to the left", UIViewAutoresizingFlexibleRightMargin, CGRectMake(70, 0, 20, 10),
         {200, 100}, CGRectMake(70, 0, 20, 10)},
        {"both margins keep it centred", UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin,
         CGRectMake(40, 0, 20, 10), {200, 100}, CGRectMake(90, 0, 20, 10)},
        {"width and right margin in proportion", UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin,
         CGRectMake(0, 0, 50, 10), {200, 100}, CGRectMake(0, 0, 100, 10)},
        {"flexible height and top margin shrink", UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleTopMargin,
         CGRectMake(0, 20, 10, 60), {100, 60}, CGRectMake(0, 10, 10, 30)},
        {"bottom margin sticks to the top", UIViewAutoresizingFlexibleBottomMargin, CGRectMake(0, 20, 10, 60),
         {100, 300}, CGRectMake(0, 20, 10, 60)},
        {"width and height together", UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight,
         CGRectMake(0, 0, 100, 100), {320, 480}, CGRectMake(0, 0, 320, 480)},
        {"zero flexible parts share equally", UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth,
         CGRectMake(0, 0, 0, 10), {110, 100}, CGRectMake(5, 0, 5, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
        auto child = std::make_shared<UIView>(c.before);
        child->setAutoresizingMask(c.mask);
        // The child has to be in the tree while the parent is still 100 × 100, because the mask
        // works on the difference between the parent's old and new size.
        parent->addSubview(child);
        parent->setFrame(CGRectMake(0, 0, c.parent.width, c.parent.height));
        EXPECT_EQ(child->frame(), c.after);
    }
}

TEST_F(ViewTreeTest, AutoresizingCascadesAndCanBeTurnedOff) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto middle = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto leaf = std::make_shared<UIView>(CGRectMake(0, 0, 50, 10));
    middle->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    leaf->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    root->addSubview(middle);
    middle->addSubview(leaf);
    // Setting the bounds must resize subviews just as setting the frame does. The root grows by
    // 100, so middle goes from 100 to 200 wide; that is itself a resize, and the leaf takes the
    // same 100 on top of its 50 while its right margin stays 50.
    root->setBounds(CGRectMake(0, 0, 200, 100));
    EXPECT_EQ(middle->frame(), CGRectMake(0, 0, 200, 100));
    EXPECT_EQ(leaf->frame(), CGRectMake(0, 0, 150, 10));

    // The switch concerns the view's own children, not the view itself: middle still follows the
    // root to 300, but the leaf keeps its 150.
    middle->setAutoresizesSubviews(false);
    root->setBounds(CGRectMake(0, 0, 300, 100));
    EXPECT_EQ(middle->frame().size.width, 300);
    EXPECT_EQ(leaf->frame().size.width, 150);
}

TEST_F(ViewTreeTest, FrameBoundsCenterAndTransformStayConsistent) {
    auto v = std::make_shared<UIView>(CGRectMake(10, 20, 100, 50));
    EXPECT_EQ(v->center(), CGPointMake(60, 45));
    EXPECT_EQ(v->bounds(), CGRectMake(0, 0, 100, 50));
    // The centre (60, 45) is the fixed point and the size doubles to 200 × 100, so the frame's
    // origin becomes (60 − 100, 45 − 50). The frame is thus derived from centre, bounds and
    // transform.
    v->setTransform(CGAffineTransformMakeScale(2, 2));
    EXPECT_EQ(v->frame(), CGRectMake(-40, -5, 200, 100));  // scaled around the centre
    EXPECT_EQ(v->bounds(), CGRectMake(0, 0, 100, 50));  // the bounds do not change with the transform
    v->setTransform(CGAffineTransformIdentity);
    v->setCenter(CGPointMake(0, 0));
    EXPECT_EQ(v->frame(), CGRectMake(-50, -25, 100, 50));
}

TEST_F(ViewTreeTest, PointsAndRectsConvertThroughTransformedSuperviews) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto a = std::make_shared<UIView>(CGRectMake(100, 100, 100, 100));
    auto b = std::make_shared<UIView>(CGRectMake(10, 20, 40, 40));
    window->addSubview(a);
    a->addSubview(b);
    // Each step up adds the view's origin: (5, 5) in b is (15, 25) in a and (115, 125) in the
    // window. A null view stands for the window's coordinates, so both forms must agree.
    EXPECT_EQ(b->convertPointToView({5, 5}, nullptr), CGPointMake(115, 125));
    EXPECT_EQ(b->convertPointToView({5, 5}, window.get()), CGPointMake(115, 125));
    EXPECT_EQ(window->convertPointToView({115, 125}, b.get()), CGPointMake(5, 5));

    // a scaled by 2 around its centre (150, 150): its (0, 0) lands on (100 − 50, 100 − 50).
    a->setTransform(CGAffineTransformMakeScale(2, 2));
    EXPECT_EQ(a->convertPointToView({0, 0}, nullptr), CGPointMake(50, 50));
    // The point is (15, 25) in a, which lies (−35, −25) from a's centre; doubled to (−70, −50) and
    // added to (150, 150) this gives (80, 100). The conversion back has to undo the scale as well
    // as the offsets.
    EXPECT_EQ(b->convertPointToView({5, 5}, nullptr), CGPointMake(80, 100));
    EXPECT_EQ(b->convertPointFromView({80, 100}, nullptr), CGPointMake(5, 5));
    EXPECT_EQ(b->convertRectToView(CGRectMake(0, 0, 10, 10), window.get()), CGRectMake(70, 90, 20, 20));

    // Rotated a quarter turn: the rect's bounding box.
    a->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
    CGPoint p = a->convertPointToView({0, 0}, nullptr);  // the top left corner goes to the top right
    // The sine and cosine of M_PI / 2 are not exact in floating point, so results after the
    // rotation are compared with a tolerance.
    EXPECT_NEAR(p.x, 200, 1e-9);
    EXPECT_NEAR(p.y, 100, 1e-9);
    // The rect covers the upper half of a. Turned around (150, 150), that half becomes the right
    // one, x from 150 to 200 and y from 100 to 200, so width and height change places.
    CGRect r = a->convertRectToView(CGRectMake(0, 0, 100, 50), nullptr);
    EXPECT_NEAR(r.origin.x, 150, 1e-9);
    EXPECT_NEAR(r.size.width, 50, 1e-9);
    EXPECT_NEAR(r.size.height, 100, 1e-9);

    // Between two sibling branches.
    auto c = std::make_shared<UIView>(CGRectMake(0, 300, 50, 50));
    window->addSubview(c);
    // The way leads up from a to the shared window and down into c: a's corner is at (200, 100) in
    // the window, and c starts at (0, 300), which leaves (200, −200).
    CGPoint q = c->convertPointFromView({0, 0}, a.get());
    EXPECT_NEAR(q.x, 200, 1e-9);
    EXPECT_NEAR(q.y, -200, 1e-9);
}

// Shows that hit testing asks the view itself whether a point is inside. The upper limits are
// exclusive: at a width of 100, x = 50 already belongs to the other half.
class Overriding : public UIView {
public:
    using UIView::UIView;
    // Only the left half takes touches.
    bool pointInside(CGPoint p, const UIEvent*) const override { return p.x >= 0 && p.x < bounds().size.width / 2 && p.y >= 0 && p.y < bounds().size.height; }
};

TEST_F(ViewTreeTest, HitTestingSkipsHiddenTransparentAndNonInteractiveViews) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 300, 300));
    auto back = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto front = std::make_shared<UIView>(CGRectMake(50, 50, 100, 100));
    auto inner = std::make_shared<UIView>(CGRectMake(10, 10, 20, 20));
    auto half = std::make_shared<Overriding>(CGRectMake(200, 0, 100, 100));
    root->addSubview(back);
    root->addSubview(front);
    front->addSubview(inner);
    root->addSubview(half);

    EXPECT_EQ(root->hitTest({55, 55}, nullptr), front);  // the frontmost of two overlapping views
    // In front's coordinates the point is (15, 15) and in inner's (5, 5), so the search goes down
    // to the deepest view that contains it.
    EXPECT_EQ(root->hitTest({65, 65}, nullptr), inner);
    EXPECT_EQ(root->hitTest({10, 10}, nullptr), back);
    EXPECT_EQ(root->hitTest({250, 50}, nullptr), root);  // right half of the overriding view
    EXPECT_EQ(root->hitTest({210, 50}, nullptr), half);
    EXPECT_EQ(root->hitTest({400, 10}, nullptr), nullptr);

    front->setHidden(true);
    EXPECT_EQ(root->hitTest({60, 60}, nullptr), back);
    front->setHidden(false);
    // A view this close to transparent counts as invisible to touches although its alpha is not
    // zero. At 0.5 it takes part again.
    front->setAlpha(0.005);
    EXPECT_EQ(root->hitTest({65, 65}, nullptr), back);  // with its subviews
    front->setAlpha(0.5);
    EXPECT_EQ(root->hitTest({65, 65}, nullptr), inner);
    // Switching interaction off removes a view together with its subtree from the search, and the
    // touch falls to what lies behind: from inner to its superview front, then from front to back.
    inner->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({65, 65}, nullptr), front);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({65, 65}, nullptr), back);

    // A subview outside its superview's bounds is not reached.
    auto outside = std::make_shared<UIView>(CGRectMake(90, 90, 50, 50));
    back->addSubview(outside);
    EXPECT_EQ(root->hitTest({160, 160}, nullptr), root);
}

TEST_F(ViewTreeTest, SubviewOrderFollowsInsertionsAndMovesLayersAlong) {
    auto root = std::make_shared<UIView>();
    auto a = std::make_shared<UIView>(), b = std::make_shared<UIView>(), c = std::make_shared<UIView>(),
         d = std::make_shared<UIView>();
    a->setTag(1);
    b->setTag(2);
    c->setTag(3);
    d->setTag(4);
    // A layer that belongs to no view sits among the sublayers, so an index in the subviews is not
    // the same as an index in the sublayers.
    auto gradient = CAGradientLayer::layer();
    root->layer()->insertSublayerAtIndex(gradient, 0);
    // Writes the tags of the subviews from back to front, then the sublayers in their own order,
    // with g for the gradient. Equal digits on both sides of the bar mean that views and layers
    // are in step.
    auto order = [&] {
        std::string s;
        for (auto& v : root->subviews()) s += std::to_string(v->tag());
        s += "|";
        for (auto& l : root->layer()->sublayers()) {
            if (l == gradient) s += "g";
            for (auto& v : root->subviews())
                if (v->layer() == l) s += std::to_string(v->tag());
        }
        return s;
    };
    root->addSubview(a);
    root->addSubview(b);
    EXPECT_EQ(order(), "12|g12");
    // Index 0 counts views only: c goes before a, yet its layer lands above the gradient and not
    // beneath it.
    root->insertSubviewAtIndex(c, 0);
    EXPECT_EQ(order(), "312|g312");
    root->insertSubviewAboveSubview(d, c);
    EXPECT_EQ(order(), "3412|g3412");
    // The view is already a child here, so inserting it moves it and must not list it twice: 3412
    // becomes 3142.
    root->insertSubviewBelowSubview(a, d);
    EXPECT_EQ(order(), "3142|g3142");
    root->bringSubviewToFront(c);
    EXPECT_EQ(order(), "1423|g1423");
    root->sendSubviewToBack(b);
    EXPECT_EQ(order(), "2143|2g143");  // to the very bottom of the layer
    // Swapping the first and last of 2143 gives 3142. The gradient is expected at the bottom
    // again; exchanging just the two layers in place would have given 3g142.
    root->exchangeSubviewAtIndex(0, 3);
    EXPECT_EQ(order(), "3142|g3142");
    d->removeFromSuperview();
    EXPECT_EQ(order(), "312|g312");
    EXPECT_EQ(d->superview(), nullptr);
    EXPECT_EQ(root->viewWithTag(2), b);
    EXPECT_EQ(root->viewWithTag(9), nullptr);

    // Moving a view to another superview takes it away from the first; a view cannot go into its own subtree.
    auto other = std::make_shared<UIView>();
    other->addSubview(a);
    EXPECT_EQ(order(), "32|g32");
    EXPECT_EQ(a->superview(), other);
    // The view a is inside other, so this would close a loop. The call is expected to leave both
    // views as they were.
    a->addSubview(other);
    EXPECT_EQ(other->superview(), nullptr);
    EXPECT_EQ(a->subviews().size(), 0u);
}

TEST_F(ViewTreeTest, WindowIsFoundAndMoveHooksRun) {
    struct Watcher : UIView {
        int moved = 0, windowMoves = 0;
        void didMoveToSuperview() override { ++moved; }
        void didMoveToWindow() override { ++windowMoves; }
    };
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto parent = std::make_shared<UIView>();
    auto child = std::make_shared<Watcher>();
    parent->addSubview(child);
    EXPECT_EQ(child->window(), nullptr);
    EXPECT_EQ(child->moved, 1);
    EXPECT_EQ(child->windowMoves, 0);
    // The watcher's own superview does not change here, only that of its parent, so the window
    // hook has to be passed down the whole subtree. It runs again on leaving, when the window
    // becomes null.
    window->addSubview(parent);
    EXPECT_EQ(child->window(), window);
    EXPECT_EQ(child->windowMoves, 1);
    parent->removeFromSuperview();
    EXPECT_EQ(child->window(), nullptr);
    EXPECT_EQ(child->windowMoves, 2);
}

// Stands between a view and that view's superview in the responder chain. It holds the view
// weakly, and once the view is gone the chain ends here with null. The overrides count and do not
// call the base, so an event that arrives goes no further.
class Controller : public UIResponder {
public:
    std::weak_ptr<UIView> view;
    int touches = 0, shakes = 0;
    std::shared_ptr<UIResponder> nextResponder() const override {
        auto v = view.lock();
        return v ? v->superview() : nullptr;
    }
    void touchesBegan(const UITouchSet&, const UIEvent*) override { ++touches; }
    void motionEnded(UIEventSubtype, const UIEvent*) override { ++shakes; }
};

class Field : public UIView {
public:
    using UIView::UIView;
    bool refuse = false;
    bool canBecomeFirstResponder() const override { return true; }
    bool canResignFirstResponder() const override { return !refuse; }
};

TEST_F(ViewTreeTest, ResponderChainReachesTheControllerBeforeTheSuperview) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto screen = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto button = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));
    auto controller = std::make_shared<Controller>();
    controller->view = screen;
    screen->setOwningResponder(controller);
    window->addSubview(screen);
    screen->addSubview(button);

    EXPECT_EQ(button->nextResponder(), screen);
    EXPECT_EQ(screen->nextResponder(), controller);
    EXPECT_EQ(controller->nextResponder(), window);

    // Unhandled touches climb to the controller.
    window->tap({10, 10});
    EXPECT_EQ(controller->touches, 1);
    // A shake without first responder goes to the window, which has no one to hand it to.
    window->shake();
    EXPECT_EQ(controller->shakes, 0);
}

TEST_F(ViewTreeTest, FirstResponderNeedsAWindowAndEndEditingResignsIt) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto form = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto a = std::make_shared<Field>(CGRectMake(0, 0, 100, 30));
    auto b = std::make_shared<Field>(CGRectMake(0, 40, 100, 30));
    form->addSubview(a);
    form->addSubview(b);
    EXPECT_FALSE(a->becomeFirstResponder());  // not in a window yet
    window->addSubview(form);
    EXPECT_TRUE(a->becomeFirstResponder());
    EXPECT_TRUE(a->isFirstResponder());
    // There is one first responder at a time, so b can take over only because a agrees to resign.
    EXPECT_TRUE(b->becomeFirstResponder());
    EXPECT_FALSE(a->isFirstResponder());

    b->refuse = true;
    // While b refuses to resign, a cannot take over and a polite endEditing fails, both leaving b
    // in place. Passing true overrides the refusal.
    EXPECT_FALSE(a->becomeFirstResponder());
    EXPECT_FALSE(form->endEditing(false));
    EXPECT_TRUE(b->isFirstResponder());
    EXPECT_TRUE(form->endEditing(true));
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);

    b->refuse = false;
    EXPECT_TRUE(a->becomeFirstResponder());
    form->removeFromSuperview();  // leaving the window ends its editing
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
}

}  // namespace
