/*
 * Stacks a content view and a bar and keeps their frames matched to whether the bar is hidden.
 * setTabBarHidden moves the frames at once, inside an animation if asked, and stores the state;
 * layoutSubviews then works out the same arrangement from that state whenever the size changes.
 * The bar should be set before the content, whose first height depends on it.
 */
#include "toolkit/ZDRTabBarView.h"
#include "toolkit/ZDRTabBar.h"
#include "platform/ThreadChecker.h"

using platform::CGRect;
using platform::CGRectMake;

ZDRTabBarView::ZDRTabBarView(const CGRect& frame) : UIView(frame) {}

void ZDRTabBarView::setTabBar(std::shared_ptr<ZDRTabBar> tabBar) {
    SC_ASSERT_MAIN_THREAD();
    if (tabBar_) tabBar_->removeFromSuperview();
    tabBar_ = std::move(tabBar);
    if (tabBar_) addSubview(tabBar_);
}

void ZDRTabBarView::setContentView(const std::shared_ptr<platform::UIView>& view) {
    SC_ASSERT_MAIN_THREAD();
    // The old view is removed only if it is still a child here; another container may have taken
    // it since.
    if (auto old = contentView_.lock(); old && old != view && old->superview().get() == this) old->removeFromSuperview();
    contentView_ = view;
    if (!view) return;
    CGRect b = bounds();
    double bar = tabBar_ ? tabBar_->bounds().size.height : 0;
    // This leaves room for the bar even while it is hidden; the layout pass requested below then
    // gives the content the full height.
    view->setFrame(CGRectMake(0, 0, b.size.width, b.size.height - bar));
    addSubview(view);
    sendSubviewToBack(view);
    setNeedsLayout();
}

void ZDRTabBarView::setTabBarHidden(bool hidden, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (animated) UIView::beginAnimations(hidden ? "hideTabBar" : "showTabBar");
    double height = frame().size.height;
    // In a view 460 high, hiding puts the bar at y 460, just past the bottom edge, and makes the
    // content 460 high; showing uses 411 for both.
    double y = hidden ? height : height - kSlideDistance;
    for (const auto& subview : subviews()) {
        CGRect f = subview->frame();
        if (dynamic_cast<ZDRTabBar*>(subview.get())) f.origin.y = y;
        else f.size.height = y;
        subview->setFrame(f);
    }
    if (animated) UIView::commitAnimations();
    tabBarHidden_ = hidden;
}

void ZDRTabBarView::layoutSubviews() {
    UIView::layoutSubviews();
    double height = bounds().size.height;
    auto content = contentView_.lock();
    // Content that now sits in another view is not resized from here.
    if (content && content->superview().get() != this) content.reset();
    if (tabBarHidden_) {
        if (content) {
            CGRect f = content->frame();
            f.size.height = height;
            content->setFrame(f);
        }
        if (tabBar_) {
            CGRect f = tabBar_->frame();
            f.origin.y = height;
            tabBar_->setFrame(f);
        }
    } else {
        if (content && tabBar_) {
            CGRect f = content->frame();
            // The bar's real height counts here: one 44 high in a view of 460 leaves 416 for the
            // content.
            f.size.height = height - tabBar_->bounds().size.height;
            content->setFrame(f);
        }
        if (tabBar_) {
            CGRect f = tabBar_->frame();
            f.origin.y = height - f.size.height;
            tabBar_->setFrame(f);
        }
    }
    // The content lays out its own subviews in the same pass, with the height it has just been
    // given.
    if (content) content->layoutIfNeeded();
}
