#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include "platform/ui/UIImageView.h"
#include "shell/DoublePageScrollView.h"
#include "shell/HierarchyRebuilder.h"
#include "shell/PageControlView.h"
#include "shell/SwipeNavigationIPad.h"
#include "shell/TopView.h"
#include "toolkit/ScreenViewController.h"

// The tablet page shell: the catalogue in two layers. The base layer is the root department grid (the base view
// controller), full size; the swipe layer is a row of department, article and content pages, two per screen
// width, in the double-page scroller, with the page indicator under it. Opening a department from the grid zooms
// the swipe layer out of the tapped tile; going back to the root zooms it into the tile again. The hierarchy
// rebuilder decides which pages the row holds; the shell is its delegate and carries its results to the views.
//
// The configured-bar navigation controller makes one shell, makes the first screen it is given the base view
// controller and pushes the shell as its only screen; every later screen comes to addViewController.
//
// A screen: main thread only, checked by its base (the rebuilder reports on the main thread); the title it is
// told goes to the bar on a later turn of the main loop, while the shell still exists.
class ScrollViewControllerIPad : public ScreenViewController,
                                 public SwipeNavigationDelegateIPad,
                                 public HierarchyRebuilderDelegate {
public:
    ScrollViewControllerIPad();
    ~ScrollViewControllerIPad() override;

    // The zoom animations' length.
    static constexpr double kZoomDuration = 0.5;

    const std::shared_ptr<platform::UIViewController>& baseViewController() const { return base_; }
    void setBaseViewController(std::shared_ptr<platform::UIViewController> controller);
    // Opens a page (the flag is not used): ignored during a zoom; the root department zooms back to the grid;
    // anything else goes to the rebuilder.
    void addViewController(const std::shared_ptr<platform::UIViewController>& controller, bool animated);
    // Zooms back to the base layer unless a zoom runs.
    void popToRootViewController();
    void popToController(const std::shared_ptr<platform::UIViewController>& controller) override;
    void showFirstPage();
    bool hasTableViewController() const;
    bool isViewVisible(const std::shared_ptr<platform::UIView>& view) const;
    void showRootView();
    void showSwipeNavigationView();
    double currentViewHeight();
    void rebuildAnimationTarget();
    // The tile's picture (or the grid's centre) in the top view's coordinates, and the transform that shrinks the
    // swipe layer onto it.
    platform::CGRect animationFrame();
    platform::CGAffineTransform animationTransform();
    void animateZoomIn();
    void animateZoomOut();

    // Rebuilder delegate.
    void visibleConrollersReady() override;
    void rebuildFinished(int32_t action) override;
    void scrollToController(const std::shared_ptr<platform::UIViewController>& controller) override;
    void setNavigationBarTitle(const std::string& title, bool hideHomeButton) override;

    const SharedPageList& viewControllers() const { return savedPages_; }
    void setViewControllers(SharedPageList pages) { savedPages_ = std::move(pages); }

    // The shop's root department id (the shop record's by default).
    void setRootDepartmentId(HierarchyRebuilder::RootDepartmentId root) { rootId_ = std::move(root); }

    bool showingBaseView() const { return showingBaseView_; }
    bool animationInProgress() const { return animationInProgress_; }
    const std::shared_ptr<DoublePageScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<TopView>& topView() const { return topView_; }
    const std::shared_ptr<platform::UIView>& swipeNavigationView() const { return swipeView_; }
    const std::shared_ptr<PageControlView>& pageControl() const { return pageControl_; }
    const std::shared_ptr<platform::UIImageView>& pageControlBackground() const { return pageControlBackground_; }
    const std::shared_ptr<HierarchyRebuilder>& rebuilder() const { return rebuilder_; }

    // Life cycle.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // A landscape-only shop's shell ("iPadLandscapeOnly") shown while the interface stands upright (a tablet held
    // upright at the start) turns the interface to landscape on the next turn of the main loop, as the system
    // turns an application into an orientation it supports.
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    void willRotateToInterfaceOrientation(platform::UIInterfaceOrientation to, double duration) override;
    void didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation orientation) const override;
    unsigned supportedInterfaceOrientations() const override;

    std::string className() const override { return "ScrollViewControllerIPad"; }

private:
    std::shared_ptr<ScrollViewControllerIPad> self();
    void setAnimating(bool on);

    std::shared_ptr<platform::UIViewController> base_;
    bool showingBaseView_ = true;
    std::shared_ptr<platform::UIView> swipeView_;
    std::shared_ptr<DoublePageScrollView> scrollView_;
    std::shared_ptr<TopView> topView_;
    bool animationInProgress_ = false;
    std::shared_ptr<HierarchyRebuilder> rebuilder_;
    SharedPageList savedPages_;
    std::shared_ptr<PageControlView> pageControl_;
    std::shared_ptr<platform::UIImageView> pageControlBackground_;
    HierarchyRebuilder::RootDepartmentId rootId_;
};
