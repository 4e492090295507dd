/*
 * Keeps a list of tab controllers and one selection in step with a drawn bar and the view that
 * holds both. Giving a new list drops a selection that is no longer in it, rebuilds the tabs and
 * selects the first controller; code and touches both change the selection through
 * setSelectedViewController. List and selection live apart from the views, so they can be set
 * before loadView, which builds bar and content from them, and they survive viewDidUnload. For
 * pushed screens a will-show notification records what the bar should do, and the did-show
 * callback carries it out.
 */
#include "toolkit/ZDRTabBarController.h"
#include <algorithm>
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/URLNavigator.h"
#include "toolkit/ZDRTabBarView.h"

using platform::CGRect;
using platform::CGRectMake;
using platform::UINavigationController;
using platform::UIViewController;

ZDRTabBarController::ZDRTabBarController() {
    // No navigation controller holds the controller while it is made, so every sender is heard.
    keep(platform::NotificationCenter::defaultCenter().addObserver(
        platform::UINavigationControllerWillShowViewControllerNotification, nullptr,
        [this](const platform::Notification& notification) { viewControllerChange(notification); }));
}

ZDRTabBarController::~ZDRTabBarController() {
    // The observer calls into this controller's own members: it ends before they go.
    endSubscriptions();
    // The bar is shared and may outlive this controller, so it is left without a delegate.
    if (tabBar_) tabBar_->setDelegate({});
}

void ZDRTabBarController::initWithNavigatorURL(const std::string&, const platform::NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    // A key counts as set only when it is present and its value converts to true; a value that
    // cannot be converted falls back to false.
    auto flag = [&](const char* key) {
        auto it = query.find(key);
        return it != query.end() && it->second.toBool(false);
    };
    // The arrow goes through its setter because a bar that already exists must change its height.
    // The selection flag is only read by loadTabs, so tabs already made keep their state until
    // they are loaded again.
    setShowArrow(flag("showTabBarArrow"));
    showTabSelection_ = flag("showTabSelection");
}

// ---- Tabs

void ZDRTabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers) {
    SC_ASSERT_MAIN_THREAD();
    if (controllers == controllers_) return;
    // Controllers that stay in the new list keep their parent. One that leaves is detached only
    // while this controller is still its parent, so a screen that has since moved to another
    // container is not torn out of it.
    auto self = selfPtr();
    for (auto& old : controllers_)
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end() &&
            old->parentViewController() == self)
            old->removeFromParentViewController();
    controllers_.clear();
    for (auto& controller : controllers) {
        // Null entries and repeats are skipped, so a position in controllers_ names exactly one
        // screen. For example {A, null, B, A} is stored as {A, B}, and B has index 1.
        if (!controller || std::find(controllers_.begin(), controllers_.end(), controller) != controllers_.end()) continue;
        if (self && controller->parentViewController() != self) addChildViewController(controller);
        controllers_.push_back(controller);
    }
    // The order matters: the old selection is checked against the new list, then the bar gets tabs
    // that match that list, and only then can the selection mark one of them. With an empty list
    // the last call does nothing and no controller stays selected.
    dropSelection();
    loadTabs();
    setSelectedIndex(0);
}

// A selection that is still in the list is left alone. Otherwise its view is taken out here,
// because setSelectedViewController will find no old selection to remove. The appearance calls are
// made by hand only while this controller is visible and the view really sits in the tab bar view.
void ZDRTabBarController::dropSelection() {
    if (!selected_ || std::find(controllers_.begin(), controllers_.end(), selected_) != controllers_.end()) return;
    auto old = std::move(selected_);
    selected_.reset();
    bool shown = old->isViewLoaded() && tabBarView_ && old->view()->superview() == tabBarView_;
    if (visible_ && shown) old->beginAppearanceTransition(false, false);
    if (shown) old->view()->removeFromSuperview();
    if (visible_ && shown) old->endAppearanceTransition();
}

// The controller's own tab wins over that of a navigation controller's top screen. The fallback is
// a new empty tab and never null, which lets loadTabs add one tab per controller without a check.
std::shared_ptr<ZDRTab> ZDRTabBarController::tabFor(const std::shared_ptr<UIViewController>& controller) const {
    if (auto own = std::dynamic_pointer_cast<ZDRTabBarProtocol>(controller))
        if (auto tab = own->zdrTabBarItem()) return tab;
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller))
        if (auto top = std::dynamic_pointer_cast<ZDRTabBarProtocol>(navigation->topViewController()))
            if (auto tab = top->zdrTabBarItem()) return tab;
    return std::make_shared<ZDRTab>("", nullptr);
}

// Tab i belongs to controllers_[i]; selection, hiding and touches all rely on this match. Each
// call asks the controllers for their tabs again and replaces the bar's whole set, then marks the
// current selection, since the new set has to be told which tab is selected.
void ZDRTabBarController::loadTabs() {
    SC_ASSERT_MAIN_THREAD();
    if (!tabBar_) return;
    auto self = std::dynamic_pointer_cast<ZDRTabBarController>(selfPtr());
    std::vector<std::shared_ptr<ZDRTab>> tabs;
    for (auto& controller : controllers_) {
        // As delegate of each navigation tab, this controller gets the did-show callback that
        // moves the bar.
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller); navigation && self)
            navigation->setDelegate(self);
        auto tab = tabFor(controller);
        tab->setShowSelected(showTabSelection_);
        tabs.push_back(std::move(tab));
    }
    tabBar_->setTabs(tabs);
    uint32_t index = selectedIndex();
    if (index < tabs.size()) tabBar_->setSelectedTab(tabs[index], false);
}

// The pointer given to setNavigator is not owned, so it must stay valid for as long as it is set.
platform::URLNavigator& ZDRTabBarController::navigator() const {
    SC_ASSERT_MAIN_THREAD();
    return navigator_ ? *navigator_ : platform::URLNavigator::shared();
}

// The result can be shorter than the input. With URLs {a, b, c} where b has no screen, the tabs
// are the roots of a and c and the answer is {0, 2}, so tab 1 belongs to the URL at position 2.
std::vector<size_t> ZDRTabBarController::setTabURLs(const std::vector<std::string>& urls, platform::URLNavigator* navigator) {
    SC_ASSERT_MAIN_THREAD();
    auto& nav = navigator ? *navigator : this->navigator();
    std::vector<std::shared_ptr<UIViewController>> controllers;
    std::vector<size_t> kept;
    for (size_t i = 0; i < urls.size(); ++i) {
        const auto& url = urls[i];
        auto controller = nav.controllerForURL(url);
        if (!controller) {
            // Said once per tab bar, so that a bar with fewer tabs than configured is explained in the log.
            SC_LOG_WNG("tab " + url + " left out: its screen cannot be made (not built yet)");
            continue;
        }
        auto root = rootControllerForController(controller, &nav);
        // A screen shared by two URLs is one tab (setViewControllers keeps it once), named by its first URL.
        if (!root || std::find(controllers.begin(), controllers.end(), root) != controllers.end()) continue;
        controllers.push_back(std::move(root));
        kept.push_back(i);
    }
    setViewControllers(std::move(controllers));
    return kept;
}

// The indexes are handed to the bar and not stored here, so they take effect only when given once
// the view is loaded.
void ZDRTabBarController::setHiddenIndex(std::vector<uint32_t> indexes) {
    SC_ASSERT_MAIN_THREAD();
    if (!tabBar_) return;
    tabBar_->setHiddenTabIndexes(std::move(indexes));
    // A screen reached by a link may still show in a hidden tab later; only the selection made for no one moves.
    if (selected_ && tabBar_->isTabHidden(selectedIndex())) setSelectedIndex(firstShownIndex());
}

// With tabs 0 and 1 of four hidden the answer is 2. Because 0 also stands for no shown tab,
// setHiddenIndex falls back to the first controller when every tab is hidden.
uint32_t ZDRTabBarController::firstShownIndex() const {
    SC_ASSERT_MAIN_THREAD();
    if (!tabBar_) return 0;
    for (size_t i = 0; i < controllers_.size(); ++i)
        if (!tabBar_->isTabHidden(i)) return static_cast<uint32_t>(i);
    return 0;
}

std::shared_ptr<UIViewController> ZDRTabBarController::rootControllerForController(
    const std::shared_ptr<UIViewController>& controller, platform::URLNavigator* navigator) {
    SC_ASSERT_MAIN_THREAD();
    auto& nav = navigator ? *navigator : this->navigator();
    return nav.rootControllerForController(controller);
}

// ---- Selection

uint32_t ZDRTabBarController::selectedIndex() const {
    SC_ASSERT_MAIN_THREAD();
    if (!selected_) return 0;
    auto it = std::find(controllers_.begin(), controllers_.end(), selected_);
    return it == controllers_.end() ? 0 : static_cast<uint32_t>(it - controllers_.begin());
}

void ZDRTabBarController::setSelectedIndex(uint32_t index) {
    SC_ASSERT_MAIN_THREAD();
    if (index >= controllers_.size()) return;
    setSelectedViewController(controllers_[index]);
    // The index is stored even when that controller was already selected. A touch goes straight to
    // setSelectedViewController and leaves the stored value as it is.
    previousSelectedIndex_ = index;
}

bool ZDRTabBarController::hidesBar(const std::shared_ptr<UIViewController>& controller) {
    std::shared_ptr<UIViewController> asked = controller;
    // A navigation controller without screens is asked itself.
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller))
        if (navigation->topViewController()) asked = navigation->topViewController();
    return asked && (asked->hidesBottomBarWhenPushed() || asked->wantsFullScreenLayout());
}

void ZDRTabBarController::setSelectedViewController(const std::shared_ptr<UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    if (!controller || controller == selected_) return;
    if (std::find(controllers_.begin(), controllers_.end(), controller) == controllers_.end()) {
        SC_LOG_WNG("a controller that is no tab is not selected");
        return;
    }
    // selected_ changes before any view work, so selectedIndex below already finds the new tab.
    // The old controller is held in a local until its view is out and its appearance calls are
    // finished.
    auto old = std::move(selected_);
    selected_ = controller;
    bool hadSelection = static_cast<bool>(old);
    bool oldShown = old && old->isViewLoaded() && tabBarView_ && old->view()->superview() == tabBarView_;
    if (visible_ && oldShown) old->beginAppearanceTransition(false, false);
    // Without a view only the selection is recorded, and loadView shows it later. With one, the
    // bar is set first, then the views are exchanged between the begin and end calls, so both
    // screens hear of the change around the moment it happens. While this controller is not
    // visible no such calls are made here; the selected screen is then reported through
    // childViewControllersForAppearance.
    if (tabBarView_) {
        if (hidesBar(controller)) hideTabBar(false);
        else showTabBar(false);
        if (oldShown) old->view()->removeFromSuperview();
        if (visible_) controller->beginAppearanceTransition(true, false);
        tabBarView_->setContentView(controller->view());
        if (visible_ && oldShown) old->endAppearanceTransition();
        if (visible_) controller->endAppearanceTransition();
    }
    // The bar may still have no tabs or fewer than there are controllers, so the index is checked
    // against the bar's own list. The second argument is false for a first selection and true when
    // one tab replaces another.
    if (tabBar_ && !tabBar_->tabs().empty()) {
        uint32_t index = selectedIndex();
        if (index < tabBar_->tabs().size()) tabBar_->setSelectedTab(tabBar_->tabs()[index], hadSelection);
    }
}

void ZDRTabBarController::tabBarDidSelectTabAtIndex(ZDRTabBar&, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= controllers_.size()) return;
    auto controller = controllers_[static_cast<size_t>(index)];
    // Selecting the same controller again would do nothing, so this case is handled first: a
    // navigation tab returns to its root, and a plain screen stays as it is.
    if (controller == selected_) {
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller))
            navigation->popToRootViewControllerAnimated(false);
        return;
    }
    setSelectedViewController(controller);
}

// ---- The bar

void ZDRTabBarController::hideTabBar(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (tabBarView_) tabBarView_->setTabBarHidden(true, animated);
}

void ZDRTabBarController::showTabBar(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (tabBarView_) tabBarView_->setTabBarHidden(false, animated);
}

// Before the bar exists the pending colour answers; afterwards the bar holds the colour, and
// viewDidUnload copies it back for the next bar.
platform::UIColorPtr ZDRTabBarController::tintColor() const { return tabBar_ ? tabBar_->tintColor() : pendingTint_; }

void ZDRTabBarController::setTintColor(platform::UIColorPtr color) {
    SC_ASSERT_MAIN_THREAD();
    if (tabBar_) tabBar_->setTintColor(std::move(color));
    else pendingTint_ = std::move(color);
}

void ZDRTabBarController::setShowArrow(bool show) {
    SC_ASSERT_MAIN_THREAD();
    if (show == showArrow_) return;
    // The flag is set first because tabBarHeight reads it. Turning the arrow on takes the bar from
    // 49 to 44; only the height is set here, and the layout pass then moves the bar, in a view 460
    // high from y 411 to 416.
    showArrow_ = show;
    if (!tabBar_) return;
    tabBar_->setShowArrow(show);
    CGRect frame = tabBar_->frame();
    frame.size.height = tabBarHeight();
    tabBar_->setFrame(frame);
    if (tabBarView_) tabBarView_->setNeedsLayout();
}

// ---- Hiding the bar for pushed screens

void ZDRTabBarController::viewControllerChange(const platform::Notification& notification) {
    SC_ASSERT_MAIN_THREAD();
    const platform::Value& info = notification.userInfo;
    auto next = std::dynamic_pointer_cast<UIViewController>(
        info[platform::UINavigationControllerNextVisibleViewController].isObject()
            ? info[platform::UINavigationControllerNextVisibleViewController].object()
            : nullptr);
    // The action is reset before anything else, so that one left from an earlier transition cannot
    // be applied to this one. It is set only when the bar must change: if the bar is already
    // hidden and the next screen hides it too, it stays kTabActionNone.
    tabAction_ = kTabActionNone;
    tabActionAnimated_ = info[platform::UINavigationControllerTransitionIsAnimated].toBool(false);
    if (!next || !tabBarView_) return;
    bool hide = next->hidesBottomBarWhenPushed() || next->wantsFullScreenLayout();
    if (hide != tabBarView_->tabBarHidden()) tabAction_ = hide ? kTabActionHide : kTabActionShow;
}

void ZDRTabBarController::navigationControllerDidShowViewController(platform::UINavigationController&,
                                                                    const std::shared_ptr<UIViewController>& shown,
                                                                    bool animated) {
    // A shown screen that hides the bar decides by itself, with the animation flag of this
    // callback. Otherwise the recorded action is used with the flag from the notification, and
    // with no action the bar stays as it is.
    if (shown && (shown->hidesBottomBarWhenPushed() || shown->wantsFullScreenLayout())) {
        hideTabBar(animated);
        return;
    }
    if (tabAction_ == kTabActionHide) hideTabBar(tabActionAnimated_);
    else if (tabAction_ == kTabActionShow) showTabBar(tabActionAnimated_);
}

// ---- The navigator's container interface

bool ZDRTabBarController::addSubcontroller(const std::shared_ptr<UIViewController>& controller, bool animated,
                                           int transition) {
    if (std::find(controllers_.begin(), controllers_.end(), controller) != controllers_.end()) {
        setSelectedViewController(controller);
        return true;
    }
    // The answer is false when nothing is selected or when the selected screen does not take the
    // controller.
    return selected_ && selected_->addSubcontroller(controller, animated, transition);
}

void ZDRTabBarController::bringControllerToFront(const std::shared_ptr<UIViewController>& controller, bool) {
    setSelectedViewController(controller);
}

// ---- View controller

void ZDRTabBarController::loadView() {
    CGRect frame = platform::UIScreen::mainScreen()->applicationFrame();
    tabBarView_ = std::make_shared<ZDRTabBarView>(frame);
    tabBarView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    setView(tabBarView_);
    CGRect b = tabBarView_->bounds();
    // In a view 460 high without the arrow the bar starts at y 411 and is 49 high. It must exist
    // before loadTabs, which does nothing without it, and be in the view before setContentView,
    // which subtracts its height.
    tabBar_ = std::make_shared<ZDRTabBar>(CGRectMake(0, b.size.height - tabBarHeight(), b.size.width, tabBarHeight()));
    tabBar_->setShowArrow(showArrow_);
    if (pendingTint_) tabBar_->setTintColor(pendingTint_);
    tabBar_->setDelegate(std::dynamic_pointer_cast<ZDRTabBarController>(selfPtr()));
    tabBarView_->setTabBar(tabBar_);
    // Tabs given before the view was made (or before it was made again) come back now.
    if (!controllers_.empty()) loadTabs();
    if (selected_) {
        // A new tab bar view starts with the bar shown, so only hiding needs a call here.
        if (hidesBar(selected_)) hideTabBar(false);
        tabBarView_->setContentView(selected_->view());
    }
}

void ZDRTabBarController::viewDidUnload() {
    UIViewController::viewDidUnload();
    if (tabBar_) {
        // The tint is the one setting read back from the bar, as the arrow flag, the controllers
        // and the selection are kept in this object. The bar loses its delegate in case something
        // else still holds it.
        pendingTint_ = tabBar_->tintColor();
        tabBar_->setDelegate({});
    }
    tabBar_.reset();
    tabBarView_.reset();
}

void ZDRTabBarController::viewDidAppear(bool animated) {
    ScreenViewController::viewDidAppear(animated);
    // The flag changes after the base call here and in viewDidDisappear, so a selection made
    // during the base call still sees the old value.
    visible_ = true;
}

void ZDRTabBarController::viewDidDisappear(bool animated) {
    ScreenViewController::viewDidDisappear(animated);
    visible_ = false;
}

bool ZDRTabBarController::shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation orientation) const {
    if (selected_) return selected_->shouldAutorotateToInterfaceOrientation(orientation);
    return UIViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

std::vector<std::shared_ptr<UIViewController>> ZDRTabBarController::childViewControllersForAppearance() const {
    // The selected screen is named only while its view is loaded and sits in the tab bar view, so
    // a screen that is selected but not on display gets no appearance events through this
    // controller.
    if (selected_ && selected_->isViewLoaded() && tabBarView_ && selected_->view()->superview() == tabBarView_)
        return {selected_};
    return {};
}
