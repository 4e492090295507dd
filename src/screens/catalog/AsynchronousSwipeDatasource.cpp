/*
 * Builds the sectioned grid of a department's children, gathering it piece by piece as records
 * arrive. start and the listener callbacks move aggregates through waiting lists guarded by
 * waitingMutex_; once the lists that isLoadingComplete tests are empty, it hands the gathered
 * departments to the base controller as sections and the grid delegate reloads. Row changes
 * reported by the base class are cut into grid rows in gridIndices_, keyed by ASCII section name.
 * Article rows that a department serves by row number follow the rows put in, or form sections of
 * their own at the end. Where locks nest, waitingMutex_ is taken before listeningMutex_ or
 * gridMutex_.
 */
#include "screens/catalog/AsynchronousSwipeDatasource.h"
#include <algorithm>
#include <typeinfo>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/AggregateUtil.h"
#include "model/ModelServices.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "model/RShop.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/Mutex.h"

using namespace platform;

namespace {

using AggregatePtr = std::shared_ptr<AggregateObject>;

// Compares addresses, not idents: two aggregates for the same record count as different entries.
bool contains(const std::vector<AggregatePtr>& list, const AggregateObject* object) {
    return std::any_of(list.begin(), list.end(), [object](const AggregatePtr& a) { return a.get() == object; });
}

// Takes the object off the list; true when it was there.
bool takeOff(std::vector<AggregatePtr>& list, const AggregateObject* object) {
    // One erase is enough, because putOn refuses an object that is already on the list.
    auto it = std::find_if(list.begin(), list.end(), [object](const AggregatePtr& a) { return a.get() == object; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Keeps the order of first arrival, which isLoadingComplete relies on when it walks grandChildren_
// backwards.
void putOn(std::vector<AggregatePtr>& list, const AggregatePtr& object) {
    if (!contains(list, object.get())) list.push_back(object);
}

// Listener callbacks get a plain reference, while the lists hold shared pointers. The aggregate
// must already be owned by a shared_ptr.
AggregatePtr sharedOf(AggregateObject& object) {
    return std::static_pointer_cast<AggregateObject>(object.shared_from_this());
}

// The icon cache goes by the ident's text, so separate aggregate objects with an equal description
// share one loader.
std::string identKey(const AggregateObject& object) { return object.ident() ? object.ident()->description() : std::string(); }

}  // namespace

std::shared_ptr<AsynchronousSwipeDatasource> AsynchronousSwipeDatasource::make(
    const std::weak_ptr<ZDRAsyncFetchedResultsControllerDelegate>& delegate, bool grouped) {
    std::shared_ptr<AsynchronousSwipeDatasource> source(new AsynchronousSwipeDatasource());
    source->setUpInvocation();
    source->setDelegate(delegate);
    source->setGrouped(grouped);
    return source;
}

std::shared_ptr<AsynchronousSwipeDatasource> AsynchronousSwipeDatasource::make(
    const std::weak_ptr<TableModelDelegate>& gridDelegate, bool grouped,
    const std::shared_ptr<AggregateDepartment>& grandParent, std::weak_ptr<ModelServices> store) {
    auto source = make(std::weak_ptr<ZDRAsyncFetchedResultsControllerDelegate>(), grouped);
    // The delegate and the store have to be set before start, which looks up the root department
    // through store_ and may reload the grid at once when everything is already loaded.
    source->gridDelegate_ = gridDelegate;
    source->store_ = std::move(store);
    if (grandParent) source->start(grandParent);
    return source;
}

AsynchronousSwipeDatasource::~AsynchronousSwipeDatasource() = default;

// Works only while a shared_ptr owns the source, so it must not be called from the constructor or
// destructor; make starts gathering after the pointer exists.
std::shared_ptr<AsynchronousSwipeDatasource> AsynchronousSwipeDatasource::self() {
    return std::static_pointer_cast<AsynchronousSwipeDatasource>(shared_from_this());
}

// Files the subscription under its kind and the aggregate's address. Several may gather under one
// key, for instance when an icon and a name are both awaited; stopListening ends them together.
void AsynchronousSwipeDatasource::keepListening(Listening kind, const AggregateObject& aggregate,
                                                platform::Subscription subscription) {
    platform::MutexLock lock(listeningMutex_);
    listening_[{kind, &aggregate}].push_back(std::move(subscription));
}

void AsynchronousSwipeDatasource::stopListening(Listening kind, const AggregateObject& aggregate) {
    // Declared outside the locked block so that the subscriptions are destroyed after
    // listeningMutex_ is released. Ending one runs foreign code, which could otherwise come back
    // here while the lock is held.
    std::vector<platform::Subscription> ended;
    {
        platform::MutexLock lock(listeningMutex_);
        auto it = listening_.find({kind, &aggregate});
        if (it == listening_.end()) return;
        ended = std::move(it->second);
        listening_.erase(it);
    }
}

// Compares the dynamic type exactly, so a subclass of AggregateDepartment does not pass here
// although a dynamic_cast to AggregateDepartment would succeed.
bool AsynchronousSwipeDatasource::isExactDepartment(const AggregateObject& object) {
    return typeid(object) == typeid(AggregateDepartment);
}

bool AsynchronousSwipeDatasource::isExactArticle(const AggregateObject& object) {
    return typeid(object) == typeid(AggregateArticle);
}

// ---- Grid rows

std::vector<std::vector<long>> AsynchronousSwipeDatasource::indicesInGrid(const std::vector<DatasourceElementPtr>& objects) {
    // Rows hold positions in the given list, exact departments first and everything else after
    // them, so no grid row mixes the two. With five articles to a row, seven articles at positions
    // 0 to 6 become {0,1,2,3,4} and {5,6}. A null element counts among the others.
    std::vector<long> departments, others;
    for (size_t i = 0; i < objects.size(); ++i) {
        auto* aggregate = dynamic_cast<const AggregateObject*>(objects[i].get());
        (aggregate && isExactDepartment(*aggregate) ? departments : others).push_back(long(i));
    }
    std::vector<std::vector<long>> rows;
    auto cut = [&rows](const std::vector<long>& kind, size_t perRow) {
        for (size_t start = 0; start < kind.size(); start += perRow)
            rows.emplace_back(kind.begin() + long(start), kind.begin() + long(std::min(kind.size(), start + perRow)));
    };
    cut(departments, kMaxDepartmentsPerRow);
    cut(others, kMaxArticlesPerRow);
    return rows;
}

std::vector<std::vector<DatasourceElementPtr>> AsynchronousSwipeDatasource::objectsPerSection(
    const std::vector<DatasourceElementPtr>& list) {
    std::vector<std::vector<DatasourceElementPtr>> runs;
    // The outer optional says whether a run has begun and the inner one is the section name, which
    // may be missing. A single optional could not tell a nameless first object from the start of
    // the list.
    std::optional<std::optional<std::string>> current;
    for (const auto& object : list) {
        auto name = object ? object->sectionName() : std::nullopt;
        // Only neighbours are joined: names a, a, b, a give three runs, not two.
        if (!current || *current != name) {
            runs.emplace_back();
            current = name;
        }
        runs.back().push_back(object);
    }
    return runs;
}

// Drops every byte from 0x80 up, which in UTF-8 removes non-ASCII characters whole: "Käse" becomes
// "Kse". The grid maps are keyed by the result, so any look-up must pass its name through here
// first.
std::optional<std::string> AsynchronousSwipeDatasource::removeSpecialCharacters(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    std::string ascii;
    for (char c : *name)
        if (static_cast<unsigned char>(c) < 0x80) ascii.push_back(c);
    return ascii;
}

// Subclasses of AggregateDepartment count as departments here, unlike in isExactDepartment. A null
// object is treated as an article, and a missing setting gives 0 columns.
int32_t AsynchronousSwipeDatasource::numberOfColumnsForRepresentativeItem(const DatasourceElementPtr& object) {
    bool department = dynamic_cast<const AggregateDepartment*>(object.get()) != nullptr;
    return config::ConfigLook()
        .integer(config::kScopeShop, department ? "numberOfDepartmentColumns" : "numberOfArticleColumns")
        .value_or(0);
}

// Sections of the base controller come first, then those made only of windowed article rows. With
// three put in and two window-only keys, the latter are sections 3 and 4.
long AsynchronousSwipeDatasource::numberOfGridSections() const {
    const long putIn = numberOfSections();
    platform::MutexLock lock(gridMutex_);
    return putIn + long(windowOnlyKeys_.size());
}

// Turns a grid section number into the key of gridIndices_ and windowed_. With three sections put
// in, section 4 reads windowOnlyKeys_[1]; a number out of range gives an empty string.
std::string AsynchronousSwipeDatasource::gridSectionKey(long section) const {
    if (section < 0) return {};
    const long putIn = numberOfSections();
    if (section < putIn) return removeSpecialCharacters(sectionNameForIndex(section)).value_or("");
    platform::MutexLock lock(gridMutex_);
    return size_t(section - putIn) < windowOnlyKeys_.size() ? windowOnlyKeys_[size_t(section - putIn)] : std::string();
}

// A department whose article rows have dropped to none is answered as null though it stays
// registered, so callers need no zero check of their own.
std::shared_ptr<AggregateDepartment> AsynchronousSwipeDatasource::windowedDepartment(const std::string& key) const {
    platform::MutexLock lock(gridMutex_);
    auto it = windowed_.find(key);
    return it == windowed_.end() || !it->second->articleRowCount() ? nullptr : it->second;
}

// Flattens the grid rows into reading order. Since departments are placed before articles, this
// can differ from the row order of the base controller.
std::vector<long> AsynchronousSwipeDatasource::gridOrder(const std::string& key) const {
    std::vector<long> order;
    platform::MutexLock lock(gridMutex_);
    if (auto it = gridIndices_.find(key); it != gridIndices_.end())
        for (const auto& row : it->second) order.insert(order.end(), row.begin(), row.end());
    return order;
}

long AsynchronousSwipeDatasource::numberOfGridRowsInSection(long section) const {
    if (section < 0 || section >= numberOfGridSections()) return 0;
    // Fetched before the block below because gridSectionKey takes gridMutex_ itself;
    // windowedDepartment is likewise called after the block has released it.
    auto key = gridSectionKey(section);
    long rows = 0;
    {
        platform::MutexLock lock(gridMutex_);
        auto it = gridIndices_.find(key);
        rows = it == gridIndices_.end() ? 0 : long(it->second.size());
    }
    // The article rows of a windowed department, five to a grid row, after what is put in.
    if (auto department = windowedDepartment(key))
        rows += long((department->articleRowCount() + kMaxArticlesPerRow - 1) / kMaxArticlesPerRow);
    return rows;
}

std::vector<DatasourceElementPtr> AsynchronousSwipeDatasource::objectsAtIndexPath(const NSIndexPath& path) const {
    if (path.section < 0 || path.section >= numberOfGridSections() || path.row < 0) return {};
    auto key = gridSectionKey(path.section);
    std::vector<long> indices;
    size_t stored = 0;
    {
        platform::MutexLock lock(gridMutex_);
        auto it = gridIndices_.find(key);
        // The number of grid rows put in is the border: row numbers below it come from
        // gridIndices_, the rest from the windowed department.
        stored = it == gridIndices_.end() ? 0 : it->second.size();
        if (size_t(path.row) < stored) indices = it->second[size_t(path.row)];
    }
    std::vector<DatasourceElementPtr> out;
    if (size_t(path.row) >= stored) {
        auto department = windowedDepartment(key);
        if (!department) return {};
        // Windowed rows count from the end of the stored ones. With two stored rows and seven
        // articles, grid row 3 starts at (3 - 2) * 5 = 5 and ends at min(10, 7) = 7, giving
        // articles 5 and 6. A row beyond the end yields an empty list.
        const size_t first = (size_t(path.row) - stored) * kMaxArticlesPerRow;
        const size_t end = std::min(first + kMaxArticlesPerRow, department->articleRowCount());
        for (size_t row = first; row < end; ++row) out.push_back(department->articleAtRow(row));
        return out;
    }
    for (long index : indices)
        if (auto object = objectAtIndexPath(NSIndexPath::indexPathForRow(index, path.section))) out.push_back(object);
    return out;
}

DatasourceElementPtr AsynchronousSwipeDatasource::neighbourOf(const DatasourceElementPtr& element, long step) const {
    if (!element) return nullptr;
    // Where the element stands: among what is put in (its place in its section's grid order), else among the
    // article rows of a windowed section (after everything put in).
    std::string key;
    long section = -1;
    std::optional<long> position;
    std::vector<long> order;
    if (auto path = indexPathForObject(element)) {
        section = path->section;
        key = gridSectionKey(section);
        order = gridOrder(key);
        if (auto found = std::find(order.begin(), order.end(), path->row); found != order.end())
            position = long(found - order.begin());
    }
    // Only an article can be found in a window, by its id rather than its address, so another
    // aggregate object for the same article is located too.
    auto* article = dynamic_cast<const AggregateArticle*>(element.get());
    for (long candidate = 0; !position && article && candidate < numberOfGridSections(); ++candidate) {
        auto department = windowedDepartment(gridSectionKey(candidate));
        auto row = department ? department->articleRowOfId(article->articleId()) : std::nullopt;
        if (!row) continue;
        section = candidate;
        key = gridSectionKey(section);
        order = gridOrder(key);
        // Windowed articles are numbered on from those put in: with four objects put in, article
        // row 0 has position 4. A step of -1 then leads to target 3, the last object put in, and a
        // step of +1 to article row 1.
        position = long(order.size() + *row);
    }
    if (!position) return nullptr;
    const long target = *position + step;
    // Stepping off either end of the section gives null; the search does not go on into the
    // neighbouring section.
    if (target < 0) return nullptr;
    if (size_t(target) < order.size()) return objectAtIndexPath(NSIndexPath::indexPathForRow(order[size_t(target)], section));
    auto department = windowedDepartment(key);
    const size_t row = size_t(target) - order.size();
    return department && row < department->articleRowCount() ? department->articleAtRow(row) : nullptr;
}

// The first object can stand for its whole row because a grid row never mixes exact departments
// with other objects.
DatasourceElementPtr AsynchronousSwipeDatasource::representativeItemAtIndexPath(const NSIndexPath& path) const {
    auto row = objectsAtIndexPath(path);
    return row.empty() ? nullptr : row.front();
}

// A department can have article rows without any child in its list, so both have to be asked
// before deciding that it must still load.
bool AsynchronousSwipeDatasource::hasShownChildren(AggregateDepartment& department) {
    const auto& children = department.childrenList();
    return (children && !children->empty()) || department.articleRowCount() > 0;
}

// Returns the objects in grid order, with the windowed articles after those put in.
std::vector<DatasourceElementPtr> AsynchronousSwipeDatasource::objectsWithSectionIndex(long section) const {
    std::vector<DatasourceElementPtr> all;
    for (long row = 0; row < numberOfGridRowsInSection(section); ++row) {
        auto objects = objectsAtIndexPath(NSIndexPath::indexPathForRow(row, section));
        all.insert(all.end(), objects.begin(), objects.end());
    }
    return all;
}

// ---- Gathering

void AsynchronousSwipeDatasource::start(const std::shared_ptr<AggregateDepartment>& grandParent) {
    auto store = store_.lock();
    auto shop = store ? store->rshop() : nullptr;
    auto root = shop ? shop->rootDepartmentIdent() : nullptr;
    // The children of the shop's root department are shown as one section under the localized
    // catalogue name, without waiting for their records. For another department each child
    // department becomes a section of its own.
    if (root && grandParent->ident() && root->isEqual(*grandParent->ident())) {
        std::string name = ZDRLocalizedString("catalog");
        grandParent->setSectionName(name);
        auto children = grandParent->childrenList().value_or(AggregateDepartment::Children{});
        updateWithObjectList(std::vector<DatasourceElementPtr>(children.begin(), children.end()), name);
        publishWindow(grandParent, name, children.empty());
    } else if (isExactDepartment(*grandParent)) {
        if (hasShownChildren(*grandParent)) {
            addChildren(grandParent->childrenList().value_or(AggregateDepartment::Children{}), grandParent);
        } else {
            // Held across both steps: updatedChildren takes the same mutex, so an answer on
            // another thread cannot look for the department before it is on the list.
            platform::MutexLock lock(waitingMutex_);
            keepListening(Listening::kChildren, *grandParent, grandParent->addChildrenListener(self()));
            putOn(waitingForChildrenToLoad_, grandParent);
        }
    }
    reloadTableIfLoadingComplete();
}

void AsynchronousSwipeDatasource::addChildren(const AggregateDepartment::Children& children, const AggregatePtr& object) {
    // A windowed department of articles only has no child put in, and is a section of its own all the same.
    if (children.empty() || !children.front() || !isExactDepartment(*children.front())) {
        addGrandChildren(object);  // a department of articles is a section of its own
        return;
    }
    // Walks backwards because isLoadingComplete walks grandChildren_ backwards again. Children A,
    // B, C that are already loaded are gathered as C, B, A and handed on as A, B, C.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto child = std::static_pointer_cast<AggregateDepartment>(*it);
        keepListening(Listening::kChildren, *child, child->addChildrenListener(self()));
        if (hasShownChildren(*child)) {
            addGrandChildren(child);
        } else {
            platform::MutexLock lock(waitingMutex_);
            putOn(waitingForGrandChildrenToLoad_, child);
        }
    }
}

void AsynchronousSwipeDatasource::addGrandChildren(const AggregatePtr& object) {
    platform::MutexLock lock(waitingMutex_);
    auto department = std::dynamic_pointer_cast<AggregateDepartment>(object);
    if (!department) return;
    // The section needs the department's name, so without its record the work stops here and
    // updatedDepartment calls this method again. isLoadingComplete does not test this list, so
    // other sections can appear in the meantime.
    if (!department->department()) {
        putOn(waitingForDepartmentNameToLoad_, object);
        keepListening(Listening::kDepartment, *department, department->addDepartmentListener(self()));
        return;
    }
    auto children = department->childrenList().value_or(AggregateDepartment::Children{});
    // All children are first assumed to lack their record; the loop below subscribes to each and
    // then takes off those that already have it. Subscribing before looking means that a record
    // arriving in between is not missed.
    for (const auto& child : children) putOn(waitingForObjectNameToLoad_, child);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const auto& child = *it;
        if (!child) continue;
        auto childDepartment = std::dynamic_pointer_cast<AggregateDepartment>(child);
        if (childDepartment)
            keepListening(Listening::kDepartment, *child, childDepartment->addDepartmentListener(self()));
        else
            keepListening(Listening::kArticle, *child, child->addArticleListener(self()));
        auto article = std::dynamic_pointer_cast<AggregateArticle>(child);
        bool present = (isExactDepartment(*child) && childDepartment->department()) ||
                       (isExactArticle(*child) && article->article());
        if (present) {
            stopListening(childDepartment ? Listening::kDepartment : Listening::kArticle, *child);
            takeOff(waitingForObjectNameToLoad_, child.get());
        }
        // An article without stock holds back the whole reload until updatedStock or
        // loadStockError answers for it, even when its record is present.
        if (isExactArticle(*child) && !article->stock()) {
            keepListening(Listening::kStock, *child, child->addStockListener(self()));
            putOn(waitingForStockToLoad_, child);
        }
    }
    // The department is queued although children of it may still be waiting; it is not handed on
    // until the waiting lists are empty.
    putOn(grandChildren_, object);
}

// More than a query: when nothing is awaited it also puts the gathered departments into the
// controller. A false result means that some answer is outstanding and grandChildren_ was left
// untouched.
bool AsynchronousSwipeDatasource::isLoadingComplete() {
    platform::MutexLock lock(waitingMutex_);
    if (!waitingForStockToLoad_.empty() || !waitingForGrandChildrenToLoad_.empty() ||
        !waitingForObjectNameToLoad_.empty() || !waitingForChildrenToLoad_.empty())
        return false;
    // Emptied before the sections are built, so that a later call does not put in the same
    // departments again.
    auto ready = std::move(grandChildren_);
    grandChildren_.clear();
    for (auto it = ready.rbegin(); it != ready.rend(); ++it) {
        auto department = std::dynamic_pointer_cast<AggregateDepartment>(*it);
        if (!department) continue;
        auto record = department->department();
        std::string name = record ? record->name() : std::string();
        auto children = department->childrenList().value_or(AggregateDepartment::Children{});
        if (children.empty()) {
            publishWindow(department, name, true);
            continue;
        }
        std::vector<DatasourceElementPtr> shown;
        // The first child decides for the whole list. Among departments, those whose record says
        // they are not visible are left out, while one without a record is still shown.
        bool departments = dynamic_cast<const AggregateDepartment*>(children.front().get()) != nullptr;
        for (const auto& child : children) {
            if (departments) {
                auto childDepartment = std::dynamic_pointer_cast<AggregateDepartment>(child);
                auto childRecord = childDepartment ? childDepartment->department() : nullptr;
                if (childRecord && !childRecord->isVisible()) continue;
            }
            shown.push_back(child);
        }
        updateWithObjectList(shown, name);
        // If every child was invisible, nothing was put in and the article rows, if there are any,
        // get a window-only section.
        publishWindow(department, name, shown.empty());
    }
    return waitingForStockToLoad_.empty() && waitingForGrandChildrenToLoad_.empty() && waitingForObjectNameToLoad_.empty();
}

void AsynchronousSwipeDatasource::publishWindow(const std::shared_ptr<AggregateDepartment>& department,
                                                const std::string& sectionName, bool nothingPutIn) {
    // A department without article rows is not registered, so callers may pass one without
    // checking.
    if (!department->articleRowCount()) return;
    auto key = removeSpecialCharacters(sectionName).value_or("");
    {
        platform::MutexLock lock(gridMutex_);
        // The first department registered under a key keeps it; a repeated call neither adds a
        // second window-only section nor a second watch.
        if (windowed_.count(key)) return;
        windowed_[key] = department;
        if (nothingPutIn) windowOnlyKeys_.push_back(key);
    }
    // Its rows change when a block answers that the catalogue lacks an article: the grid is reloaded then.
    auto watch = department->addChildrenListener(self());
    platform::MutexLock lock(listeningMutex_);
    // Kept apart from listening_ because updatedChildren ends the kChildren subscriptions found
    // there after one answer, whereas this watch must survive many.
    windowWatches_.push_back(std::move(watch));
}

void AsynchronousSwipeDatasource::reloadTableIfLoadingComplete() {
    if (!isLoadingComplete()) return;
    if (RunLoop::isMainThread()) {
        reloadTable();
        return;
    }
    // A weak pointer, so that the queued reload does not keep the source alive after its screen
    // has let go of it.
    std::weak_ptr<AsynchronousSwipeDatasource> weak = self();
    MainLoop::post(weak, [](auto& source) { source.reloadTable(); });
}

void AsynchronousSwipeDatasource::reloadTable() {
    if (auto delegate = gridDelegate()) delegate->reloadTableforSender(*this);
}

void AsynchronousSwipeDatasource::updateWithObjectList(const std::vector<DatasourceElementPtr>& list,
                                                       const std::optional<std::string>& sectionName) {
    // The names are set before the base class gets the objects, since sections are told apart by
    // sectionName. Without a name the objects keep the one they have.
    if (sectionName)
        for (const auto& object : list)
            if (object) object->setSectionName(sectionName);
    ZDRAsyncFetchedResultsController::updateWithObjectList(list, false);
}

void AsynchronousSwipeDatasource::removeObjectList(const std::vector<DatasourceElementPtr>& list) {
    ZDRAsyncFetchedResultsController::removeObjectList(list);
    if (!objects().empty()) return;
    {
        platform::MutexLock lock(gridMutex_);
        // Only the rows put in are forgotten; windowed departments stay registered and keep their
        // sections.
        gridIndices_.clear();
    }
    if (auto delegate = gridDelegate()) delegate->refresh();
}

// ---- Icons

std::shared_ptr<AsyncImage> AsynchronousSwipeDatasource::imageForObject(const AggregatePtr& object) {
    if (!object) return nullptr;
    std::string key = identKey(*object);
    std::optional<uint32_t> iconId;
    {
        platform::MutexLock lock(imageMutex_);
        // A hit returns at once. The lock ends with this block, so imageMutex_ is not held while
        // waitingMutex_ is taken further down.
        if (auto* cached = imageCache_.find(key)) return *cached;
    }
    auto department = std::dynamic_pointer_cast<AggregateDepartment>(object);
    auto article = std::dynamic_pointer_cast<AggregateArticle>(object);
    if (department && isExactDepartment(*object)) {
        if (auto record = department->department()) iconId = record->iconId();
    } else if (article) {
        if (auto record = article->article()) iconId = record->iconId();
    }
    // Without a known icon the loader is still made, with id 0, and the object is noted as
    // waiting. updatedIconId later gives that same loader its real id, so a view holding it need
    // not ask again.
    if (!iconId) {
        platform::MutexLock lock(waitingMutex_);
        if (department)
            keepListening(Listening::kDepartment, *object, department->addDepartmentListener(self()));
        else
            keepListening(Listening::kArticle, *object, object->addArticleListener(self()));
        putOn(waitingForImageToLoad_, object);
    }
    auto loader = AsyncImage::make(std::static_pointer_cast<AsyncImageDelegate>(self()), kIconResourceId,
                                   iconId.value_or(0), AggregateUtil::defaultIconArgs());
    platform::MutexLock lock(imageMutex_);
    return imageCache_.insert(key, loader);
}

void AsynchronousSwipeDatasource::updatedIconId(std::optional<uint32_t> iconId, AggregateObject& aggregate) {
    // A missing or zero id changes nothing: the loader keeps its present id and the object stays
    // on the waiting list.
    if (iconId && *iconId != 0) {
        std::shared_ptr<AsyncImage> loader;
        {
            platform::MutexLock lock(imageMutex_);
            if (auto* cached = imageCache_.find(identKey(aggregate))) loader = *cached;
        }
        // Called on a copy of the pointer after imageMutex_ is released, so a callback from the
        // loader can use the cache. If the loader is no longer cached, the next imageForObject
        // reads the id from the record.
        if (loader) loader->setId(*iconId);
        platform::MutexLock lock(waitingMutex_);
        takeOff(waitingForImageToLoad_, &aggregate);
    }
}

void AsynchronousSwipeDatasource::didReceiveMemoryWarning() {
    platform::MutexLock lock(imageMutex_);
    // Loaders still held by views live on through their shared pointers; the cache makes new ones
    // on the next request.
    imageCache_.clear();
}

size_t AsynchronousSwipeDatasource::iconCacheSize() const {
    platform::MutexLock lock(imageMutex_);
    return imageCache_.size();
}

// ---- Listeners

void AsynchronousSwipeDatasource::updatedArticle(const RecordPtr<RArticle>& article, AggregateObject& aggregate) {
    updatedIconId(article ? article->iconId() : std::nullopt, aggregate);
    {
        platform::MutexLock lock(waitingMutex_);
        takeOff(waitingForObjectNameToLoad_, &aggregate);
    }
    // The lists are updated and the subscription ended before the reload check, which reads those
    // lists and takes waitingMutex_ itself.
    stopListening(Listening::kArticle, aggregate);
    reloadTableIfLoadingComplete();
}

void AsynchronousSwipeDatasource::loadArticleError(const ErrorPtr&, AggregateObject& aggregate) {
    {
        platform::MutexLock lock(waitingMutex_);
        // A failure counts as an answer, so one article that cannot be loaded does not hold back
        // the grid. It remains among its department's children.
        takeOff(waitingForObjectNameToLoad_, &aggregate);
    }
    stopListening(Listening::kArticle, aggregate);
    reloadTableIfLoadingComplete();
}

void AsynchronousSwipeDatasource::updatedDepartment(const RecordPtr<RDepartment>& department, AggregateObject& aggregate) {
    updatedIconId(department ? department->iconId() : std::nullopt, aggregate);
    bool wasWaitingForName = false;
    {
        platform::MutexLock lock(waitingMutex_);
        takeOff(waitingForObjectNameToLoad_, &aggregate);
        // The department may be awaited as a child within a section or as a section itself. Only
        // in the second case do its children still have to be gathered.
        wasWaitingForName = takeOff(waitingForDepartmentNameToLoad_, &aggregate);
    }
    // Ended before addGrandChildren, which subscribes anew under the same key if the department
    // still has no record; the other way round that new subscription would be lost.
    stopListening(Listening::kDepartment, aggregate);
    if (wasWaitingForName) addGrandChildren(sharedOf(aggregate));
    reloadTableIfLoadingComplete();
}

void AsynchronousSwipeDatasource::loadDepartmentError(const ErrorPtr&, AggregateObject& aggregate) {
    {
        platform::MutexLock lock(waitingMutex_);
        takeOff(waitingForObjectNameToLoad_, &aggregate);
        // A section whose own name fails to load is given up: it is not passed to
        // addGrandChildren, and the remaining sections appear without it.
        takeOff(waitingForDepartmentNameToLoad_, &aggregate);
    }
    stopListening(Listening::kDepartment, aggregate);
    reloadTableIfLoadingComplete();
}

void AsynchronousSwipeDatasource::updatedChildren(AggregateObject& aggregate) {
    auto department = dynamic_cast<AggregateDepartment*>(&aggregate);
    if (!department) return;
    bool top = false, sub = false;
    {
        platform::MutexLock lock(waitingMutex_);
        // Tells the level from the list: a top department has its children examined one by one, a
        // sub department becomes a section. On neither list, as when a window watch fires, the
        // call merely leads to a reload.
        top = takeOff(waitingForChildrenToLoad_, &aggregate);
        sub = takeOff(waitingForGrandChildrenToLoad_, &aggregate);
    }
    auto object = sharedOf(aggregate);
    if (top) addChildren(department->childrenList().value_or(AggregateDepartment::Children{}), object);
    if (sub) addGrandChildren(object);
    // Can safely follow the gathering, because addChildren and addGrandChildren add no kChildren
    // subscription for this same aggregate.
    stopListening(Listening::kChildren, aggregate);
    reloadTableIfLoadingComplete();
}

// The stock itself is not read; what counts is that an answer came. loadStockError uses the same
// path, so a failure releases the grid too.
void AsynchronousSwipeDatasource::updatedStock(const RecordPtr<RStock>&, AggregateObject& aggregate) {
    {
        platform::MutexLock lock(waitingMutex_);
        takeOff(waitingForStockToLoad_, &aggregate);
    }
    stopListening(Listening::kStock, aggregate);
    reloadTableIfLoadingComplete();
}

void AsynchronousSwipeDatasource::loadStockError(const ErrorPtr& error, AggregateObject& aggregate) {
    updatedStock(nullptr, aggregate);
    (void)error;
}

// ---- Changes of the rows

void AsynchronousSwipeDatasource::storeGridRows(long section, const std::string& key) {
    // Recomputes the whole section, because one inserted or removed object shifts the positions
    // after it and so can change several grid rows. The objects are read before gridMutex_ is
    // taken.
    std::vector<DatasourceElementPtr> rows;
    long count = section < numberOfSections() ? numberOfRowsInSection(section) : 0;
    for (long row = 0; row < count; ++row) rows.push_back(objectAtIndexPath(NSIndexPath::indexPathForRow(row, section)));
    platform::MutexLock lock(gridMutex_);
    // An empty section has no entry at all, so look-ups treat a missing key as zero rows.
    if (rows.empty()) gridIndices_.erase(key);
    else gridIndices_[key] = indicesInGrid(rows);
}

void AsynchronousSwipeDatasource::rowCreated(const NSIndexPath& path) {
    storeGridRows(path.section, removeSpecialCharacters(sectionNameForIndex(path.section)).value_or(""));
    if (auto delegate = gridDelegate()) delegate->reloadSections({path.section}, *this);
}

void AsynchronousSwipeDatasource::rowRemoved(const NSIndexPath& path, const DatasourceElementPtr& element) {
    auto name = element ? element->sectionName() : std::nullopt;
    std::string key = removeSpecialCharacters(name).value_or("");
    // The path dates from before the removal. If the section vanished with its last object, its
    // number may now belong to the next section, so the name is compared as well.
    bool sectionStays = path.section < numberOfSections() && sectionNameForIndex(path.section) == name.value_or("");
    long remaining = sectionStays ? numberOfRowsInSection(path.section) : 0;
    if (sectionStays) {
        storeGridRows(path.section, key);
    } else {
        platform::MutexLock lock(gridMutex_);
        gridIndices_.erase(key);
    }
    auto delegate = gridDelegate();
    if (!delegate) return;
    // A grid row disappears when the remaining count is a multiple of the row size: six articles
    // fill two rows and five fill one, while going from five to four keeps one. Row 0 is reported
    // whichever object went, and the reload below renews what is left.
    if (remaining % long(kMaxArticlesPerRow) == 0) delegate->rowRemoved(NSIndexPath::indexPathForRow(0, path.section), *this);
    if (remaining > 0) delegate->reloadSections({path.section}, *this);
}

void AsynchronousSwipeDatasource::didChangeObject(const DatasourceElementPtr& element,
                                                  const std::optional<NSIndexPath>& oldPath, int type,
                                                  const std::optional<NSIndexPath>& newPath) {
    // The grid rows are brought up to date before the base class passes the change on. Other
    // change types leave the grid indices alone.
    if (type == kFetchedResultsChangeInsert && newPath) rowCreated(*newPath);
    else if (type == kFetchedResultsChangeDelete && oldPath) rowRemoved(*oldPath, element);
    ZDRAsyncFetchedResultsController::didChangeObject(element, oldPath, type, newPath);
}

void AsynchronousSwipeDatasource::didChangeSection(const std::shared_ptr<Section>& section, long index, int type) {
    if (type == kFetchedResultsChangeDelete) {
        if (auto delegate = gridDelegate()) {
            delegate->sectionRemoved({index}, *this);
            // When the first section goes, the next one moves up to number 0 and is reloaded
            // there.
            if (index == 0 && numberOfSections() > 0) delegate->reloadSections({0}, *this);
        }
    }
    ZDRAsyncFetchedResultsController::didChangeSection(section, index, type);
}
