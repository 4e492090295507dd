#include "model/AggregateDepartment.h"
#include <algorithm>
#include "engine/core/ZDRStorageError.h"
#include "model/AggregateArticle.h"
#include "model/AggregateServices.h"
#include "model/AggregateUtil.h"
#include "model/ModelServices.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "model/RIdList.h"
#include "model/RImage.h"
#include "model/RPrice.h"
#include "model/RShop.h"
#include "model/RStock.h"
#include "model/RecordContext.h"
#include "model/ResourceIds.h"
#include "model/AggregateMainThread.h"
#include "platform/Mutex.h"

namespace {

// Rows of a windowed department: its records come in bulk per block, and the aggregates of about four blocks
// are kept beyond those a screen holds.
constexpr size_t kWindowBlock = 64;
constexpr size_t kRecentRows = 4 * kWindowBlock;
std::atomic<size_t> windowedLimit{10000};

platform::Mutex teaserMutex;
AggregateDepartment::TeaserAggregates teaserFactory SC_GUARDED_BY(teaserMutex);

}  // namespace

// Carries the bulk answers for the longtail's articles to the main loop, tagged with the opening that asked,
// and holds the department weakly (the engine keeps a receiver until its last answer).
class AggregateDepartment::LongtailReceiver final : public BulkArticleReceiver,
                                                    public BulkStockReceiver,
                                                    public BulkPriceReceiver {
public:
    LongtailReceiver(std::weak_ptr<AggregateDepartment> department, uint64_t opening, bool forWindow = false)
        : department_(std::move(department)), opening_(opening), forWindow_(forWindow) {}

    void setBulkArticles(const RecordsById<RArticle>& records, const ErrorsById& errors, const FollowUpIds&) override {
        hop(kArticleAnswered, &ArticleEntry::article, records, errors);
    }
    void setBulkStocks(const RecordsById<RStock>& records, const ErrorsById& errors, const FollowUpIds&) override {
        hop(kStockAnswered, &ArticleEntry::stock, records, errors);
    }
    void setBulkPrices(const RecordsById<RPrice>& records, const ErrorsById& errors, const FollowUpIds&) override {
        hop(kPriceAnswered, &ArticleEntry::price, records, errors);
    }

private:
    // Always on a later turn, so an answer never overtakes the request that is still being made.
    template <class T>
    void hop(BulkKind kind, RecordPtr<T> ArticleEntry::*field, const RecordsById<T>& records, const ErrorsById& errors) {
        platform::MainLoop::post(department_,
                         [opening = opening_, window = forWindow_, kind, field, records, errors](AggregateDepartment& department) {
                             if (window) department.takeWindowBulk(opening, kind, field, records, errors);
                             else department.takeLongtailBulk(opening, kind, field, records, errors);
                         });
    }

    std::weak_ptr<AggregateDepartment> department_;
    uint64_t opening_;
    bool forWindow_;
};

void AggregateDepartment::setTeaserAggregates(TeaserAggregates factory) {
    platform::MutexLock lock(teaserMutex);
    teaserFactory = std::move(factory);
}

AggregateDepartment::AggregateDepartment(ZDRIdentPtr ident) : AggregateObject(std::move(ident)) {}

std::shared_ptr<AggregateDepartment> AggregateDepartment::make(const ZDRIdentPtr& ident,
                                                               RecordPtr<RDepartment> department) {
    auto aggregate = std::make_shared<AggregateDepartment>(ident);
    if (department) {
        aggregate->departmentSlot_ = std::make_shared<AggregateSlot>(department);
        aggregate->resetSmall();
    } else {
        aggregate->reset();
    }
    return aggregate;
}

std::shared_ptr<AggregateDepartment> AggregateDepartment::makeWithDepartmentId(uint32_t id,
                                                                               RecordPtr<RDepartment> department) {
    return make(ZDRIdent32::make(id), std::move(department));
}

void AggregateDepartment::reset() {
    departmentSlot_ = instanceVariableWithResourceId(kResourceDepartment, this);
    departmentSlot_->object();
    resetSmall();
}

void AggregateDepartment::resetSmall() {
    detailSlot_ = instanceVariableWithResourceId(kResourceDepartmentDetail, this);
    longtailSlot_ = instanceVariableWithResourceId(kResourceArticleLongtail, this);
}

RecordPtr<RDepartment> AggregateDepartment::department() {
    return departmentSlot_ ? departmentSlot_->objectAs<RDepartment>() : nullptr;
}
RecordPtr<RDepartmentDetail> AggregateDepartment::departmentDetail() {
    return detailSlot_ ? detailSlot_->objectAs<RDepartmentDetail>() : nullptr;
}
RecordPtr<RIdList> AggregateDepartment::longtail() { return longtailSlot_ ? longtailSlot_->objectAs<RIdList>() : nullptr; }
int32_t AggregateDepartment::status() const { return departmentSlot_ ? departmentSlot_->status() : 0; }
bool AggregateDepartment::isObjectNull() const { return !departmentSlot_ || !departmentSlot_->peek(); }
std::optional<bool> AggregateDepartment::isDepartmentVisible() const {
    auto department = departmentSlot_ ? departmentSlot_->peekAs<RDepartment>() : nullptr;
    if (!department) return std::nullopt;
    return department->isVisible();
}

// --- icon

RecordPtr<RImage> AggregateDepartment::icon() {
    if (!iconArgs_) iconArgs_ = AggregateUtil::defaultIconArgs();
    return iconWithArgs(*iconArgs_);
}

RecordPtr<RImage> AggregateDepartment::iconWithArgs(const ZDRIdentArgs& args) {
    if (icon_) return icon_;
    if (departmentSlot_ && departmentSlot_->peek()) {
        // One request while none is answered, not one per redraw.
        if (!iconLoading_) {
            iconArgs_ = args;
            startIconLoad(*departmentSlot_->peekAs<RDepartment>());
        }
    } else {
        // Asked before the department is there: its arrival starts the load with the first arguments.
        if (!iconArgs_) iconArgs_ = args;
        iconPending_ = true;
    }
    return icon_;
}

void AggregateDepartment::startIconLoad(const RDepartment& department) {
    auto iconId = department.iconId();
    if (!iconId) return;
    iconLoading_ = true;
    AggregateLoads::shared()->load(kResourceIcon, ZDRIdent32WithArgs::make(*iconId, iconArgs_.value_or(ZDRIdentArgs{})),
                                   receiverAs<IconReceiver>());
}

// --- children

const std::optional<AggregateDepartment::Children>& AggregateDepartment::childrenList() {
    static const std::optional<Children> none;
    auto record = department();
    if (!record) {
        childrenNeeded_ = true;
        return none;
    }
    if (childrenList_) return childrenList_;
    if (!record->articleIds().empty() && !isWindowed()) {
        requestChildren(*record);
        childrenNeeded_ = true;
        return none;
    }
    childrenList_ = childrenWithArticles(false);
    return childrenList_;
}

void AggregateDepartment::requestChildren(const RDepartment& department) {
    if (bulkRequested_) return;
    bulkRequested_ = true;
    const auto& ids = department.articleIds();
    articleEntries_.reserve(ids.size());
    kindsAwaited_ = kArticleAnswered | kStockAnswered | kPriceAnswered;
    auto loads = AggregateLoads::shared();
    loads->loadBulk(kResourceArticle, ids, receiverAs<BulkArticleReceiver>());
    loads->loadBulk(kResourceStock, ids, receiverAs<BulkStockReceiver>());
    if (!loads->loadBulk(kResourcePrice, ids, receiverAs<BulkPriceReceiver>())) {
        // No bulk price load here: the children load their prices one by one, and nobody waits for them.
        kindsAwaited_ &= uint8_t(~kPriceAnswered);
        setChildrenListWithArticles();
    }
}

void AggregateDepartment::releaseChildren() {
    childrenList_.reset();
    rowAggregates_.clear();
    recentRows_.clear();
    recentNext_ = 0;
    blocksInFlight_.clear();
    blocksComplete_.clear();
    windowEntries_.clear();
    windowKindsAwaited_ = 0;
    rowsById_ = {};
    rowsByIdRecord_.reset();
    absentPlaces_.clear();
    articleEntries_.clear();
    kindsAnswered_ = 0;
    kindsAwaited_ = 0;
    listStale_ = true;
    longtailEntries_.clear();
    longtailKindsAwaited_ = 0;
    longtailRequested_ = false;
    ++opening_;
    longtailAggregates_.clear();
    teaserChildren_.reset();
    departmentAggregates_.clear();
    bulkRequested_ = false;
}

AggregateDepartment::Children AggregateDepartment::childrenWithArticles(bool withArticles) {
    Children children;
    auto record = departmentSlot_ ? departmentSlot_->peekAs<RDepartment>() : nullptr;
    if (!record) return children;
    auto longtailRecord = longtailLoaded_ && longtailSlot_ ? longtailSlot_->peekAs<RIdList>() : nullptr;
    children.reserve(record->childrenIds().size() + record->articleIds().size() +
                     (longtailRecord ? longtailRecord->ids().size() : 0));

    // The teasers' aggregates are made once per opening, like the other children (each has a key of its own).
    if (!teaserChildren_) {
        TeaserAggregates teasers;
        {
            platform::MutexLock lock(teaserMutex);
            teasers = teaserFactory;
        }
        teaserChildren_.emplace();
        if (teasers)
            for (auto& teaser : teasers(*record))
                if (teaser) teaserChildren_->push_back(std::move(teaser));
    }
    children.insert(children.end(), teaserChildren_->begin(), teaserChildren_->end());

    auto shop = aggregates::currentShop();
    auto root = shop ? shop->rootDepartmentIdent() : nullptr;
    bool isRoot = root && root->isEqual(*ident());
    for (uint32_t id : record->childrenIds()) {
        auto& child = departmentAggregates_[id];
        if (!child) {
            child = makeWithDepartmentId(id);
            child->setShouldOverrideImage(isRoot);
        }
        children.push_back(child);
    }
    articleRowsStart_ = children.size();

    if (withArticles && !isWindowed()) {
        uint32_t warehouse = RecordContext::warehouseChoice().preferredWarehouseIndex;
        for (uint32_t id : record->articleIds()) {
            // An article enters once every awaited load has answered for it (a record or an error).
            auto found = articleEntries_.find(id);
            if (found == articleEntries_.end()) continue;
            auto& entry = found->second;
            if ((entry.answered & kindsAwaited_) != kindsAwaited_ || entry.noSuchArticle) continue;
            if (entry.stock && entry.stock->stockAtIndex(warehouse) == RStock::kNoValue) continue;  // not sold here
            children.push_back(aggregateOf(entry, id));
        }
    }

    if (longtailRecord) {
        const bool inBulk = requestLongtail(*longtailRecord);
        for (uint32_t id : longtailRecord->ids())
            if (auto child = longtailChild(id, inBulk)) children.push_back(std::move(child));
    }
    return children;
}

// --- windowed rows

size_t AggregateDepartment::windowedArticleLimit() { return windowedLimit.load(); }
void AggregateDepartment::setWindowedArticleLimit(size_t limit) { windowedLimit.store(limit); }

bool AggregateDepartment::isWindowed() const {
    auto record = departmentSlot_ ? departmentSlot_->peekAs<RDepartment>() : nullptr;
    return record && record->articleIds().size() > windowedArticleLimit();
}

size_t AggregateDepartment::articleRowCount() const {
    if (!isWindowed()) return 0;
    return departmentSlot_->peekAs<RDepartment>()->articleIds().size() - absentPlaces_.size();
}

size_t AggregateDepartment::placeOfRow(size_t row) const {
    // The places left out lie in order: each one at or before the place reached so far moves it one on.
    size_t place = row;
    for (uint32_t absent : absentPlaces_) {
        if (absent > place) break;
        ++place;
    }
    return place;
}

uint32_t AggregateDepartment::articleIdAtRow(size_t row) const {
    auto record = departmentSlot_ ? departmentSlot_->peekAs<RDepartment>() : nullptr;
    const size_t place = placeOfRow(row);
    return record && place < record->articleIds().size() ? record->articleIds()[place] : 0;
}

std::optional<size_t> AggregateDepartment::articleRowOfId(uint32_t id) const {
    if (!isWindowed()) return std::nullopt;
    auto record = departmentSlot_->peekAs<RDepartment>();
    if (rowsByIdRecord_ != record) {
        const auto& ids = record->articleIds();
        rowsById_.clear();
        rowsById_.reserve(ids.size());
        for (size_t row = 0; row < ids.size(); ++row) rowsById_.emplace_back(ids[row], uint32_t(row));
        std::sort(rowsById_.begin(), rowsById_.end());
        rowsById_.shrink_to_fit();
        rowsByIdRecord_ = record;
    }
    auto found = std::lower_bound(rowsById_.begin(), rowsById_.end(), std::pair<uint32_t, uint32_t>{id, 0});
    if (found == rowsById_.end() || found->first != id) return std::nullopt;
    // Every place of an id the catalogue lacks is left out, so its first place tells.
    const uint32_t place = found->second;
    auto before = std::lower_bound(absentPlaces_.begin(), absentPlaces_.end(), place);
    if (before != absentPlaces_.end() && *before == place) return std::nullopt;
    return size_t(place) - size_t(before - absentPlaces_.begin());
}

std::shared_ptr<AggregateArticle> AggregateDepartment::articleAtRow(size_t row) {
    if (row >= articleRowCount()) return nullptr;
    // Blocks are counted in the record's places, which the rows left out do not move.
    const size_t place = placeOfRow(row);
    const size_t count = departmentSlot_->peekAs<RDepartment>()->articleIds().size();
    const uint32_t id = departmentSlot_->peekAs<RDepartment>()->articleIds()[place];
    const size_t block = place / kWindowBlock;
    std::shared_ptr<AggregateArticle> aggregate;
    if (auto found = rowAggregates_.find(id); found != rowAggregates_.end()) aggregate = found->second.lock();
    if (!aggregate) {
        // Its block's records come (again): a block that completed earlier may have been let go since.
        aggregate = AggregateArticle::makeAwaitingRecords(id);
        rowAggregates_[id] = aggregate;
        keepRecent(aggregate);
        if (!blocksInFlight_.count(block)) requestBlock(block);
    }
    // The margin: the neighbouring block the row is nearer to, fetched before it is scrolled to.
    const size_t offset = place % kWindowBlock;
    const size_t neighbour = offset >= kWindowBlock / 2 ? block + 1 : block - 1;
    if ((offset >= kWindowBlock / 2 || block > 0) && neighbour * kWindowBlock < count &&
        !blocksInFlight_.count(neighbour) && !blocksComplete_.count(neighbour))
        requestBlock(neighbour);
    // Forget the aggregates nobody holds any more, so the map stays about as large as the rows kept.
    if (rowAggregates_.size() > 4 * kRecentRows)
        std::erase_if(rowAggregates_, [](const auto& entry) { return entry.second.expired(); });
    return aggregate;
}

std::vector<std::shared_ptr<AggregateArticle>> AggregateDepartment::madeArticleRows() const {
    std::vector<std::shared_ptr<AggregateArticle>> made;
    for (const auto& [id, weak] : rowAggregates_)
        if (auto aggregate = weak.lock()) made.push_back(std::move(aggregate));
    return made;
}

void AggregateDepartment::keepRecent(const std::shared_ptr<AggregateArticle>& aggregate) {
    if (recentRows_.size() < kRecentRows) {
        recentRows_.push_back(aggregate);
        return;
    }
    recentRows_[recentNext_] = aggregate;
    recentNext_ = (recentNext_ + 1) % kRecentRows;
}

void AggregateDepartment::requestBlock(size_t block) {
    const auto& ids = departmentSlot_->peekAs<RDepartment>()->articleIds();
    const size_t begin = block * kWindowBlock, end = std::min(begin + kWindowBlock, ids.size());
    std::vector<uint32_t> blockIds(ids.begin() + long(begin), ids.begin() + long(end));
    blocksComplete_.erase(block);
    auto loads = AggregateLoads::shared();
    auto receiver = std::make_shared<LongtailReceiver>(
        std::static_pointer_cast<AggregateDepartment>(shared_from_this()), opening_, true);
    if (!loads->loadBulk(kResourceArticle, blockIds, receiver)) {
        // No bulk loads here: each row's aggregate loads its own records.
        finishBlock(block, blockIds);
        return;
    }
    for (uint32_t id : blockIds) windowEntries_[id];
    // A kind without a bulk load is not awaited: the aggregates load it themselves.
    windowKindsAwaited_ = kArticleAnswered;
    if (loads->loadBulk(kResourceStock, blockIds, receiver)) windowKindsAwaited_ |= kStockAnswered;
    if (loads->loadBulk(kResourcePrice, blockIds, receiver)) windowKindsAwaited_ |= kPriceAnswered;
    blocksInFlight_[block] = std::move(blockIds);
}

template <class T>
void AggregateDepartment::takeWindowBulk(uint64_t opening, BulkKind kind, RecordPtr<T> ArticleEntry::*field,
                                         const RecordsById<T>& records, const ErrorsById& errors) {
    if (opening != opening_ || !windowKindsAwaited_) return;  // an answer of an opening that was released
    takeBulk(windowEntries_, windowKindsAwaited_, kind, field, records, errors);
    std::vector<size_t> complete;
    for (const auto& [block, ids] : blocksInFlight_)
        if (std::all_of(ids.begin(), ids.end(), [&](uint32_t id) {
                auto found = windowEntries_.find(id);
                return found == windowEntries_.end() ||
                       (found->second.answered & windowKindsAwaited_) == windowKindsAwaited_;
            }))
            complete.push_back(block);
    for (size_t block : complete) {
        auto ids = std::move(blocksInFlight_[block]);
        blocksInFlight_.erase(block);
        finishBlock(block, ids);
    }
}

void AggregateDepartment::finishBlock(size_t block, const std::vector<uint32_t>& ids) {
    bool rowsChanged = false;
    for (size_t offset = 0; offset < ids.size(); ++offset) {
        const uint32_t id = ids[offset];
        ArticleEntry entry;
        if (auto found = windowEntries_.find(id); found != windowEntries_.end()) {
            entry = std::move(found->second);
            windowEntries_.erase(found);
        }
        // An article the catalogue answers it lacks has no row (and no aggregate loading it alone); one that
        // a later answer has takes its row back.
        rowsChanged |= markAbsent(block * kWindowBlock + offset, id, entry.noSuchArticle);
        if (entry.noSuchArticle) {
            rowAggregates_.erase(id);
            continue;
        }
        std::shared_ptr<AggregateArticle> aggregate;
        if (auto found = rowAggregates_.find(id); found != rowAggregates_.end()) aggregate = found->second.lock();
        if (aggregate) {
            // A row asked for it already: it gets the records, and loads those that failed itself.
            if (entry.article) aggregate->setArticle(entry.article, id, false);
            if (entry.stock) aggregate->setStock(entry.stock, id, false);
            if (entry.price) aggregate->setPrice(entry.price, id, false);
            aggregate->loadRecordsNotHanded(!entry.article, !entry.stock, !entry.price);
        } else {
            aggregate = AggregateArticle::make(id, entry.article, entry.stock, entry.price);
            rowAggregates_[id] = aggregate;
        }
        keepRecent(aggregate);
    }
    blocksComplete_.insert(block);
    // The rows moved: whoever lists them counts and asks for them again.
    if (rowsChanged && childrenList_)
        childrenListeners_.notifyListeners([&](ChildrenListener& l) { l.updatedChildren(*this); });
}

bool AggregateDepartment::markAbsent(size_t place, uint32_t id, bool absent) {
    const auto& ids = departmentSlot_->peekAs<RDepartment>()->articleIds();
    // A block asked for under an earlier record: only a place that still holds the id counts.
    if (place >= ids.size() || ids[place] != id) return false;
    auto at = std::lower_bound(absentPlaces_.begin(), absentPlaces_.end(), uint32_t(place));
    const bool marked = at != absentPlaces_.end() && *at == place;
    if (absent == marked) return false;
    if (absent) absentPlaces_.insert(at, uint32_t(place));
    else absentPlaces_.erase(at);
    return true;
}

const std::shared_ptr<AggregateArticle>& AggregateDepartment::aggregateOf(ArticleEntry& entry, uint32_t id) {
    // A record that failed in bulk (none in the entry) is loaded by the aggregate on its own.
    if (!entry.aggregate) entry.aggregate = AggregateArticle::make(id, entry.article, entry.stock, entry.price);
    return entry.aggregate;
}

bool AggregateDepartment::requestLongtail(const RIdList& longtail) {
    if (longtailRequested_) return longtailInBulk();
    longtailRequested_ = true;
    const auto& ids = longtail.ids();
    if (ids.empty()) return false;
    auto loads = AggregateLoads::shared();
    auto receiver = std::make_shared<LongtailReceiver>(
        std::static_pointer_cast<AggregateDepartment>(shared_from_this()), opening_);
    if (!loads->loadBulk(kResourceArticle, ids, receiver)) return false;
    longtailEntries_.reserve(ids.size());
    // A kind without a bulk load is not awaited: the aggregates load it themselves.
    longtailKindsAwaited_ = kArticleAnswered;
    if (loads->loadBulk(kResourceStock, ids, receiver)) longtailKindsAwaited_ |= kStockAnswered;
    if (loads->loadBulk(kResourcePrice, ids, receiver)) longtailKindsAwaited_ |= kPriceAnswered;
    return true;
}

std::shared_ptr<AggregateArticle> AggregateDepartment::longtailChild(uint32_t id, bool inBulk) {
    if (!inBulk) {
        auto& child = longtailAggregates_[id];
        if (!child) child = AggregateArticle::make(id);
        return child;
    }
    auto found = longtailEntries_.find(id);
    if (found == longtailEntries_.end()) return nullptr;
    if ((found->second.answered & longtailKindsAwaited_) != longtailKindsAwaited_ || found->second.noSuchArticle)
        return nullptr;
    return aggregateOf(found->second, id);
}

void AggregateDepartment::setChildrenListWithArticles() {
    // Nothing before every awaited load has answered at least once.
    if (!kindsAwaited_ || (kindsAnswered_ & kindsAwaited_) != kindsAwaited_) return;
    // A batch that completes no article and changes no stock leaves the list as it is. Once a list is shown,
    // a batch with more batches queued behind it leaves the rebuild to the last of them: a department of
    // 100,000 articles comes in hundreds of batches, and a list rebuilt for each would cost their product.
    if (childrenList_ && bulkAnswersQueued_.load() > 0) return;
    if (listStale_ || !childrenList_) childrenList_ = childrenWithArticles(true);
    listStale_ = false;
    childrenListeners_.notifyListeners([&](ChildrenListener& l) { l.updatedChildren(*this); });
}

void AggregateDepartment::buildChildrenAndNotify() {
    childrenList_ = childrenWithArticles(false);
    childrenListeners_.notifyListeners([&](ChildrenListener& l) { l.updatedChildren(*this); });
}

// --- receivers

template <class T>
bool AggregateDepartment::takeBulk(Entries& entries, uint8_t awaited, BulkKind kind, RecordPtr<T> ArticleEntry::*field,
                                   const RecordsById<T>& records, const ErrorsById& errors) {
    bool changed = false;
    auto answer = [&](ArticleEntry& entry) {
        if ((entry.answered & awaited) != awaited && ((entry.answered | kind) & awaited) == awaited)
            changed = true;  // the article enters
        entry.answered |= kind;
    };
    for (const auto& [id, record] : records) {
        auto& entry = entries[id];
        answer(entry);
        if (kind == kArticleAnswered && record && entry.noSuchArticle) {
            entry.noSuchArticle = false;  // a later answer has it after all
            changed = true;
        }
        if (!record || record == entry.*field) continue;
        entry.*field = record;
        // A later copy of a record goes to the aggregate that is there; a stock may show or hide it.
        if (!entry.aggregate) continue;
        if (kind == kArticleAnswered) {
            entry.aggregate->setArticle(entry.article, id, false);
        } else if (kind == kStockAnswered) {
            entry.aggregate->setStock(entry.stock, id, false);
            changed = true;
        } else {
            entry.aggregate->setPrice(entry.price, id, false);
        }
    }
    for (const auto& [id, error] : errors) {
        auto& entry = entries[id];
        answer(entry);
        if (kind == kArticleAnswered && isStorageNotFound(error) && !entry.noSuchArticle) {
            entry.noSuchArticle = true;
            changed = true;
        }
    }
    if (changed) listStale_ = true;
    return changed;
}

template <class T>
void AggregateDepartment::takeArticlesBulk(BulkKind kind, RecordPtr<T> ArticleEntry::*field,
                                           const RecordsById<T>& records, const ErrorsById& errors) {
    if (!bulkRequested_) return;  // an answer of an opening that was released
    takeBulk(articleEntries_, kindsAwaited_, kind, field, records, errors);
    kindsAnswered_ |= kind;
    setChildrenListWithArticles();
}

template <class T>
void AggregateDepartment::takeLongtailBulk(uint64_t opening, BulkKind kind, RecordPtr<T> ArticleEntry::*field,
                                           const RecordsById<T>& records, const ErrorsById& errors) {
    if (opening != opening_ || !longtailInBulk()) return;  // an answer of an opening that was released
    // Without a list the next one built takes what entered.
    if (!takeBulk(longtailEntries_, longtailKindsAwaited_, kind, field, records, errors) || !childrenList_) return;
    const bool withArticles = kindsAwaited_ && (kindsAnswered_ & kindsAwaited_) == kindsAwaited_;
    childrenList_ = childrenWithArticles(withArticles);
    listStale_ = false;
    childrenListeners_.notifyListeners([&](ChildrenListener& l) { l.updatedChildren(*this); });
}

void AggregateDepartment::setBulkArticles(const RecordsById<RArticle>& articles, const ErrorsById& errors,
                                          const FollowUpIds&) {
    bulkAnswersQueued_.fetch_add(1);
    aggregatemain::apply(weak_from_this(), [this, articles, errors] {
        bulkAnswersQueued_.fetch_sub(1);
        takeArticlesBulk(kArticleAnswered, &ArticleEntry::article, articles, errors);
    });
}

void AggregateDepartment::setBulkStocks(const RecordsById<RStock>& stocks, const ErrorsById& errors,
                                        const FollowUpIds&) {
    bulkAnswersQueued_.fetch_add(1);
    aggregatemain::apply(weak_from_this(), [this, stocks, errors] {
        bulkAnswersQueued_.fetch_sub(1);
        takeArticlesBulk(kStockAnswered, &ArticleEntry::stock, stocks, errors);
    });
}

void AggregateDepartment::setBulkPrices(const RecordsById<RPrice>& prices, const ErrorsById& errors,
                                        const FollowUpIds&) {
    bulkAnswersQueued_.fetch_add(1);
    aggregatemain::apply(weak_from_this(), [this, prices, errors] {
        bulkAnswersQueued_.fetch_sub(1);
        takeArticlesBulk(kPriceAnswered, &ArticleEntry::price, prices, errors);
    });
}

void AggregateDepartment::setDepartment(const RecordPtr<RDepartment>& department, uint32_t, bool) {
    aggregatemain::apply(weak_from_this(), [this, department] {
        if (!department) return;
        // The places left out belong to the record they were found in.
        if (departmentSlot_->peek() != department) absentPlaces_.clear();
        departmentSlot_->setObject(department);
        listStale_ = true;
        if (childrenNeeded_) {
            if (department->articleIds().empty() || isWindowed()) buildChildrenAndNotify();
            else requestChildren(*department);
            childrenNeeded_ = false;
        }
        departmentListeners_.notifyListeners([&](DepartmentListener& l) { l.updatedDepartment(department, *this); });
        if (iconPending_) {
            iconPending_ = false;
            icon();
        }
    });
}

void AggregateDepartment::loadDepartmentError(const platform::ErrorPtr& error, uint32_t) {
    aggregatemain::apply(weak_from_this(), [this, error] {
        departmentListeners_.notifyListeners([&](DepartmentListener& l) { l.loadDepartmentError(error, *this); });
    });
}

void AggregateDepartment::setDepartmentDetail(const RecordPtr<RDepartmentDetail>& detail, uint32_t, bool) {
    aggregatemain::apply(weak_from_this(), [this, detail] {
        if (!detail) return;
        detailSlot_->setObject(detail);
        detailListeners_.notifyListeners([&](DepartmentDetailListener& l) { l.updatedDepartmentDetail(detail, *this); });
    });
}

void AggregateDepartment::loadDepartmentDetailError(const platform::ErrorPtr& error, uint32_t) {
    aggregatemain::apply(weak_from_this(), [this, error] {
        detailListeners_.notifyListeners([&](DepartmentDetailListener& l) { l.loadDepartmentDetailError(error, *this); });
    });
}

void AggregateDepartment::setIcon(const RecordPtr<RImage>& icon, uint32_t, bool) {
    aggregatemain::apply(weak_from_this(), [this, icon] {
        if (!icon) return;
        icon_ = icon;
        iconLoading_ = false;
        iconListeners_.notifyListeners([&](IconListener& l) { l.updatedIcon(icon, *this); });
    });
}

void AggregateDepartment::loadIconError(const platform::ErrorPtr& error, uint32_t) {
    aggregatemain::apply(weak_from_this(), [this, error] {
        iconLoading_ = false;
        iconListeners_.notifyListeners([&](IconListener& l) { l.loadIconError(error, *this); });
    });
}

void AggregateDepartment::setLongtail(const RecordPtr<RIdList>& longtail, uint32_t, bool) {
    aggregatemain::apply(weak_from_this(), [this, longtail] {
        if (!longtail) return;
        longtailLoaded_ = true;
        listStale_ = true;
        longtailSlot_->setObject(longtail);
        longtailListeners_.notifyListeners([&](LongtailListener& l) { l.updatedLongtail(longtail, *this); });
    });
}

void AggregateDepartment::loadLongtailError(const platform::ErrorPtr& error, uint32_t) {
    aggregatemain::apply(weak_from_this(), [this, error] {
        // The long tail is only asked for when the user taps for more: after a failure the next tap must ask
        // the stores again, not wait on a load that ended, and a listener may already ask while it is told.
        if (longtailSlot_ && !longtailSlot_->peek()) longtailSlot_->setStatus(AggregateSlot::kNotLoaded);
        longtailListeners_.notifyListeners([&](LongtailListener& l) { l.loadLongtailError(error, *this); });
    });
}

// --- key-value reading

std::shared_ptr<const ModelRecord> AggregateDepartment::heldRecord(uint32_t resourceId) const {
    switch (resourceId) {
    case kResourceDepartment: return departmentSlot_ ? departmentSlot_->peek() : nullptr;
    case kResourceDepartmentDetail: return detailSlot_ ? detailSlot_->peek() : nullptr;
    case kResourceIcon:
    case kResourceImage: return icon_;
    default: return AggregateObject::heldRecord(resourceId);
    }
}

std::shared_ptr<const ModelRecord> AggregateDepartment::readIcon() const {
    return const_cast<AggregateDepartment*>(this)->icon();
}

platform::Value AggregateDepartment::valueForKey(std::string_view key) const {
    if (key == "name" || key == "articleCount") {
        auto department = departmentSlot_ ? departmentSlot_->peekAs<RDepartment>() : nullptr;
        return department ? department->valueForKey(key) : platform::Value();
    }
    return AggregateObject::valueForKey(key);
}
