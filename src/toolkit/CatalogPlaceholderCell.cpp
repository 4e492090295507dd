/*
 * Titles the row with the missing-class message until a name is known, then moves that message to
 * the second line. make builds the cell and calls bind, which takes the name from a loaded
 * department or, for other elements, by key. A department without its record is subscribed to
 * instead, and updatedDepartment delivers the name later.
 */
#include "toolkit/CatalogPlaceholderCell.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ui/UILabel.h"

CatalogPlaceholderCell::CatalogPlaceholderCell(std::string missingClassName)
    : platform::UITableViewCell(platform::UITableViewCellStyle::Subtitle, ""),
      missing_(formatWithObjects(ZDRLocalization::sharedLocalization().localizedStringForKey("expected_other_class"),
                                 {std::move(missingClassName)})) {
    textLabel()->setText(missing_);
}

std::shared_ptr<CatalogPlaceholderCell> CatalogPlaceholderCell::make(const std::string& missingClassName,
                                                                     const DatasourceElementPtr& element) {
    auto cell = std::make_shared<CatalogPlaceholderCell>(missingClassName);
    // Binding waits until the shared pointer exists, because bind may call shared_from_this, which
    // cannot work inside the constructor.
    cell->bind(element);
    return cell;
}

void CatalogPlaceholderCell::bind(const DatasourceElementPtr& element) {
    if (!element) return;
    if (auto department = std::dynamic_pointer_cast<AggregateDepartment>(element)) {
        if (auto record = department->department()) return showName(record->name());
        // Asked above; the name follows with the record.
        waitingFor_ = department.get();
        // waitingFor_ is already set here, so a notification arriving during the subscription
        // passes the check in updatedDepartment.
        departmentSubscription_ =
            department->addDepartmentListener(std::static_pointer_cast<CatalogPlaceholderCell>(shared_from_this()));
        return;
    }
    try {
        auto value = element->valueForKey("name");
        if (value.isString()) showName(value.string());
    } catch (const std::exception& e) {
        // An element that does not know "name" keeps the message as its title; other exceptions go
        // on to the caller.
        if (!platform::Object::isUnknownKey(e)) throw;
    }
}

void CatalogPlaceholderCell::updatedDepartment(const RecordPtr<RDepartment>& department, AggregateObject& aggregate) {
    if (&aggregate != waitingFor_ || !department) return;
    // Copied on the calling thread, so the posted step needs only the text and not the record.
    std::string name = department->name();
    std::weak_ptr<CatalogPlaceholderCell> weak = std::static_pointer_cast<CatalogPlaceholderCell>(shared_from_this());
    auto apply = [weak, name] {
        if (auto cell = weak.lock()) cell->showName(name);
    };
    if (platform::RunLoop::isMainThread()) apply();
    else platform::MainLoop::post(apply);
}

void CatalogPlaceholderCell::showName(const std::string& name) {
    // An empty name would blank the title, so the message stays there.
    if (name.empty()) return;
    textLabel()->setText(name);
    detailTextLabel()->setText(missing_);
    setNeedsLayout();
    setNeedsDisplay();
}
