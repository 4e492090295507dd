/*
 * Turns the positions the shell speaks in into table rows, in two steps: a position becomes a kind
 * and an id, and the rows are then searched for the object with both. Highlighting, scrolling and
 * selecting all take this path and do nothing when either step finds nothing. A row asked for
 * early is kept as such an object; the arrival of the children and the appearance of the view each
 * try it, and whichever comes second finishes the job. Rebuilders registered here follow the
 * screen when its department is replaced.
 */
#include "screens/catalog/DepartmentTableControllerIPad.h"
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"
#include "platform/ThreadChecker.h"
#include "screens/catalog/CatalogDataSourceIPad.h"
#include "screens/catalog/CatalogDelegateIPad.h"
#include "screens/catalog/DepartmentResultsController.h"
#include "shell/HierarchyRebuilder.h"

using platform::NSIndexPath;

namespace {

// A 32-bit ident gives its number directly; another kind is parsed from its text, so "42" gives
// 42. Text that does not start with a number makes stoul throw, which ends as no id.
std::optional<uint32_t> numericId(const ZDRIdentPtr& ident) {
    if (!ident) return std::nullopt;
    if (auto id32 = std::dynamic_pointer_cast<const ZDRIdent32>(ident)) return id32->id32();
    try {
        return uint32_t(std::stoul(ident->identifier()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

DepartmentTableControllerIPad::DepartmentTableControllerIPad() = default;
DepartmentTableControllerIPad::~DepartmentTableControllerIPad() = default;

bool DepartmentTableControllerIPad::initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                                              const platform::NavigatorQuery& query) {
    if (!DepartmentTableController::initWithNavigatorSelector(selector, arguments, query)) return false;
    // A prefix test: rfind from position 0 can match only at the start. For other selectors the
    // query's flag is not read and stays false.
    if (selector.rfind("initWithArticlesIds:", 0) == 0) {
        auto it = query.find("preventHierarchyRebuild");
        preventHierarchyRebuild_ = it != query.end() && it->second.toBool();
    }
    return true;
}

std::shared_ptr<ZDRTableViewDataSource> DepartmentTableControllerIPad::tableViewDataSource() {
    // shared_from_this needs a shared_ptr to own the screen already, so this cannot run from the
    // constructor.
    auto self = std::dynamic_pointer_cast<AsyncTableViewCellDelegate>(shared_from_this());
    return std::make_shared<CatalogDataSourceIPad>(fetchedResultsController(), self);
}

std::shared_ptr<ZDRTableViewDelegate> DepartmentTableControllerIPad::tableViewDelegate() {
    // Made once and kept, unlike the data source, because the later highlight calls must reach the
    // same delegate the table uses. A swipe delegate set before this point is handed over here;
    // one set afterwards is forwarded by its setter.
    if (!delegate_) {
        delegate_ = std::make_shared<CatalogDelegateIPad>(fetchedResultsController());
        delegate_->setDepartment(department());
        delegate_->setSwipeNavigationDelegate(swipe_);
        delegate_->setPage(std::static_pointer_cast<platform::UIViewController>(shared_from_this()));
    }
    return delegate_;
}

// ---- The shell's questions

std::optional<uint32_t> DepartmentTableControllerIPad::id() const {
    return department() ? numericId(department()->ident()) : std::nullopt;
}

std::vector<uint32_t> DepartmentTableControllerIPad::childrenIds() const {
    std::vector<uint32_t> ids;
    if (department()) {
        auto record = department()->department();
        // A department whose record is not there yet answers an empty list and does not fall back
        // to the object list.
        if (!record) return ids;
        ids = record->childrenIds();
        // Departments must stay in front of the articles: childAt tells the two apart by position
        // alone.
        ids.insert(ids.end(), record->articleIds().begin(), record->articleIds().end());
        return ids;
    }
    for (const auto& element : objectList())
        if (auto id = element ? numericId(element->ident()) : std::nullopt) ids.push_back(*id);
    return ids;
}

bool DepartmentTableControllerIPad::instanceLoaded() const { return department() && department()->department() != nullptr; }

std::optional<uint32_t> DepartmentTableControllerIPad::parentId() const {
    auto record = department() ? department()->department() : nullptr;
    return record ? record->parentId() : std::nullopt;
}

void DepartmentTableControllerIPad::setSwipeNavigationDelegate(const std::weak_ptr<SwipeNavigationDelegateIPad>& delegate) {
    swipe_ = delegate;
    if (delegate_) delegate_->setSwipeNavigationDelegate(delegate);
}

void DepartmentTableControllerIPad::addListenerToAggregate(const std::shared_ptr<HierarchyRebuilder>& rebuilder) {
    if (!department() || !rebuilder) return;
    // Keyed by the rebuilder's address, so adding the same one again replaces its entry instead of
    // keeping two.
    rebuilderListening_[rebuilder.get()] = {rebuilder, department().get(), department()->addDepartmentListener(rebuilder)};
}

void DepartmentTableControllerIPad::moveRebuildersToDepartment() {
    SC_ASSERT_MAIN_THREAD();
    const auto& now = department();
    if (!now) return;
    for (auto& [key, entry] : rebuilderListening_) {
        // Makes repeated calls harmless: updatedChildren comes here each time the department's
        // children arrive, and entries already on the current department are left alone.
        if (entry.department == now.get()) continue;
        auto rebuilder = entry.rebuilder.lock();
        if (!rebuilder) continue;
        entry.listening = now->addDepartmentListener(rebuilder);
        entry.department = now.get();
        if (auto record = now->department()) rebuilder->updatedDepartment(record, *now);
    }
}

void DepartmentTableControllerIPad::removeListenerFromAggregate(const std::shared_ptr<HierarchyRebuilder>& rebuilder) {
    rebuilderListening_.erase(rebuilder.get());
}

void DepartmentTableControllerIPad::updateLayout() {
    if (!isViewLoaded()) return;
    for (auto& cell : tableView()->visibleCells()) cell->setNeedsDisplay();
}

// ---- Positions in childrenIds and the rows on screen

std::optional<DepartmentTableControllerIPad::ChildRef> DepartmentTableControllerIPad::childAt(long position) const {
    auto ids = childrenIds();
    if (position < 0 || size_t(position) >= ids.size()) return std::nullopt;
    size_t departments = ids.size();
    if (department())
        if (auto record = department()->department()) departments = record->childrenIds().size();
    // With child departments {5, 7} and articles {100}, position 1 names department 7, position 2
    // article 100, and position 3 was already turned away above.
    return ChildRef{size_t(position) < departments, ids[size_t(position)]};
}

std::optional<NSIndexPath> DepartmentTableControllerIPad::rowOf(const ChildRef& child) const {
    // fetchedResultsController() is not const, hence the cast; the search itself only reads.
    auto controller = const_cast<DepartmentTableControllerIPad*>(this)->fetchedResultsController();
    // A windowed department's article rows are found through its index; asking each row for its element
    // would make every row's aggregate.
    auto windowed = std::dynamic_pointer_cast<DepartmentResultsController>(controller);
    // When the index has no row for the article, the scan below still runs.
    if (windowed && !child.department)
        if (auto path = windowed->indexPathForArticleRow(child.id)) return path;
    for (long section = 0; section < controller->numberOfSections(); ++section)
        for (long row = 0; row < controller->numberOfRowsInSection(section); ++row) {
            auto path = NSIndexPath::indexPathForRow(row, section);
            // Must come before objectAtIndexPath, which would make the aggregate of a row that has
            // none yet.
            if (controller->isArticleRowMadeOnRequest(path)) continue;
            auto element = controller->objectAtIndexPath(path);
            if (!element || numericId(element->ident()) != child.id) continue;
            // The id alone is not enough, since a department and an article may carry the same
            // number. The first row that fits both wins.
            bool isDepartment = datasource::isKindOf(*element, "AggregateDepartment");
            bool isArticle = datasource::isKindOf(*element, "AggregateArticle");
            if ((child.department && isDepartment) || (!child.department && isArticle)) return path;
        }
    return std::nullopt;
}

std::optional<NSIndexPath> DepartmentTableControllerIPad::rowForChildPosition(const NSIndexPath& path) const {
    SC_ASSERT_MAIN_THREAD();
    // Only the row of the path counts; its section is ignored.
    auto child = childAt(path.row);
    return child ? rowOf(*child) : std::nullopt;
}

// ---- Highlighting

void DepartmentTableControllerIPad::removeHighlighting() {
    if (delegate_) delegate_->removeHighlightning();
}

void DepartmentTableControllerIPad::setHighlightedForIndexPath(const NSIndexPath& path) {
    auto row = rowForChildPosition(path);
    if (!row || !isViewLoaded()) return;
    // Called for its side effect: it makes delegate_ when there is none, so the next line can use
    // it.
    tableViewDelegate();
    delegate_->setHighlightedForIndexPath(*row, tableView());
}

void DepartmentTableControllerIPad::scrollToIndexPath(const NSIndexPath& path) {
    auto row = rowForChildPosition(path);
    if (row && isViewLoaded()) CatalogDelegateIPad::scrollToIndexPath(*row, *tableView());
}

void DepartmentTableControllerIPad::selectRowAsTouched(const NSIndexPath& path) {
    auto row = rowForChildPosition(path);
    if (!row || !isViewLoaded()) return;
    // Ensures delegate_ exists; the row then goes through the same handler as a tap by the user.
    tableViewDelegate();
    delegate_->didSelectRowAtIndexPath(*tableView(), *row);
}

void DepartmentTableControllerIPad::setRowToSelectAfterLoading(const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    // Resolved to an object now, so a later change of the child list cannot shift it to another
    // row. This needs the department's record to be present; a position that names nothing clears
    // an earlier request.
    pending_ = childAt(path.row);
}

// Leaves pending_ set even on success, because loadingComplete still needs it to scroll.
bool DepartmentTableControllerIPad::highlightPending() {
    if (!pending_ || !isViewLoaded()) return false;
    auto row = rowOf(*pending_);
    if (!row) return false;
    tableViewDelegate();
    return delegate_->setHighlightedForIndexPath(*row, tableView());
}

void DepartmentTableControllerIPad::updatedChildren(AggregateObject& aggregate) {
    // The base goes first so that the search for the pending row below sees the new rows.
    DepartmentTableController::updatedChildren(aggregate);
    // After a sync the department is made again: its children come once its record is in.
    if (&aggregate == department().get()) moveRebuildersToDepartment();
    if (&aggregate != department().get() || !pending_) return;
    // If the view has not appeared yet, the result is only remembered and viewDidAppear finishes.
    // If it has, its own attempt found no row and this one completes the request.
    tableViewReady_ = highlightPending();
    if (tableViewReady_ && viewDidAppear_) loadingComplete();
}

void DepartmentTableControllerIPad::viewDidAppear(bool animated) {
    DepartmentTableController::viewDidAppear(animated);
    viewDidAppear_ = true;
    // Tried again here because an attempt made before the view was loaded fails.
    if (pending_) tableViewReady_ = highlightPending();
    if (tableViewReady_) loadingComplete();
}

void DepartmentTableControllerIPad::loadingComplete() {
    if (pending_ && isViewLoaded())
        if (auto row = rowOf(*pending_)) CatalogDelegateIPad::scrollToIndexPath(*row, *tableView());
    // Cleared even when no row was found to scroll to, so later arrivals of children do not move
    // the list under the user.
    pending_.reset();
}
