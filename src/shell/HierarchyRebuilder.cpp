/*
 * Keeps the shared row of pages in step with the screen opened last: it picks the smallest change
 * that fits and, where none does, builds the row anew from right to left. A new screen enters
 * through rebuildHierarchyForController and waits there for an aggregate update if its id is still
 * unknown. A full rebuild is a loop spread over callbacks: topControllerIsReadyForRebuild asks for
 * the parent, setDepartment moves the answer to the main thread, and departmentArrived puts the
 * parent's page in front and starts the next round. When a page's record has to come in first, a
 * flag is left set and updatedAggregate resumes the work from it. The delegate learns of the
 * result and brings it to the screen.
 */
#include "shell/HierarchyRebuilder.h"
#include <algorithm>
#include "foundation/ZDRIdent.h"
#include "model/AggregateDepartment.h"
#include "model/ModelServices.h"
#include "model/RShop.h"
#include "model/ResourceAccess.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/URLNavigator.h"
#include "shell/ZDRURL.h"

using platform::UIViewController;

namespace {

void rebuilderLoadDepartment(uint32_t id, std::shared_ptr<DepartmentReceiver> receiver) {
    auto services = ModelServices::shared();
    auto ra = services ? services->ra() : nullptr;
    if (!ra) {
        SC_LOG_WNG("HierarchyRebuilder: no resource access to load department " + std::to_string(id));
        return;
    }
    ra->loadDepartment(ZDRIdent32::make(id), std::move(receiver));
}

// The record just loaded travels to the screen inside an aggregate in the navigator query. Id 42,
// for example, opens "catalog/department/42" with that aggregate as "department".
std::shared_ptr<UIViewController> rebuilderDepartmentPage(uint32_t id, RecordPtr<RDepartment> record) {
    auto aggregate = AggregateDepartment::makeWithDepartmentId(id, std::move(record));
    platform::NavigatorQuery query{{"department", platform::Value(std::static_pointer_cast<platform::Object>(aggregate))},
                                   {"isPopover", platform::Value(false)}};
    return platform::URLNavigator::shared().controllerForURL(ZDRURL::URL("catalog/department/" + std::to_string(id)),
                                                              query);
}

// Without a shop record the result is empty, which equals no id, so departmentArrived then takes
// no department for the root.
std::optional<uint32_t> rebuilderRootDepartmentId() {
    auto services = ModelServices::shared();
    auto shop = services ? services->rshop() : nullptr;
    return shop ? shop->rootDepartment() : std::nullopt;
}

// An unknown id is in no list, so callers may pass an id or parent that is still missing.
bool rebuilderListContains(const std::vector<uint32_t>& ids, std::optional<uint32_t> id) {
    return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
}

}  // namespace

// A null list is replaced by an empty one of its own, so pages_ can be dereferenced everywhere.
// The three functions are defaults that the setters can replace before the first screen is placed.
HierarchyRebuilder::HierarchyRebuilder(SharedPageList pages, uint32_t pagesPerFrame)
    : pages_(pages ? std::move(pages) : std::make_shared<PageList>()),
      pagesPerFrame_(pagesPerFrame),
      loader_(rebuilderLoadDepartment),
      pageFactory_(rebuilderDepartmentPage),
      rootId_(rebuilderRootDepartmentId) {}

HierarchyRebuilder::~HierarchyRebuilder() = default;

std::shared_ptr<HierarchyRebuilder> HierarchyRebuilder::make(SharedPageList pages, uint32_t pagesPerFrame) {
    return std::make_shared<HierarchyRebuilder>(std::move(pages), pagesPerFrame);
}

// Needs an owning shared_ptr, so it must not be called from the constructor or on an object that
// make() did not create.
std::shared_ptr<HierarchyRebuilder> HierarchyRebuilder::self() {
    return std::static_pointer_cast<HierarchyRebuilder>(shared_from_this());
}

// ---- Questions to the pages

std::optional<uint32_t> HierarchyRebuilder::idForController(const std::shared_ptr<UIViewController>& controller) {
    // No value has two meanings here: the screen is no catalogue page at all, or its id is not
    // known yet.
    auto page = std::dynamic_pointer_cast<SwipeNavigationBaseControllerIPad>(controller);
    return page ? page->id() : std::nullopt;
}

std::vector<uint32_t> HierarchyRebuilder::childIdsForController(const std::shared_ptr<UIViewController>& controller) {
    auto page = std::dynamic_pointer_cast<SwipeNavigationBaseControllerIPad>(controller);
    return page ? page->childrenIds() : std::vector<uint32_t>{};
}

std::optional<uint32_t> HierarchyRebuilder::parentIdForController(const std::shared_ptr<UIViewController>& controller) {
    auto page = std::dynamic_pointer_cast<SwipeNavigationBaseControllerIPad>(controller);
    return page ? page->parentId() : std::nullopt;
}

bool HierarchyRebuilder::isContentPage(const std::shared_ptr<UIViewController>& controller) {
    auto page = std::dynamic_pointer_cast<SwipeNavigationBaseControllerIPad>(controller);
    return page && page->isContentPage();
}

bool HierarchyRebuilder::isParentOfFirstControllerReady() const {
    SC_ASSERT_MAIN_THREAD();
    return !pages_->empty() && parentIdForController(pages_->front()).has_value();
}

bool HierarchyRebuilder::isCurrentControllerIdReady() const { return idForController(current_).has_value(); }

// A first page that is no page screen of the catalogue (a content page opened into an empty row) has nothing
// more to load: it counts as loaded, without a parent.
bool HierarchyRebuilder::isFirstControllerReady() const {
    SC_ASSERT_MAIN_THREAD();
    if (pages_->empty()) return false;
    auto page = std::dynamic_pointer_cast<SwipeNavigationBaseControllerIPad>(pages_->front());
    return !page || page->instanceLoaded();
}

bool HierarchyRebuilder::needsChecking() const {
    SC_ASSERT_MAIN_THREAD();
    platform::MutexLock lock(flagsMutex_);
    return needsChecking_;
}

bool HierarchyRebuilder::needsRebuilding() const {
    SC_ASSERT_MAIN_THREAD();
    platform::MutexLock lock(flagsMutex_);
    return needsRebuilding_;
}

bool HierarchyRebuilder::hasControllerWithId(std::optional<uint32_t> id) {
    SC_ASSERT_MAIN_THREAD();
    if (!id) return false;
    for (const auto& page : *pages_) {
        // The id is known at this point, so pages without one never match. The hit is remembered
        // in lastFound_, which the kScrollTo branch of rebuildHierarchyIfNeeded relies on.
        if (idForController(page) == id) {
            lastFound_ = page;
            return true;
        }
    }
    return false;
}

// ---- Placing a screen

void HierarchyRebuilder::rebuildHierarchyForController(const std::shared_ptr<UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    if (!controller) return;
    // After an append or a replacement current_ still names a page of the row, and that page must
    // keep its listener. listensToCurrent_ tells the two cases apart: it is set while a screen
    // waits for its id.
    if (current_ && listensToCurrent_) removeListenerFromViewController(current_);
    listensToCurrent_ = false;
    current_ = controller;
    if (!idForController(controller) && !isContentPage(controller)) {
        {
            platform::MutexLock lock(flagsMutex_);
            needsChecking_ = true;
        }
        // The screen's own record tells when its id is known; listen to it until then.
        addListenerToViewController(controller);
        listensToCurrent_ = true;
        return;
    }
    rebuildHierarchyIfNeeded();
}

// The order of the tests matters. An empty row comes first because back() below needs a page, and
// a screen already in the row is found before any test that would add it a second time.
HierarchyRebuilder::Action HierarchyRebuilder::requiredRebuildAction() {
    SC_ASSERT_MAIN_THREAD();
    if (pages_->empty()) return kRebuild;
    if (isContentPage(current_)) return kAppend;
    const auto id = idForController(current_);
    if (hasControllerWithId(id)) return kScrollTo;
    auto page = std::dynamic_pointer_cast<SwipeNavigationBaseControllerIPad>(current_);
    if (page && page->preventHierarchyRebuild()) return kAppend;
    if (rebuilderListContains(childIdsForController(pages_->back()), id)) return kAppend;
    // The last page but one is the parent of the last, so its children are the siblings. With the
    // row 10, 11 and 10 listing 11 and 12, opening 12 gives 10, 12.
    if (pages_->size() >= 2 && rebuilderListContains(childIdsForController((*pages_)[pages_->size() - 2]), id)) return kReplaceLast;
    return kRebuild;
}

void HierarchyRebuilder::rebuildHierarchyIfNeeded() {
    SC_ASSERT_MAIN_THREAD();
    if (!current_) return;
    // The waiting listener goes before the screen is placed, because insertViewController
    // registers this object again when the screen joins the row.
    if (listensToCurrent_) {
        removeListenerFromViewController(current_);
        listensToCurrent_ = false;
    }
    switch (requiredRebuildAction()) {
    case kAppend:
        appendViewController(current_);
        if (pages_->size() >= 2) highlightChildRowForControllerAtIndex(pages_->size() - 2, true);
        callFinishedRebuild(kAppend);
        break;
    case kReplaceLast:
        replaceLastViewController(current_);
        if (pages_->size() >= 2) highlightChildRowForControllerAtIndex(pages_->size() - 2, true);
        callFinishedRebuild(kReplaceLast);
        break;
    case kScrollTo:
        // The row stays as it is, so rebuildFinished is not called here; the delegate gets only
        // the request to scroll.
        if (auto d = hierarchyRebuilderDelegate()) {
            if (auto found = lastFound_.lock()) d->scrollToController(found);
        }
        break;
    case kRebuild: {
        for (const auto& page : *pages_) {
            removeListenerFromViewController(page);
            if (page->isViewLoaded()) page->view()->removeFromSuperview();
        }
        // Emptied in place, not exchanged for a new list, because the scroller holds the same
        // object.
        pages_->clear();
        prependViewController(current_);
        // The row owns the screen from here on. With current_ empty, another call of
        // rebuildHierarchyIfNeeded returns at once and does not restart the rebuild.
        current_.reset();
        newTitleSet_ = false;
        // Three ways on: wait for the first page's record, load its parent, or finish because the
        // loaded page names no parent.
        if (!isFirstControllerReady()) {
            platform::MutexLock lock(flagsMutex_);
            needsRebuilding_ = true;
        } else if (isParentOfFirstControllerReady()) {
            topControllerIsReadyForRebuild();
        } else {
            finishWithoutParent();
        }
        break;
    }
    }
}

void HierarchyRebuilder::finishWithoutParent() {
    if (!newTitleSet_) {
        callSetNavigationBarTitle("");
        newTitleSet_ = true;
    }
    // The placeholder has no id and no children. A child of the first page opened next is
    // therefore found through the last page but one and takes the placeholder's place.
    appendViewController(std::make_shared<UIViewController>());
    callFinishedRebuild(kRebuild);
}

// One round of the climb. If 30 has the parent 20, 20 the parent 10, and 10 the root as parent,
// the row grows from 30 to 20, 30 and then 10, 20, 30; the answer for the root ends it.
void HierarchyRebuilder::topControllerIsReadyForRebuild() {
    SC_ASSERT_MAIN_THREAD();
    if (pages_->empty()) return;
    // The page in front is new and its table may not have loaded, so the row leading to its right
    // neighbour is only noted for later.
    if (pages_->size() > 1) highlightChildRowForControllerAtIndex(0, false);
    const auto parent = parentIdForController(pages_->front());
    if (rebuilderListContains(idsOfPages(), parent)) {
        // A catalogue whose departments name each other (or themselves) as parents never leads to the root:
        // the row built so far is shown as if the root were reached.
        loadingId_.reset();
        SC_LOG_WNG("HierarchyRebuilder: department " + std::to_string(*parent) +
                   " is its own ancestor; the row stops below it");
        finishAtTop();
        return;
    }
    loadingId_ = parent;
    if (loadingId_ && loader_) loader_(*loadingId_, self());
}

std::vector<uint32_t> HierarchyRebuilder::idsOfPages() const {
    std::vector<uint32_t> ids;
    for (const auto& page : *pages_)
        if (auto id = idForController(page)) ids.push_back(*id);
    return ids;
}

void HierarchyRebuilder::finishAtTop() {
    callFinishedRebuild(kRebuild);
    if (!pages_->empty()) callSetNavigationBarTitle(pages_->front()->title());
}

void HierarchyRebuilder::setDepartment(const RecordPtr<RDepartment>& department, uint32_t id, bool) {
    // The answer comes on the store thread; screens are made on the main thread only.
    std::weak_ptr<HierarchyRebuilder> weak = self();
    // The record and id are copied into the task, while the rebuilder is referred to weakly, so a
    // waiting answer does not keep it alive.
    platform::MainLoop::post(weak, [department, id](auto& rebuilder) { rebuilder.departmentArrived(department, id); });
}

void HierarchyRebuilder::departmentArrived(const RecordPtr<RDepartment>& department, uint32_t id) {
    SC_ASSERT_MAIN_THREAD();
    if (!loadingId_ || *loadingId_ != id) return;  // a late answer of an earlier rebuild
    if (rootId_ && rootId_() == id) {
        // The root is the shell's base layer, never a page.
        finishAtTop();
        return;
    }
    auto page = pageFactory_ ? pageFactory_(id, department) : nullptr;
    if (!page) {
        SC_LOG_WNG("HierarchyRebuilder: no screen for department " + std::to_string(id));
        return;
    }
    prependViewController(page);
    // The row grows by one page per answer, so equality holds once on the way up. With two pages
    // per frame that is when the first parent is put in front of the opened screen.
    if (pages_->size() == pagesPerFrame_) callVisibleControllersReady();
    if (isParentOfFirstControllerReady()) {
        topControllerIsReadyForRebuild();
    } else {
        platform::MutexLock lock(flagsMutex_);
        needsRebuilding_ = true;
    }
}

void HierarchyRebuilder::updatedAggregate() {
    if (needsChecking() && isCurrentControllerIdReady()) {
        bool was;
        {
            // The flag is taken under the lock but the work runs after its release, since
            // rebuildHierarchyIfNeeded may take the same lock to set needsRebuilding_.
            platform::MutexLock lock(flagsMutex_);
            was = needsChecking_;
            needsChecking_ = false;
        }
        if (was) rebuildHierarchyIfNeeded();
    }
    if (needsRebuilding() && isFirstControllerReady()) {
        if (!isParentOfFirstControllerReady()) {
            {
                platform::MutexLock lock(flagsMutex_);
                if (!needsRebuilding_) return;
                needsRebuilding_ = false;
            }
            finishWithoutParent();
        } else {
            bool was;
            {
                platform::MutexLock lock(flagsMutex_);
                was = needsRebuilding_;
                needsRebuilding_ = false;
            }
            if (was) topControllerIsReadyForRebuild();
        }
    }
}

void HierarchyRebuilder::highlightChildRowForControllerAtIndex(size_t index, bool update) {
    SC_ASSERT_MAIN_THREAD();
    // Written as index + 1 because size() - 1 would wrap around on an empty row.
    if (index + 1 >= pages_->size()) return;
    auto list = std::dynamic_pointer_cast<DepartmentListPageIPad>((*pages_)[index]);
    if (!list) return;
    const auto children = childIdsForController((*pages_)[index]);
    const auto next = idForController((*pages_)[index + 1]);
    if (!next) return;
    auto it = std::find(children.begin(), children.end(), *next);
    if (it == children.end()) return;
    // The position among the child ids is used as the table row in section 0: with children 4, 7,
    // 9 and 7 on the right, row 1 is chosen.
    auto path = platform::NSIndexPath::indexPathForRow(static_cast<long>(it - children.begin()), 0);
    if (!update) {
        list->setRowToSelectAfterLoading(path);
        return;
    }
    list->removeHighlighting();
    list->setHighlightedForIndexPath(path);
    list->scrollToIndexPath(path);
}

// ---- The row

void HierarchyRebuilder::insertViewController(const std::shared_ptr<UIViewController>& controller, size_t index) {
    SC_ASSERT_MAIN_THREAD();
    if (!controller) return;
    // An index past the end is cut to the end: 5 in a row of two pages inserts at position 2.
    pages_->insert(pages_->begin() + static_cast<std::ptrdiff_t>(std::min(index, pages_->size())), controller);
    // The swipe delegate is handed over on insertion, so setSwipeNavigationDelegate has to be
    // called before the first screen is placed; pages already in the row are not updated by it.
    if (auto page = std::dynamic_pointer_cast<SwipeNavigationBaseControllerIPad>(controller))
        page->setSwipeNavigationDelegate(swipeDelegate_);
    addListenerToViewController(controller);
}

void HierarchyRebuilder::appendViewController(const std::shared_ptr<UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    insertViewController(controller, pages_->size());
}

void HierarchyRebuilder::prependViewController(const std::shared_ptr<UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    insertViewController(controller, 0);
}

void HierarchyRebuilder::replaceLastViewController(const std::shared_ptr<UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    // On an empty row this is a plain append.
    if (!pages_->empty()) {
        auto last = pages_->back();
        removeListenerFromViewController(last);
        if (last->isViewLoaded()) last->view()->removeFromSuperview();
        pages_->pop_back();
    }
    appendViewController(controller);
}

void HierarchyRebuilder::addListenerToViewController(const std::shared_ptr<UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    // Plain controllers, such as the empty placeholder, have no aggregate to listen to and are
    // passed over.
    if (auto page = std::dynamic_pointer_cast<SwipeNavigationBaseControllerIPad>(controller))
        page->addListenerToAggregate(self());
}

void HierarchyRebuilder::removeListenerFromViewController(const std::shared_ptr<UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    if (auto page = std::dynamic_pointer_cast<SwipeNavigationBaseControllerIPad>(controller))
        page->removeListenerFromAggregate(self());
}

// ---- The delegate

void HierarchyRebuilder::callFinishedRebuild(Action action) {
    // The delegate is held weakly, so a report is dropped once the delegate has gone.
    if (auto d = hierarchyRebuilderDelegate()) d->rebuildFinished(action);
}

void HierarchyRebuilder::callVisibleControllersReady() {
    if (auto d = hierarchyRebuilderDelegate()) d->visibleConrollersReady();
}

void HierarchyRebuilder::callSetNavigationBarTitle(const std::string& title) {
    if (auto d = hierarchyRebuilderDelegate()) d->setNavigationBarTitle(title, false);
}
