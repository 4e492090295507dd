#pragma once
#include <cstdint>
#include <memory>
#include "foundation/ZDRIdent.h"
#include "model/AggregateDepartment.h"
#include "platform/ui/URLSplitViewController.h"
#include "shell/RoutedObjects.h"

class ShopNavigator;
class ZDRNavigationBar;

// A tablet shop screen in two panes: the department tree on the left and, on the right, the articles of the
// department chosen on the left, or a fixed news department (id 20676) for the root. Each pane has a navigator
// with the router's URL map; the right one also takes "<scheme>://routeSelection/(selectRow:)/(inSection:)",
// which selects a row of the department table on top of the left pane.
//
// Nothing in the system opens this screen (no URL entry names it); the department table screen calls into it
// only when it is the navigator's top screen. It is kept complete and dormant. Main thread only.
class ShopSplitController : public platform::URLSplitViewController {
public:
    static constexpr uint32_t kNewsDepartmentId = 20676;

    ShopSplitController();
    ~ShopSplitController() override;

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    void setupURLRouting();
    void routeLeftNavigator();
    void routeRightNavigator();

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }

    // Selects the row of the department table on top of the left pane; opens nothing itself.
    std::shared_ptr<platform::UIViewController> selectRow(long row, long section);
    // The root department shows the news department; another department opens on the right only when its
    // record lists articles.
    void loadRight(const std::shared_ptr<AggregateDepartment>& department, bool didLoadLeft);
    // Opens the department on the right without the article check.
    void loadRightDepartment(const std::shared_ptr<AggregateDepartment>& department, bool didLoadLeft);
    void navBarTable(const ZDRIdentPtr& departmentIdent);
    void navBarView();
    void homeRequest();
    void backRequestLeft();
    void backRequestRight();
    void popToRootController(bool animateLeft, bool animateRight);
    void popControllers(bool animateLeft, bool animateRight);
    void popLeftController(bool animated);

    const std::shared_ptr<AggregateDepartment>& rootDepartment() const { return rootDepartment_; }
    void setRootDepartment(std::shared_ptr<AggregateDepartment> department) { rootDepartment_ = std::move(department); }
    const std::shared_ptr<AggregateDepartment>& newsDepartment() const { return newsDepartment_; }
    void setNewsDepartment(std::shared_ptr<AggregateDepartment> department) { newsDepartment_ = std::move(department); }
    const std::shared_ptr<ZDRNavigationBar>& navigationBar();

    // The department in the form the router opens: identifier, style and children of the aggregate's record.
    static std::shared_ptr<RoutedDepartment> routed(const std::shared_ptr<AggregateDepartment>& department);

private:
    void openRight(const std::shared_ptr<AggregateDepartment>& department);
    void updateSplitViewButton();
    bool isPortrait() const;

    std::shared_ptr<AggregateDepartment> rootDepartment_;
    std::shared_ptr<AggregateDepartment> newsDepartment_;
    std::shared_ptr<ZDRNavigationBar> navigationBar_;
    // The router whose entries fill both maps (the application's, else one of this screen's own); its entries
    // call back into it, so it lives as long as the maps.
    std::shared_ptr<ShopNavigator> router_;
};
