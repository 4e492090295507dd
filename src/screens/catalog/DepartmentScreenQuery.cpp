#include "screens/catalog/DepartmentScreenQuery.h"
#include "foundation/ZDRIdent.h"
#include "model/AggregateDepartment.h"

std::shared_ptr<AggregateDepartment> departmentInQuery(const platform::NavigatorQuery& query) {
    auto it = query.find("department");
    if (it == query.end() || !it->second.isObject()) return nullptr;
    return std::dynamic_pointer_cast<AggregateDepartment>(it->second.object());
}

std::shared_ptr<AggregateDepartment> departmentFromStoresAgain(const std::shared_ptr<AggregateDepartment>& department) {
    auto ident = std::dynamic_pointer_cast<const ZDRIdent32>(department ? department->ident() : nullptr);
    if (!ident || ident->id32() == 0) return nullptr;
    return AggregateDepartment::makeWithDepartmentId(ident->id32());
}
