/*
 * Keeps a stack of view controllers and shows the top one between a navigation bar and a toolbar.
 * Pushes, pops and whole replacements work out a new list and hand it to changeStack, the one
 * place that assigns stack_, which then updates parents, bar items, the content view and
 * appearance callbacks. Pushes and pops go there directly, so an override of setViewControllers
 * does not see them. For a change made off screen, will-show and did-show come later from
 * viewWillAppear and viewDidAppear. The bars are made on first use and placed by layoutBars.
 */
#include "platform/ui/UINavigationController.h"
#include <algorithm>
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {
bool landscapePhone() {
    auto screen = UIScreen::mainScreen();
    return screen->idiom() == UIUserInterfaceIdiom::Phone &&
           UIInterfaceOrientationIsLandscape(screen->statusBarOrientation());
}
// Compares pointers, so two controllers of the same class count as different entries.
bool inStack(const std::vector<std::shared_ptr<UIViewController>>& list, const std::shared_ptr<UIViewController>& c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}
}  // namespace

// The root goes through setViewControllers and its filter: a null root, or one that is itself a
// navigation controller, leaves the stack empty.
std::shared_ptr<UINavigationController> UINavigationController::withRoot(const std::shared_ptr<UIViewController>& root) {
    auto nav = std::make_shared<UINavigationController>();
    if (root) nav->setViewControllers({root}, false);
    return nav;
}

const std::shared_ptr<UINavigationBar>& UINavigationController::navigationBar() {
    SC_ASSERT_MAIN_THREAD();
    if (!bar_) {
        // The width of 320 is provisional; layoutBars gives the bar the real width once the view
        // is loaded.
        bar_ = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, UINavigationBar::heightFor(landscapePhone())));
        // The bar is owned by this controller and stores the handler, so a strong pointer in it
        // would form a cycle and keep both alive.
        std::weak_ptr<UINavigationController> weakSelf =
            std::static_pointer_cast<UINavigationController>(selfPtr());
        bar_->setBackHandler([weakSelf] {
            if (auto self = weakSelf.lock()) self->popViewControllerAnimated(true);
        });
        // The bar may be asked for after controllers were put on the stack, so a new one starts
        // with the items of the whole stack.
        std::vector<std::shared_ptr<UINavigationItem>> items;
        for (auto& c : stack_) items.push_back(c->navigationItem());
        bar_->setItems(items);
    }
    return bar_;
}

// Without an item of its own the controller shows the root's, not the top's, so the tab keeps its
// item while screens are pushed and popped.
std::shared_ptr<UITabBarItem> UINavigationController::tabBarItem() {
    if (!hasOwnTabBarItem() && !stack_.empty()) return stack_.front()->tabBarItem();
    return UIViewController::tabBarItem();
}

const std::shared_ptr<UIToolbar>& UINavigationController::toolbar() {
    SC_ASSERT_MAIN_THREAD();
    if (!toolbar_) {
        toolbar_ = std::make_shared<UIToolbar>(CGRectMake(0, 0, 320, UINavigationBar::heightFor(landscapePhone())));
        toolbar_->setHidden(toolbarHidden_);
        if (auto top = topViewController()) toolbar_->setItems(top->toolbarItems());
    }
    return toolbar_;
}

void UINavigationController::loadView() {
    UIViewController::loadView();
    auto v = view();
    v->addSubview(navigationBar());
    v->addSubview(toolbar());
    bar_->setHidden(barHidden_);
    layoutBars();
    // layoutBars sizes the top's view only if it is loaded already, so the frame is set here again
    // after view() has been asked for. Index 0 puts the content beneath both bars.
    if (auto top = topViewController()) {
        auto content = top->view();
        content->setFrame(contentFrame());
        v->insertSubviewAtIndex(content, 0);
    }
}

// Takes a bar's height off for each bar that is not hidden. A 320 by 480 portrait view with only
// the navigation bar gives y 44 and height 436; a 480 by 320 phone landscape view with both bars
// gives y 32 and height 256. The height stops at 0 when the view is lower than its bars.
CGRect UINavigationController::contentFrame() const {
    SC_ASSERT_MAIN_THREAD();
    if (!isViewLoaded()) return CGRectZero;
    CGRect b = const_cast<UINavigationController*>(this)->view()->bounds();
    double barHeight = UINavigationBar::heightFor(landscapePhone());
    double top = barHidden_ ? 0 : barHeight;
    double bottom = toolbarHidden_ ? 0 : barHeight;
    return CGRectMake(0, top, b.size.width, std::max(0.0, b.size.height - top - bottom));
}

// Can be called at any time: it does nothing before the view is loaded, and otherwise places both
// bars and the content from the current flags and bounds. Hidden bars get a frame too, so they are
// in place when they are shown.
void UINavigationController::layoutBars() {
    SC_ASSERT_MAIN_THREAD();
    if (!isViewLoaded()) return;
    CGRect b = view()->bounds();
    double barHeight = UINavigationBar::heightFor(landscapePhone());
    navigationBar()->setFrame(CGRectMake(0, 0, b.size.width, barHeight));
    navigationBar()->setHidden(barHidden_);
    toolbar()->setFrame(CGRectMake(0, b.size.height - barHeight, b.size.width, barHeight));
    toolbar()->setHidden(toolbarHidden_);
    if (auto top = topViewController(); top && top->isViewLoaded()) {
        top->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        top->view()->setFrame(contentFrame());
    }
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (barHidden_ == hidden) return;
    // The flag is stored before the check for a loaded view, so a choice made early is applied
    // when loadView runs.
    barHidden_ = hidden;
    if (!isViewLoaded()) return;
    if (animated) {
        UIView::beginAnimations(hidden ? "hideNavigationBar" : "showNavigationBar");
        UIView::setAnimationDuration(0.2);
        layoutBars();
        UIView::commitAnimations();
    } else {
        layoutBars();
    }
}

void UINavigationController::setToolbarHidden(bool hidden, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (toolbarHidden_ == hidden) return;
    toolbarHidden_ = hidden;
    if (!isViewLoaded()) return;
    if (animated) {
        UIView::beginAnimations(hidden ? "hideToolbar" : "showToolbar");
        UIView::setAnimationDuration(0.2);
        layoutBars();
        UIView::commitAnimations();
    } else {
        layoutBars();
    }
}

// What the top controller presents comes first, then what this controller presents itself, and the
// plain top last.
std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
    SC_ASSERT_MAIN_THREAD();
    auto top = topViewController();
    if (top && top->presentedViewController()) return top->presentedViewController();
    if (presentedViewController()) return presentedViewController();
    return top;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::childViewControllersForAppearance() const {
    if (auto top = topViewController()) return {top};
    return {};
}

bool UINavigationController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const {
    if (auto top = topViewController()) return top->shouldAutorotateToInterfaceOrientation(orientation);
    return UIViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

unsigned UINavigationController::supportedInterfaceOrientations() const {
    if (auto top = topViewController()) return top->supportedInterfaceOrientations();
    return UIViewController::supportedInterfaceOrientations();
}

bool UINavigationController::addSubcontroller(const std::shared_ptr<UIViewController>& controller, bool animated,
                                              int) {
    pushViewController(controller, animated);
    // Push returns nothing and may refuse, so the result is read back from the stack.
    return inStack(stack_, controller);
}

// Controllers above this one are popped off to reach it, not reordered; one that is not on the
// stack changes nothing.
void UINavigationController::bringControllerToFront(const std::shared_ptr<UIViewController>& controller, bool animated) {
    if (inStack(stack_, controller)) popToViewController(controller, animated);
}

// ---- changing the stack

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (!controller) return;
    if (std::dynamic_pointer_cast<UINavigationController>(controller)) {
        SC_LOG_WNG("a navigation controller cannot be pushed: " + controller->className());
        return;
    }
    if (inStack(stack_, controller)) {
        SC_LOG_WNG("refused to push " + controller->className() + ": it is on the stack already");
        return;
    }
    // Works on a copy, because changeStack needs the old stack_ intact to find the old top and the
    // controllers that were removed.
    auto stack = stack_;
    stack.push_back(controller);
    changeStack(std::move(stack), animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    // The root cannot be popped: a stack of one stays as it is and the caller gets null.
    if (stack_.size() < 2) return nullptr;
    auto top = stack_.back();
    auto stack = stack_;
    stack.pop_back();
    changeStack(std::move(stack), animated);
    return top;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    auto it = std::find(stack_.begin(), stack_.end(), controller);
    if (it == stack_.end()) return {};
    // With A, B, C on the stack, popping to A returns B and C and leaves A. The list is copied
    // before changeStack replaces stack_, after which the iterator must not be used. Popping to
    // the controller that is already on top returns an empty list and starts no transition.
    std::vector<std::shared_ptr<UIViewController>> popped(it + 1, stack_.end());
    if (popped.empty()) return {};
    changeStack(std::vector<std::shared_ptr<UIViewController>>(stack_.begin(), it + 1), animated);
    return popped;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (stack_.empty()) return {};
    // Goes through the virtual popToViewController, so a subclass that overrides that one also
    // sees pops to the root.
    return popToViewController(stack_.front(), animated);
}

void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                                bool animated) {
    SC_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<UIViewController>> clean;
    for (auto& c : controllers) {
        // Keeps the first of any duplicates, so A, null, B, A becomes A, B. This controller itself
        // is dropped here without the warning that other navigation controllers get below. An
        // empty result is allowed and clears the stack.
        if (!c || inStack(clean, c) || c.get() == this) continue;
        if (std::dynamic_pointer_cast<UINavigationController>(c)) {
            SC_LOG_WNG("a navigation controller cannot be on a navigation stack: " + c->className());
            continue;
        }
        clean.push_back(c);
    }
    changeStack(std::move(clean), animated);
}

// Expects a list without nulls or duplicates, as its callers prepare it. The new stack is in place
// before anything is told, so delegates and observers that ask for the top get the new one.
void UINavigationController::changeStack(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    auto oldTop = topViewController();
    auto old = std::move(stack_);
    stack_ = std::move(controllers);
    auto self = selfPtr();
    for (auto& c : stack_)
        if (c->parentViewController() != self) addChildViewController(c);
    std::vector<std::shared_ptr<UIViewController>> removed;
    for (auto& c : old)
        if (!inStack(stack_, c)) removed.push_back(c);
    // The bar is updated even when the top stays the same, since a change beneath the top can
    // change which item the back button names.
    std::vector<std::shared_ptr<UINavigationItem>> items;
    for (auto& c : stack_) items.push_back(c->navigationItem());
    navigationBar()->setItems(items, animated);
    auto newTop = topViewController();
    // Only controllers beneath the top changed, or both stacks are empty. Nothing appears or
    // disappears, so removed ones leave their parent at once and no transition is counted.
    if (oldTop == newTop) {
        for (auto& c : removed) c->removeFromParentViewController();
        return;
    }
    // A change made while an earlier transition still runs supersedes it: only the latest one tells did-show,
    // so nobody hears that a controller is shown which a later change has already replaced.
    const unsigned long change = ++stackChanges_;
    // Controllers taken off the stack leave their parent when the transition has ended, so that their
    // disappearance callbacks still see the navigation controller.
    auto weakSelf = std::weak_ptr<UIViewController>(self);
    auto release = [removed, weakSelf] {
        auto owner = weakSelf.lock();
        for (auto& c : removed)
            if (c->parentViewController() == owner) {
                // Checked again when this runs, since a later change may have put the controller
                // back on the stack during the transition; it must then keep its parent. One that
                // has moved to another parent is skipped by the test above.
                auto nav = std::dynamic_pointer_cast<UINavigationController>(owner);
                if (!nav || !inStack(nav->stack_, c)) c->removeFromParentViewController();
            }
    };
    bool visible = appearanceState() == UIAppearanceState::Appeared;
    bool appearing = appearanceState() == UIAppearanceState::Appearing;
    if (isViewLoaded()) {
        // The old view is taken out only if it still lies in this view; one that has been placed
        // elsewhere since is left there.
        if (oldTop && oldTop->isViewLoaded() && oldTop->view()->superview() == view()) oldTop->view()->removeFromSuperview();
        if (newTop) {
            auto content = newTop->view();
            content->setFrame(contentFrame());
            content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            view()->insertSubviewAtIndex(content, 0);
        }
    }
    toolbar()->setItems(newTop ? newTop->toolbarItems() : std::vector<std::shared_ptr<UIBarButtonItem>>{}, animated);
    if (auto tab = tabBarController()) tab->updateTabBarVisibility(animated);
    // Off screen there is no transition to wait for, so removed controllers are released now and
    // nobody is told. viewWillAppear announces whichever controller is on top by then.
    if (!visible && !appearing) {
        release();
        return;
    }
    // Holds the local tops by reference, so it may only be called before changeStack returns. The
    // completion below may run later and builds its own dictionary from copies.
    auto notify = [this, &oldTop, &newTop, animated](const char* name) {
        Value::Dictionary info{{UINavigationControllerTransitionIsAnimated, Value(animated)}};
        if (newTop) info[UINavigationControllerNextVisibleViewController] = Value(std::static_pointer_cast<Object>(newTop));
        if (oldTop) info[UINavigationControllerLastVisibleViewController] = Value(std::static_pointer_cast<Object>(oldTop));
        NotificationCenter::defaultCenter().post(name, this, Value(std::move(info)));
    };
    // With an emptied stack the delegate is not called, but the notification is still posted,
    // without the next controller in its info.
    if (newTop)
        if (auto d = delegate()) d->navigationControllerWillShowViewController(*this, newTop, animated);
    notify(UINavigationControllerWillShowViewControllerNotification);
    if (appearing) {
        // The navigation controller's own did-appear ends the new top's appearance.
        if (oldTop) {
            // The old top's disappearance is begun and ended at once, without animation, as no
            // transition of its own will run to end it.
            oldTop->beginAppearanceTransition(false, false);
            oldTop->endAppearanceTransition();
        }
        if (newTop) newTop->beginAppearanceTransition(true, animated);
        release();
        return;
    }
    if (oldTop) oldTop->beginAppearanceTransition(false, animated);
    if (newTop) newTop->beginAppearanceTransition(true, animated);
    // A count and not a flag, because transitions can overlap: a second push during the first
    // makes it 2, and isInTransition stays true until both have ended.
    ++transitions_;
    // The completion holds this strong pointer, so the controller lives until its transition has
    // ended.
    auto me = std::static_pointer_cast<UINavigationController>(self);
    // It is a push if the old top is still on the stack: A to A, B is one. A, B to A is a pop, and
    // so is A, B to A, C, because B has gone.
    bool push = oldTop && inStack(stack_, oldTop);
    afterTransition(animated, kPushDuration, push ? "pushViewController" : "popViewController",
                    [me, oldTop, newTop, animated, release, change] {
                        // A superseded transition still ends its appearance calls, lowers the
                        // count and releases its controllers, or those begun above would stay
                        // unbalanced. It only skips did-show: if this is change 5 and the counter
                        // stands at 6, it returns there.
                        if (oldTop) oldTop->endAppearanceTransition();
                        if (newTop) newTop->endAppearanceTransition();
                        --me->transitions_;
                        release();
                        if (change != me->stackChanges_) return;
                        if (newTop)
                            if (auto d = me->delegate()) d->navigationControllerDidShowViewController(*me, newTop, animated);
                        Value::Dictionary info{{UINavigationControllerTransitionIsAnimated, Value(animated)}};
                        if (newTop)
                            info[UINavigationControllerNextVisibleViewController] =
                                Value(std::static_pointer_cast<Object>(newTop));
                        if (oldTop)
                            info[UINavigationControllerLastVisibleViewController] =
                                Value(std::static_pointer_cast<Object>(oldTop));
                        NotificationCenter::defaultCenter().post(UINavigationControllerDidShowViewControllerNotification,
                                                                 me.get(), Value(std::move(info)));
                    });
}

// The bar height follows the orientation the screen reports during this call; the argument is only
// passed on to the base class.
void UINavigationController::willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation to, double duration) {
    UIViewController::willAnimateRotationToInterfaceOrientation(to, duration);
    layoutBars();
}

// Announces the top when the navigation controller itself comes on screen. The info has no last
// visible controller, because the stack did not change here.
void UINavigationController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    auto top = topViewController();
    // A top screen whose view a memory warning took while this one was away is shown in a view made anew.
    if (top && top->view()->superview() != view()) view()->insertSubviewAtIndex(top->view(), 0);
    // Runs after the content was inserted, so that a newly made view also gets its frame and
    // resizing mask.
    layoutBars();
    if (!top) return;
    if (auto d = delegate()) d->navigationControllerWillShowViewController(*this, top, animated);
    Value::Dictionary info{{UINavigationControllerTransitionIsAnimated, Value(animated)},
                           {UINavigationControllerNextVisibleViewController, Value(std::static_pointer_cast<Object>(top))}};
    NotificationCenter::defaultCenter().post(UINavigationControllerWillShowViewControllerNotification, this,
                                             Value(std::move(info)));
}

// Sends the did-show that matches the will-show from viewWillAppear. If the top was changed while
// this controller was appearing, changeStack sent the will-show for the new top and left its
// did-show to this method.
void UINavigationController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    auto top = topViewController();
    if (!top) return;
    if (auto d = delegate()) d->navigationControllerDidShowViewController(*this, top, animated);
    Value::Dictionary info{{UINavigationControllerTransitionIsAnimated, Value(animated)},
                           {UINavigationControllerNextVisibleViewController, Value(std::static_pointer_cast<Object>(top))}};
    NotificationCenter::defaultCenter().post(UINavigationControllerDidShowViewControllerNotification, this,
                                             Value(std::move(info)));
}

}  // namespace platform
