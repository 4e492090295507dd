#include "screens/catalog/DepartmentScreenQuery.h"
#include "model/AggregateDepartment.h"

std::shared_ptr<AggregateDepartment> departmentInQuery(const platform::NavigatorQuery& query) {
    auto it = query.find("department");
    if (it == query.end() || !it->second.isObject()) return nullptr;
    return std::dynamic_pointer_cast<AggregateDepartment>(it->second.object());
}
