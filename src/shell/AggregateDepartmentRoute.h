#pragma once
#include <memory>
#include "shell/RoutedObjects.h"

class AggregateDepartment;

// A department aggregate as the router reads it, for the screens that open a department themselves (the
// catalogue tab's root, the tablet page shell's root). Screens opened through it unwrap the aggregate again.
class AggregateDepartmentRoute : public RoutedDepartment {
public:
    explicit AggregateDepartmentRoute(std::shared_ptr<AggregateDepartment> department);
    std::string identifier() const override;
    bool isLoaded() const override;
    // Calls `loaded` at once when the record is there; otherwise nothing (the root is loaded before it opens).
    void requestRecord(std::function<void()> loaded) override;
    void cancelRecordRequest() override {}
    std::optional<int64_t> style() const override;
    bool hasChildren() const override;
    const std::shared_ptr<AggregateDepartment>& aggregate() const { return department_; }
    // "aggregate": the wrapped department aggregate, for screens that know only the routed object.
    platform::Value valueForKey(std::string_view key) const override;

private:
    std::shared_ptr<AggregateDepartment> department_;
};
