/*
 * Shows a master and a detail controller side by side in landscape and the detail alone in
 * portrait. The status bar's orientation decides whether the master is hidden, and layoutPanes()
 * adds, sizes or removes the pane views to match. Before a rotation the delegate hears whether the
 * master is about to hide or show; after it the master gets its appearance callbacks and the panes
 * are laid out again. masterWasHidden_ carries the last known state between those steps, so a turn
 * that leaves the master as it was tells nobody.
 */
#include "platform/ui/UISplitViewController.h"
#include "platform/ThreadChecker.h"

namespace platform {

void UISplitViewController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers) {
    SC_ASSERT_MAIN_THREAD();
    bool visible = appearanceState() == UIAppearanceState::Appeared;
    // Removing each old view between the begin and end calls lets a visible pane see its
    // disappearance around the moment its view goes; the parent link is cut last.
    for (auto& c : panes_) {
        if (visible) c->beginAppearanceTransition(false, false);
        if (c->isViewLoaded()) c->view()->removeFromSuperview();
        if (visible) c->endAppearanceTransition();
        c->removeFromParentViewController();
    }
    panes_.clear();
    // Nulls are skipped and the first two others kept: {null, A, B, C} makes A the master and B
    // the detail.
    for (auto& c : controllers)
        if (c && panes_.size() < 2) {
            addChildViewController(c);
            panes_.push_back(c);
        }
    if (isViewLoaded()) layoutPanes();
    if (visible)
        for (auto& c : childViewControllersForAppearance()) {
            // The list leaves out a hidden master, so it gets no appearance callbacks for a view
            // that is not on screen.
            c->beginAppearanceTransition(true, false);
            c->endAppearanceTransition();
        }
}

bool UISplitViewController::isMasterHidden() const {
    SC_ASSERT_MAIN_THREAD();
    return !UIInterfaceOrientationIsLandscape(UIScreen::mainScreen()->statusBarOrientation());
}

const std::shared_ptr<UIBarButtonItem>& UISplitViewController::splitViewButton() {
    SC_ASSERT_MAIN_THREAD();
    if (!button_) button_ = std::make_shared<UIBarButtonItem>("", UIBarButtonItemStyle::Bordered);
    return button_;
}

void UISplitViewController::loadView() {
    UIViewController::loadView();
    view()->setBackgroundColor(UIColor::blackColor());
    layoutPanes();
}

void UISplitViewController::layoutPanes() {
    CGRect b = view()->bounds();
    bool hidden = isMasterHidden();
    if (auto master = masterViewController()) {
        if (hidden) {
            // A hidden master keeps its view unloaded until it is shown.
            if (master->isViewLoaded()) master->view()->removeFromSuperview();
        } else {
            auto v = master->view();
            v->setFrame(CGRectMake(0, 0, kMasterWidth, b.size.height));
            if (v->superview() != view()) view()->addSubview(v);
        }
    }
    if (auto detail = detailViewController()) {
        auto v = detail->view();
        // The extra point leaves a black line of background between the panes: in a view 1024 wide
        // the detail starts at 321 and is 703 wide.
        double x = hidden ? 0 : kMasterWidth + 1;
        v->setFrame(CGRectMake(x, 0, b.size.width - x, b.size.height));
        if (v->superview() != view()) view()->addSubview(v);
    }
}

std::vector<std::shared_ptr<UIViewController>> UISplitViewController::childViewControllersForAppearance() const {
    std::vector<std::shared_ptr<UIViewController>> out;
    if (auto master = masterViewController(); master && !isMasterHidden()) out.push_back(master);
    if (auto detail = detailViewController()) out.push_back(detail);
    return out;
}

void UISplitViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    masterWasHidden_ = isMasterHidden();
    if (auto d = delegate_.lock(); d && masterWasHidden_ && masterViewController())
        d->splitViewControllerWillHideViewController(*this, masterViewController(), splitViewButton());
    layoutPanes();
}

void UISplitViewController::willRotateToInterfaceOrientation(UIInterfaceOrientation to, double duration) {
    UIViewController::willRotateToInterfaceOrientation(to, duration);
    // Judged by the orientation being turned to. Portrait to upside-down portrait gives the same
    // answer as masterWasHidden_ and returns early.
    bool hide = !UIInterfaceOrientationIsLandscape(to);
    auto master = masterViewController();
    if (hide == masterWasHidden_ || !master) return;
    if (auto d = delegate_.lock()) {
        if (hide) d->splitViewControllerWillHideViewController(*this, master, splitViewButton());
        else d->splitViewControllerWillShowViewController(*this, master, splitViewButton());
    }
}

void UISplitViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    UIViewController::didRotateFromInterfaceOrientation(from);
    bool hidden = isMasterHidden();
    auto master = masterViewController();
    if (master && hidden != masterWasHidden_ && appearanceState() == UIAppearanceState::Appeared) {
        master->beginAppearanceTransition(!hidden, false);
        master->endAppearanceTransition();
    }
    // Updated after the comparison above, which needs the state from before the turn.
    masterWasHidden_ = hidden;
    if (isViewLoaded()) layoutPanes();
}

}  // namespace platform
