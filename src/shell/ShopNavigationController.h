#pragma once
#include <memory>
#include <string>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "platform/ui/UINavigationController.h"
#include "toolkit/ZDRTab.h"

class AggregateDepartment;
class ShopNavigator;

// The root of the catalogue ("shop") tab, at the URL paths "shop" and "promotion": a navigation stack whose
// first screen is the shop's root department, pushed (animated) once the root department's record is there
// and the stack is still empty, as the screen the router chooses for the department's style. Its tab is titled
// with the localised text of the catalogue string "tabTitle" and shows the icon "catalogTabIcon" (default
// "tabbar_shop.pdf"). A load error of the root department is ignored: the stack stays empty until a later
// update arrives; so does a style the router has no screen for.
//
// The department record may arrive on an engine thread; the push happens on the main thread. Main thread
// otherwise.
class ShopNavigationController : public platform::UINavigationController,
                                 public ZDRTabBarProtocol,
                                 public DepartmentListener {
public:
    ShopNavigationController();
    ~ShopNavigationController() override;

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    std::shared_ptr<ZDRTab> zdrTabBarItem() override { return zdrTabBarItem_; }
    void setZdrTabBarItem(std::shared_ptr<ZDRTab> tab) override { zdrTabBarItem_ = std::move(tab); }
    const std::shared_ptr<AggregateDepartment>& rootDepartment() const { return rootDepartment_; }
    // Another root department (listened to from now on) and another router than the application delegate's.
    void setRootDepartment(std::shared_ptr<AggregateDepartment> department);
    void setRouter(std::shared_ptr<ShopNavigator> router) { router_ = std::move(router); }

    void viewDidAppear(bool animated) override;
    void pushRootDepartmentIfNeccessary();
    void updatedDepartment(const RecordPtr<RDepartment>& department, AggregateObject& aggregate) override;
    void loadDepartmentError(const platform::ErrorPtr&, AggregateObject&) override {}

    // The tab icon family with the key "catalogTabIcon".
    static std::string iconImageName();
    static platform::UIImagePtr tabIcon();
    static platform::UIImagePtr tabIconOn();
    static platform::UIImagePtr tabIconOff();
    // The tab title: the localised text of "tabTitle" (catalogue scope).
    static std::string tabTitle();

    std::string className() const override { return "ShopNavigationController"; }

private:
    std::shared_ptr<AggregateDepartment> rootDepartment_;
    platform::Subscription rootDepartmentSubscription_;
    std::shared_ptr<ZDRTab> zdrTabBarItem_;
    std::shared_ptr<ShopNavigator> router_;
    bool rootPushed_ = false;
};
