#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include "model/AggregateLongtailArticle.h"
#include "model/AggregateObject.h"
#include "model/BulkRecordSource.h"
#include "model/Receivers.h"
#include "platform/RunLoop.h"

// Told once, on the main thread, when every article of a longtail has its article, price and stock answer
// (or when the loader stopped waiting, see AggregateLongtail).
class AggregateLongtailDelegate {
public:
    virtual ~AggregateLongtailDelegate() = default;
    virtual void loadLongtailSuccessful() = 0;
    // Some answer was an error, or some id was never answered.
    virtual void loadLongtailError() = 0;
};

// One bulk answer on its way from the store thread to the main thread.
template <class T>
struct BulkResources {
    RecordsById<T> resources;
    ErrorsById errors;
    std::vector<uint32_t> resourcesWithFollowUp;
};

// Loads the articles of a longtail (a department's further articles, a remote search's answer) for a list
// screen: one AggregateLongtailArticle per distinct id, filled from three bulk loads (articles, prices,
// stocks) of the whole list, and the delegate told once when all three kinds are answered for every id.
//
// Completion is decided by what arrived, not by counting answers: an id is answered for a kind the first time
// an answer of that kind names it (with a record or an error; later copies still update the article). A
// repeated id makes one article and is asked for once. The loads may answer in several parts; when some id is
// still unanswered after `answerTimeout` (a setting on the main run loop's clock), the loader gives up waiting:
// each such article gets the kind's error (kErrorDomain, kErrorNotAnswered) and the delegate hears
// loadLongtailError. Answers of an earlier list (before resetArticleIds) are dropped.
//
// An aggregate like the others (a list may hold it; its key, "longtail", names no record and it loads no
// slot), though it stands for a list of articles rather than for one record.
//
// Main thread only; bulk answers arrive on the store thread and move to the main loop. The delegate is held
// weakly; resetDelegate() stops any further message to it.
class AggregateLongtail : public AggregateObject {
public:
    static constexpr const char* kIdent = "longtail";
    static constexpr const char* kErrorDomain = "AggregateLongtail";
    static constexpr long kErrorNotAnswered = 1;
    static constexpr double kDefaultAnswerTimeoutSeconds = 120;

    static std::shared_ptr<AggregateLongtail> make(const std::vector<uint32_t>& articleIds,
                                                   std::weak_ptr<AggregateLongtailDelegate> delegate,
                                                   std::shared_ptr<BulkRecordSource> source,
                                                   double answerTimeoutSeconds = kDefaultAnswerTimeoutSeconds);
    ~AggregateLongtail() override;
    AggregateLongtail(const AggregateLongtail&) = delete;
    AggregateLongtail& operator=(const AggregateLongtail&) = delete;

    // Rebuilds the articles for the ids and starts the three bulk loads (each once, over the distinct ids).
    void resetArticleIds(const std::vector<uint32_t>& articleIds);
    void resetDelegate();

    const std::vector<uint32_t>& articleIds() const { return articleIds_; }
    // One article per distinct id, in the order of each id's first appearance.
    const std::vector<std::shared_ptr<AggregateLongtailArticle>>& objectList() const { return objectList_; }
    std::shared_ptr<AggregateLongtailArticle> articleForArticleId(uint32_t id) const;
    bool hasErrors() const { return hasErrors_; }
    // Every id answered for every kind, or the wait given up.
    bool isComplete() const { return complete_; }

    static bool arrayWithIdsContainsId(const std::vector<uint32_t>& ids, uint32_t id);

    // The three kinds, in the order of the bulk loads.
    enum Kind { kArticles = 0, kPrices = 1, kStocks = 2 };

    // Main thread: one bulk answer of the current list.
    void setBulkArticlesOnMainThread(const BulkResources<RArticle>& answer);
    void setBulkPricesOnMainThread(const BulkResources<RPrice>& answer);
    void setBulkStocksOnMainThread(const BulkResources<RStock>& answer);

private:
    class Receiver;
    AggregateLongtail(std::weak_ptr<AggregateLongtailDelegate> delegate, std::shared_ptr<BulkRecordSource> source,
                      double answerTimeoutSeconds);

    template <class T, class Set, class Fail>
    void handle(Kind kind, const BulkResources<T>& answer, Set set, Fail fail);
    void giveUpWaiting(uint64_t generation);
    std::weak_ptr<AggregateLongtail> weakSelf();
    void checkCompletion();

    std::weak_ptr<AggregateLongtailDelegate> delegate_;
    std::shared_ptr<BulkRecordSource> source_;
    double answerTimeoutSeconds_;
    std::vector<uint32_t> articleIds_;
    std::vector<std::shared_ptr<AggregateLongtailArticle>> objectList_;
    std::map<uint32_t, std::shared_ptr<AggregateLongtailArticle>> articleForArticleId_;
    // Ids not yet named by an answer, per kind.
    std::array<std::set<uint32_t>, 3> waitingFor_;
    bool hasErrors_ = false;
    bool complete_ = false;
    // Tags the loads of one list: answers of another are dropped.
    uint64_t generation_ = 0;
    platform::RunLoop::TaskId timeoutTask_ = 0;
};
