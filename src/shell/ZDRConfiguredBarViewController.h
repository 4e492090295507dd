#pragma once
#include <memory>
#include <mutex>
#include <string>
#include "config/ZDRConfiguredBar.h"
#include "model/AggregateListeners.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "platform/Mutex.h"

class AggregateDepartment;
class ScrollViewControllerIPad;

// The tablet's navigation controller at "shopNavBar" (when the shop flag "navBarMode" is set): it carries the
// configured top bar inside its navigation bar and shows the catalogue in the tablet page shell, starting from
// the shop's root department. The first screen pushed becomes the shell's base layer and the shell itself is
// the only screen on the stack; every later push becomes a page of the shell. It is the delegate of its bar and
// reacts to the bar's home, shop, back, catalogue-title and pdf buttons.
//
// Main thread only; the bar's three screen-changing buttons run under a lock against re-entry.
class ZDRConfiguredBarViewController : public platform::UINavigationController,
                                       public config::ZDRConfiguredBarDelegate,
                                       public DepartmentListener {
public:
    ZDRConfiguredBarViewController();
    ~ZDRConfiguredBarViewController() override;

    // The navigator's initialiser (URL and query unused): the root department's aggregate, the page shell and
    // the bar.
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    // The bar, made on first use.
    std::shared_ptr<config::ZDRConfiguredBar> navBar();
    const std::shared_ptr<platform::UIView>& dimView() const { return dimView_; }
    const std::shared_ptr<ScrollViewControllerIPad>& scrollViewController() const { return scrollViewController_; }

    void viewWillAppear(bool animated) override;
    void pushRootDepartmentIfNeccessary();
    void updatedDepartment(const RecordPtr<RDepartment>& department, AggregateObject& aggregate) override;
    void loadDepartmentError(const platform::ErrorPtr&, AggregateObject&) override {}

    void pushViewController(const std::shared_ptr<platform::UIViewController>& controller, bool animated) override;
    // What the URL navigator pushes goes the same way: into the page shell, never shown on its own instead.
    bool addSubcontroller(const std::shared_ptr<platform::UIViewController>& controller, bool animated,
                          int transition) override;
    std::vector<std::shared_ptr<platform::UIViewController>> popToRootViewControllerAnimated(bool animated) override;
    void setNavigationBarHidden(bool hidden, bool animated) override;
    void setNavigationBarMode(int mode) { setNavigationBarMode(mode, false); }
    // 0: the platform's bar without the configured one; 1: the configured bar on top of the platform's;
    // 2: no bar at all.
    void setNavigationBarMode(int mode, bool animated);
    void setNavigationBarTitle(const std::string& title, bool hideHomeButton);
    void hideDimView();
    void dismissVisiblePopoverAnimated(bool animated);
    void popToShopController() {}
    void openURL(const std::string& url);
    void openURLWithAction(const platform::URLAction* action);

    // The bar's buttons.
    bool backButtonPressed(platform::UIButton* sender) override;
    bool homeButtonPressed(platform::UIButton* sender) override;
    bool shopButtonPressed(platform::UIButton* sender) override;
    bool catalogTitlePressed(platform::UIButton* sender) override;
    bool pdfButtonPressed(platform::UIButton* sender) override;

    // The navigation controller of the navigator's top screen when it is this class, else none.
    static std::shared_ptr<ZDRConfiguredBarViewController> instance();

    std::string className() const override { return "ZDRConfiguredBarViewController"; }

private:
    std::shared_ptr<ZDRConfiguredBarViewController> self();
    void showTopView();

    std::shared_ptr<config::ZDRConfiguredBar> navBar_;
    std::shared_ptr<platform::UIView> dimView_;
    std::shared_ptr<ScrollViewControllerIPad> scrollViewController_;
    std::shared_ptr<AggregateDepartment> rootDepartment_;
    platform::Subscription rootDepartmentSubscription_;
    // A screen pushed before the root grid, opened as a page once the grid is the base (pushViewController).
    std::shared_ptr<platform::UIViewController> waitingForRoot_;
    bool pushingRoot_ = false;
    platform::RecursiveMutex buttonLock_;
};
