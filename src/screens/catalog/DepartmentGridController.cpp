#include "screens/catalog/DepartmentGridController.h"
#include "foundation/ZDRFormat.h"
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"
#include "platform/ClassRegistry.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "screens/catalog/DepartmentScreenQuery.h"
#include "screens/catalog/AsyncGridView.h"
#include "shell/TabIcons.h"
#include "toolkit/ListShopConfig.h"

using platform::NavigatorQuery;

DepartmentGridController::DepartmentGridController() = default;
DepartmentGridController::~DepartmentGridController() = default;

bool DepartmentGridController::initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>&,
                                                         const platform::NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    return initDepartmentScreen(*this, selector, query);
}

void DepartmentGridController::initWithDepartment(std::shared_ptr<AggregateDepartment> department, const NavigatorQuery&) {
    SC_ASSERT_MAIN_THREAD();
    department_ = std::move(department);
    std::vector<DatasourceElementPtr> objects;
    if (department_) {
        if (const auto& children = department_->childrenList()) objects.assign(children->begin(), children->end());
        else waitingForChildren_ = true;
    }
    initWithObjList(objects);
    auto record = department_ ? department_->department() : nullptr;
    setTitle(formatWithObjects(localized("placeholder"), {record ? record->name() : std::string()}));
    if (waitingForChildren_) subscribe();
}

void DepartmentGridController::initWithObjList(const std::vector<DatasourceElementPtr>& objects) {
    SC_ASSERT_MAIN_THREAD();
    setObjectList(objects);
    fetchedResultsController()->updateWithObjectList(objects, false);
    setTitle(text("viewTitle"));
    auto config = ListShopConfig::get();
    std::string tabTitle = config ? config->getString(config::kScopeCatalog, "tabTitle") : std::string("????");
    tabBarItem()->setTitle(localized(tabTitle.c_str()));
}

void DepartmentGridController::subscribe() {
    auto self = std::static_pointer_cast<DepartmentGridController>(shared_from_this());
    keep(department_->addChildrenListener(std::static_pointer_cast<ChildrenListener>(self)));
}

void DepartmentGridController::updatedChildren(AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    if (!waitingForChildren_ || &aggregate != department_.get()) return;
    const auto& children = department_->childrenList();
    if (!children) return;
    waitingForChildren_ = false;
    std::vector<DatasourceElementPtr> objects(children->begin(), children->end());
    setObjectList(objects);
    fetchedResultsController()->updateWithObjectList(objects, true);
    if (isViewLoaded()) loadSubviews();
}

std::string DepartmentGridController::iconImageName() const {
    bool found = false;
    std::string name = text("catalogTabIcon", &found);
    return found && !name.empty() ? name : "tabbar_shop.pdf";
}

platform::UIImagePtr DepartmentGridController::tabIcon() const { return TabIcons::tabIcon(iconImageName()); }

// ---- The view

void DepartmentGridController::loadView() {
    auto root = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, 320, 460));
    root->setBackgroundColor(platform::UIColor::whiteColor());
    root->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    setView(root);
    setThemedBackground("department");
    setupContainerView();
}

void DepartmentGridController::setupContainerView() {
    auto container = platform::ClassRegistry::shared().createOverridden("ContainerView");
    containerView_ = std::dynamic_pointer_cast<ContainerView>(container);
    if (!containerView_) containerView_ = std::make_shared<ContainerView>();
    containerView_->setFrame(view()->bounds());
    containerView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    view()->addSubview(containerView_);
}

void DepartmentGridController::viewWillAppear(bool animated) {
    TableModelViewController::viewWillAppear(animated);
    loadSubviews();
}

void DepartmentGridController::viewDidUnload() {
    containerView_.reset();
    TableModelViewController::viewDidUnload();
}

void DepartmentGridController::loadSubviews() {
    SC_ASSERT_MAIN_THREAD();
    view();
    if (!containerView_) setupContainerView();
    auto& registry = platform::ClassRegistry::shared();
    auto controller = fetchedResultsController();
    size_t position = 0;
    for (long section = 0; section < controller->numberOfSections(); ++section) {
        for (long row = 0; row < controller->numberOfRowsInSection(section); ++row) {
            auto object = std::dynamic_pointer_cast<AggregateObject>(
                controller->objectAtIndexPath(platform::NSIndexPath::indexPathForRow(row, section)));
            if (!object) continue;
            // A kind without a tile class (a department teaser) is passed over before any tile is looked at, so
            // that it never takes the tile of the object after it on a later appearance.
            const std::string tileClass = registry.resolve(object->viewClassName() + "GridView");
            if (tileClass.empty()) continue;
            // Shelves (and the scroll view's own views) lie among the tiles once the container has laid them out:
            // passed over, so a second appearance finds every tile it made before.
            auto children = containerView_->childViews();
            while (position < children.size() && !std::dynamic_pointer_cast<AsyncGridView>(children[position])) ++position;
            if (position < children.size()) {
                ++position;  // the tile of this object already
                continue;
            }
            auto tile = registry.createAs<AsyncGridView>(tileClass);
            if (!tile) continue;
            tile->setAggregateObject(object);
            containerView_->insertChildview(tile, long(position));
            ++tilesMade_;
            ++position;
        }
    }
    // Tiles after the last placed one go; shelves are the container's and stay.
    auto children = containerView_->childViews();
    for (size_t i = position; i < children.size(); ++i)
        if (std::dynamic_pointer_cast<AsyncGridView>(children[i])) children[i]->removeFromSuperview();
    containerView_->setNeedsLayout();
    view()->setNeedsDisplay();
}

std::vector<std::shared_ptr<AsyncGridView>> DepartmentGridController::tiles() const {
    std::vector<std::shared_ptr<AsyncGridView>> found;
    if (!containerView_) return found;
    for (const auto& child : containerView_->childViews())
        if (auto tile = std::dynamic_pointer_cast<AsyncGridView>(child)) found.push_back(tile);
    return found;
}
