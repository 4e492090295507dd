/*
 * Sizes rows, builds section headers and opens the screen of a selected element through a
 * navigator shared by the process. A selection is resolved to its element through the controller,
 * sorted by kind and passed on once the record it needs is there. A department still without its
 * record is parked with a listener, and the same selection runs again from the main loop when the
 * record comes. The two pending members hold that one waiting row, and every selection clears them
 * first.
 */
#include "toolkit/ZDRTableViewDelegate.h"
#include "model/AggregateDepartment.h"
#include "model/AggregateListeners.h"
#include "platform/MainLoop.h"
#include "platform/Mutex.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRTableViewAdditions.h"
#include "toolkit/ZDRTableViewDataSource.h"
#include "platform/ThreadChecker.h"

using datasource::hasLoaded;
using datasource::isKindOf;

namespace {
// A local static is built on first use, so the navigator can be installed even while other static
// objects are being set up.
platform::Mutex& navigatorMutex() {
    static platform::Mutex m;
    return m;
}
// Call this only with navigatorMutex held, as it hands out the shared pointer itself by reference.
std::shared_ptr<TableSelectionNavigator>& installedNavigator() {
    static std::shared_ptr<TableSelectionNavigator> n;
    return n;
}
}  // namespace

void ZDRTableViewDelegate::setNavigator(std::shared_ptr<TableSelectionNavigator> navigator) {
    platform::MutexLock lock(navigatorMutex());
    installedNavigator() = std::move(navigator);
}

std::shared_ptr<TableSelectionNavigator> ZDRTableViewDelegate::navigator() {
    platform::MutexLock lock(navigatorMutex());
    // The copy is made under the lock and keeps the navigator alive for the caller, even if
    // another is installed meanwhile.
    return installedNavigator();
}

namespace {
// Tells when a department's record has come (on whatever thread it comes).
class DepartmentRecordArrival : public DepartmentListener {
public:
    explicit DepartmentRecordArrival(std::function<void()> arrived) : arrived_(std::move(arrived)) {}
    void updatedDepartment(const RecordPtr<RDepartment>& department, AggregateObject&) override {
        // An update without a record does not end the wait.
        if (department) arrived_();
    }

private:
    std::function<void()> arrived_;
};
}  // namespace

// The search begins above the view itself. The result shares ownership, so the controller stays
// alive while a selection uses it.
std::shared_ptr<platform::UIViewController> owningViewController(const platform::UIView& view) {
    for (auto responder = view.nextResponder(); responder; responder = responder->nextResponder())
        if (auto controller = std::dynamic_pointer_cast<platform::UIViewController>(responder)) return controller;
    return nullptr;
}

ZDRTableViewDelegate::ZDRTableViewDelegate(std::shared_ptr<ZDRAsyncFetchedResultsController> controller)
    : controller_(std::move(controller)) {}

std::optional<double> ZDRTableViewDelegate::heightForRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) {
    // Answered before objectAtIndexPath, so measuring such a row does not ask the controller for
    // its object.
    if (controller_ && controller_->isArticleRowMadeOnRequest(path))
        return double(ListShopConfig::getFloat(config::kScopeCatalog, "articleRowHeight"));
    auto element = controller_ ? controller_->objectAtIndexPath(path) : nullptr;
    if (!element) return 0.0;
    // A data source that does not implement the readiness interface skips this check, and the
    // height then depends on the kind alone.
    if (auto ready = std::dynamic_pointer_cast<ZDRConfiguredContainerViewDelegate>(table.dataSource()))
        if (!ready->isObjectReadyToDraw(element)) return 0.0;
    const char* key = nullptr;
    if (isKindOf(*element, "AggregateArticle")) key = "articleRowHeight";
    else if (isKindOf(*element, "AggregateDepartment")) key = "departmentRowHeight";
    else if (isKindOf(*element, "AggregatePosition")) key = "positionRowHeight";
    // An element of any other kind gets no height and so stays invisible.
    if (!key) return 0.0;
    return double(ListShopConfig::getFloat(config::kScopeCatalog, key));
}

std::optional<double> ZDRTableViewDelegate::heightForHeaderInSection(platform::UITableView&, long) {
    // Must agree with the height of 20 that viewWithTitle gives the header view.
    return controller_ && controller_->isGrouped() ? 20.0 : 0.0;
}

std::shared_ptr<platform::UIView> ZDRTableViewDelegate::viewForHeaderInSection(platform::UITableView& table, long section) {
    auto source = table.dataSource();
    if (!source) return nullptr;
    auto title = source->titleForHeaderInSection(table, section);
    // An empty title still gets a header; only a missing one gives no view.
    return title ? viewWithTitle(*title) : nullptr;
}

std::shared_ptr<platform::UIView> ZDRTableViewDelegate::viewWithTitle(const std::string& title) {
    SC_ASSERT_MAIN_THREAD();
    auto view = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, 320, 20));
    view->setBackgroundColor(ListShopConfig::getColor(config::kScopeShop, "sectionHeaderBackgroundColor"));
    // Starting at 10 with a width of 310, the label ends at 320, the right edge of the header. Its
    // clear background lets the header's colour show through.
    auto label = std::make_shared<platform::UILabel>(platform::CGRectMake(10, 0, 310, 20));
    label->setFont(ListShopConfig::getFont(config::kScopeShop, "sectionHeaderFont"));
    label->setTextColor(ListShopConfig::getColor(config::kScopeShop, "sectionHeaderTextColor"));
    label->setBackgroundColor(platform::UIColor::clearColor());
    label->setText(title);
    view->addSubview(label);
    return view;
}

void ZDRTableViewDelegate::willDisplayCell(platform::UITableView&, platform::UITableViewCell& cell, const NSIndexPath& path) {
    // Done at each display, because a reused cell still has the colour or row index of its former
    // row.
    ZDRAdditions::setZebraWithIndexPath(cell, path);
}

// Parks the selection of a department until its record is in, then repeats it through
// didSelectRowAtIndexPath. An element that is no AggregateDepartment is dropped without waiting.
void ZDRTableViewDelegate::selectWhenLoaded(platform::UITableView& table, const NSIndexPath& path,
                                            const DatasourceElementPtr& element) {
    auto department = std::dynamic_pointer_cast<AggregateDepartment>(element);
    if (!department) return;
    std::weak_ptr<platform::UITableView> weakTable = std::static_pointer_cast<platform::UITableView>(table.shared_from_this());
    // Created with an empty callback and filled below, because the callback needs a weak pointer
    // to the listener, which exists only once the listener does.
    auto listener = std::make_shared<DepartmentRecordArrival>(std::function<void()>());
    // Weak, since the listener stores the callback that captures this pointer; a strong one would
    // form a ring and neither would be freed.
    std::weak_ptr<DepartmentListener> weakListener = listener;
    // The listener lives as long as this delegate waits; the post runs only while it does.
    auto arrived = [this, weakListener, weakTable, path, element] {
        // The record may come on any thread, so the callback only posts, and the members are
        // touched on the main loop. A newer selection that drops the listener also cancels a task
        // already posted.
        platform::MainLoop::post(weakListener, [this, weakTable, path, element] {
            auto table = weakTable.lock();
            // The wait ends here even if the row turns out to be gone.
            pendingSubscription_.reset();
            pendingListener_.reset();
            // The list may have changed during the wait. If a row was inserted above, the path now
            // holds another element and nothing opens.
            if (table && controller_ && controller_->objectAtIndexPath(path) == element)
                didSelectRowAtIndexPath(*table, path);
        });
    };
    *listener = DepartmentRecordArrival(arrived);
    pendingListener_ = listener;
    // Subscribing comes before the check below, so a record arriving between the two is not
    // missed.
    pendingSubscription_ = department->addDepartmentListener(listener);
    // The listener may report the same record as well. The first task to run drops the listener,
    // and the second is then void, so the screen opens once.
    if (department->department()) arrived();  // asking starts the load; it may have come meanwhile
}

void ZDRTableViewDelegate::didSelectRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) {
    // A newer selection replaces one that waits for its record.
    pendingSubscription_.reset();
    pendingListener_.reset();
    table.deselectRowAtIndexPath(path, true);
    // Null when the row is not on screen, which can happen when a row is selected from code.
    auto cell = table.cellForRowAtIndexPath(path);
    auto element = controller_ ? controller_->objectAtIndexPath(path) : nullptr;
    if (!element) return;
    auto navigator = ZDRTableViewDelegate::navigator();
    auto from = owningViewController(table);
    platform::Value elementValue(std::static_pointer_cast<platform::Object>(element));

    if (isKindOf(*element, "AggregateArticle")) {
        // Unlike a department, an article without its record is not waited for; the selection
        // simply ends.
        if (!hasLoaded(*element, "article")) return;
        platform::NavigatorQuery query{{"articleDetailSearch", true}, {"article", elementValue}};
        if (from && from->isInPopover()) {
            // Inside a popover the detail goes onto the popover's own navigation stack; the cell stays as it is.
            auto key = element->ident();
            // The key alone identifies the article here; the query is not used. The selection ends
            // quietly if there is no navigator, key, screen or navigation controller.
            if (navigator && key)
                if (auto detail = navigator->controllerForPath("catalog/article/detail/" + key->identifier()))
                    if (auto nav = from->navigationController()) nav->pushViewController(detail, true);
            return;
        }
        if (navigator) navigator->navigateToObject(from, element, query, true);
    } else if (isKindOf(*element, "AggregateDepartment")) {
        if (!hasLoaded(*element, "department")) {
            // Returns before the redraw; the repeated selection does that once it gets past this
            // check.
            selectWhenLoaded(table, path, element);
            return;
        }
        platform::NavigatorQuery query{{"department", elementValue}};
        if (ListShopConfig::getBoolean(config::kScopeCatalog, "showCase")) {
            bool hasChildren = false;
            try {
                auto children = element->valueForKeyPath("department.childrenIds");
                // A missing key, a value that is no array and an empty array all count as no
                // children. With an empty childrenIds the query gains departmentStyle 2; with two
                // ids it carries only the department.
                hasChildren = children.type() == platform::Value::Type::Array && !children.array().empty();
            } catch (const std::exception& e) {
                if (!platform::Object::isUnknownKey(e)) throw;
            }
            if (!hasChildren) query["departmentStyle"] = 2;
        }
        if (navigator) navigator->navigateToObject(from, element, query, true);
    } else if (isKindOf(*element, "AggregateArticlePosition") && hasLoaded(*element, "article")) {
        // Reached only when the position's article is loaded; otherwise the last branch ignores
        // the selection.
        platform::NavigatorQuery query{{"articleDetailSearch", true}, {"useFormSheet", false}};
        if (navigator) navigator->navigateToObject(from, element, query, true);
        return;
    } else {
        return;
    }
    // Only articles outside a popover and departments get this far. The cell was fetched before
    // navigating and may be null.
    if (cell) {
        redrawCell(*cell);
        if (cell->isHighlighted()) cell->setHighlighted(false, false);
    }
}
