#pragma once
#include <memory>
#include <string>
#include <vector>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "screens/common/StretchViewController.h"

class AggregateDepartment;
namespace platform {
class UILabel;
}  // namespace platform

// The screen of a department of style 4: two panels for its first two sub-departments, each with its name and,
// for the children of the shop's root, the picture of the department icon override; a stretched panel opens its
// sub-department's screen once the stretch animation has finished.
//
// The panels are the department's sub-departments only: teasers and articles in its children list are passed
// over, so a panel never stands for another kind of object. The list is taken when the view is built; when it
// is not at hand then, the screen listens for it (a kept handle) and asks the accordion for its panels again
// when it comes. A panel without a department shows nothing and opens nothing.
//
// A sync that takes the department itself out leaves no panel (nothing is left to open) and the screen says the
// department is gone; a later sync that brings it back shows its panels again. Main thread only.
class DepartmentStretchViewController : public StretchViewController, public ChildrenListener, public DepartmentListener {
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
    // No panel while the department is gone from the catalogue.
    long cellCountForStretchView(ZDRStretchView& view) override;
    void updatedDepartment(const RecordPtr<RDepartment>& record, AggregateObject& aggregate) override;
    void loadDepartmentError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;

    // Whether a sync took the department out of the catalogue, and the note that says so (none otherwise).
    bool isGoneFromCatalogue() const { return goneFromCatalogue_; }
    const std::shared_ptr<platform::UILabel>& goneNote() const { return goneNote_; }

    void loadView() override;

private:
    // After a sync that changed the stores: the department made again, its panels asked for again when its
    // children come.
    void departmentAfterSync();
    // Puts the note that the department is gone over the empty accordion.
    void showGoneNote();

    std::shared_ptr<AggregateDepartment> department_;
    bool listening_ = false;
    // The title is set from the record once the department made after a sync has its children.
    bool titleFollowsRecord_ = false;
    // The children and department registrations with the department made after a sync.
    platform::Subscription childrenWatch_, departmentWatch_;
    // The department is one made after a sync: a record it cannot find was taken out by the sync.
    bool madeAfterSync_ = false;
    bool goneFromCatalogue_ = false;
    std::shared_ptr<platform::UILabel> goneNote_;
};
