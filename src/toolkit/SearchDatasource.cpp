#include "toolkit/SearchDatasource.h"
#include <atomic>
#include "engine/actors/ZDRBgRelease.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/search/ZDRSearch.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/BulkRecordSource.h"
#include "model/ModelServices.h"
#include "model/RDepartment.h"
#include "model/RRawRecord.h"
#include "model/RStock.h"
#include "model/RecordContext.h"
#include "model/ResourceAccess.h"
#include "platform/ClassRegistry.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIButton.h"
#include "toolkit/CatalogRowCells.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRColorAdditions.h"
#include "toolkit/ZDRTableViewAdditions.h"
#include "toolkit/ZDRTableViewDelegate.h"

namespace {

std::string localized(const std::string& key) {
    return ZDRLocalization::sharedLocalization().localizedStringForKey(key);
}

// The resource access of the store services handed in, asked at each call (it changes on a reset). Without
// them (a data source nobody handed the store) a search finds nothing and says so once in the log.
class ResourceAccessBackend : public SearchDatasource::Backend {
public:
    explicit ResourceAccessBackend(std::weak_ptr<ModelServices> store) : store_(std::move(store)) {}
    void searchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<SearchDelegate> delegate,
                         const std::vector<uint32_t>& resourceIds, const std::vector<ZDRSearchFilterPtr>& filters) override {
        if (auto access = ra()) {
            if (filters.empty()) access->searchWithQuery(query, std::move(delegate), resourceIds);
            else access->searchWithQuery(query, std::move(delegate), resourceIds, filters);
        }
    }
    void remoteArticleSearchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<RemoteArticleSearchDelegate> delegate) override {
        if (auto access = ra()) access->remoteArticleSearchWithQuery(query, std::move(delegate));
    }
    std::map<uint32_t, RecordPtr<RDepartment>> loadDepartmentsSynchronous(const std::vector<uint32_t>& ids) override {
        std::map<uint32_t, RecordPtr<RDepartment>> out;
        if (auto access = ra())
            for (auto& [id, record] : access->loadDepartmentsSynchronous(ids)) out[id] = record;
        return out;
    }
    std::map<uint32_t, RecordPtr<RStock>> loadStocksSynchronous(const std::vector<uint32_t>& ids) override {
        std::map<uint32_t, RecordPtr<RStock>> out;
        if (auto access = ra())
            for (auto& [id, record] : access->loadStocksSynchronous(ids)) out[id] = record;
        return out;
    }
    std::shared_ptr<BulkRecordSource> bulkRecordSource() override { return BulkRecordSource::over(ra()); }

private:
    std::shared_ptr<ResourceAccess> ra() {
        auto services = store_.lock();
        if (!services && !toldNoStore_.exchange(true))
            SC_LOG_ERR("A search data source has no store services handed in: its searches find nothing.");
        return services ? services->ra() : nullptr;
    }
    std::weak_ptr<ModelServices> store_;
    std::atomic<bool> toldNoStore_{false};
};

uint32_t resourceOf(uint64_t sectionKey) { return uint32_t(sectionKey & 0xFFFFFFFFu); }

}  // namespace

// The engine's receiver of one query: filters each resource's hits on the search thread and hands them, with
// the query's number, to the data source on the main thread. It holds the data source only weakly and never
// locks it on the search thread, so a data source is never destroyed there; a search that outlives its screen
// delivers to nobody. The backend it holds weakly too: the search thread's job may hold the receiver last, and
// a backend that owns that thread would join it from its own destructor. The backend locked for filtering is
// the data source's share, whose last release leaves the search thread.
class SearchDatasource::QueryReceiver : public SearchDelegate {
public:
    QueryReceiver(std::weak_ptr<SearchDatasource> source, std::weak_ptr<Backend> backend, uint64_t generation,
                  bool visibilityCheck, uint32_t warehouseIndex)
        : source_(std::move(source)), backend_(std::move(backend)), generation_(generation), visibilityCheck_(visibilityCheck),
          warehouseIndex_(warehouseIndex) {}

    void searchFinished(const ZDRSearchResultPtr& result) override {
        if (!result) return;
        platform::log::write(platform::LogLevel::Debug, "search finished: " + std::to_string(result->resourceId()) + ", " +
                                                            std::to_string(result->objectIds().size()));
        if (source_.expired()) return;
        auto backend = backend_.lock();
        if (!backend) return;
        FilteredHits hits;
        try {
            hits = filterSearchResult(*backend, *result, visibilityCheck_, warehouseIndex_);
        } catch (const std::exception& e) {
            // A resource the data source does not list: a programming error, logged, its hits dropped.
            SC_LOG_ERR(e.what());
            return;
        }
        uint32_t resourceId = result->resourceId();
        platform::MainLoop::post(source_, [generation = generation_, resourceId, hits = std::move(hits)](auto& source) mutable {
            source.applyHits(generation, resourceId, std::move(hits));
        });
    }
    void omittedResults(uint32_t count) override {
        auto apply = [weak = source_, generation = generation_, count] {
            if (auto source = weak.lock()) source->applyOmittedResults(generation, count);
        };
        if (platform::RunLoop::isMainThread()) apply();
        else platform::MainLoop::post(apply);
    }

private:
    std::weak_ptr<SearchDatasource> source_;
    std::weak_ptr<Backend> backend_;
    uint64_t generation_;
    bool visibilityCheck_;
    uint32_t warehouseIndex_;
};

// The engine's receiver of one remote answer: like QueryReceiver, it holds the data source weakly only.
class SearchDatasource::RemoteRelay : public RemoteArticleSearchDelegate {
public:
    explicit RemoteRelay(std::weak_ptr<SearchDatasource> source) : source_(std::move(source)) {}
    void remoteArticleSearchFinished(const RecordPtr<RRemoteArticleSearchResult>& result, const ZDRQueryPtr& query, bool) override {
        deliverRemoteAnswer(source_, result, query);
    }
    void remoteArticleSearchFinishedWithError(const platform::ErrorPtr& error, const ZDRQueryPtr& query) override {
        deliverRemoteFailure(source_, error, query);
    }

private:
    std::weak_ptr<SearchDatasource> source_;
};

std::shared_ptr<SearchDatasource::Backend> SearchDatasource::resourceAccessBackend(std::weak_ptr<ModelServices> store) {
    return std::make_shared<ResourceAccessBackend>(std::move(store));
}

SearchDatasource::~SearchDatasource() {
    if (longtail_) longtail_->resetDelegate();
}

void SearchDatasource::setBackend(std::shared_ptr<Backend> backend) { backend_ = shareReleasedOffWorkers(std::move(backend)); }

std::shared_ptr<SearchDatasource::Backend> SearchDatasource::backend() {
    if (!backend_) backend_ = shareReleasedOffWorkers(resourceAccessBackend(store_));
    return backend_;
}

void SearchDatasource::initWithSearchDelegate(const std::shared_ptr<SearchDatasourceDelegate>& owner) {
    SC_ASSERT_MAIN_THREAD();
    owner_ = owner;
    if (ListShopConfig::getBoolean(config::kScopeSearch, "displayOnlyDepartments"))
        initWithSearchResources({kResourceDepartments});
    else if (ListShopConfig::getBoolean(config::kScopeSearch, "displayOnlyArticles"))
        initWithSearchResources({kResourceArticles});
    else
        initWithSearchResources({kResourceDepartments, kResourceArticles});
}

void SearchDatasource::initWithSearchResources(std::vector<uint32_t> resourceIds) {
    SC_ASSERT_MAIN_THREAD();
    resourceIds_ = std::move(resourceIds);
    // Rows keep the table's own ground unless the shop names its zebra colours (the configuration's stand-in
    // for an absent colour would paint them green).
    bool configured = false;
    zebra1_ = ListShopConfig::getColor(config::kScopeShop, "zebra1", &configured);
    if (!configured) zebra1_ = nullptr;
    zebra2_ = ListShopConfig::getColor(config::kScopeShop, "zebra2", &configured);
    if (!configured) zebra2_ = nullptr;
    remoteSearch_ = ListShopConfig::getBoolean(config::kScopeSearch, "hasRemoteArticleSearch");
    tableData_ = std::make_unique<TableData>(this);
    for (uint32_t id : resourceIds_) {
        tableData_->addSection(sectionKey(id, false));
        if (remoteSearch_ && (id == kResourceArticles || id == kResourceDepartments)) tableData_->addSection(sectionKey(id, true));
    }
}

void SearchDatasource::searchWithQuery(const ZDRQueryPtr& query) {
    SC_ASSERT_MAIN_THREAD();
    if (!query) return;
    if (!tableData_) initWithSearchResources(resourceIds_);
    queryOriginalString_ = query->originalString();
    shownQuery_ = query;
    remoteFailed_ = false;
    dropServerHits();
    uint64_t generation = ++generation_;
    bool visibilityCheck = ListShopConfig::getBoolean(config::kScopeShop, "hasCatalogVisibilityCheck");
    uint32_t warehouse = RecordContext::warehouseChoice().preferredWarehouseIndex;
    auto self = std::static_pointer_cast<SearchDatasource>(shared_from_this());
    auto receiver = std::make_shared<QueryReceiver>(self, backend(), generation, visibilityCheck, warehouse);
    backend()->searchWithQuery(query, receiver, resourceIds_, searchFilters_);
    // The engine answers no query without a word: nothing is on its way for it.
    if (query->tokenCount() == 0) answeredGeneration_ = generation;
    // The server's search finds articles: where no article is searched its hits would have no place to show.
    // Three characters at least, not bytes: "Öl" is two characters in three bytes and too short to send.
    if (showsServerHits() && platform::utf8Characters(query->originalString()).size() >= 3)
        backend()->remoteArticleSearchWithQuery(query, std::make_shared<RemoteRelay>(self));
}

SearchDatasource::FilteredHits SearchDatasource::filterSearchResult(Backend& backend, const ZDRSearchResult& result,
                                                                    bool visibilityCheck, uint32_t warehouseIndex) {
    FilteredHits hits;
    const auto& ids = result.objectIds();
    if (!visibilityCheck) {
        hits.keys.reserve(ids.size());
        for (uint32_t id : ids) hits.keys.push_back(ZDRIdent32::make(id));
        return hits;
    }
    if (result.resourceId() == kResourceDepartments) {
        auto departments = backend.loadDepartmentsSynchronous(ids);
        hits.values.emplace();
        for (uint32_t id : ids) {
            auto it = departments.find(id);
            if (it == departments.end() || !it->second || !it->second->isVisible()) continue;
            auto key = ZDRIdent32::make(id);
            hits.keys.push_back(key);
            hits.values->push_back(AggregateDepartment::make(key, it->second));
        }
        return hits;
    }
    if (result.resourceId() == kResourceArticles) {
        auto stocks = backend.loadStocksSynchronous(ids);
        for (uint32_t id : ids) {
            auto it = stocks.find(id);
            if (it == stocks.end() || !it->second || it->second->stockAtIndex(warehouseIndex) == RStock::kNoValue) continue;
            hits.keys.push_back(ZDRIdent32::make(id));
        }
        return hits;
    }
    throw platform::Exception("ERROR", "Illegal search result resource received: " + std::to_string(result.resourceId()));
}

void SearchDatasource::applyHits(uint64_t generation, uint32_t resourceId, FilteredHits hits) {
    SC_ASSERT_MAIN_THREAD();
    if (generation != generation_) return;  // an older query's hits
    // A section keeps the rows of keys it held; after a sync they hold the records from before it.
    if (generation == rowsAnewGeneration_ && tableData_) tableData_->setKeys({}, sectionKey(resourceId, false));
    updateTableViewSection(sectionKey(resourceId, false), std::move(hits.keys), hits.values);
    if (auto owner = owner_.lock()) owner->searchFinished();
}

void SearchDatasource::applyOmittedResults(uint64_t generation, uint32_t count) {
    SC_ASSERT_MAIN_THREAD();
    if (generation != generation_) return;
    answeredGeneration_ = generation;  // the engine's last word on the query
    omittedResults_ = count;
    auto owner = owner_.lock();
    if (tableData_ && tableData_->count() > 0 && owner)
        if (auto table = owner->searchResultsTableView()) table->reloadData();
    if (owner) owner->searchResultsUpdated();
}

void SearchDatasource::updateTableViewSection(uint64_t sectionKey, std::vector<ZDRIdentPtr> keys,
                                              const std::optional<std::vector<std::shared_ptr<platform::Object>>>& values) {
    SC_ASSERT_MAIN_THREAD();
    if (!tableData_) return;
    if (values) tableData_->setKeys(std::move(keys), *values, sectionKey);
    else tableData_->setKeys(std::move(keys), sectionKey);
    if (auto owner = owner_.lock())
        if (auto table = owner->searchResultsTableView()) table->reloadData();
}

bool SearchDatasource::showsServerHits() const {
    return tableData_ && tableData_->sectionForKey(sectionKey(kResourceArticles, true));
}

void SearchDatasource::dropServerHits() {
    SC_ASSERT_MAIN_THREAD();
    // The loader tells this data source, not the text it loads for: once another text is asked, its failure
    // would mark that text as not searched and its articles would join that text's hits.
    if (longtail_) longtail_->resetDelegate();
    longtail_.reset();
    uint64_t remote = sectionKey(kResourceArticles, true);
    auto* section = tableData_ ? tableData_->sectionForKey(remote) : nullptr;
    if (section && !section->keys().empty()) updateTableViewSection(remote, {}, std::nullopt);
}

void SearchDatasource::resetSearchList() {
    if (!platform::RunLoop::isMainThread()) {
        auto weak = std::weak_ptr<SearchDatasource>(std::static_pointer_cast<SearchDatasource>(shared_from_this()));
        platform::MainLoop::post(weak, [](auto& source) { source.resetSearchList(); });
        return;
    }
    // Whatever is still on its way belongs to a query that no longer shows, the server's answer included.
    answeredGeneration_ = ++generation_;
    shownQuery_.reset();
    queryOriginalString_.reset();
    dropServerHits();
    if (tableData_) tableData_->clearData();
    auto owner = owner_.lock();
    if (owner)
        if (auto table = owner->searchResultsTableView()) table->reloadData();
    omittedResults_ = 0;
    if (owner) owner->searchResultsUpdated();
}

void SearchDatasource::searchAgainAfterCatalogueChange() {
    SC_ASSERT_MAIN_THREAD();
    if (!shownQuery_) return;
    auto query = shownQuery_;
    searchWithQuery(query);
    rowsAnewGeneration_ = generation_;
}

std::string SearchDatasource::classForResource(uint32_t resourceId) {
    if (resourceId == kResourceDepartments) return "AggregateDepartment";
    if (resourceId == kResourceArticles) return "AggregateArticle";
    return {};
}

std::shared_ptr<platform::Object> SearchDatasource::valForKey(const ZDRIdentPtr& key, uint64_t sectionKey) {
    if (!key) return nullptr;
    switch (resourceOf(sectionKey)) {
        case kResourceDepartments: return AggregateDepartment::make(key);
        case kResourceArticles: return AggregateArticle::makeWithIdent(key);
        default: return nullptr;
    }
}

std::vector<uint32_t> SearchDatasource::searchResultWithoutExisting(const std::vector<uint32_t>& ids, uint64_t sectionKey) const {
    SC_ASSERT_MAIN_THREAD();
    std::vector<uint32_t> out;
    for (uint32_t id : ids)
        if (!tableData_ || !tableData_->containsKey(ZDRIdent32::make(id), sectionKey)) out.push_back(id);
    return out;
}

void SearchDatasource::updateWithResourceId(uint32_t resourceId, const std::vector<std::shared_ptr<platform::Object>>& objects) {
    SC_ASSERT_MAIN_THREAD();
    if (!tableData_ || !tableData_->sectionForKey(sectionKey(resourceId, true))) return;
    std::vector<ZDRIdentPtr> keys;
    std::vector<std::shared_ptr<platform::Object>> values;
    for (const auto& object : objects) {
        auto element = std::dynamic_pointer_cast<AsynchronousDatasourceElement>(object);
        if (!element || !element->ident()) continue;
        keys.push_back(element->ident());
        values.push_back(object);
    }
    updateTableViewSection(sectionKey(resourceId, true), std::move(keys), values);
    // The server's hits change what the owner says about the result (its "no results" note, the scanner's
    // count line) as much as the local ones do.
    if (auto owner = owner_.lock()) owner->searchResultsUpdated();
}

std::vector<uint32_t> SearchDatasource::remoteAnswerIds(const ZDRData& bytes) {
    std::vector<uint32_t> ids;
    uint64_t number = 0;
    bool inNumber = false;
    auto flush = [&] {
        if (inNumber && number <= 0xFFFFFFFFull) ids.push_back(uint32_t(number));
        inNumber = false;
        number = 0;
    };
    for (uint8_t byte : bytes) {
        char c = char(byte);
        if (c >= '0' && c <= '9') {
            inNumber = true;
            if (number <= 0xFFFFFFFFull) number = number * 10 + uint64_t(c - '0');
        } else {
            flush();
        }
    }
    flush();
    return ids;
}

void SearchDatasource::remoteArticleSearchFinished(const RecordPtr<RRemoteArticleSearchResult>& result, const ZDRQueryPtr& query,
                                                   bool) {
    deliverRemoteAnswer(std::static_pointer_cast<SearchDatasource>(weak_from_this().lock()), result, query);
}

void SearchDatasource::deliverRemoteAnswer(std::weak_ptr<SearchDatasource> source,
                                           const RecordPtr<RRemoteArticleSearchResult>& result, const ZDRQueryPtr& query) {
    if (!result || !query) return;
    auto ids = remoteAnswerIds(result->bytes());
    std::string text = query->originalString();
    platform::MainLoop::post(std::move(source), [ids = std::move(ids), text = std::move(text)](auto& self) {
        self.remoteAnswerOnMainThread(ids, text);
    });
}

void SearchDatasource::remoteAnswerOnMainThread(const std::vector<uint32_t>& ids, const std::string& queryText) {
    SC_ASSERT_MAIN_THREAD();
    // An answer to an older query text is dropped.
    if (!queryOriginalString_ || *queryOriginalString_ != queryText) return;
    auto remaining = searchResultWithoutExisting(ids, sectionKey(kResourceArticles, false));
    if (remaining.empty()) return;
    if (longtail_) longtail_->resetDelegate();
    auto self = std::static_pointer_cast<SearchDatasource>(shared_from_this());
    longtail_ = AggregateLongtail::make(remaining, std::weak_ptr<AggregateLongtailDelegate>(self), backend()->bulkRecordSource());
}

void SearchDatasource::remoteArticleSearchFinishedWithError(const platform::ErrorPtr& error, const ZDRQueryPtr& query) {
    deliverRemoteFailure(std::static_pointer_cast<SearchDatasource>(weak_from_this().lock()), error, query);
}

void SearchDatasource::deliverRemoteFailure(std::weak_ptr<SearchDatasource> source, const platform::ErrorPtr& error,
                                            const ZDRQueryPtr& query) {
    // The shop holds no answer for the text: it was asked and found nothing, which is no failure.
    if (!query || (isStorageNotFound(error))) return;
    platform::MainLoop::post(std::move(source), [text = query->originalString()](auto& self) {
        self.remoteFailureOnMainThread(text);
    });
}

void SearchDatasource::remoteFailureOnMainThread(const std::string& queryText) {
    SC_ASSERT_MAIN_THREAD();
    // A failure of an older query text says nothing about the newest one, nor does it of a search whose
    // results have no place for the server's hits (departments alone).
    if (!queryOriginalString_ || *queryOriginalString_ != queryText || !showsServerHits()) return;
    remoteFailed_ = true;
    if (auto owner = owner_.lock()) owner->searchResultsUpdated();
}

void SearchDatasource::loadLongtailSuccessful() {
    std::vector<std::shared_ptr<platform::Object>> objects;
    if (longtail_)
        for (const auto& article : longtail_->objectList()) objects.push_back(article);
    updateWithResourceId(kResourceArticles, objects);
}

void SearchDatasource::loadLongtailError() {
    // The server's hits could not be loaded: as unknown as a search that failed (where they would show).
    remoteFailed_ = showsServerHits();
    if (longtail_) longtail_->resetDelegate();
    longtail_.reset();
    updateWithResourceId(kResourceArticles, {});
}

// ---- Search bar and search display

void SearchDatasource::textDidChange(platform::UISearchBar&, const std::string& searchText) {
    if (searchText.empty()) {
        keystrokeTaken_ = ++keystroke_;
        resetSearchList();
        if (auto owner = owner_.lock()) owner->searchFinished();
        return;
    }
    // The query starts on the next turn of the loop, unless a later keystroke came meanwhile; by then the search
    // display has laid out the results the owner writes its note on.
    uint64_t keystroke = ++keystroke_;
    auto weak = std::weak_ptr<SearchDatasource>(std::static_pointer_cast<SearchDatasource>(shared_from_this()));
    auto query = ZDRQuery::make(searchText);
    platform::MainLoop::post([weak, keystroke, query] {
        auto source = weak.lock();
        if (!source || source->keystroke_ != keystroke) return;
        source->keystrokeTaken_ = keystroke;
        if (query->tokenCount() > 0) {
            source->searchWithQuery(query);
            return;
        }
        // A text without a word (signs or blanks alone) gets no answer from the engine: it is answered here as a
        // cleared text is, nothing found and no hit of the text before left under it.
        source->resetSearchList();
        if (auto owner = source->owner_.lock()) owner->searchFinished();
    });
}

void SearchDatasource::searchBarSearchButtonClicked(platform::UISearchBar& bar) { bar.resignFirstResponder(); }

void SearchDatasource::searchBarCancelButtonClicked(platform::UISearchBar& bar) {
    if (auto owner = owner_.lock()) owner->searchBarCancelButtonClicked(bar);
}

void SearchDatasource::searchBarTextDidBeginEditing(platform::UISearchBar&) {
    if (auto owner = owner_.lock()) owner->searchWillStart();
}

void SearchDatasource::searchBarTextDidEndEditing(platform::UISearchBar&) {
    if (auto owner = owner_.lock()) owner->searchDidEnd();
}

void SearchDatasource::searchDisplayControllerWillBeginSearch(platform::UISearchDisplayController& display) {
    if (auto& bar = display.searchBar()) {
        bar->setShowsCancelButton(true, false);
        // The bar is drawn in its tint: a light tint takes a dark title, or the button could not be read.
        auto tint = bar->tintColor();
        bool light = tint && ZDRAdditions::luma(*tint) > 0.6f;
        for (auto& view : bar->subviews())
            if (auto button = std::dynamic_pointer_cast<platform::UIButton>(view)) {
                button->setTitle(localized("cancel"), platform::UIControlStateNormal);
                if (light) button->setTitleColor(platform::UIColor::darkGrayColor(), platform::UIControlStateNormal);
            }
        bar->setPlaceholder(localized("search_hint"));
    }
    if (auto owner = owner_.lock()) owner->searchWillStart();
}

void SearchDatasource::searchDisplayControllerDidBeginSearch(platform::UISearchDisplayController&) {
    if (auto owner = owner_.lock()) owner->searchDidStart();
}

void SearchDatasource::searchDisplayControllerWillEndSearch(platform::UISearchDisplayController&) {
    if (auto owner = owner_.lock()) owner->searchWillEnd();
}

void SearchDatasource::searchDisplayControllerDidEndSearch(platform::UISearchDisplayController& display) {
    if (auto& bar = display.searchBar()) bar->setPlaceholder(localized("search_hint"));
    resetSearchList();
    if (auto owner = owner_.lock()) owner->searchDidEnd();
}

// ---- Results table

long SearchDatasource::numberOfSectionsInTableView(platform::UITableView&) {
    if (!tableData_ || tableData_->count() == 0) return 0;
    return long(tableData_->sectionCount()) + 1;
}

long SearchDatasource::numberOfRowsInSection(platform::UITableView&, long section) {
    if (!tableData_ || section < 0) return 0;
    if (section == long(tableData_->sectionCount())) return 1;
    if (section > long(tableData_->sectionCount())) return 0;
    return long(tableData_->countForSectionIndex(uint32_t(section)));
}

std::optional<double> SearchDatasource::heightForRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath& path) {
    if (!tableData_ || path.section >= long(tableData_->sectionCount())) return omittedResults_ ? 44.0 : 0.0;
    switch (resourceOf(tableData_->sectionKeyAtSectionIndex(uint32_t(path.section)))) {
        case kResourceDepartments: return double(ListShopConfig::getFloat(config::kScopeCatalog, "departmentRowHeight"));
        case kResourceArticles: return double(ListShopConfig::getFloat(config::kScopeCatalog, "articleRowHeight"));
        default:
            // Not reachable with the resources this data source searches.
            SC_LOG_ERR("Illegal search resource.");
            return 0.0;
    }
}

std::string SearchDatasource::cellClassNameForAsynchronousDatasourceElement(const DatasourceElementPtr& element) const {
    SC_ASSERT_MAIN_THREAD();
    return "Search" + (element ? element->viewClassName() : std::string()) + "Cell";
}

std::shared_ptr<platform::UITableViewCell> SearchDatasource::cellForAsynchronousDatasourceElement(
    platform::UITableView& table, const DatasourceElementPtr& element, const platform::NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    std::string className = cellClassNameForAsynchronousDatasourceElement(element);
    auto cell = table.dequeueReusableCellWithIdentifier(className);
    if (!cell) {
        auto& registry = platform::ClassRegistry::shared();
        if (!registry.resolve(className).empty())
            cell = std::dynamic_pointer_cast<platform::UITableViewCell>(registry.createOverridden(className));
    }
    if (!cell) return catalogrows::placeholderCell(className, element);
    if (auto async = std::dynamic_pointer_cast<AsyncTableViewCell>(cell)) {
        async->setDelegate(cellDelegate_);
        async->offerServices(ScreenServices().withStore(store_));
        if (element) async->setAggregateObject(element, uint32_t(path.row));
    }
    return cell;
}

std::shared_ptr<platform::UITableViewCell> SearchDatasource::cellForRowAtIndexPath(platform::UITableView& table,
                                                                                   const platform::NSIndexPath& path) {
    if (!tableData_ || path.section >= long(tableData_->sectionCount())) {
        auto cell = table.dequeueReusableCellWithIdentifier(kOmittedIdentifier);
        if (!cell) {
            cell = std::make_shared<platform::UITableViewCell>(platform::UITableViewCellStyle::Subtitle, kOmittedIdentifier);
            cell->setSelectionStyle(platform::UITableViewCellSelectionStyle::None);
            // "1 autre résultat : veuillez préciser la recherche" is wider than a phone's row at the
            // subtitle's size: the whole request, smaller, rather than a cut one.
            cell->detailTextLabel()->setAdjustsFontSizeToFitWidth(true);
            cell->detailTextLabel()->setMinimumFontSize(10);
        }
        return cell;
    }
    auto value = tableData_->valForIndex(uint32_t(path.row), uint32_t(path.section));
    auto element = std::dynamic_pointer_cast<AsynchronousDatasourceElement>(value);
    auto cell = cellForAsynchronousDatasourceElement(table, element, path);
    if (element && datasource::isKindOf(*element, "AggregateDepartment")) catalogrows::applyDepartmentAccessory(*cell);
    return cell;
}

void SearchDatasource::willDisplayCell(platform::UITableView&, platform::UITableViewCell& cell, const platform::NSIndexPath& path) {
    if (!tableData_ || path.section >= long(tableData_->sectionCount())) {
        std::string text;
        // One left out has a text of its own ("1 more matches" reads wrong); string tables without it keep the
        // count's format.
        if (std::string one = localized("one_additional_result"); omittedResults_ == 1 && one != "one_additional_result")
            text = one;
        else if (omittedResults_)
            text = formatWithObjects(localized("additional_results"), {std::to_string(omittedResults_)});
        cell.detailTextLabel()->setText(text);
    }
    auto colour = path.row % 2 == 0 ? zebra1_ : zebra2_;
    if (colour) cell.setBackgroundColor(colour);
}

void SearchDatasource::didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) {
    if (!tableData_ || path.section >= long(tableData_->sectionCount())) return;  // the omitted-results row
    auto value = tableData_->valForIndex(uint32_t(path.row), uint32_t(path.section));
    auto element = std::dynamic_pointer_cast<AsynchronousDatasourceElement>(value);
    if (element) {
        platform::NavigatorQuery query;
        if (openModal_) {
            query["modal"] = true;
            query["fromScannerSearch"] = true;
        }
        if (isDepartmentHit(*element)) query["department"] = platform::Value(value);
        if (isArticleHit(*element)) query["articleDetailSearch"] = true;
        if (auto navigator = ZDRTableViewDelegate::navigator())
            navigator->navigateToObject(owningViewController(table), element, query, true);
    }
    table.deselectRowAtIndexPath(path, true);
    if (auto owner = owner_.lock()) owner->searchTableViewDidSelectRowAtIndexPath(table, path);
}

bool SearchDatasource::isDepartmentHit(const platform::Object& element) {
    return datasource::isKindOf(element, "AggregateDepartment") && !datasource::isKindOf(element, "AggregateConfigurator");
}

bool SearchDatasource::isArticleHit(const platform::Object& element) { return datasource::isKindOf(element, "AggregateArticle"); }

bool SearchDatasource::shouldUpdateViews(const DatasourceElementPtr& element) const {
    if (!element) return false;
    if (isDepartmentHit(*element)) return datasource::hasLoaded(*element, "department");
    if (isArticleHit(*element))
        return datasource::hasLoaded(*element, "article") && datasource::hasLoaded(*element, "price") &&
               datasource::hasLoaded(*element, "stock");
    return false;
}

bool SearchDatasource::isObjectReadyToDraw(const DatasourceElementPtr& element) const {
    if (isObjectNull(element)) return element && element->status() != 3;
    return true;
}
