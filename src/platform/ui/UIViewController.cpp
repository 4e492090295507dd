/*
 * Runs the life of a screen: its view is made on first use, appears and disappears in begin and
 * end pairs, and can be covered by a presented screen. The begin call sends the will hooks and the
 * end call the did hooks, and both go on to the children whose views lie inside this one's.
 * Between the two, afterTransition waits out the animation, or not at all when there is none.
 * Presentation is recorded on the topmost parent, so the lookups climb the parent links to find
 * it. The window's root controller is swapped with the same calls, unanimated.
 */
#include "platform/ui/UIViewController.h"
#include <algorithm>
#include "platform/Log.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UISplitViewController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ThreadChecker.h"

namespace platform {

// The frame of a view that fills the screen, in the current orientation. With interface bounds of
// 1024 by 768 and a status bar of 20 it is (0, 20, 1024, 748), or the whole 1024 by 768 for a full
// screen layout.
CGRect rootViewFrame(bool fullScreenLayout) {
    auto screen = UIScreen::mainScreen();
    CGRect bounds = screen->interfaceBounds();
    double w = bounds.size.width, h = bounds.size.height;
    double top = fullScreenLayout ? 0 : screen->statusBarHeight();
    return CGRectMake(0, top, w, h - top);
}

UIViewController::UIViewController() = default;

UIViewController::~UIViewController() {
    if (view_ && view_->owningResponder().get() == this) view_->setOwningResponder(nullptr);
}

// Needs a shared pointer to own the controller already: shared_from_this throws otherwise.
// Whatever calls this, such as view() or addChildViewController, therefore cannot be used from a
// constructor.
std::shared_ptr<UIViewController> UIViewController::selfPtr() const {
    return std::static_pointer_cast<UIViewController>(std::const_pointer_cast<Object>(shared_from_this()));
}

void UIViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery&) {}

bool UIViewController::initWithNavigatorSelector(const std::string&, const std::vector<std::string>&,
                                                 const NavigatorQuery&) {
    SC_ASSERT_MAIN_THREAD();
    return false;
}

// Passes the controller to the nearest navigation controller above; false when there is none.
bool UIViewController::addSubcontroller(const std::shared_ptr<UIViewController>& controller, bool animated,
                                        int transition) {
    SC_ASSERT_MAIN_THREAD();
    auto nav = navigationController();
    return nav && nav->addSubcontroller(controller, animated, transition);
}

// ---- the view

std::shared_ptr<UIView> UIViewController::view() {
    SC_ASSERT_MAIN_THREAD();
    // The first call loads the view. An override of loadView that sets none gets the plain view of
    // the base, so the result is not null. The view is stored before viewDidLoad runs, so view()
    // can be called there; a loadView that calls view() before setting one would load again
    // without end.
    if (!view_) {
        loadView();
        if (!view_) UIViewController::loadView();
        view_->setOwningResponder(selfPtr());
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
    SC_ASSERT_MAIN_THREAD();
    // The old view lets go of this controller only while it still names it as owner; it may have
    // been given to another one since.
    if (view_ && view_->owningResponder().get() == this) view_->setOwningResponder(nullptr);
    view_ = std::move(view);
    // Setting a view does not run viewDidLoad. After a null one, the next view() loads anew.
    if (view_) view_->setOwningResponder(selfPtr());
}

void UIViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    auto v = std::make_shared<UIView>(rootViewFrame(fullScreenLayout_));
    v->setBackgroundColor(UIColor::whiteColor());
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Stored directly, not through setView; view() sets the owner afterwards.
    view_ = v;
}

void UIViewController::didReceiveMemoryWarning() {
    SC_ASSERT_MAIN_THREAD();
    // Only a view that is out of the window and has fully disappeared is given up, so a screen in
    // the middle of a transition keeps its view.
    if (!view_ || view_->window() || appearance_ != UIAppearanceState::Disappeared) return;
    // Out of its container's view too (a tab not shown keeps it there): the view made anew takes its place.
    view_->removeFromSuperview();
    // The view is gone by the time viewDidUnload runs, so that hook must not call view(), which
    // would load it again. The next use runs loadView and viewDidLoad once more.
    setView(nullptr);
    viewDidUnload();
}

// ---- appearance

void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (appearing) {
        // A second begin in the same direction is ignored, so the will hook is not sent twice. A
        // begin in the other direction is accepted in mid-transition and turns it round.
        if (appearance_ == UIAppearanceState::Appearing || appearance_ == UIAppearanceState::Appeared) return;
        appearance_ = UIAppearanceState::Appearing;
        appearanceAnimated_ = animated;
        // Loads the view first, so viewDidLoad comes before viewWillAppear, and the children can
        // be matched against the view below.
        view();
        viewWillAppear(animated);
    } else {
        if (appearance_ == UIAppearanceState::Disappearing || appearance_ == UIAppearanceState::Disappeared) return;
        appearance_ = UIAppearanceState::Disappearing;
        appearanceAnimated_ = animated;
        // Popovers presented from this screen go with it.
        if (view_) UIPopoverController::dismissPopoversAnchoredIn(*view_, animated);
        viewWillDisappear(animated);
    }
    // The children follow after this controller's own hook, so those it adds or takes out there
    // are already accounted for.
    forwardAppearance(appearing, true, animated);
}

void UIViewController::endAppearanceTransition() {
    SC_ASSERT_MAIN_THREAD();
    // The direction comes from the state the latest begin left. After begin(true) and then
    // begin(false), the first end sends viewDidDisappear and a second one does nothing.
    if (appearance_ == UIAppearanceState::Appearing) {
        // Changed before the hook, so the hook already sees the final state.
        appearance_ = UIAppearanceState::Appeared;
        viewDidAppear(appearanceAnimated_);
        forwardAppearance(true, false, appearanceAnimated_);
    } else if (appearance_ == UIAppearanceState::Disappearing) {
        appearance_ = UIAppearanceState::Disappeared;
        viewDidDisappear(appearanceAnimated_);
        forwardAppearance(false, false, appearanceAnimated_);
    }
}

// With begin set the children start the transition, otherwise they end it, each by its own state;
// appearing is not used for the end.
void UIViewController::forwardAppearance(bool appearing, bool begin, bool animated) {
    for (auto& child : childViewControllersForAppearance()) {
        if (!child) continue;
        if (begin) child->beginAppearanceTransition(appearing, animated);
        else child->endAppearanceTransition();
    }
}

std::vector<std::shared_ptr<UIViewController>> UIViewController::childViewControllersForAppearance() const {
    SC_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<UIViewController>> out;
    // Only children whose views are loaded and lie inside this view count, so a child kept but not
    // shown gets no appearance calls. Asking does not load a view.
    if (!view_) return out;
    for (auto& child : children_)
        if (child->isViewLoaded() && child->view_->isDescendantOfView(view_.get())) out.push_back(child);
    return out;
}

void UIViewController::afterTransition(bool animated, double duration, const std::string& name,
                                       std::function<void()> done) {
    // Unanimated, done runs before this call returns; animated, it runs on a later turn of the
    // main loop, even when animations are disabled. Callers must therefore have all their state in
    // place before calling.
    if (!animated) {
        if (done) done();
        return;
    }
    // An empty block serves as the timer: it changes no view, and its name is what the animation
    // log shows.
    UIView::beginAnimations(name);
    UIView::setAnimationDuration(duration);
    UIView::setAnimationDidStopHandler([done = std::move(done)](const std::string&, bool, void*) {
        if (done) done();
    });
    UIView::commitAnimations();
}

// ---- rotation

bool UIViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const {
    SC_ASSERT_MAIN_THREAD();
    return (supportedInterfaceOrientations() & maskOf(orientation)) != 0;
}

unsigned UIViewController::supportedInterfaceOrientations() const {
    SC_ASSERT_MAIN_THREAD();
    return UIScreen::mainScreen()->idiom() == UIUserInterfaceIdiom::Pad ? UIInterfaceOrientationMaskAll
                                                                         : UIInterfaceOrientationMaskAllButUpsideDown;
}

// Follows the presented controllers up from the root but stops below a form sheet, which leaves
// its presenter in view. If A presents B over the full screen and B presents C as a sheet, the
// answer is B.
std::shared_ptr<UIViewController> UIViewController::decidingController(const std::shared_ptr<UIViewController>& root) {
    auto c = root;
    while (c && c->presentedViewController() && !c->presentedViewController()->formSheetContainerView())
        c = c->presentedViewController();
    return c;
}

UIInterfaceOrientation UIViewController::interfaceOrientation() const {
    SC_ASSERT_MAIN_THREAD();
    return UIScreen::mainScreen()->statusBarOrientation();
}

// ---- title and items

void UIViewController::setTitle(std::string title) {
    SC_ASSERT_MAIN_THREAD();
    title_ = std::move(title);
    navigationItem()->setTitle(title_);
    // A tab title that is already there stays. With the tab item made while the title is empty,
    // setTitle("A") and then setTitle("B") leave "A" on the tab, while the navigation item shows
    // "B".
    if (tabBarItem_ && tabBarItem_->title().empty()) tabBarItem_->setTitle(title_);
}

const std::shared_ptr<UINavigationItem>& UIViewController::navigationItem() {
    SC_ASSERT_MAIN_THREAD();
    // Made on first use with the title of that moment; setTitle updates it later.
    if (!navigationItem_) navigationItem_ = std::make_shared<UINavigationItem>(title_);
    return navigationItem_;
}

std::shared_ptr<UITabBarItem> UIViewController::tabBarItem() {
    SC_ASSERT_MAIN_THREAD();
    if (!tabBarItem_) tabBarItem_ = std::make_shared<UITabBarItem>(title_, nullptr, 0);
    return tabBarItem_;
}

void UIViewController::setContentSizeForViewInPopover(CGSize size) {
    SC_ASSERT_MAIN_THREAD();
    popoverSize_ = size;
    // Only the nearest popover is told, the controller's own before one of a parent.
    for (auto c = selfPtr(); c; c = c->parentViewController())
        if (auto popover = c->popover_.lock()) {
            popover->contentSizeChanged(size);
            break;
        }
}

void UIViewController::setToolbarItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    toolbarItems_ = std::move(items);
    // The items are kept in any case, but the shared toolbar changes only when this controller is
    // on top of the navigation stack.
    if (auto nav = navigationController(); nav && nav->topViewController().get() == this)
        nav->toolbar()->setItems(toolbarItems_, animated);
}

// ---- containers

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
    SC_ASSERT_MAIN_THREAD();
    if (!child || child.get() == this) return;
    auto self = selfPtr();
    // Adding a child to the parent it already has keeps its place and sends no hook.
    if (child->parentViewController() == self) return;
    // Leaves the old parent first, so a controller is in one parent's list at a time. The will
    // hook then runs before the link is made and finds no parent. No didMove hook is sent here,
    // just as the removal sends no willMove.
    child->removeFromParentViewController();
    child->willMoveToParentViewController(self);
    children_.push_back(child);
    child->parent_ = self;
}

void UIViewController::removeFromParentViewController() {
    SC_ASSERT_MAIN_THREAD();
    auto parent = parentViewController();
    if (!parent) return;
    // Held until the end: the parent's list may have the last reference, and the erase would
    // otherwise destroy this controller before the lines below.
    auto self = selfPtr();
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

// The search starts at the parent, so a navigation controller does not find itself, and the
// nearest one wins. The two lookups below work the same way.
std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    SC_ASSERT_MAIN_THREAD();
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(p)) return nav;
    return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const {
    SC_ASSERT_MAIN_THREAD();
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto tab = std::dynamic_pointer_cast<UITabBarController>(p)) return tab;
    return nullptr;
}

std::shared_ptr<UISplitViewController> UIViewController::splitViewController() const {
    SC_ASSERT_MAIN_THREAD();
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto split = std::dynamic_pointer_cast<UISplitViewController>(p)) return split;
    return nullptr;
}

// Climbs parent links only, not presentations. A controller without a parent is its own root.
std::shared_ptr<UIViewController> UIViewController::rootOfParents() const {
    auto c = selfPtr();
    while (auto p = c->parentViewController()) c = p;
    return c;
}

// A view passes events to its controller, and the controller passes them on to that view's
// superview, so the chain does not return to the view. It ends here when the view is not loaded or
// has no superview.
std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
    if (view_)
        if (auto superview = view_->superview()) return superview;
    return nullptr;
}

// ---- presentation

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
    SC_ASSERT_MAIN_THREAD();
    // The link is on the presented controller itself, so a screen inside a presented container
    // finds it by climbing.
    for (auto c = selfPtr(); c; c = c->parentViewController())
        if (auto p = c->presenting_.lock()) return p;
    return nullptr;
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                                             std::function<void()> completion) {
    SC_ASSERT_MAIN_THREAD();
    // The topmost parent presents, so a screen inside a tab bar or navigation controller has the
    // whole container covered, not just its own part.
    auto presenter = rootOfParents();
    if (!controller || controller.get() == this) return;
    // One presentation at a time for each root. A refused call returns without running the
    // completion.
    if (presenter->presented_) {
        SC_LOG_WNG("refused to present " + controller->className() + ": " + presenter->className() +
                   " already presents " + presenter->presented_->className());
        return;
    }
    // A controller still being dismissed counts as shown, since its link is cleared only at the
    // end of the dismissal.
    if (controller->presenting_.lock() || controller->parentViewController()) {
        SC_LOG_WNG("refused to present " + controller->className() + ": it is shown elsewhere already");
        return;
    }
    // The presenter's view may be unloaded or out of the window; the key window then takes the new
    // screen.
    std::shared_ptr<UIWindow> window = presenter->isViewLoaded() ? presenter->view_->window() : nullptr;
    if (!window) window = UIWindow::keyWindow();
    if (!window) {
        SC_LOG_WNG("refused to present " + controller->className() + ": no window");
        return;
    }
    // The sheet styles count only on the Pad idiom; elsewhere the controller fills the screen.
    bool sheet = UIScreen::mainScreen()->idiom() == UIUserInterfaceIdiom::Pad &&
                 (controller->presentationStyle_ == UIModalPresentationStyle::FormSheet ||
                  controller->presentationStyle_ == UIModalPresentationStyle::PageSheet);
    // Linked before the view is loaded, so viewDidLoad can already ask for the presenting
    // controller.
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    controller->beingPresented_ = true;
    auto view = controller->view();
    if (sheet) {
        CGRect area = rootViewFrame(true);
        auto dim = std::make_shared<UIView>(CGRectMake(0, 0, window->bounds().size.width, window->bounds().size.height));
        dim->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
        dim->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        double w = UIFormSheetView::kWidth, h = UIFormSheetView::kHeight;
        if (controller->presentationStyle_ == UIModalPresentationStyle::PageSheet) {
            // For an area of 1024 by 768 and a status bar of 20 this gives 768 by 748, which the
            // centring below places at (128, 10).
            w = std::min(768.0, area.size.width);
            h = area.size.height - UIScreen::mainScreen()->statusBarHeight();
        }
        auto container = std::make_shared<UIFormSheetView>(
            CGRectMake((area.size.width - w) / 2, (area.size.height - h) / 2, w, h));
        container->setBackgroundColor(UIColor::whiteColor());
        container->layer()->setCornerRadius(6);
        container->setClipsToBounds(true);
        // The view's frame is now in the container's coordinates, so it starts at 0, 0 and fills
        // the container.
        view->setFrame(CGRectMake(0, 0, w, h));
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container->addSubview(view);
        // The dimming view goes in first, so it lies over the presenter and under the sheet. Both
        // are kept on the controller for the dismissal to remove.
        window->addSubview(dim);
        window->addSubview(container);
        controller->presentationContainer_ = container;
        controller->dimmingView_ = dim;
    } else {
        view->setFrame(rootViewFrame(controller->wantsFullScreenLayout()));
        window->addSubview(view);
        // Only a full screen presentation makes the presenter disappear; under a sheet it stays
        // visible and gets no appearance calls.
        presenter->beginAppearanceTransition(false, animated);
    }
    controller->beginAppearanceTransition(true, animated);
    // The closure holds both controllers, so neither can be destroyed before the transition ends.
    afterTransition(animated, kModalDuration, "presentModalViewController",
                    [presenter, controller, sheet, completion = std::move(completion)] {
                        if (!sheet) {
                            // Dismissed before it was all in, the presented screen no longer covers the
                            // presenter, which comes back: its view stays.
                            bool covered = presenter->presented_ == controller && !controller->beingDismissed_;
                            if (covered && presenter->isViewLoaded()) presenter->view_->removeFromSuperview();
                            presenter->endAppearanceTransition();
                        }
                        controller->endAppearanceTransition();
                        // Cleared before the completion, which can then start another presentation
                        // or dismissal from a settled state.
                        controller->beingPresented_ = false;
                        if (completion) completion();
                    });
}

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
    SC_ASSERT_MAIN_THREAD();
    // The link sits on the topmost parent, so a child finds what its container presents.
    for (auto c = selfPtr(); c; c = c->parentViewController())
        if (c->presented_) return c->presented_;
    return nullptr;
}

void UIViewController::dismissViewController(bool animated, std::function<void()> completion) {
    SC_ASSERT_MAIN_THREAD();
    // What this controller or a parent presents is dismissed first; only when there is nothing
    // does the controller have itself dismissed by its presenter. With A presenting B, a call on
    // either closes B. When neither case holds, nothing happens and the completion does not run.
    for (auto c = selfPtr(); c; c = c->parentViewController())
        if (c->presented_) {
            c->dismissPresented(animated, std::move(completion));
            return;
        }
    if (auto presenter = presentingViewController()) presenter->dismissPresented(animated, std::move(completion));
}

void UIViewController::dismissPresented(bool animated, std::function<void()> completion) {
    auto controller = presented_;
    // A second call while the dismissal is running is ignored, along with its completion.
    if (!controller || controller->beingDismissed_) return;
    // Whatever the presented controller presents goes first, at once.
    if (controller->presented_) controller->dismissPresented(false, nullptr);
    auto self = selfPtr();
    // Told by the container that exists, not by the style, which may have been set anew since.
    // Read now because the closure below drops the container.
    bool sheet = static_cast<bool>(controller->presentationContainer_);
    controller->beingDismissed_ = true;
    controller->beginAppearanceTransition(false, animated);
    if (!sheet) {
        // The presenting controller's view comes back below the presented one.
        auto presentedView = controller->isViewLoaded() ? controller->view_ : nullptr;
        auto window = presentedView ? presentedView->window() : nullptr;
        if (window && isViewLoaded() && !view_->superview()) {
            // The frame is set afresh, since the screen may have been turned while this view was
            // out of the window.
            view_->setFrame(rootViewFrame(wantsFullScreenLayout()));
            window->insertSubviewBelowSubview(view_, presentedView);
        }
        // Pairs with the disappearance sent at presentation; a sheet sent none.
        beginAppearanceTransition(true, animated);
    }
    afterTransition(animated, kModalDuration, "dismissModalViewController",
                    [self, controller, sheet, completion = std::move(completion)] {
                        // The view leaves its superview before the did hooks, so viewDidDisappear
                        // runs with the view out of the window, and the sheet's container can go
                        // without it.
                        if (controller->isViewLoaded()) controller->view_->removeFromSuperview();
                        if (controller->presentationContainer_) controller->presentationContainer_->removeFromSuperview();
                        if (controller->dimmingView_) controller->dimmingView_->removeFromSuperview();
                        controller->presentationContainer_.reset();
                        controller->dimmingView_.reset();
                        controller->endAppearanceTransition();
                        if (!sheet) self->endAppearanceTransition();
                        // The links outlast the did hooks, so viewDidDisappear can still find its
                        // presenter, while a new presentation tried there is refused. They are
                        // cleared before the completion, where presenting again works.
                        if (self->presented_ == controller) self->presented_.reset();
                        controller->presenting_.reset();
                        controller->beingDismissed_ = false;
                        if (completion) completion();
                    });
}

// ---- how the controller is shown

bool UIViewController::isInPopover() const {
    SC_ASSERT_MAIN_THREAD();
    std::shared_ptr<UIView> start;
    // Inside a navigation controller the search starts at that controller's view, because this
    // screen's own view may be out of the tree while another is on top.
    if (auto nav = navigationController()) start = nav->isViewLoaded() ? nav->view_ : nullptr;
    else start = view_;
    for (auto v = start; v; v = v->superview())
        if (dynamic_cast<UIPopoverView*>(v.get())) return true;
    return false;
}

std::shared_ptr<UIView> UIViewController::formSheetContainerView() const {
    SC_ASSERT_MAIN_THREAD();
    // Climbs the parent controllers and, from each loaded view, the superviews, so a screen in a
    // presented container is found even when its own view is not in the tree. Parents without a
    // loaded view are passed over.
    for (auto c = selfPtr(); c; c = c->parentViewController()) {
        if (!c->isViewLoaded()) continue;
        for (auto v = c->view_; v; v = v->superview())
            if (dynamic_cast<UIFormSheetView*>(v.get())) return v;
    }
    return nullptr;
}

// ---- the window's root controller

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    if (root_ == controller) return;
    // Keeps the old root alive through its last hooks, which already see the new root in place.
    auto old = root_;
    root_ = controller;
    if (old) {
        // What the old root presents is dismissed first and at once. That may put the old root's
        // view back in the window, so its removal has to come after.
        if (old->presented_) old->dismissPresented(false, nullptr);
        old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded()) old->view_->removeFromSuperview();
        old->endAppearanceTransition();
    }
    // A null controller just leaves the window without a root.
    if (!controller) return;
    auto view = controller->view();
    view->setFrame(rootViewFrame(controller->wantsFullScreenLayout()));
    // Below what the window holds already (a waiting overlay stays on top).
    insertSubviewAtIndex(view, 0);
    // The view is in the window by now, so viewWillAppear can use its window. With no animation to
    // wait for, the end follows at once.
    controller->beginAppearanceTransition(true, false);
    controller->endAppearanceTransition();
}

}  // namespace platform
