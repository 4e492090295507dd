#include "model/BasketValueCalculator.h"
#include <algorithm>
#include <cstdint>
#include "foundation/ZDRThrottlingInvocation.h"
#include "model/AggregateUtil.h"
#include "model/RArticle.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"

// The receiver of one calculation's two bulk loads: it carries the calculation's tag, so that answers of a
// calculation that has been replaced are recognised and dropped. Holds the calculator weakly.
class BasketValueCalculator::Receiver final : public BulkArticleReceiver, public BulkPriceReceiver {
public:
    Receiver(std::weak_ptr<BasketValueCalculator> calculator, uint64_t tag)
        : calculator_(std::move(calculator)), tag_(tag) {}
    void setBulkArticles(const RecordsById<RArticle>& records, const ErrorsById& errors, const FollowUpIds&) override {
        if (auto c = calculator_.lock()) c->articlesArrived(tag_, records, errors);
    }
    void setBulkPrices(const RecordsById<RPrice>& records, const ErrorsById& errors, const FollowUpIds&) override {
        if (auto c = calculator_.lock()) c->pricesArrived(tag_, records, errors);
    }

private:
    std::weak_ptr<BasketValueCalculator> calculator_;
    uint64_t tag_;
};

std::shared_ptr<BasketValueCalculator> BasketValueCalculator::make(std::weak_ptr<BasketValueDelegate> delegate,
                                                                   std::shared_ptr<BulkRecordSource> source,
                                                                   Options options) {
    std::shared_ptr<BasketValueCalculator> calculator(
        new BasketValueCalculator(std::move(delegate), std::move(source), std::move(options)));
    calculator->invocation_->setTarget([weak = std::weak_ptr<BasketValueCalculator>(calculator)](
                                           const std::vector<platform::Value>&) {
        if (auto c = weak.lock()) c->sendDelegate();
    });
    return calculator;
}

BasketValueCalculator::BasketValueCalculator(std::weak_ptr<BasketValueDelegate> delegate,
                                             std::shared_ptr<BulkRecordSource> source, Options options)
    : options_(std::move(options)),
      source_(std::move(source)),
      invocation_(ZDRThrottlingInvocation::make(kMinimumInterval, ZDRThrottlingInvocation::FromEnd)),
      delegate_(std::move(delegate)) {}

BasketValueCalculator::~BasketValueCalculator() {
    invocation_->setTarget({});
    if (timeoutTask_) platform::MainLoop::cancel(timeoutTask_);
}

std::weak_ptr<BasketValueDelegate> BasketValueCalculator::delegate() const {
    platform::MutexLock lock(mutex_);
    return delegate_;
}

void BasketValueCalculator::setDelegate(std::weak_ptr<BasketValueDelegate> delegate) {
    platform::MutexLock lock(mutex_);
    delegate_ = std::move(delegate);
}

std::optional<BasketValue> BasketValueCalculator::lastValue() const {
    platform::MutexLock lock(mutex_);
    return last_;
}

bool BasketValueCalculator::isSettled() const {
    platform::MutexLock lock(mutex_);
    return current_.waitingForArticles.empty() && current_.waitingForPrices.empty() && !pending_;
}

void BasketValueCalculator::valueForLines(std::vector<BasketLine> lines) {
    SC_ASSERT_MAIN_THREAD();
    if (timeoutTask_) platform::MainLoop::cancel(timeoutTask_);
    timeoutTask_ = 0;
    uint64_t tag;
    std::vector<uint32_t> ids;
    bool kick = false;
    {
        platform::MutexLock lock(mutex_);
        tag = ++nextTag_;
        current_ = Calculation{};
        pending_.reset();  // a value of the basket as it was is no longer due
        current_.tag = tag;
        for (const auto& line : lines)
            if (std::find(ids.begin(), ids.end(), line.articleId) == ids.end()) ids.push_back(line.articleId);
        current_.lines = std::move(lines);
        current_.ids = ids;
        current_.waitingForArticles.insert(ids.begin(), ids.end());
        current_.waitingForPrices.insert(ids.begin(), ids.end());
        if (ids.empty()) kick = calculateLocked();
    }
    if (ids.empty()) {
        if (kick) invocation_->invokeWithObject();
        return;
    }
    if (!source_) {
        SC_LOG_WNG("Basket value without a resource access: every line counts as failed");
        giveUpWaiting(tag);
        return;
    }
    auto receiver = std::make_shared<Receiver>(weak_from_this(), tag);
    source_->loadBulkPrices(ids, receiver);
    source_->loadBulkArticles(ids, receiver);
    // The answers may already be complete (a source that answers at once); the time-out then finds nothing.
    timeoutTask_ = platform::MainLoop::postDelayed(
        weak_from_this(),
        [tag](BasketValueCalculator& c) {
            c.timeoutTask_ = 0;
            c.giveUpWaiting(tag);
        },
        platform::Clock::fromSeconds(options_.answerTimeoutSeconds), this);
}

namespace {

// Takes one kind's answer into the calculation: records kept (a fresher copy replaces an older one), errors
// mark the line failed unless a record of that kind is already there (a failed refresh keeps the record).
template <class T>
void take(const RecordsById<T>& records, const ErrorsById& errors, const std::vector<uint32_t>& ids,
          std::map<uint32_t, RecordPtr<T>>& kept, std::set<uint32_t>& waiting, std::set<uint32_t>& failed) {
    auto asked = [&](uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    for (const auto& [id, error] : errors) {
        if (!asked(id) || kept.contains(id)) continue;
        waiting.erase(id);
        failed.insert(id);
    }
    for (const auto& [id, record] : records) {
        if (!asked(id) || !record) continue;
        kept[id] = record;
        waiting.erase(id);
        failed.erase(id);
    }
}

}  // namespace

void BasketValueCalculator::articlesArrived(uint64_t tag, const RecordsById<RArticle>& records, const ErrorsById& errors) {
    {
        platform::MutexLock lock(mutex_);
        if (tag != current_.tag) return;  // an earlier calculation's answer
        take(records, errors, current_.ids, current_.articles, current_.waitingForArticles, current_.failedArticles);
        if (!calculateLocked()) return;
    }
    invocation_->invokeWithObject();
}

void BasketValueCalculator::pricesArrived(uint64_t tag, const RecordsById<RPrice>& records, const ErrorsById& errors) {
    {
        platform::MutexLock lock(mutex_);
        if (tag != current_.tag) return;
        take(records, errors, current_.ids, current_.prices, current_.waitingForPrices, current_.failedPrices);
        if (!calculateLocked()) return;
    }
    invocation_->invokeWithObject();
}

void BasketValueCalculator::giveUpWaiting(uint64_t tag) {
    {
        platform::MutexLock lock(mutex_);
        if (tag != current_.tag) return;
        if (current_.waitingForArticles.empty() && current_.waitingForPrices.empty()) return;
        SC_LOG_WNG("Basket value: " + std::to_string(current_.waitingForArticles.size() + current_.waitingForPrices.size()) +
               " answers never came; their lines count as failed");
        current_.failedArticles.insert(current_.waitingForArticles.begin(), current_.waitingForArticles.end());
        current_.failedPrices.insert(current_.waitingForPrices.begin(), current_.waitingForPrices.end());
        current_.waitingForArticles.clear();
        current_.waitingForPrices.clear();
        if (!calculateLocked()) return;
    }
    invocation_->invokeWithObject();
}

namespace {
// A line as its row reads: the row shows the unit price in cents beside the quantity, so the line is that shown
// price times the quantity, and a reader who multiplies and adds the rows finds the total. Rounding the exact
// product instead would put the rows' sum a cent or more off the total once a conversion leaves fractions of a
// cent in the unit price (two drills at USD 83,32 make 166,64, not the 166,65 of 2 × 83,3241). None when the
// unit price or the product is not a number.
std::optional<Decimal> shownLine(const Decimal& unit, uint64_t quantity) {
    if (unit.isNaN()) return std::nullopt;
    Decimal line = AggregateUtil::shownAmount(unit) * Decimal(int64_t(std::min<uint64_t>(quantity, INT64_MAX)));
    if (line.isNaN()) return std::nullopt;
    return line;
}
}  // namespace

uint64_t BasketValueCalculator::piecesOf(const BasketLine& line, const RArticle* article) const {
    uint64_t quantity = line.quantity;
    if (options_.invisibleQtyStep && article) {
        uint32_t step = options_.pricing.quantityStep ? options_.pricing.quantityStep(*article) : article->quantityStep();
        quantity *= std::max<uint32_t>(1, step);  // a step of 0 counts as 1
    }
    return quantity;
}

std::optional<Decimal> BasketValueCalculator::billedPriceForLine(const BasketLine& line, const RPrice& price,
                                                                const RArticle* article) const {
    if (options_.pricing.unitPrice) return priceForLine(line, price, article);
    Decimal total = AggregateUtil::billedTotalPrice(&price, piecesOf(line, article));
    if (total.isNaN()) return std::nullopt;
    return AggregateUtil::shownAmount(total);
}

std::optional<Decimal> BasketValueCalculator::priceForLine(const BasketLine& line, const RPrice& price,
                                                          const RArticle* article) const {
    const uint64_t quantity = piecesOf(line, article);
    // Without pricing of its own, the shop's price rules (scale prices, warehouse, VAT, divisor, currency),
    // carried exactly and rounded once after the quantity.
    if (!options_.pricing.unitPrice) {
        // A warehouse price that lists no entry for the user's warehouse has no price there (its row shows none):
        // the line is unpriced, not counted as nothing in a total that would look whole.
        std::shared_ptr<const RPrice> held(std::shared_ptr<const RPrice>(), &price);  // not owning
        if (!AggregateUtil::priceWithQuantity(uint32_t(std::min<uint64_t>(quantity, UINT32_MAX)), held)) return std::nullopt;
        return shownLine(AggregateUtil::priceForQuantity(&price, quantity), quantity);
    }
    auto unit = options_.pricing.unitPrice(price, quantity);
    if (!unit) return std::nullopt;
    return shownLine(*unit, quantity);
}

bool BasketValueCalculator::calculateLocked() {
    Calculation& c = current_;
    if (!c.waitingForArticles.empty() || !c.waitingForPrices.empty()) return false;
    BasketValue value;
    value.calculation = c.tag;
    for (const auto& line : c.lines) {
        auto price = c.prices.find(line.articleId);
        auto article = c.articles.find(line.articleId);
        std::optional<Decimal> lineValue, billedValue;
        if (!c.failedArticles.contains(line.articleId) && !c.failedPrices.contains(line.articleId) &&
            price != c.prices.end() && article != c.articles.end()) {
            lineValue = priceForLine(line, *price->second, article->second.get());
            if (lineValue) billedValue = billedPriceForLine(line, *price->second, article->second.get());
        }
        value.lines.push_back(BasketLineValue{line.articleId, line.quantity, lineValue, billedValue,
                                              article != c.articles.end() ? piecesOf(line, article->second.get())
                                                                          : uint64_t(line.quantity)});
        if (lineValue) {
            value.total += *lineValue;
        } else if (std::find(value.failedArticleIds.begin(), value.failedArticleIds.end(), line.articleId) ==
                   value.failedArticleIds.end()) {
            value.failedArticleIds.push_back(line.articleId);
        }
    }
    pending_ = value;
    last_ = value;
    return true;
}

void BasketValueCalculator::sendDelegate() {
    SC_ASSERT_MAIN_THREAD();
    std::optional<BasketValue> value;
    std::shared_ptr<BasketValueDelegate> delegate;
    {
        platform::MutexLock lock(mutex_);
        value = std::move(pending_);
        pending_.reset();
        delegate = delegate_.lock();
    }
    if (value && delegate) delegate->valueDidChange(*value);
}
