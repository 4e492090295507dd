/*
 * Turns one list of article ids into article aggregates, fills them from three bulk loads and
 * tells a delegate when nothing is outstanding. resetArticleIds builds the articles, fills one set
 * of waiting ids per kind and starts the loads with a shared Receiver, which posts each answer to
 * the main loop. There the three setBulk...OnMainThread methods feed handle(), which passes
 * records and errors to the articles and shrinks that kind's set. checkCompletion ends the wait
 * once all three sets are empty, whether answers or giveUpWaiting emptied them. The generation
 * number ties queued work to the list it was started for.
 */
#include "model/AggregateLongtail.h"
#include <algorithm>
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"

// Carries the answers of one list's loads to the main thread. It holds the loader weakly (the engine keeps a
// receiver until its last delivery, which must not keep a screen's loader alive) and the list's tag.
class AggregateLongtail::Receiver final : public BulkArticleReceiver, public BulkPriceReceiver, public BulkStockReceiver {
public:
    Receiver(std::weak_ptr<AggregateLongtail> loader, uint64_t generation)
        : loader_(std::move(loader)), generation_(generation) {}

    void setBulkArticles(const RecordsById<RArticle>& records, const ErrorsById& errors,
                         const FollowUpIds& withFollowUp) override {
        // The answer is copied, because the parameters are references and the work runs on a later
        // turn. An absent follow-up list becomes an empty one, so every record in that answer is
        // marked as having no follow-up.
        hop(BulkResources<RArticle>{records, errors, withFollowUp.value_or(std::vector<uint32_t>{})},
            &AggregateLongtail::setBulkArticlesOnMainThread);
    }
    void setBulkPrices(const RecordsById<RPrice>& records, const ErrorsById& errors,
                       const FollowUpIds& withFollowUp) override {
        hop(BulkResources<RPrice>{records, errors, withFollowUp.value_or(std::vector<uint32_t>{})},
            &AggregateLongtail::setBulkPricesOnMainThread);
    }
    void setBulkStocks(const RecordsById<RStock>& records, const ErrorsById& errors,
                       const FollowUpIds& withFollowUp) override {
        hop(BulkResources<RStock>{records, errors, withFollowUp.value_or(std::vector<uint32_t>{})},
            &AggregateLongtail::setBulkStocksOnMainThread);
    }

private:
    // The task captures copies of the weak pointer and the tag rather than the receiver, so it
    // doesn't depend on the receiver's lifetime. The loader is locked and its generation compared
    // only inside the task, on the main thread, where generation_ is changed.
    template <class T>
    void hop(BulkResources<T> answer, void (AggregateLongtail::*method)(const BulkResources<T>&)) {
        platform::MainLoop::post([loader = loader_, generation = generation_, answer = std::move(answer), method] {
            auto strong = loader.lock();
            if (strong && strong->generation_ == generation) (strong.get()->*method)(answer);
        });
    }

    std::weak_ptr<AggregateLongtail> loader_;
    uint64_t generation_;
};

std::shared_ptr<AggregateLongtail> AggregateLongtail::make(const std::vector<uint32_t>& articleIds,
                                                           std::weak_ptr<AggregateLongtailDelegate> delegate,
                                                           std::shared_ptr<BulkRecordSource> source,
                                                           double answerTimeoutSeconds) {
    std::shared_ptr<AggregateLongtail> loader(
        new AggregateLongtail(std::move(delegate), std::move(source), answerTimeoutSeconds));
    // Must follow the construction of the shared_ptr: resetArticleIds needs weakSelf(), and
    // shared_from_this() doesn't work inside a constructor.
    loader->resetArticleIds(articleIds);
    return loader;
}

AggregateLongtail::AggregateLongtail(std::weak_ptr<AggregateLongtailDelegate> delegate,
                                     std::shared_ptr<BulkRecordSource> source, double answerTimeoutSeconds)
    : AggregateObject(ZDRIdent::make(kIdent)),
      delegate_(std::move(delegate)), source_(std::move(source)), answerTimeoutSeconds_(answerTimeoutSeconds) {}

AggregateLongtail::~AggregateLongtail() {
    if (timeoutTask_) platform::MainLoop::cancel(timeoutTask_);
}

// Valid only while a shared_ptr owns the loader, so neither the constructor nor the destructor may
// call it.
std::weak_ptr<AggregateLongtail> AggregateLongtail::weakSelf() {
    return std::static_pointer_cast<AggregateLongtail>(shared_from_this());
}

// Ids {7, 3, 7} give objectList_ and the load request 7, 3, while articleIds_ keeps all three
// entries.
void AggregateLongtail::resetArticleIds(const std::vector<uint32_t>& articleIds) {
    SC_ASSERT_MAIN_THREAD();
    // Raised before anything else changes, so that answers and timeouts already queued for the
    // previous list no longer match and do nothing.
    ++generation_;
    if (timeoutTask_) platform::MainLoop::cancel(timeoutTask_);
    timeoutTask_ = 0;
    articleIds_ = articleIds;
    objectList_.clear();
    articleForArticleId_.clear();
    complete_ = false;
    std::vector<uint32_t> distinct;
    for (uint32_t id : articleIds) {
        if (articleForArticleId_.contains(id)) continue;
        auto article = AggregateLongtailArticle::make(id);
        objectList_.push_back(article);
        articleForArticleId_.emplace(id, std::move(article));
        distinct.push_back(id);
    }
    // Each kind gets its own full copy: an id whose price has arrived still counts as waiting for
    // its article and its stock.
    for (auto& waiting : waitingFor_) waiting = std::set<uint32_t>(distinct.begin(), distinct.end());

    if (!source_) {
        SC_LOG_WNG("Longtail without a resource access: nothing is loaded");
        return;
    }
    auto receiver = std::make_shared<Receiver>(weakSelf(), generation_);
    source_->loadBulkArticles(distinct, receiver);
    source_->loadBulkPrices(distinct, receiver);
    source_->loadBulkStocks(distinct, receiver);
    uint64_t generation = generation_;
    if (distinct.empty()) {
        // Nothing to wait for: complete on the next turn of the loop, never inside the caller's call.
        platform::MainLoop::post([weak = weakSelf(), generation] {
            if (auto loader = weak.lock(); loader && loader->generation_ == generation) loader->checkCompletion();
        });
    } else {
        // The timeout carries its generation too, so a run that belongs to an earlier list is
        // recognised in giveUpWaiting.
        timeoutTask_ = platform::MainLoop::postDelayed(
            weakSelf(), [generation](AggregateLongtail& loader) { loader.giveUpWaiting(generation); },
            platform::Clock::fromSeconds(answerTimeoutSeconds_), this);
    }
}

// Only the messages stop: loads go on, and their answers still fill the articles.
void AggregateLongtail::resetDelegate() {
    SC_ASSERT_MAIN_THREAD();
    delegate_.reset();
}

// Null for an id outside the current list; handle() and giveUpWaiting rely on that to skip such
// ids.
std::shared_ptr<AggregateLongtailArticle> AggregateLongtail::articleForArticleId(uint32_t id) const {
    auto it = articleForArticleId_.find(id);
    return it == articleForArticleId_.end() ? nullptr : it->second;
}

bool AggregateLongtail::arrayWithIdsContainsId(const std::vector<uint32_t>& ids, uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Shared path of the three kinds; set and fail call the article's methods for that kind. With
// prices waiting for {3, 7}, an answer with an error for 3 and a record for 7 removes both, sets
// hasErrors_ and leaves the price set empty. Errors go first, so an id named in both maps ends
// with its record applied, but hasErrors_ stays set if it was still waiting.
template <class T, class Set, class Fail>
void AggregateLongtail::handle(Kind kind, const BulkResources<T>& answer, Set set, Fail fail) {
    SC_ASSERT_MAIN_THREAD();
    auto& waiting = waitingFor_[kind];
    for (const auto& [id, error] : answer.errors) {
        auto article = articleForArticleId(id);
        if (!article) continue;
        fail(*article, error, id);
        // A failed refresh of a record already delivered leaves that record; only a first answer counts.
        if (waiting.erase(id)) hasErrors_ = true;
    }
    for (const auto& [id, record] : answer.resources) {
        auto article = articleForArticleId(id);
        if (!article) continue;
        set(*article, record, id, arrayWithIdsContainsId(answer.resourcesWithFollowUp, id));
        // Erasing an id that is no longer waiting changes nothing, so a follow-up copy updates its
        // article without affecting completion.
        waiting.erase(id);
    }
    checkCompletion();
}

void AggregateLongtail::setBulkArticlesOnMainThread(const BulkResources<RArticle>& answer) {
    handle(kArticles, answer,
           [](AggregateLongtailArticle& a, const RecordPtr<RArticle>& r, uint32_t id, bool f) { a.setArticle(r, id, f); },
           [](AggregateLongtailArticle& a, const platform::ErrorPtr& e, uint32_t id) { a.loadArticleError(e, id); });
}

void AggregateLongtail::setBulkPricesOnMainThread(const BulkResources<RPrice>& answer) {
    handle(kPrices, answer,
           [](AggregateLongtailArticle& a, const RecordPtr<RPrice>& r, uint32_t id, bool f) { a.setPrice(r, id, f); },
           [](AggregateLongtailArticle& a, const platform::ErrorPtr& e, uint32_t id) { a.loadPriceError(e, id); });
}

void AggregateLongtail::setBulkStocksOnMainThread(const BulkResources<RStock>& answer) {
    handle(kStocks, answer,
           [](AggregateLongtailArticle& a, const RecordPtr<RStock>& r, uint32_t id, bool f) { a.setStock(r, id, f); },
           [](AggregateLongtailArticle& a, const platform::ErrorPtr& e, uint32_t id) { a.loadStockError(e, id); });
}

void AggregateLongtail::giveUpWaiting(uint64_t generation) {
    SC_ASSERT_MAIN_THREAD();
    // This task is the one now running, so its id is dropped and checkCompletion has nothing left
    // to cancel.
    timeoutTask_ = 0;
    if (generation != generation_ || complete_) return;
    size_t unanswered = 0;
    // The Kind values double as indices into waitingFor_, so they must stay consecutive from
    // kArticles to kStocks.
    for (int kind = kArticles; kind <= kStocks; ++kind) {
        auto error = platform::makeError(kErrorDomain, kErrorNotAnswered, "The article was not answered in time");
        for (uint32_t id : waitingFor_[kind]) {
            auto article = articleForArticleId(id);
            if (!article) continue;
            // Counts answers, not articles: an article lacking both price and stock adds two.
            ++unanswered;
            if (kind == kArticles) article->loadArticleError(error, id);
            else if (kind == kPrices) article->loadPriceError(error, id);
            else article->loadStockError(error, id);
        }
        // Emptied by hand because the error calls above go straight to the articles and not
        // through handle(); checkCompletion would otherwise still find ids waiting.
        waitingFor_[kind].clear();
    }
    if (unanswered) hasErrors_ = true;
    SC_LOG_WNG("Longtail complete without " + std::to_string(unanswered) + " answers that never came");
    checkCompletion();
}

// Called after every answer, so it must be harmless to repeat: once complete_ is set, later
// follow-up answers return here.
void AggregateLongtail::checkCompletion() {
    if (complete_) return;
    for (const auto& waiting : waitingFor_)
        if (!waiting.empty()) return;
    complete_ = true;
    if (timeoutTask_) platform::MainLoop::cancel(timeoutTask_);
    timeoutTask_ = 0;
    // The local shared_ptr keeps the delegate alive during the call. complete_ and the timeout are
    // settled first, so a delegate that reads the loader from its callback finds it finished.
    auto delegate = delegate_.lock();
    delegate_.reset();  // told at most once
    if (!delegate) return;
    if (hasErrors_) delegate->loadLongtailError();
    else delegate->loadLongtailSuccessful();
}
