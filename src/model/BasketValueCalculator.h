#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>
#include "foundation/Decimal.h"
#include "model/BulkRecordSource.h"
#include "model/Receivers.h"
#include "platform/RunLoop.h"
#include "platform/Mutex.h"

class ZDRThrottlingInvocation;

// One line of the basket as the calculator values it: an article and its quantity (in packs when the shop
// counts quantities in packs).
struct BasketLine {
    uint32_t articleId = 0;
    uint32_t quantity = 0;
};

// One line's value as its row shows it (the unit price in the row's cents times the pieces); none when the line
// could not be priced. Where the shop keeps its prices without VAT and the row adds it for the account, the shop
// bills the line at its stored price and the VAT apart: billedValue is that amount (rounded to cents once, after
// the pieces), the same as the exact line where the row adds none. `pieces` is what the unit price was
// multiplied by: the quantity, times the pack size where the shop counts packs.
struct BasketLineValue {
    uint32_t articleId = 0;
    uint32_t quantity = 0;
    std::optional<Decimal> value;
    std::optional<Decimal> billedValue;
    uint64_t pieces = 0;
    bool operator==(const BasketLineValue&) const = default;
};

// A delivered basket value: the sum of the lines that could be priced, and the article ids of the lines that
// could not (the article or its price failed to load, or never came). A value with failed lines is a lower
// bound that the basket shows as incomplete. The total is the sum of what the rows show: each line is its row's
// unit price in the shown cents times its quantity, so that rows and total agree after any currency's conversion.
struct BasketValue {
    Decimal total;
    // The lines in basket order, each with its value.
    std::vector<BasketLineValue> lines;
    std::vector<uint32_t> failedArticleIds;
    // The calculation this value belongs to (1 for the first).
    uint64_t calculation = 0;
    bool isComplete() const { return failedArticleIds.empty(); }
};

// The basket: told the latest value on the main thread.
class BasketValueDelegate {
public:
    virtual ~BasketValueDelegate() = default;
    virtual void valueDidChange(const BasketValue& value) = 0;
};

// How a line is priced: the unit price of a price record for a quantity (none when the record gives none) and
// an article's quantity step (the pack size). Left empty, the shop's price rules price the line
// (AggregateUtil::totalPrice, with scale prices, warehouse, VAT, divisor and currency, exact until the product
// with the quantity is rounded) and the article record gives its step.
struct BasketLinePricing {
    std::function<std::optional<Decimal>(const RPrice& price, uint64_t quantity)> unitPrice;
    std::function<uint32_t(const RArticle& article)> quantityStep;
};

// Computes the basket's total from its lines: loads the prices and articles of all its articles in two bulk
// requests, sums quantity times unit price in decimal (each line the unit price rounded to the cents its row
// shows, halves away from zero, times the quantity; the sum is exact) and hands the value to its delegate on the main thread, at most once per minimum interval (0.3 s),
// only the latest value of those due.
//
// Each calculation is tagged: answers of an earlier calculation that arrive after a new one began are dropped,
// so they never mix into the new total. The bulk loads may answer in parts; a calculation is complete when
// every article has been named by both answers, with a record or an error. A line whose article or price
// failed is delivered as failed (counted 0) instead of holding the value back; one still unanswered after
// `answerTimeout` (a setting on the main loop's clock) counts as failed too. A fresher copy of a record that
// arrives after the value went out updates it.
//
// Threads: calculations start on the main thread; answers arrive on the engine's store thread and are
// guarded by a lock; the delegate (held weakly) hears on the main thread. Dropping the calculator detaches
// its throttle, so nothing reaches a gone calculator.
class BasketValueCalculator : public std::enable_shared_from_this<BasketValueCalculator> {
public:
    static constexpr double kMinimumInterval = 0.3;
    static constexpr double kDefaultAnswerTimeoutSeconds = 120;

    struct Options {
        // Quantities count in packs (the shop's boolean "invisibleQtyStep"): a line's quantity is multiplied
        // by its article's quantity step.
        bool invisibleQtyStep = false;
        BasketLinePricing pricing;
        double answerTimeoutSeconds = kDefaultAnswerTimeoutSeconds;
    };

    static std::shared_ptr<BasketValueCalculator> make(std::weak_ptr<BasketValueDelegate> delegate,
                                                       std::shared_ptr<BulkRecordSource> source, Options options);
    ~BasketValueCalculator();
    BasketValueCalculator(const BasketValueCalculator&) = delete;
    BasketValueCalculator& operator=(const BasketValueCalculator&) = delete;

    // Main thread: starts a new calculation over the lines (in basket order; lines of one article are each
    // counted) and forgets the previous one. No lines: the value 0 at once.
    void valueForLines(std::vector<BasketLine> lines);

    std::weak_ptr<BasketValueDelegate> delegate() const;
    void setDelegate(std::weak_ptr<BasketValueDelegate> delegate);

    // The value of the last complete calculation, if any (any thread).
    std::optional<BasketValue> lastValue() const;
    // True when the latest calculation has its answers and its value has reached the delegate: what the
    // basket shows is the value of its lines as they are (any thread; for waiting on a settled screen).
    bool isSettled() const;

    // Value of one line from its records as its row shows it: the unit price for the quantity in the cents the
    // row shows (AggregateUtil::shownAmount) times the quantity; none when the price gives no unit price, or is a
    // warehouse price without an entry for the user's warehouse.
    std::optional<Decimal> priceForLine(const BasketLine& line, const RPrice& price, const RArticle* article) const;
    // The same line at its stored price, without the VAT the row adds (BasketLineValue::billedValue); the row's
    // value under pricing of the calculator's own.
    std::optional<Decimal> billedPriceForLine(const BasketLine& line, const RPrice& price, const RArticle* article) const;

private:
    class Receiver;
    struct Calculation {
        uint64_t tag = 0;
        std::vector<BasketLine> lines;
        std::vector<uint32_t> ids;
        std::map<uint32_t, RecordPtr<RArticle>> articles;
        std::map<uint32_t, RecordPtr<RPrice>> prices;
        std::set<uint32_t> failedArticles, failedPrices;
        std::set<uint32_t> waitingForArticles, waitingForPrices;
    };

    BasketValueCalculator(std::weak_ptr<BasketValueDelegate> delegate, std::shared_ptr<BulkRecordSource> source,
                          Options options);
    void articlesArrived(uint64_t tag, const RecordsById<RArticle>& records, const ErrorsById& errors);
    void pricesArrived(uint64_t tag, const RecordsById<RPrice>& records, const ErrorsById& errors);
    void giveUpWaiting(uint64_t tag);
    // With the lock held: computes the value when the calculation is complete and keeps it for the delegate;
    // true when the caller is to hand it to the throttle (after letting go of the lock: the throttle may
    // deliver at once on the main thread).
    bool calculateLocked() SC_REQUIRES(mutex_);
    void sendDelegate();
    // The line's quantity in pieces (packs times the article's step where quantities count in packs).
    uint64_t piecesOf(const BasketLine& line, const RArticle* article) const;

    const Options options_;
    const std::shared_ptr<BulkRecordSource> source_;
    std::shared_ptr<ZDRThrottlingInvocation> invocation_;

    mutable platform::Mutex mutex_;
    std::weak_ptr<BasketValueDelegate> delegate_ SC_GUARDED_BY(mutex_);
    Calculation current_ SC_GUARDED_BY(mutex_);
    uint64_t nextTag_ SC_GUARDED_BY(mutex_) = 0;
    std::optional<BasketValue> pending_ SC_GUARDED_BY(mutex_);  // handed to the throttle, not yet sent
    std::optional<BasketValue> last_ SC_GUARDED_BY(mutex_);
    platform::RunLoop::TaskId timeoutTask_ = 0;  // main thread only
};
