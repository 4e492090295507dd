#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/Object.h"
#include "model/AsynchronousDatasourceElement.h"

// One section of a fetched-results controller: a name and its rows in arrival order. Sections are ranked by
// the kind of element they hold (departments, articles, article positions, then everything else) through
// their sortable name "<orderId><name>", compared as plain strings.
//
// A section belongs to its controller, which changes it under the controller's lock; readers on the main
// thread read it there.
class Section : public platform::Object {
public:
    explicit Section(std::string name);

    const std::string& name() const { return name_; }
    const std::string& indexTitle() const { return name_; }
    int32_t sortOrder() const { return 0; }
    int32_t orderId() const { return orderId_; }
    void setOrderId(int32_t id) { orderId_ = id; }

    size_t numberOfObjects() const { return rows_.size(); }
    // A copy of the rows.
    std::vector<DatasourceElementPtr> objects() const { return rows_; }
    std::vector<DatasourceElementPtr>& rows() { return rows_; }
    const std::vector<DatasourceElementPtr>& rows() const { return rows_; }

    // "0AggregateDepartment".
    std::string sortableName() const;
    // Plain (literal, case-sensitive) comparison of the sortable names; negative, 0 or positive.
    int compare(const Section& other) const;
    int compareReverse(const Section& other) const { return -compare(other); }
    // "<name> : (<row descriptions>)".
    std::string description() const;

    // The rank a section of that name gets.
    static int32_t orderIdForName(const std::string& name);

private:
    std::string name_;
    int32_t orderId_;
    std::vector<DatasourceElementPtr> rows_;
};
