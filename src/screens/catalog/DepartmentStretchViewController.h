#pragma once
#include <memory>
#include <string>
#include <vector>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "screens/common/StretchViewController.h"

class AggregateDepartment;

// The screen of a department of style 4: two panels for its first two sub-departments, each with its name and,
// for the children of the shop's root, the picture of the department icon override; a stretched panel opens its
// sub-department's screen once the stretch animation has finished.
//
// The panels are the department's sub-departments only: teasers and articles in its children list are passed
// over, so a panel never stands for another kind of object. The list is taken when the view is built; when it
// is not at hand then, the screen listens for it (a kept handle) and asks the accordion for its panels again
// when it comes. A panel without a department shows nothing and opens nothing. Main thread only.
class DepartmentStretchViewController : public StretchViewController, public ChildrenListener {
public:
    DepartmentStretchViewController();
    ~DepartmentStretchViewController() override;

    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& query) override;
    void initWithDepartment(std::shared_ptr<AggregateDepartment> department, const platform::NavigatorQuery& query);
    const std::shared_ptr<AggregateDepartment>& department() const { return department_; }

    // The sub-departments among the children, in their order; none while the children are not at hand.
    std::vector<std::shared_ptr<AggregateDepartment>> panelDepartments();

    std::shared_ptr<platform::UIView> resizableViewForCellAtIndex(ZDRStretchView& view, long index) override;
    void didExpandCellAtIndex(ZDRStretchView& view, long index) override;
    void updatedChildren(AggregateObject& aggregate) override;

    void loadView() override;

private:
    // After a sync that changed the stores: the department made again, its panels asked for again when its
    // children come.
    void departmentAfterSync();

    std::shared_ptr<AggregateDepartment> department_;
    bool listening_ = false;
    // The title is set from the record once the department made after a sync has its children.
    bool titleFollowsRecord_ = false;
    // The children registration with the department made after a sync.
    platform::Subscription childrenWatch_;
};
