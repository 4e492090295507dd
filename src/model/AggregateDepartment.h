#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "model/AggregateObject.h"

class AggregateArticle;

// The aggregate of one department of the catalogue tree: the department (resource 4), its detail page (8)
// and its longtail list of further article ids (17) in lazily loaded slots, its icon, and its children: the
// teasers, sub-departments, articles (with their stock) and longtail articles that a department screen shows,
// each as an aggregate.
//
// The articles, stocks and prices come in three bulk loads, issued once per opening of the children
// (childrenList after creation or after releaseChildren). Once each load has answered, every batch updates the
// list and tells the children listeners once (after the first list, batches already queued behind it are
// taken together: the last of them updates and tells); an article enters the list, in the department's order, as soon
// as all three loads have answered for it (a record or an error), and each child aggregate is made once per
// opening with its records and kept across batches (a later copy of a record is handed to it), so no batch
// starts loads of its own. Only a record that failed in bulk is asked for by its article alone; an article the
// catalogue answers it does not have (no such record) gets no row, until a later answer has it. Where the
// loads offer no bulk price load, the prices load per article as the children are made.
//
// The longtail's articles come the same way: the first list built after the longtail arrived starts three
// bulk loads of its ids (once per opening), and each longtail article enters the list, after the
// department's own articles, once all three answered for it; a list that is there then is rebuilt and the
// children listeners told. Where the loads offer no bulk article load, the longtail's articles load one by
// one as before (made at once, each loading its own records). The longtail list itself is asked for only when the
// user wants more: unlike the other slots, a load of it that failed leaves it not loaded, so the next read asks
// again.
//
// A department of more than windowedArticleLimit() articles opens windowed instead: its children list holds the
// teasers, sub-departments and longtail articles only, and its own articles are rows counted from the record
// (articleRowCount), placed after the teasers and sub-departments (articleRowsStart). The aggregate of a row is made when the row asks for it (articleAtRow) and kept
// only while someone holds it or while it is among the last rows asked for; the records of the rows around it
// come in bulk loads of a block of rows. So opening and scrolling cost memory for the rows near the view, not
// for the whole department. Every article of the record has a row (none is left out for its stock), except one
// the catalogue answers it lacks: once its block's answers say so, its row goes, the rows after it move up, and the
// children listeners are told so that a screen counts and asks for its rows again.
//
// Key-value reading adds "name" and "articleCount" (of the record, once held); "department" is the record,
// so "department.childrenIds" reads its children's ids. Reading "icon" or "image" on the main thread starts
// what icon() starts.
//
// Made by make(); main thread only (results are handed to the main run loop before they are kept).
class AggregateDepartment : public AggregateObject,
                            public DepartmentReceiver,
                            public DepartmentDetailReceiver,
                            public IconReceiver,
                            public ArticleLongtailReceiver,
                            public BulkStockReceiver,
                            public BulkArticleReceiver,
                            public BulkPriceReceiver {
public:
    using Children = std::vector<std::shared_ptr<AggregateObject>>;

    // With the department record at hand its slot is filled from the start; without one it is loaded.
    static std::shared_ptr<AggregateDepartment> make(const ZDRIdentPtr& ident, RecordPtr<RDepartment> department = nullptr);
    static std::shared_ptr<AggregateDepartment> makeWithDepartmentId(uint32_t id, RecordPtr<RDepartment> department = nullptr);

    RecordPtr<RDepartment> department();
    RecordPtr<RDepartmentDetail> departmentDetail();
    RecordPtr<RIdList> longtail();
    int32_t status() const override;
    bool isObjectNull() const override;
    // Whether the loaded department is shown to the current user; none before it is loaded.
    std::optional<bool> isDepartmentVisible() const override;
    RecordPtr<RImage> icon();
    RecordPtr<RImage> iconWithArgs(const ZDRIdentArgs& args);
    RecordPtr<RImage> image() { return icon(); }
    bool longtailLoaded() const { return longtailLoaded_; }

    // The children, or none while they cannot be built yet (the first call starts what they need). The list
    // held until the next change: copy it to keep it.
    const std::optional<Children>& childrenList();
    void setChildrenList(std::optional<Children> children) { childrenList_ = std::move(children); }
    // Drops the children; the next childrenList opens them anew (and loads again).
    void releaseChildren();

    // Above this many articles a department opens windowed (see the class comment); changeable for tests.
    static size_t windowedArticleLimit();
    static void setWindowedArticleLimit(size_t limit);
    // Whether the department record is here and opens windowed.
    bool isWindowed() const;
    // The rows of a windowed department's articles; 0 when not windowed.
    size_t articleRowCount() const;
    // Where in the children list the article rows go: after the teasers and sub-departments.
    size_t articleRowsStart() const { return articleRowsStart_; }
    // The aggregate of a row (below articleRowCount), made now when nobody holds it; none out of range. Its
    // records arrive with its block's bulk loads; asking also fetches the next block when the row is near it.
    std::shared_ptr<AggregateArticle> articleAtRow(size_t row);
    // The article id of a row (below articleRowCount).
    uint32_t articleIdAtRow(size_t row) const;
    // The row of an article id among the rows (its first, should the record list it twice); none when the
    // department is not windowed or has no such article. The index behind it is built on the first question
    // after the record arrived or changed: about 8 bytes a row, not an aggregate.
    std::optional<size_t> articleRowOfId(uint32_t id) const;
    // The row aggregates alive now (held by a screen or among the last asked for).
    std::vector<std::shared_ptr<AggregateArticle>> madeArticleRows() const;
    // The list for what has been gathered (what every batch rebuilds); the articles only with withArticles.
    Children childrenWithArticles(bool withArticles);
    void setChildrenListWithArticles();

    bool shouldOverrideImage() const { return shouldOverrideImage_; }
    void setShouldOverrideImage(bool on) { shouldOverrideImage_ = on; }
    std::string viewClassName() const override { return "Department"; }
    platform::Value valueForKey(std::string_view key) const override;

    [[nodiscard]] platform::Subscription addDepartmentListener(const std::shared_ptr<DepartmentListener>& l) { return departmentListeners_.addListener(l); }
    [[nodiscard]] platform::Subscription addDepartmentDetailListener(const std::shared_ptr<DepartmentDetailListener>& l) { return detailListeners_.addListener(l); }
    [[nodiscard]] platform::Subscription addLongtailListener(const std::shared_ptr<LongtailListener>& l) { return longtailListeners_.addListener(l); }
    [[nodiscard]] platform::Subscription addChildrenListener(const std::shared_ptr<ChildrenListener>& l) { return childrenListeners_.addListener(l); }

    // Receivers (any thread; handed to the main thread).
    void setDepartment(const RecordPtr<RDepartment>& department, uint32_t id, bool hasFollowUp) override;
    void loadDepartmentError(const platform::ErrorPtr& error, uint32_t id) override;
    void setDepartmentDetail(const RecordPtr<RDepartmentDetail>& detail, uint32_t id, bool hasFollowUp) override;
    void loadDepartmentDetailError(const platform::ErrorPtr& error, uint32_t id) override;
    void setIcon(const RecordPtr<RImage>& icon, uint32_t id, bool hasFollowUp) override;
    void loadIconError(const platform::ErrorPtr& error, uint32_t id) override;
    void setLongtail(const RecordPtr<RIdList>& longtail, uint32_t id, bool hasFollowUp) override;
    void loadLongtailError(const platform::ErrorPtr& error, uint32_t id) override;
    void setBulkArticles(const RecordsById<RArticle>& articles, const ErrorsById& errors,
                         const FollowUpIds& articlesWithFollowUp) override;
    void setBulkStocks(const RecordsById<RStock>& stocks, const ErrorsById& errors,
                       const FollowUpIds& stocksWithFollowUp) override;
    void setBulkPrices(const RecordsById<RPrice>& prices, const ErrorsById& errors,
                       const FollowUpIds& pricesWithFollowUp) override;

    // The aggregates of a department's teasers, first in its children, made once per opening.
    // installTeaserAggregates (AggregateTeaser.h, called by registerModelClasses) installs the standard one;
    // without a hook a department shows no teasers.
    using TeaserAggregates = std::function<Children(const RDepartment&)>;
    static void setTeaserAggregates(TeaserAggregates factory);

    explicit AggregateDepartment(ZDRIdentPtr ident);  // use make()

protected:
    std::shared_ptr<const ModelRecord> heldRecord(uint32_t resourceId) const override;
    std::shared_ptr<const ModelRecord> readIcon() const override;
    std::shared_ptr<const ModelRecord> readImage() const override { return readIcon(); }

private:
    class LongtailReceiver;
    class WindowReceiver;
    void reset() override;
    void resetSmall();
    // The records of one article of this opening, gathered from the bulk answers.
    struct ArticleEntry {
        RecordPtr<RArticle> article;
        RecordPtr<RStock> stock;
        RecordPtr<RPrice> price;
        uint8_t answered = 0;  // BulkKind bits: a record or an error came
        // The article load answered that the catalogue has no such article: the id has no row. Any other
        // failure keeps the row, whose aggregate loads the article on its own.
        bool noSuchArticle = false;
        std::shared_ptr<AggregateArticle> aggregate;  // made once the entry is complete
    };
    enum BulkKind : uint8_t { kArticleAnswered = 1, kStockAnswered = 2, kPriceAnswered = 4 };

    // Starts the bulk loads unless they run for this opening already.
    void requestChildren(const RDepartment& department);
    using Entries = std::unordered_map<uint32_t, ArticleEntry>;
    // Takes one bulk answer of a kind into the entries (awaiting the kinds `awaited`): true when an article
    // entered or a stock shown changed.
    template <class T>
    bool takeBulk(Entries& entries, uint8_t awaited, BulkKind kind, RecordPtr<T> ArticleEntry::*field,
                  const RecordsById<T>& records, const ErrorsById& errors);
    // One bulk answer for the department's own articles, then the list rebuilt.
    template <class T>
    void takeArticlesBulk(BulkKind kind, RecordPtr<T> ArticleEntry::*field, const RecordsById<T>& records,
                          const ErrorsById& errors);
    // One bulk answer for the longtail's articles of the opening `opening`; a list that is there is rebuilt
    // when an article entered.
    template <class T>
    void takeLongtailBulk(uint64_t opening, BulkKind kind, RecordPtr<T> ArticleEntry::*field,
                          const RecordsById<T>& records, const ErrorsById& errors);
    // Starts the longtail's bulk loads unless they were started in this opening; false when the loads offer
    // no bulk article load (the longtail's articles then load one by one).
    bool requestLongtail(const RIdList& longtail);
    // Whether this opening's longtail comes in bulk: its article load, always awaited then, was started.
    bool longtailInBulk() const { return longtailKindsAwaited_ != 0; }
    // The entry's aggregate, made once with the entry's records.
    static const std::shared_ptr<AggregateArticle>& aggregateOf(ArticleEntry& entry, uint32_t id);
    // The aggregate of a longtail id for the list being built; none while its bulk answers are awaited.
    std::shared_ptr<AggregateArticle> longtailChild(uint32_t id, bool inBulk);
    void buildChildrenAndNotify();
    // Windowed: the block loads of the rows and their answers.
    void requestBlock(size_t block);
    void finishBlock(size_t block, const std::vector<uint32_t>& ids);
    template <class T>
    void takeWindowBulk(uint64_t opening, BulkKind kind, RecordPtr<T> ArticleEntry::*field,
                        const RecordsById<T>& records, const ErrorsById& errors);
    void keepRecent(const std::shared_ptr<AggregateArticle>& aggregate);
    // The place in the record's article ids of a row (the places of absent articles passed over).
    size_t placeOfRow(size_t row) const;
    // Leaves the place out of the rows (or takes it back); true when that changed.
    bool markAbsent(size_t place, uint32_t id, bool absent);
    void startIconLoad(const RDepartment& department);

    std::shared_ptr<AggregateSlot> departmentSlot_, detailSlot_, longtailSlot_;
    RecordPtr<RImage> icon_;
    bool longtailLoaded_ = false;
    bool shouldOverrideImage_ = false;
    std::optional<Children> childrenList_;
    // By article id, for this opening; the kinds of bulk answer that came at all, and those awaited.
    std::unordered_map<uint32_t, ArticleEntry> articleEntries_;
    uint8_t kindsAnswered_ = 0;
    // Bulk answers of the department's articles handed to the main loop and not yet taken there (counted on
    // the store thread, so atomic).
    std::atomic<uint32_t> bulkAnswersQueued_{0};
    uint8_t kindsAwaited_ = 0;
    // Something the list shows changed since it was built (an article entered, a stock, the longtail).
    bool listStale_ = true;
    bool childrenNeeded_ = false;
    bool bulkRequested_ = false;
    bool iconPending_ = false;
    bool iconLoading_ = false;
    std::optional<ZDRIdentArgs> iconArgs_;
    // The longtail's articles of this opening, by id, and the bulk kinds awaited for them (none: not asked in
    // bulk, see longtailInBulk).
    Entries longtailEntries_;
    uint8_t longtailKindsAwaited_ = 0;
    bool longtailRequested_ = false;
    // Counts the openings: bulk answers of the longtail of an earlier one are dropped.
    uint64_t opening_ = 0;
    // The children made in this opening, kept across batches (the articles' in their entries).
    std::map<uint32_t, std::shared_ptr<AggregateArticle>> longtailAggregates_;
    std::map<uint32_t, std::shared_ptr<AggregateDepartment>> departmentAggregates_;
    std::optional<Children> teaserChildren_;
    // Windowed (see the class comment): the row aggregates by id (weakly), the last ones made or asked for
    // (strongly, a bounded ring); the blocks asked for and not yet complete (with their ids), those complete,
    // and the entries of the blocks in flight.
    size_t articleRowsStart_ = 0;
    std::unordered_map<uint32_t, std::weak_ptr<AggregateArticle>> rowAggregates_;
    std::vector<std::shared_ptr<AggregateArticle>> recentRows_;
    size_t recentNext_ = 0;
    std::unordered_map<size_t, std::vector<uint32_t>> blocksInFlight_;
    std::unordered_set<size_t> blocksComplete_;
    Entries windowEntries_;
    uint8_t windowKindsAwaited_ = 0;
    // The rows by article id (pairs sorted by id, then row) for the record they were built from.
    mutable std::vector<std::pair<uint32_t, uint32_t>> rowsById_;
    mutable std::shared_ptr<const RDepartment> rowsByIdRecord_;
    // The places in the record's article ids whose article the catalogue answered it lacks, in order: they have
    // no row.
    std::vector<uint32_t> absentPlaces_;
    ZDRListeners<DepartmentListener> departmentListeners_;
    ZDRListeners<DepartmentDetailListener> detailListeners_;
    ZDRListeners<LongtailListener> longtailListeners_;
    ZDRListeners<ChildrenListener> childrenListeners_;
};
