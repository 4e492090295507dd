#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "config/ZDRConfiguredViewFactory.h"
#include "engine/search/ZDRQuery.h"
#include "engine/search/ZDRSearchFilter.h"
#include "model/AggregateLongtail.h"
#include "model/Receivers.h"
#include "platform/Object.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITableView.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/TableData.h"
#include "toolkit/ZDRTableViewDataSource.h"

class ModelServices;

// The screen that owns a search data source. The results table is the one thing it must answer; every other
// message has a default that does nothing.
class SearchDatasourceDelegate {
public:
    virtual ~SearchDatasourceDelegate() = default;
    virtual std::shared_ptr<platform::UITableView> searchResultsTableView() = 0;
    virtual void searchFinished() {}
    virtual void searchWillStart() {}
    virtual void searchDidStart() {}
    virtual void searchWillEnd() {}
    virtual void searchDidEnd() {}
    virtual void searchResultsUpdated() {}
    virtual void searchBarCancelButtonClicked(platform::UISearchBar&) {}
    virtual void searchTableViewDidSelectRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath&) {}
};

// The search of a list screen's search bar, of the search screen and of the scan overlay: a text query against
// the catalogue's local index (departments, articles, or both), optionally a server search for articles, the
// hits kept in a sectioned TableData (one local and, with "hasRemoteArticleSearch", one remote section per
// resource), and the results table's data source and delegate: a row per hit, then one row telling how many
// matches the limit of 100 left out, zebra colours, and a tap opening the hit's screen.
//
// Made on first use by its owner (TableModelViewController) through the class-override lookup
// ("SearchDatasource"), so a customer class may replace it; the owner is held weakly.
//
// Threads. Views, the model and every owner message: main thread. The engine gives each searched resource's
// hits on its search thread, where they are filtered ("hasCatalogVisibilityCheck": departments must be
// visible, articles must have a stock other than the hidden marker at the preferred warehouse; both through
// synchronous loads, which block only the search thread); the filtered hits are then posted to the main
// thread, never waited for. What the search thread holds of the data source and its backend is weak, and a
// backend it locks there is let go off that thread (shareReleasedOffWorkers): a backend that owns the search
// thread is never destroyed on it. Each query carries a number: hits and omitted counts of a query other than the
// newest are dropped, so only the latest query's results are shown, and a keystroke's query starts on the
// next turn of the main loop only when no later keystroke came meanwhile.
class SearchDatasource : public platform::Object,
                         public platform::UISearchBarDelegate,
                         public platform::UISearchDisplayDelegate,
                         public platform::UITableViewDataSource,
                         public platform::UITableViewDelegate,
                         public ::ZDRConfiguredContainerViewDelegate,
                         public TableValueProvider,
                         public RemoteArticleSearchDelegate,
                         public AggregateLongtailDelegate {
public:
    static constexpr uint32_t kResourceArticles = 1;
    static constexpr uint32_t kResourceDepartments = 4;
    static constexpr const char* kOmittedIdentifier = "OmittedIdentifier";

    // The engine as the search uses it: by default the resource access of the store services handed in
    // (setStore); tests and benchmarks give their own.
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual void searchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<SearchDelegate> delegate,
                                     const std::vector<uint32_t>& resourceIds,
                                     const std::vector<ZDRSearchFilterPtr>& filters) = 0;
        virtual void remoteArticleSearchWithQuery(const ZDRQueryPtr& query,
                                                  std::shared_ptr<RemoteArticleSearchDelegate> delegate) = 0;
        // Synchronous loads of the search thread (never called on the main thread).
        virtual std::map<uint32_t, RecordPtr<RDepartment>> loadDepartmentsSynchronous(const std::vector<uint32_t>& ids) = 0;
        virtual std::map<uint32_t, RecordPtr<RStock>> loadStocksSynchronous(const std::vector<uint32_t>& ids) = 0;
        // Where the remote hits' articles, prices and stocks come from.
        virtual std::shared_ptr<BulkRecordSource> bulkRecordSource() = 0;
    };
    static std::shared_ptr<Backend> resourceAccessBackend(std::weak_ptr<ModelServices> store);

    // A section key: the resource id in the low word, 0 (local hits) or 1 (remote hits) in the high word.
    static uint64_t sectionKey(uint32_t resourceId, bool remote) { return (uint64_t(remote ? 1 : 0) << 32) | resourceId; }

    SearchDatasource() = default;
    ~SearchDatasource() override;
    // Keeps the owner (weakly), picks the resources from the search configuration ("displayOnlyDepartments":
    // [4]; else "displayOnlyArticles": [1]; else [4, 1]) and continues with initWithSearchResources.
    virtual void initWithSearchDelegate(const std::shared_ptr<SearchDatasourceDelegate>& owner);
    // Keeps the resources, reads the zebra colours and builds the sections.
    virtual void initWithSearchResources(std::vector<uint32_t> resourceIds);
    std::shared_ptr<SearchDatasourceDelegate> searchDatasourceDelegate() const { return owner_.lock(); }
    const std::vector<uint32_t>& resourceIds() const { return resourceIds_; }
    // The backend is held through a share whose last release never happens on a search thread (a backend
    // owning its thread joins it when destroyed): the queries' receivers only hold it weakly.
    void setBackend(std::shared_ptr<Backend> backend);
    // The store services whose resource access the default backend searches (the maker hands its own in
    // before the first search; kept weakly).
    void setStore(std::weak_ptr<ModelServices> store) { store_ = std::move(store); }

    // One filter per searched resource, in the order of resourceIds (none: every id).
    const std::vector<ZDRSearchFilterPtr>& searchFilters() const { return searchFilters_; }
    void setSearchFilters(std::vector<ZDRSearchFilterPtr> filters) { searchFilters_ = std::move(filters); }
    const std::optional<std::string>& queryOriginalString() const { return queryOriginalString_; }
    bool openModal() const { return openModal_; }
    void setOpenModal(bool modal) { openModal_ = modal; }
    void setAsyncTableViewCellDelegate(std::weak_ptr<AsyncTableViewCellDelegate> delegate) {
        cellDelegate_ = std::move(delegate);
    }
    const TableData& tableData() const { return *tableData_; }
    uint32_t omittedResults() const { return omittedResults_; }
    // True from a keystroke until the engine has reported every resource of the query it made: the rows shown
    // meanwhile are those of an earlier text (main thread).
    bool isSearching() const { return keystrokeTaken_ != keystroke_ || answeredGeneration_ != generation_; }
    // The hits in all sections (a full-width count: a list of more than 255 rows is counted right).
    uint32_t totalRows() const { return tableData_ ? tableData_->count() : 0; }
    const std::shared_ptr<AggregateLongtail>& longtail() const { return longtail_; }

    // Starts a local search for the query, and the server's (which finds articles) where configured and articles
    // are searched (main thread).
    virtual void searchWithQuery(const ZDRQueryPtr& query);
    void searchWithQuery(const std::string& text) { searchWithQuery(ZDRQuery::make(text)); }
    // Empties every section and the omitted count, and forgets the query's text (a server answer for it that
    // comes later is dropped); the results table reloads. From any thread: off the main thread it is handed to
    // the main loop.
    virtual void resetSearchList();
    // A sync changed the stores: the query shown (none after a reset) is run again and its rows are made anew
    // from the stores, so that a renamed department or a repriced article shows as the catalogue holds it now.
    void searchAgainAfterCatalogueChange();

    // The class of a resource's rows: "AggregateDepartment" for 4, "AggregateArticle" for 1, "" otherwise.
    static std::string classForResource(uint32_t resourceId);
    // The two kinds of hit, asked by kind: a remote hit is a long-tail article and counts as an article. A
    // configurator is filed under departments but is not opened or drawn as one.
    static bool isDepartmentHit(const platform::Object& element);
    static bool isArticleHit(const platform::Object& element);
    // A new aggregate of the section's resource for the key (TableData's value provider).
    std::shared_ptr<platform::Object> valForKey(const ZDRIdentPtr& key, uint64_t sectionKey) override;
    // The ids of the result that are not keys of the section yet, in order.
    std::vector<uint32_t> searchResultWithoutExisting(const std::vector<uint32_t>& ids, uint64_t sectionKey) const;
    // Main thread: replaces the section's keys (values where given; cached values of kept keys stay) and
    // reloads the results table.
    void updateTableViewSection(uint64_t sectionKey, std::vector<ZDRIdentPtr> keys,
                                const std::optional<std::vector<std::shared_ptr<platform::Object>>>& values);
    // Main thread: the remote hits' aggregates into the remote section of the resource.
    void updateWithResourceId(uint32_t resourceId, const std::vector<std::shared_ptr<platform::Object>>& objects);

    // Search thread: the filtered keys (and, for departments, values) of one resource's hits. Raises
    // platform::Exception "ERROR" for a resource other than 1 or 4 when the visibility check is on.
    struct FilteredHits {
        std::vector<ZDRIdentPtr> keys;
        std::optional<std::vector<std::shared_ptr<platform::Object>>> values;
    };
    static FilteredHits filterSearchResult(Backend& backend, const ZDRSearchResult& result, bool visibilityCheck,
                                           uint32_t warehouseIndex);

    std::string cellClassNameForAsynchronousDatasourceElement(const DatasourceElementPtr& element) const;
    std::shared_ptr<platform::UITableViewCell> cellForAsynchronousDatasourceElement(platform::UITableView& table,
                                                                                    const DatasourceElementPtr& element,
                                                                                    const platform::NSIndexPath& path);

    // Search bar.
    // An empty text empties the list at once and tells the owner the search finished; any other text is taken on
    // the next turn of the loop: a text with a word starts its query, one without (signs or blanks alone) is
    // answered as an empty one.
    void textDidChange(platform::UISearchBar&, const std::string& searchText) override;
    void searchBarSearchButtonClicked(platform::UISearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::UISearchBar& bar) override;
    void searchBarTextDidBeginEditing(platform::UISearchBar&) override;
    void searchBarTextDidEndEditing(platform::UISearchBar&) override;
    // Search display.
    bool shouldReloadTableForSearchString(platform::UISearchDisplayController&, const std::string&) override {
        return false;
    }
    void searchDisplayControllerWillBeginSearch(platform::UISearchDisplayController&) override;
    void searchDisplayControllerDidBeginSearch(platform::UISearchDisplayController&) override;
    void searchDisplayControllerWillEndSearch(platform::UISearchDisplayController&) override;
    void searchDisplayControllerDidEndSearch(platform::UISearchDisplayController&) override;
    // Results table: the model's sections and the omitted-results section (no sections while nothing is found).
    long numberOfSectionsInTableView(platform::UITableView&) override;
    long numberOfRowsInSection(platform::UITableView&, long section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void willDisplayCell(platform::UITableView& table, platform::UITableViewCell& cell, const platform::NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;

    // Configured cells' questions.
    bool shouldUpdateViews(const DatasourceElementPtr& element) const override;
    bool isObjectNull(const DatasourceElementPtr&) const override { return false; }
    bool isObjectReadyToDraw(const DatasourceElementPtr& element) const override;

    // Remote search answers (any thread; moved to the main thread).
    void remoteArticleSearchFinished(const RecordPtr<RRemoteArticleSearchResult>& result, const ZDRQueryPtr& query,
                                     bool hasFollowUp) override;
    // A failed server search (or a failed load of its hits) is kept for the query it answered, and the owner
    // hears of it: a screen must not say "nothing found" when the shop could not be asked. The shop holding no
    // answer for the text (not found) is a search that found nothing, not a failure.
    void remoteArticleSearchFinishedWithError(const platform::ErrorPtr&, const ZDRQueryPtr& query) override;
    // Main thread: whether the server search of the newest query failed (false until it does, and without one).
    bool remoteSearchFailed() const { return remoteFailed_; }
    // The remote hits' loader (main thread).
    void loadLongtailSuccessful() override;
    void loadLongtailError() override;
    // The article ids of a remote answer: decimal numbers separated by ";" (other characters separate too).
    static std::vector<uint32_t> remoteAnswerIds(const ZDRData& bytes);

    std::string className() const override { return "SearchDatasource"; }

    // Main thread: one resource's filtered hits of query `generation`, and the omitted count of the last one.
    void applyHits(uint64_t generation, uint32_t resourceId, FilteredHits hits);
    void applyOmittedResults(uint64_t generation, uint32_t count);

private:
    class QueryReceiver;
    class RemoteRelay;
    static void deliverRemoteAnswer(std::weak_ptr<SearchDatasource> source, const RecordPtr<RRemoteArticleSearchResult>& result,
                                    const ZDRQueryPtr& query);
    bool remoteSearch() const { return remoteSearch_; }
    std::shared_ptr<Backend> backend();
    void remoteAnswerOnMainThread(const std::vector<uint32_t>& ids, const std::string& queryText);
    static void deliverRemoteFailure(std::weak_ptr<SearchDatasource> source, const platform::ErrorPtr& error,
                                     const ZDRQueryPtr& query);
    void remoteFailureOnMainThread(const std::string& queryText);
    // Whether the results have a section for the server's hits (searched articles, with the server search on).
    bool showsServerHits() const;
    // Main thread: stops the server hits' loader of the text asked before and empties their section.
    void dropServerHits();

    std::weak_ptr<SearchDatasourceDelegate> owner_;
    std::vector<uint32_t> resourceIds_{kResourceDepartments, kResourceArticles};
    std::unique_ptr<TableData> tableData_;
    uint32_t omittedResults_ = 0;
    std::vector<ZDRSearchFilterPtr> searchFilters_;
    std::optional<std::string> queryOriginalString_;
    std::shared_ptr<AggregateLongtail> longtail_;
    platform::UIColorPtr zebra1_, zebra2_;
    std::weak_ptr<AsyncTableViewCellDelegate> cellDelegate_;
    bool openModal_ = false;
    bool remoteSearch_ = false;
    bool remoteFailed_ = false;
    std::shared_ptr<Backend> backend_;
    std::weak_ptr<ModelServices> store_;
    // The newest query started and the newest one the engine has answered in full; the newest keystroke
    // scheduled and the newest one whose query was taken up.
    uint64_t generation_ = 0;
    uint64_t answeredGeneration_ = 0;
    uint64_t keystroke_ = 0;
    uint64_t keystrokeTaken_ = 0;
    // The query shown, and the generation whose hits must not take the rows made before the catalogue changed.
    ZDRQueryPtr shownQuery_;
    uint64_t rowsAnewGeneration_ = 0;
};
