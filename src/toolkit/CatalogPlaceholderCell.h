#pragma once
#include <memory>
#include <string>
#include "model/AggregateListeners.h"
#include "model/AsynchronousDatasourceElement.h"
#include "platform/Subscription.h"
#include "platform/ui/UITableViewCell.h"

// The plain row a catalogue list shows for an element whose cell class is not there: the element's name as
// text and the localised "expected_other_class" with the missing class name below it. A department whose
// record has not arrived yet is asked for it, and its name is filled in when it comes (the cell listens to
// the department until then; the department holds the cell weakly). Main thread only.
class CatalogPlaceholderCell : public platform::UITableViewCell, public DepartmentListener {
public:
    explicit CatalogPlaceholderCell(std::string missingClassName);
    static std::shared_ptr<CatalogPlaceholderCell> make(const std::string& missingClassName, const DatasourceElementPtr& element);

    void updatedDepartment(const RecordPtr<RDepartment>& department, AggregateObject& aggregate) override;

private:
    void bind(const DatasourceElementPtr& element);
    void showName(const std::string& name);
    std::string missing_;
    const AggregateObject* waitingFor_ = nullptr;
    platform::Subscription departmentSubscription_;
};
