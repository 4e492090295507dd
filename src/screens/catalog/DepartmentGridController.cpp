#include "screens/catalog/DepartmentGridController.h"
#include <algorithm>
#include "engine/core/ZDRStorageError.h"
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
    // A windowed department's rows may change after they are placed (an article the catalogue lacks leaves them).
    if (waitingForChildren_ || (department_ && department_->isWindowed())) subscribe();
    // A department made from the stores follows a sync that changed them.
    if (department_) observeCatalogueChanges([this] { departmentAfterSync(); });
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
    childrenWatch_ = department_->addChildrenListener(std::static_pointer_cast<ChildrenListener>(self));
}

void DepartmentGridController::departmentAfterSync() {
    SC_ASSERT_MAIN_THREAD();
    // The aggregate and its children keep the records they loaded: made again, the tiles read the names and
    // pictures the sync wrote, a department it took out leaves the grid, and a tile opens the department as the
    // catalogue holds it now. The tiles shown stay until the new children come.
    auto again = departmentFromStoresAgain(department_);
    if (!again) return;
    department_ = std::move(again);
    waitingForChildren_ = true;
    titleFollowsRecord_ = true;
    madeAfterSync_ = true;
    subscribe();
    auto self = std::static_pointer_cast<DepartmentGridController>(shared_from_this());
    departmentWatch_ = department_->addDepartmentListener(std::static_pointer_cast<DepartmentListener>(self));
    if (department_->childrenList()) updatedChildren(*department_);
}

void DepartmentGridController::updatedChildren(AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    if (&aggregate != department_.get()) return;
    // A windowed department whose article rows changed (an article the catalogue lacks left them): its cells
    // are counted and its tiles bound to their rows again.
    if (!waitingForChildren_ && windowRowsPlaced_ != windowRowCount()) {
        for (auto& tile : windowTiles_) tile->removeFromSuperview();
        windowTiles_.clear();
        if (isViewLoaded()) loadSubviews();
        return;
    }
    if (!waitingForChildren_) return;
    const auto& children = department_->childrenList();
    if (!children) return;
    waitingForChildren_ = false;
    if (titleFollowsRecord_)
        if (auto record = department_->department()) {
            titleFollowsRecord_ = false;
            setTitle(formatWithObjects(localized("placeholder"), {record->name()}));
        }
    // The window's tiles belong to the rows of the department they were bound to.
    for (auto& tile : windowTiles_) tile->removeFromSuperview();
    windowTiles_.clear();
    std::vector<DatasourceElementPtr> objects(children->begin(), children->end());
    setObjectList(objects);
    fetchedResultsController()->updateWithObjectList(objects, true);
    if (isViewLoaded()) loadSubviews();
}

void DepartmentGridController::updatedDepartment(const RecordPtr<RDepartment>& record, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    if (!record || &aggregate != department_.get() || !goneFromCatalogue_) return;
    // A later sync brought it back: its children come as for any record.
    goneFromCatalogue_ = false;
    if (goneNote_) goneNote_->removeFromSuperview();
    goneNote_.reset();
}

void DepartmentGridController::loadDepartmentError(const platform::ErrorPtr& error, AggregateObject& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    if (&aggregate != department_.get() || !madeAfterSync_ || department_->department()) return;
    // Read again after a sync, the stores no longer hold it: the sync took it out. Another failure says nothing.
    if (!isStorageNotFound(error)) return;
    goneFromCatalogue_ = true;
    // No tile is left to open what the catalogue no longer holds.
    for (auto& tile : windowTiles_) tile->removeFromSuperview();
    windowTiles_.clear();
    setObjectList({});
    fetchedResultsController()->updateWithObjectList({}, true);
    if (!isViewLoaded()) return;
    loadSubviews();
    goneNote_ = catalogueNote(view()->bounds().size.width, localized("department_gone_from_catalogue"));
    view()->addSubview(goneNote_);
}

std::string DepartmentGridController::iconImageName() const {
    SC_ASSERT_MAIN_THREAD();
    bool found = false;
    std::string name = text("catalogTabIcon", &found);
    return found ? name : "tabbar_shop.pdf";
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
    containerView_.reset();
    if (const auto* registry = services().classes())
        containerView_ = std::dynamic_pointer_cast<ContainerView>(registry->createOverridden("ContainerView"));
    if (!containerView_) containerView_ = std::make_shared<ContainerView>();
    containerView_->setFrame(view()->bounds());
    containerView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    containerView_->setDelegate(std::dynamic_pointer_cast<platform::UIScrollViewDelegate>(shared_from_this()));
    view()->addSubview(containerView_);
}

void DepartmentGridController::viewWillAppear(bool animated) {
    TableModelViewController::viewWillAppear(animated);
    loadSubviews();
}

void DepartmentGridController::viewDidUnload() {
    windowTiles_.clear();
    containerView_.reset();
    TableModelViewController::viewDidUnload();
}

void DepartmentGridController::loadSubviews() {
    SC_ASSERT_MAIN_THREAD();
    view();
    if (!containerView_) setupContainerView();
    // Without the classes handed in no tile can be made: every object is passed over.
    const auto* registry = services().classes();
    auto controller = fetchedResultsController();
    // A windowed department's article rows take the cells after the children before them (its teasers and
    // sub-departments); their tiles are placed by placeWindowTiles.
    const size_t windowRows = windowRowCount();
    const size_t rowsStart = windowRows ? department_->articleRowsStart() : 0;
    windowRowsPlaced_ = windowRows;
    size_t listIndex = 0;
    long cell = 0;
    bool windowPlaced = false;
    auto placeWindow = [&] {
        if (!windowRows || windowPlaced) return;
        windowPlaced = true;
        windowStartCell_ = cell;
        cell += long(windowRows);
    };
    size_t position = 0;
    for (long section = 0; section < controller->numberOfSections(); ++section) {
        for (long row = 0; row < controller->numberOfRowsInSection(section); ++row) {
            auto object = std::dynamic_pointer_cast<AggregateObject>(
                controller->objectAtIndexPath(platform::NSIndexPath::indexPathForRow(row, section)));
            if (listIndex++ == rowsStart) placeWindow();
            if (!object) continue;
            // A kind without a tile class (a department teaser) is passed over before any tile is looked at, so
            // that it never takes the tile of the object after it on a later appearance.
            const std::string tileClass = registry ? registry->resolve(object->viewClassName() + "GridView") : std::string();
            if (tileClass.empty()) continue;
            // Shelves (and the scroll view's own views) lie among the tiles once the container has laid them out:
            // passed over, so a second appearance finds every tile it made before. So are the article rows' tiles.
            auto children = containerView_->childViews();
            while (position < children.size() &&
                   (!std::dynamic_pointer_cast<AsyncGridView>(children[position]) || isWindowTile(*children[position])))
                ++position;
            // The list made again after a sync holds new aggregates: a tile of the kind takes the one at its
            // place; a tile of another kind ignores it (the sync took an object out) and makes way for a new one.
            bool placedHere = false;
            if (position < children.size()) {
                auto placed = std::static_pointer_cast<AsyncGridView>(children[position]);
                if (placed->aggregateObject() != object) placed->setAggregateObject(object);
                placedHere = placed->aggregateObject() == object;
                // Gone, the next child takes its index: the new tile goes in there.
                if (!placedHere) placed->removeFromSuperview();
            }
            if (placedHere) {
                if (windowRows) children[position]->setTag(cell);
                ++cell;
                ++position;  // the tile of this object already
                continue;
            }
            auto tile = registry->createAs<AsyncGridView>(tileClass);
            if (!tile) continue;
            tile->setAggregateObject(object);
            if (windowRows) tile->setTag(cell);
            containerView_->insertChildview(tile, long(position));
            ++cell;
            ++tilesMade_;
            ++position;
        }
    }
    placeWindow();
    // Tiles after the last placed one go; shelves are the container's and stay.
    auto children = containerView_->childViews();
    for (size_t i = position; i < children.size(); ++i)
        if (std::dynamic_pointer_cast<AsyncGridView>(children[i]) && !isWindowTile(*children[i])) children[i]->removeFromSuperview();
    if (windowRows || containerView_->cellCount()) containerView_->setCellCount(windowRows ? cell : 0);
    placeWindowTiles();
    containerView_->setNeedsLayout();
    view()->setNeedsDisplay();
}

size_t DepartmentGridController::windowRowCount() const { return department_ ? department_->articleRowCount() : 0; }

long DepartmentGridController::cellCount() const {
    SC_ASSERT_MAIN_THREAD();
    if (!containerView_) return 0;
    if (containerView_->cellCount()) return containerView_->cellCount();
    long cells = 0;
    for (const auto& child : containerView_->childViews()) cells += ContainerView::isGridCell(*child);
    return cells;
}

bool DepartmentGridController::isWindowTile(const platform::UIView& view) const {
    return std::any_of(windowTiles_.begin(), windowTiles_.end(), [&view](const auto& tile) { return tile.get() == &view; });
}

std::shared_ptr<AsyncGridView> DepartmentGridController::tileOfArticleRow(size_t row) const {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& tile : windowTiles_)
        if (tile->tag() == windowStartCell_ + long(row)) return tile;
    return nullptr;
}

void DepartmentGridController::placeWindowTiles() {
    const size_t rows = windowRowCount();
    if (!containerView_ || !rows) {
        for (auto& tile : windowTiles_) tile->removeFromSuperview();
        windowTiles_.clear();
        return;
    }
    // The rows in view and a screenful above and below.
    auto shown = containerView_->bounds();
    const double height = std::max(shown.size.height, 1.0);
    auto [first, end] = containerView_->cellIndicesInRect(
        platform::CGRectMake(shown.origin.x, shown.origin.y - height, shown.size.width, 3 * height));
    const long low = std::max(first, windowStartCell_), high = std::min(end, windowStartCell_ + long(rows));
    std::vector<std::shared_ptr<AsyncGridView>> kept, free;
    std::vector<bool> covered(size_t(std::max(0L, high - low)), false);
    for (auto& tile : windowTiles_) {
        const long at = tile->tag();
        if (at >= low && at < high && !covered[size_t(at - low)]) {
            covered[size_t(at - low)] = true;
            kept.push_back(tile);
        } else {
            free.push_back(tile);
        }
    }
    bool changed = false;
    const auto* registry = services().classes();
    for (long at = low; at < high; ++at) {
        if (covered[size_t(at - low)]) continue;
        auto article = department_->articleAtRow(size_t(at - windowStartCell_));
        if (!article) continue;
        std::shared_ptr<AsyncGridView> tile;
        if (!free.empty()) {
            tile = free.back();
            free.pop_back();
        } else {
            if (registry) tile = registry->createAs<AsyncGridView>(registry->resolve(article->viewClassName() + "GridView"));
            if (!tile) continue;
            containerView_->addSubview(tile);
            ++tilesMade_;
        }
        tile->setTag(at);
        tile->setAggregateObject(article);
        kept.push_back(tile);
        changed = true;
    }
    // Tiles no row near the view needs go, so the grid holds about three screenfuls of rows.
    for (auto& tile : free) {
        tile->removeFromSuperview();
        changed = true;
    }
    windowTiles_ = std::move(kept);
    if (!changed) return;
    containerView_->setGridNeedsLayout();
    containerView_->setNeedsLayout();
}

void DepartmentGridController::scrollViewDidScroll(platform::UIScrollView& view) {
    if (&view == containerView_.get()) placeWindowTiles();
}

std::vector<std::shared_ptr<AsyncGridView>> DepartmentGridController::tiles() const {
    SC_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<AsyncGridView>> found;
    if (!containerView_) return found;
    for (const auto& child : containerView_->childViews())
        if (auto tile = std::dynamic_pointer_cast<AsyncGridView>(child)) found.push_back(tile);
    return found;
}
