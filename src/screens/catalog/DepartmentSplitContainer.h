#pragma once
#include <memory>
#include "foundation/ZDRIdent.h"

class AggregateDepartment;

// A shop container that shows a department list on its left and the chosen department on its right, with a
// navigation bar of its own. A department list that finds one as the navigator's top screen hands it the
// department to show and the department's ident for the bar. Main thread only.
class DepartmentSplitContainer {
public:
    virtual ~DepartmentSplitContainer() = default;
    virtual void showDepartmentOnRight(const std::shared_ptr<AggregateDepartment>& department) = 0;
    virtual void loadNavbarForDepartment(const ZDRIdentPtr& ident) = 0;
};
