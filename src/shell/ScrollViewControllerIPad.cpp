/*
 * Runs a two-layer shell: a base controller's view, and a swipe layer with scrolling pages and
 * their page indicator, both inside one top view. An opened controller goes to the hierarchy
 * rebuilder, whose callbacks lay out the pages and, if the base is showing, zoom the swipe layer
 * in from a tile of the base. Going back to the root plays the zoom in reverse and removes the
 * pages at its end. showingBaseView_ says which layer is in use, and animationInProgress_ turns
 * openings away while a zoom runs. Views and rebuilder exist only between loadView and
 * viewDidUnload, so most methods test scrollView_ or swipeView_ first.
 */
#include "shell/ScrollViewControllerIPad.h"
#include <algorithm>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "model/ModelServices.h"
#include "model/RShop.h"
#include "platform/MainLoop.h"
#include "platform/ui/CAAnimation.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "shell/ZDRConfiguredBarViewController.h"
#include "platform/ThreadChecker.h"

using platform::CGPoint;
using platform::CGRect;
using platform::CGRectMake;
using platform::UIView;
using platform::UIViewController;

namespace {

constexpr unsigned kShellFlexibleSize = platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight;
constexpr unsigned kShellFlexibleWidthAndTop =
    platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleTopMargin;

// None when there are no services or no shop yet; addViewController then treats no page as the
// root and passes each one to the rebuilder.
std::optional<uint32_t> shellRootDepartmentId() {
    auto services = ModelServices::shared();
    auto shop = services ? services->rshop() : nullptr;
    return shop ? shop->rootDepartment() : std::nullopt;
}

// The grey of the indicator's strip where the bundle has no picture for it.
constexpr double kShellStripWhite = 0.25;

CGPoint shellCentreOf(const CGRect& r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }

// The zoom's fade of the swipe layer, on its layer for the zoom's whole time: whoever waits until nothing on the
// screen moves (a person, a picture) waits for the zoom, and so does not touch the pages while the shell ignores
// touches. Taken off when the zoom completes, not before.
constexpr const char* kZoomKey = "shellZoom";
// Zooming in passes 0 to 1, zooming out 1 to 0. The view's own alpha is set separately, by
// showSwipeNavigationView or showRootView inside the animation block.
void markZooming(UIView& layer, double from, double to) {
    auto fade = platform::CABasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(from);
    fade->setToValue(to);
    fade->setDuration(ScrollViewControllerIPad::kZoomDuration);
    fade->setRemovedOnCompletion(false);
    platform::CALayerAnimations::add(layer.layer(), fade, kZoomKey);
}
void markZoomed(UIView& layer) { platform::CALayerAnimations::remove(*layer.layer(), kZoomKey); }

}  // namespace

// The function itself is kept, not its result, so the root id is looked up at each use and a shop
// that arrives after construction is still seen.
ScrollViewControllerIPad::ScrollViewControllerIPad() : rootId_(shellRootDepartmentId) {}

ScrollViewControllerIPad::~ScrollViewControllerIPad() = default;

// Needs a shared_ptr that already owns the shell, so it cannot be called from the constructor.
std::shared_ptr<ScrollViewControllerIPad> ScrollViewControllerIPad::self() {
    return std::static_pointer_cast<ScrollViewControllerIPad>(shared_from_this());
}

// The scroll view holds its own copy of the flag; changing it only through here keeps the two in
// step.
void ScrollViewControllerIPad::setAnimating(bool on) {
    animationInProgress_ = on;
    if (scrollView_) scrollView_->setAnimationInProgress(on);
}

void ScrollViewControllerIPad::setBaseViewController(std::shared_ptr<UIViewController> controller) {
    SC_ASSERT_MAIN_THREAD();
    // Asking an unloaded controller for its view would load it just to remove it, hence the
    // isViewLoaded test.
    if (base_ && base_->isViewLoaded()) base_->view()->removeFromSuperview();
    base_ = std::move(controller);
    // Before loadView there is no top view to add to; loadView then adds the base itself.
    if (base_ && topView_) topView_->addSubview(base_->view());
}

// ---- Life cycle

void ScrollViewControllerIPad::loadView() {
    UIViewController::loadView();
    auto root = view();
    scrollView_ = DoublePageScrollView::make(root->bounds());
    scrollView_->setClipsToBounds(true);
    scrollView_->setAutoresizingMask(kShellFlexibleSize);
    // Pages kept by viewDidUnload go back in here, before viewDidLoad hands the scroll view's list
    // to the new rebuilder.
    if (savedPages_ && !savedPages_->empty()) {
        scrollView_->setViewControllers(savedPages_);
        scrollView_->layoutView();
    }
    pageControl_ = PageControlView::make(CGRectMake(0, 0, root->bounds().size.width, PageControlView::kPageControlHeight));
    pageControl_->setBackgroundColor(platform::UIColor::clearColor());
    pageControl_->setNumberOfPages(1);
    pageControl_->setNumberOfPagesSimultaneouslyVisible(scrollView_->pagesPerFrame());
    // The link runs both ways: the indicator reports to the scroll view as its delegate, and the
    // scroll view gets the indicator to update through setPageControl.
    pageControl_->setDelegate(scrollView_);
    pageControl_->setAutoresizingMask(kShellFlexibleWidthAndTop);
    scrollView_->setPageControl(pageControl_);
    auto strip = platform::UIImage::imageNamed("bottomBar");
    pageControlBackground_ = std::make_shared<platform::UIImageView>(strip);
    // The marks of the pages in view are white: a bundle without the strip's picture gets a dark strip, or they
    // would lie unseen on the light ground and the indicator would show only the pages out of view.
    if (!strip) pageControlBackground_->setBackgroundColor(platform::UIColor::colorWithWhite(kShellStripWhite));
    pageControlBackground_->setAutoresizingMask(kShellFlexibleWidthAndTop);
    swipeView_ = std::make_shared<UIView>(root->bounds());
    swipeView_->setAutoresizingMask(kShellFlexibleSize);
    swipeView_->addSubview(scrollView_);
    // Later subviews lie above earlier ones, so the strip must be added before the indicator or it
    // would cover the marks.
    swipeView_->addSubview(pageControlBackground_);
    swipeView_->addSubview(pageControl_);
    // A pan anywhere on the layer scrolls the pages.
    if (auto pan = scrollView_->panGestureRecognizer()) swipeView_->addGestureRecognizer(pan);
    topView_ = std::make_shared<TopView>(root->bounds());
    topView_->setAutoresizingMask(kShellFlexibleSize);
    topView_->addSubview(swipeView_);
    // Added after the swipe layer, the base starts out on top; animateZoomIn brings the swipe
    // layer forward when pages open.
    if (base_) topView_->addSubview(base_->view());
    root->addSubview(topView_);
}

void ScrollViewControllerIPad::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    // Relies on loadView having made the scroll view, whose current pages, restored ones included,
    // are the rebuilder's starting point.
    rebuilder_ = HierarchyRebuilder::make(scrollView_->viewControllers(), scrollView_->pagesPerFrame());
    rebuilder_->setRootDepartmentId(rootId_);
    rebuilder_->setSwipeNavigationDelegate(self());
    rebuilder_->setHierarchyRebuilderDelegate(self());
}

void ScrollViewControllerIPad::viewWillAppear(bool animated) {
    const double h = PageControlView::kPageControlHeight;
    const CGRect bounds = topView_->bounds();
    if (base_) base_->view()->setFrame(bounds);
    swipeView_->setFrame(bounds);
    // The pages get the height less the indicator: with bounds of 1024 by 768 and an indicator of
    // height h, they are 768 - h high and the indicator starts at y = 768 - h.
    scrollView_->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height - h));
    const CGRect indicator = CGRectMake(0, scrollView_->frame().size.height, bounds.size.width, h);
    pageControl_->setFrame(indicator);
    pageControlBackground_->setFrame(indicator);
    ScreenViewController::viewWillAppear(animated);
    // The base is not told of the appearance by the superclass call alone; it is passed on by
    // hand.
    if (base_) base_->viewWillAppear(animated);
    if (showingBaseView_) {
        showRootView();
        swipeView_->setHidden(true);
    } else {
        showSwipeNavigationView();
        if (base_) base_->view()->setHidden(true);
    }
}

void ScrollViewControllerIPad::viewDidAppear(bool animated) {
    ScreenViewController::viewDidAppear(animated);
    if (!config::ConfigLook().boolean(config::kScopeShop, "iPadLandscapeOnly")) return;
    if (platform::UIInterfaceOrientationIsLandscape(platform::UIScreen::mainScreen()->statusBarOrientation())) return;
    // Not inside the appearance: the turn calls the screens' rotation methods, which expect a settled tree.
    platform::MainLoop::post(weak_from_this(), [] {
        // Asked again because the interface may have turned to landscape between the post and this
        // turn.
        if (!platform::UIInterfaceOrientationIsLandscape(platform::UIScreen::mainScreen()->statusBarOrientation()))
            platform::UIApplication::shared().rotateInterface(platform::UIInterfaceOrientation::LandscapeLeft);
    });
}

void ScrollViewControllerIPad::viewWillDisappear(bool animated) {
    ScreenViewController::viewWillDisappear(animated);
    if (scrollView_) scrollView_->setPageWhileInBackground(static_cast<int32_t>(scrollView_->currentPage()));
}

void ScrollViewControllerIPad::viewDidUnload() {
    // Must come before the resets below, since the list is reached through the scroll view. A zoom
    // still running finds scrollView_ empty in its completion and stops there.
    if (scrollView_) savedPages_ = scrollView_->viewControllers();
    topView_.reset();
    swipeView_.reset();
    pageControl_.reset();
    pageControlBackground_.reset();
    scrollView_.reset();
    rebuilder_.reset();
    UIViewController::viewDidUnload();
}

void ScrollViewControllerIPad::willRotateToInterfaceOrientation(platform::UIInterfaceOrientation to, double duration) {
    if (!scrollView_) return;
    // Noted before the turn changes the layout; finishLayoutAfterRotation settles the pages once
    // it is over.
    scrollView_->setPageWhileRotating(static_cast<int32_t>(scrollView_->currentPage()));
    for (const auto& page : *scrollView_->viewControllers()) page->willRotateToInterfaceOrientation(to, duration);
}

void ScrollViewControllerIPad::didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation from) {
    UIViewController::didRotateFromInterfaceOrientation(from);
    if (scrollView_) scrollView_->finishLayoutAfterRotation();
}

bool ScrollViewControllerIPad::shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation orientation) const {
    if (config::ConfigLook().boolean(config::kScopeShop, "iPadLandscapeOnly"))
        return platform::UIInterfaceOrientationIsLandscape(orientation);
    return true;
}

// Answers from the same setting as shouldAutorotateToInterfaceOrientation; the two must agree, so
// change them together.
unsigned ScrollViewControllerIPad::supportedInterfaceOrientations() const {
    return config::ConfigLook().boolean(config::kScopeShop, "iPadLandscapeOnly") ? platform::UIInterfaceOrientationMaskLandscape
                                                                                 : platform::UIInterfaceOrientationMaskAll;
}

// ---- Pages

void ScrollViewControllerIPad::addViewController(const std::shared_ptr<UIViewController>& controller, bool) {
    SC_ASSERT_MAIN_THREAD();
    // An opening during a zoom is dropped, not queued; the caller has to ask again.
    if (!controller || animationInProgress_) return;
    view();  // the rebuilder is made with the view
    if (auto page = std::dynamic_pointer_cast<SwipeNavigationBaseControllerIPad>(controller)) {
        auto root = rootId_ ? rootId_() : std::nullopt;
        // The root department is shown by the base, not as a page. With root 7, opening page 7
        // zooms out if pages are showing and does nothing if the base is; page 8 goes on to the
        // rebuilder.
        if (root && page->id() == root) {
            if (!showingBaseView_) popToRootViewController();
            return;
        }
    }
    if (rebuilder_) rebuilder_->rebuildHierarchyForController(controller);
}

void ScrollViewControllerIPad::popToRootViewController() {
    SC_ASSERT_MAIN_THREAD();
    // Only starts the zoom: the pages are still in the scroll view on return and are removed in
    // the zoom's completion.
    if (animationInProgress_ || !isViewLoaded()) return;
    animateZoomOut();
}

void ScrollViewControllerIPad::popToController(const std::shared_ptr<UIViewController>& controller) {
    if (scrollView_) scrollView_->popToController(controller);
}

void ScrollViewControllerIPad::showFirstPage() {
    SC_ASSERT_MAIN_THREAD();
    if (scrollView_) scrollView_->showFirstPageAnimated(true);
}

void ScrollViewControllerIPad::scrollToController(const std::shared_ptr<UIViewController>& controller) {
    if (scrollView_) scrollView_->scrollToController(controller);
}

bool ScrollViewControllerIPad::hasTableViewController() const {
    SC_ASSERT_MAIN_THREAD();
    return scrollView_ && scrollView_->hasTableViewController();
}

bool ScrollViewControllerIPad::isViewVisible(const std::shared_ptr<UIView>& view) const {
    SC_ASSERT_MAIN_THREAD();
    // Only the base's own view is recognised. Any other view counts as belonging to the pages,
    // whether or not it is in the tree.
    if (base_ && base_->isViewLoaded() && view == base_->view()) return showingBaseView_;
    return !showingBaseView_;
}

void ScrollViewControllerIPad::showRootView() {
    SC_ASSERT_MAIN_THREAD();
    // Called inside animateZoomOut's block this fades the layer; called from viewWillAppear it
    // takes effect at once.
    if (swipeView_) swipeView_->setAlpha(0);
    showingBaseView_ = true;
    if (auto grid = std::dynamic_pointer_cast<DepartmentGridPageIPad>(base_)) grid->setupTitle();
}

void ScrollViewControllerIPad::showSwipeNavigationView() {
    SC_ASSERT_MAIN_THREAD();
    if (swipeView_) swipeView_->setAlpha(1);
    showingBaseView_ = false;
}

double ScrollViewControllerIPad::currentViewHeight() {
    SC_ASSERT_MAIN_THREAD();
    if (showingBaseView_) return base_ ? base_->view()->frame().size.height : 0;
    // Leaves out the indicator, because viewWillAppear has already taken its height off the scroll
    // view.
    return scrollView_ ? scrollView_->frame().size.height : 0;
}

// ---- Zoom

void ScrollViewControllerIPad::rebuildAnimationTarget() {
    SC_ASSERT_MAIN_THREAD();
    auto grid = std::dynamic_pointer_cast<DepartmentGridPageIPad>(base_);
    if (!grid || !scrollView_ || scrollView_->viewControllers()->empty()) return;
    auto id = HierarchyRebuilder::idForController(scrollView_->viewControllers()->front());
    if (!id) return;
    const auto children = grid->childrenIds();
    // The place of the front page's department among the grid's children is its tile's index: with
    // children 12, 15, 20 and a front page of 15, the tile at index 1 becomes the zoom's target.
    // If it is not among them, the previous target stays.
    auto it = std::find(children.begin(), children.end(), *id);
    if (it == children.end()) return;
    topView_->setLastDepartmentView(grid->departmentViewForIndex(static_cast<size_t>(it - children.begin())));
}

// The rectangle the swipe layer shrinks to or grows from, meant to be in the top view's
// coordinates.
CGRect ScrollViewControllerIPad::animationFrame() {
    SC_ASSERT_MAIN_THREAD();
    auto tile = topView_ ? topView_->lastDepartmentView() : nullptr;
    if (!tile) {
        const CGRect base = base_ ? base_->view()->frame() : (topView_ ? topView_->bounds() : platform::CGRectZero);
        const CGPoint c = shellCentreOf(base);
        // With no tile the zoom uses the middle of the base. The size is 2 by 2, not zero, so the
        // scale in animationTransform stays above zero.
        return CGRectMake(c.x - 1, c.y - 1, 2, 2);
    }
    CGRect frame = tile->frame();
    bool fitted = false;
    for (const auto& sub : tile->subviews()) {
        auto imageView = std::dynamic_pointer_cast<platform::UIImageView>(sub);
        if (!imageView || !imageView->image()) continue;
        const auto imageSize = imageView->image()->size();
        const auto viewSize = imageView->bounds().size;
        if (imageSize.width <= 0 || imageSize.height <= 0) continue;
        // Fits the picture inside its view with its proportions kept: 200 by 100 in a view of 100
        // by 100 gives scale 0.5, size 100 by 50 and offset (0, 25). With several pictures the
        // last one decides.
        const double scale = std::min(viewSize.width / imageSize.width, viewSize.height / imageSize.height);
        const platform::CGSize size{imageSize.width * scale, imageSize.height * scale};
        const CGPoint offset{(viewSize.width - size.width) / 2, (viewSize.height - size.height) / 2};
        const CGPoint origin = topView_->convertPointFromView(offset, imageView->superview().get());
        frame = CGRectMake(origin.x, origin.y, size.width, size.height);
        fitted = true;
    }
    // A tile without a usable picture is taken whole, its origin converted from its parent's
    // coordinates.
    if (!fitted) {
        auto parent = tile->superview();
        const CGPoint origin = topView_->convertPointFromView(tile->frame().origin, parent.get());
        frame = CGRectMake(origin.x, origin.y, tile->frame().size.width, tile->frame().size.height);
    }
    return frame;
}

platform::CGAffineTransform ScrollViewControllerIPad::animationTransform() {
    SC_ASSERT_MAIN_THREAD();
    const CGRect frame = animationFrame();
    const platform::CGSize layer = swipeView_->bounds().size;
    // Guards the divisions below against a layer that has no size yet.
    if (layer.width <= 0 || layer.height <= 0) return platform::CGAffineTransformIdentity;
    const CGPoint target = shellCentreOf(frame);
    const CGPoint centre = swipeView_->center();
    // Shrunk about its centre, then moved onto the zoom rectangle.
    return {frame.size.width / layer.width, 0, 0, frame.size.height / layer.height, target.x - centre.x,
            target.y - centre.y};
}

void ScrollViewControllerIPad::animateZoomIn() {
    SC_ASSERT_MAIN_THREAD();
    if (!swipeView_) return;
    swipeView_->setHidden(false);
    setAnimating(true);
    // Set outside the animation block, so the shrunken layer is the zoom's starting point; the
    // block then animates to the identity.
    swipeView_->setTransform(animationTransform());
    topView_->bringSubviewToFront(swipeView_);
    markZooming(*swipeView_, 0, 1);
    // Held weakly so that a running zoom does not keep the shell alive.
    std::weak_ptr<ScrollViewControllerIPad> weak = self();
    UIView::animateWithDuration(
        kZoomDuration,
        [weak] {
            auto shell = weak.lock();
            if (!shell) return;
            shell->swipeView_->setTransform(platform::CGAffineTransformIdentity);
            shell->showSwipeNavigationView();
        },
        [weak](bool) {
            auto shell = weak.lock();
            if (!shell || !shell->scrollView_) return;
            markZoomed(*shell->swipeView_);
            // Cleared before the layout and fillSecondHalf below, as openings are ignored while it
            // is on.
            shell->setAnimating(false);
            // Hidden only now, because the base is still seen around the growing layer until the
            // zoom ends.
            if (shell->base_) shell->base_->view()->setHidden(true);
            if (shell->scrollView_->needsLayoutAfterAnimation()) {
                shell->scrollView_->layoutView();
                shell->scrollView_->showLastPageAnimated(false);
            }
            // The first entry of a lone list page may have tried to open while the zoom ignored openings.
            shell->scrollView_->fillSecondHalf();
        });
}

void ScrollViewControllerIPad::animateZoomOut() {
    SC_ASSERT_MAIN_THREAD();
    if (!swipeView_) return;
    // Shown first, so that it is there behind the shrinking layer.
    if (base_) base_->view()->setHidden(false);
    setAnimating(true);
    markZooming(*swipeView_, 1, 0);
    std::weak_ptr<ScrollViewControllerIPad> weak = self();
    UIView::animateWithDuration(
        kZoomDuration,
        [weak] {
            auto shell = weak.lock();
            if (!shell) return;
            // Reads the target tile, which is why the completion clears it only afterwards.
            shell->swipeView_->setTransform(shell->animationTransform());
            shell->showRootView();
        },
        [weak](bool) {
            auto shell = weak.lock();
            if (!shell || !shell->scrollView_) return;
            markZoomed(*shell->swipeView_);
            if (shell->base_) {
                shell->base_->view()->setHidden(false);
                shell->topView_->bringSubviewToFront(shell->base_->view());
            }
            // Back to full size for the next layout and zoom; the jump is not seen, as
            // showRootView has set the layer's alpha to 0.
            shell->swipeView_->setTransform(platform::CGAffineTransformIdentity);
            shell->scrollView_->removeAllSubController();
            // Forgotten so that a later zoom does not aim at an old tile; until a new one is set,
            // animationFrame falls back to the middle of the base.
            shell->topView_->setLastDepartmentView(nullptr);
            shell->swipeView_->setHidden(true);
            shell->setAnimating(false);
            if (shell->scrollView_->needsLayoutAfterAnimation()) shell->scrollView_->layoutView();
        });
}

// ---- Rebuilder delegate (main thread: the rebuilder works there)

void ScrollViewControllerIPad::visibleConrollersReady() {
    if (!scrollView_) return;
    scrollView_->layoutView();
    // Jumps without animation, so the last page is already in place when the zoom shows the layer.
    scrollView_->showLastPageAnimated(false);
    if (showingBaseView_) animateZoomIn();
}

void ScrollViewControllerIPad::rebuildFinished(int32_t action) {
    if (!scrollView_) return;
    scrollView_->rebuildFinishedWithAction(action);
    // Must precede animateZoomIn, which reads the target tile for its starting rectangle.
    if (action == HierarchyRebuilder::kRebuild) rebuildAnimationTarget();
    // The second test keeps a zoom already running, such as one begun by visibleConrollersReady,
    // from being started again.
    if (showingBaseView_ && !animationInProgress_) animateZoomIn();
}

void ScrollViewControllerIPad::setNavigationBarTitle(const std::string& title, bool hideHomeButton) {
    platform::MainLoop::post(weak_from_this(), [this, title, hideHomeButton] {
        // Looked up on the later turn, so the title goes to the navigation controller the shell is
        // in by then; any other kind of controller is left alone.
        auto owner = std::dynamic_pointer_cast<ZDRConfiguredBarViewController>(navigationController());
        if (!owner) return;
        if (auto bar = owner->navBar()) bar->hideHomeButton(false, true);
        owner->setNavigationBarTitle(title, hideHomeButton);
    });
}
