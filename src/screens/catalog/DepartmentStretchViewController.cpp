#include "screens/catalog/DepartmentStretchViewController.h"
#include "engine/core/ZDRStorageError.h"
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UILabel.h"
#include "screens/catalog/DepartmentScreenQuery.h"
#include "screens/catalog/DepartmentStretchViewCell.h"
#include "shell/AggregateRoutes.h"
#include "toolkit/services/NavigationServices.h"
#include "shell/ShopNavigator.h"

DepartmentStretchViewController::DepartmentStretchViewController() = default;
DepartmentStretchViewController::~DepartmentStretchViewController() = default;

bool DepartmentStretchViewController::initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>&,
                                                                const platform::NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    return initDepartmentScreen(*this, selector, query);
}

void DepartmentStretchViewController::initWithDepartment(std::shared_ptr<AggregateDepartment> department,
                                                         const platform::NavigatorQuery&) {
    SC_ASSERT_MAIN_THREAD();
    department_ = std::move(department);
    auto record = department_ ? department_->department() : nullptr;
    setTitle(record ? record->name() : std::string());
    // A department made from the stores follows a sync that changed them.
    if (department_) observeCatalogueChanges([this] { departmentAfterSync(); });
}

void DepartmentStretchViewController::departmentAfterSync() {
    SC_ASSERT_MAIN_THREAD();
    // The aggregate and its sub-departments keep the records they loaded: made again, the panels carry the
    // names the sync wrote and open the departments as the catalogue holds them now. The panels shown stay
    // until the new children come.
    auto again = departmentFromStoresAgain(department_);
    if (!again) return;
    department_ = std::move(again);
    titleFollowsRecord_ = true;
    madeAfterSync_ = true;
    auto self = std::dynamic_pointer_cast<DepartmentStretchViewController>(shared_from_this());
    childrenWatch_ = department_->addChildrenListener(std::static_pointer_cast<ChildrenListener>(self));
    departmentWatch_ = department_->addDepartmentListener(std::static_pointer_cast<DepartmentListener>(self));
    listening_ = true;
    if (department_->childrenList()) updatedChildren(*department_);
}

long DepartmentStretchViewController::cellCountForStretchView(ZDRStretchView& view) {
    return goneFromCatalogue_ ? 0 : StretchViewController::cellCountForStretchView(view);
}

void DepartmentStretchViewController::updatedDepartment(const RecordPtr<RDepartment>&, AggregateObject&) {
    // A later sync that brings the department back brings its children too: the panels come with them.
}

void DepartmentStretchViewController::loadDepartmentError(const platform::ErrorPtr& error, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    // Only the department read again after a sync, which the stores no longer hold, is gone; another failure
    // (a store that could not be read) says nothing of the catalogue.
    if (&aggregate != department_.get() || !madeAfterSync_ || department_->department()) return;
    if (!isStorageNotFound(error)) return;
    goneFromCatalogue_ = true;
    if (!stretchView()) return;
    // No panel is left to open what the catalogue no longer holds.
    stretchView()->unexpandCellsAnimated(false);
    stretchView()->reloadCells();
    showGoneNote();
}

void DepartmentStretchViewController::showGoneNote() {
    if (goneNote_) goneNote_->removeFromSuperview();
    goneNote_ = catalogueNote(stretchView()->bounds().size.width, localized("department_gone_from_catalogue"));
    stretchView()->addSubview(goneNote_);
}

std::vector<std::shared_ptr<AggregateDepartment>> DepartmentStretchViewController::panelDepartments() {
    SC_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<AggregateDepartment>> found;
    if (!department_) return found;
    const auto& children = department_->childrenList();
    if (!children) return found;
    for (const auto& child : *children)
        if (auto department = std::dynamic_pointer_cast<AggregateDepartment>(child); department && child->viewClassName() == "Department")
            found.push_back(department);
    return found;
}

void DepartmentStretchViewController::loadView() {
    if (department_ && !listening_ && !department_->childrenList()) {
        listening_ = true;
        auto self = std::dynamic_pointer_cast<DepartmentStretchViewController>(shared_from_this());
        keep(department_->addChildrenListener(std::static_pointer_cast<ChildrenListener>(self)));
    }
    StretchViewController::loadView();
    if (goneFromCatalogue_) showGoneNote();
}

void DepartmentStretchViewController::updatedChildren(AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    if (&aggregate != department_.get() || !department_->childrenList()) return;
    if (goneFromCatalogue_) {
        goneFromCatalogue_ = false;
        if (goneNote_) goneNote_->removeFromSuperview();
        goneNote_.reset();
    }
    if (titleFollowsRecord_)
        if (auto record = department_->department()) {
            titleFollowsRecord_ = false;
            setTitle(record->name());
        }
    if (stretchView()) stretchView()->reloadCells();
}

std::shared_ptr<platform::UIView> DepartmentStretchViewController::resizableViewForCellAtIndex(ZDRStretchView&, long index) {
    auto cell = std::make_shared<DepartmentStretchViewCell>();
    cell->setParts(services().parts());
    setUpPanel(*cell, index);
    if (index == 0 || index == 1) cell->backgroundImageView()->setContentMode(platform::UIViewContentMode::ScaleAspectFill);
    auto departments = panelDepartments();
    if (index >= 0 && size_t(index) < departments.size()) {
        cell->setDepartment(departments[size_t(index)]);
        departments[size_t(index)]->department();  // starts the record's load when it is not there
    }
    return cell;
}

void DepartmentStretchViewController::didExpandCellAtIndex(ZDRStretchView& view, long index) {
    auto cell = std::dynamic_pointer_cast<DepartmentStretchViewCell>(view.cellAtIndex(index));
    if (!cell) return StretchViewController::didExpandCellAtIndex(view, index);
    if (!cell->department()) return;
    auto navigation = services().navigation();
    auto router = navigation ? navigation->shopNavigator() : nullptr;
    auto routed = std::dynamic_pointer_cast<RoutedDepartment>(AggregateRoutes::routed(cell->department()));
    if (router && routed) router->openDepartment(routed, "");
}
