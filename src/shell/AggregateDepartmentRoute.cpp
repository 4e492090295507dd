/*
 * Wraps a department aggregate for code that works with routed departments; its identifier, style
 * and children are read from the aggregate at every call, and nothing is cached here.
 */
#include "shell/AggregateDepartmentRoute.h"
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"

AggregateDepartmentRoute::AggregateDepartmentRoute(std::shared_ptr<AggregateDepartment> department)
    : department_(std::move(department)) {}

std::string AggregateDepartmentRoute::identifier() const {
    return department_->ident() ? department_->ident()->identifier() : "";
}

bool AggregateDepartmentRoute::isLoaded() const { return department_->department() != nullptr; }

void AggregateDepartmentRoute::requestRecord(std::function<void()> loaded) {
    if (loaded && isLoaded()) loaded();
}

std::optional<int64_t> AggregateDepartmentRoute::style() const {
    auto record = department_->department();
    return record ? std::optional<int64_t>(record->style()) : std::nullopt;
}

// False can mean no children or no record yet; isLoaded() tells the two apart.
bool AggregateDepartmentRoute::hasChildren() const {
    auto record = department_->department();
    return record && !record->childrenIds().empty();
}

platform::Value AggregateDepartmentRoute::valueForKey(std::string_view key) const {
    if (key == "aggregate") return platform::Value(std::static_pointer_cast<platform::Object>(department_));
    // Other keys go to the base class, not to the wrapped aggregate.
    return RoutedDepartment::valueForKey(key);
}
