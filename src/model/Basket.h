#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "foundation/Decimal.h"
#include "foundation/ZDROrderedDictionary.h"
#include "model/BasketQuantities.h"
#include "model/BasketValueCalculator.h"
#include "model/MutablePositionList.h"
#include "model/RefusedWrites.h"
#include "model/ResourceManagerBinding.h"
#include "platform/Error.h"
#include "platform/Subscription.h"

class User;

class AggregateObject;
class AggregatePosition;
class Basket;
class ResourceAccess;
namespace webservice {
class types_Order;
}

// Told when a line was added, removed or changed, or the basket was reloaded; when a write or deletion
// did not reach the store (the lines in memory stay as the user left them); and when everything the store had
// refused has been written after all.
class BasketPositionListener {
public:
    virtual ~BasketPositionListener() = default;
    virtual void updatedBasketPosition(const PositionPtr& position, Basket& basket) = 0;
    virtual void basketStoreFailed(const platform::ErrorPtr& error, Basket& basket) {
        (void)error;
        (void)basket;
    }
    virtual void basketChangesStored(Basket& basket) { (void)basket; }
};

// What adding from an aggregate did: the quantity asked for, the quantity let in, the most the basket may
// hold of the article, and what it holds after. A line cut to its room is told to the user by whoever added it
// (the picker, a list's lines added at once), never passed over.
struct BasketAddition {
    uint32_t asked = 0;
    uint32_t added = 0;
    uint64_t limit = 0;
    uint32_t held = 0;
    bool wasCut() const { return added < asked; }
    // Said of a cut line in the words the quantity picker uses ("12 pcs. is not possible (at most 10). The
    // quantity is now 10"), behind the article's name when there is one; none when nothing was cut.
    std::optional<std::string> toldText(const std::optional<std::string>& articleName) const;
};

// Told when the basket's total changed.
class BasketValueListener {
public:
    virtual ~BasketValueListener() = default;
    virtual void updatedBasketValue(const std::optional<Decimal>& value, Basket& basket) = 0;
};

// The one shopping basket: a mutable position list named "Basket" whose lines are kept in the local store one
// by one, as records of the basket-position resource (33) keyed by each line's ident. Besides the list it
// keeps the total quantity per article, limits additions by the article's order limit and step, has its total
// computed by the value calculator, tells its two kinds of listeners about changes, and becomes the SOAP order
// that starts a checkout.
//
// The main thread never waits for the stores: they are used through the resource access's calls (in the order
// asked, on their own thread). A change is made in memory at once (lines, article quantities, listeners) and
// its write is queued with a copy of the line as it is then; inside a batch (an edit mode) the writes and
// deletions are recorded and queued at its end. The lines in memory are therefore what the user sees and
// what an order is made of, written or not.
//
// Loading (at make, and on every reload): the lines in memory (but the unsaved ones, below) are announced with
// quantity 0 and let go, and
// the stored ones arrive on a later turn; until then isLoaded() is false and whenLoaded() queues what must
// see the whole basket (a checkout). A reload is queued behind the writes asked before it, so it reads them.
// What the user does while a load is out wins over what the load brings:
//   - a line added meanwhile whose ident is stored too becomes one line of the stored quantity plus the added
//     one (within the article limit), and its write stores that sum even when the basket is gone by then;
//   - a line removed meanwhile stays away, and its stored record is deleted;
//   - a basket emptied meanwhile stays empty but for what was added after the emptying.
//
// A write or deletion the store refuses is logged, kept as lastStoreError() and told to the listeners
// (basketStoreFailed); the lines in memory stay as they are, so nothing the user put in is dropped. The line
// (or the emptying) stays marked as not stored and is written again, as memory holds it then (a line removed
// meanwhile is deleted), on three occasions only, each once: after the next write that the store takes, at the
// next load (queued before it; a marked line stays in memory through the load and wins over what it brings),
// and when the application resigns or ends (writeUnsavedAgain). A store that keeps refusing is therefore not
// asked in a loop. While something is marked, lastStoreError() names it; once all is written it clears and the
// listeners hear basketChangesStored.
//
// A store of the basket found damaged (or gone) while the basket is held loses the lines it could not keep, though
// memory holds them: the basket hears of the loss (ZDRDomainRepair::watchLosses) and writes every line it holds,
// as it holds it then, into the store made anew, so that neither the next sync nor the next start takes away what
// the user sees. Inside a batch it does so at the batch's end. A loss heard while the stored lines are read (the
// load itself may find the damage) puts the lines the load let go back where the store no longer holds them (what
// the user changed meanwhile winning as above), and then writes every line.
//
// The basket reaches the engine through the binding the resource access keeps (so a reset of the stores moves
// it to the new engine) and the resource access through the access source it is made with; without one it
// stores nothing and says so.
//
// Limits (mended): adding from an aggregate when the basket already holds as much as the limit or more adds
// nothing (room 0, never a wrapped huge room); a quantity step of 0 counts as 1; the article quantities grow
// by what was really added to a line after its limit, not by what was asked.
//
// Main thread only.
class Basket : public MutablePositionList,
               public BasketValueDelegate,
               public BasketQuantities,
               public std::enable_shared_from_this<Basket> {
public:
    using AccessSource = std::function<std::shared_ptr<ResourceAccess>()>;
    // A basket over the engine the binding holds and the resource access the source gives at each use; the
    // stored lines arrive on a later turn.
    static std::shared_ptr<Basket> make(std::shared_ptr<ResourceManagerBinding> binding, AccessSource access = {});
    ~Basket() override;

    // The basket has no record of its own; raises.
    void writeToWriter(ZDRWriter& writer) const override;

    // ---- Loading
    void reload() { reloadWithNotification(true); }
    // Announces the lines with quantity 0, lets them go and reads the stored ones, which arrive on a later
    // turn (the flag changes nothing). Asked for during a batch, it runs once the batch ends or is cancelled:
    // the lines being edited stay in memory meanwhile, and the batch's own writes go out before the read.
    void reloadWithNotification(bool notify);
    // False while stored lines are being read: the basket in memory holds only what was changed since.
    bool isLoaded() const { return !loading_; }
    // `then` runs on a later turn once the stored lines are in (on the next turn when they are in already).
    void whenLoaded(std::function<void()> then);
    // Announces every line with quantity 0, lets them go, queues the deletion of every stored line and tells
    // the list listeners clearedPositionList.
    void emptyList() override;
    // Has the total computed again; nothing is written.
    void save() { computeTotal(); }

    // ---- Changes
    void increasePositionQuantityWithPosition(const PositionPtr& position) override;
    void updatePositionQuantityWithPosition(const PositionPtr& position) override;
    void removeObjectFromPositionsAtIndex(uint32_t index) override;
    // Limits the aggregate's position by the order limit (the aggregate's maximum per order, 255 meaning none,
    // and "maxNumberPerArticle" when smaller) and step, counting what the basket holds of its article; its
    // quantity is changed to the largest multiple of the step that fits (0 when nothing fits), then added.
    // Answers what was asked and let in, for telling the user of a cut.
    BasketAddition increasePositionQuantityWithAggregatePosition(AggregatePosition& aggregate);
    // Inside a batch: recorded; outside: the write of the line with that ident (or the deletion of its record)
    // queued. True when something was recorded or queued; whether the store took it is heard later.
    bool savePosition(const PositionPtr& position);
    bool deletePosition(const PositionPtr& position);
    void endMutating() override;
    void cancelMutating() override;
    void clearChangedPositions() { changedPositions_ = ChangedPositions(); }
    // Names what the store has not taken yet (and why); none once everything is written.
    const platform::ErrorPtr& lastStoreError() const { return lastStoreError_; }
    // Whether some line, removal or emptying is still not stored.
    bool hasUnsavedChanges() const { return !marks_.empty() || unsavedEmptying_; }
    // Queues the write of every marked change again, as memory holds it now, behind the writes asked before
    // (not inside a batch: its end writes). For the application's resign and end; a load does it too.
    void writeUnsavedAgain();

    // ---- Quantities per article
    void increaseArticleQuantity(uint32_t articleId, uint32_t quantity);
    // Removes the entry when the amount taken is at least the entry.
    void decreaseArticleQuantity(uint32_t articleId, uint32_t quantity);
    void initArticleQuantities();
    void refreshArticleQuantitiess() { initArticleQuantities(); }
    uint32_t quantityForArticleId(uint32_t articleId) const override;
    using PositionList::quantityForIdent;
    uint32_t quantityForIdent(const ZDRIdent& ident) const override;
    uint32_t quantityForPosition(const Position& position) const;
    // An article aggregate: its article's quantity; a position aggregate: quantityForPosition of its
    // position; anything else 0.
    uint32_t quantityForAggregateObject(const AggregateObject& aggregate) const;
    uint32_t articleIdForPositionIdent(const ZDRIdentPtr& ident) const;
    const std::map<uint32_t, uint32_t>& articleQuantities() const { return articleQuantities_; }

    // ---- Total
    const std::optional<Decimal>& value() const { return value_; }
    // False while the value leaves out lines whose article or price could not be read: a lower bound, not the
    // total to show. A change of it is told to the value listeners like a new value.
    bool valueIsComplete() const { return valueIsComplete_; }
    void setValue(std::optional<Decimal> value);
    void valueDidChange(const BasketValue& value) override;
    // The lines of the value last delivered, each with the amount its row shows (in the currency of
    // valueCurrencyIndex), in basket order: what a bill of the basket is held against.
    const std::vector<BasketLineValue>& lineValues() const { return lineValues_; }
    // False while a total is being computed or waits to be delivered: the total shown may still be that of
    // the lines as they were (a driver waits for this before it reads the total).
    bool valueIsSettled() const { return !valueCalculator_ || valueCalculator_->isSettled(); }
    // Made on first use by the installed factory (the application's, with the shop's price rules), else over
    // the resource access's bulk loads with default rules.
    std::shared_ptr<BasketValueCalculator> valueCalculator();
    void setValueCalculator(std::shared_ptr<BasketValueCalculator> calculator);
    using ValueCalculatorFactory =
        std::function<std::shared_ptr<BasketValueCalculator>(std::weak_ptr<BasketValueDelegate> delegate)>;
    static void setValueCalculatorFactory(ValueCalculatorFactory factory);
    // The lines the calculator values: the article positions (article and quantity) in basket order.
    std::vector<BasketLine> valueLines() const;
    // The total with exactly two fraction digits in the application's locale; empty while there is none.
    std::string basketTotal() const;
    // The shop's currency, a space, and the total (AggregateUtil::formattedMoney); empty while there is none.
    std::string basketTotalWithCurrency(const std::string& currency) const;
    // The index of the user's currency the total is in (the one chosen when it was computed): a total and its
    // currency are shown together, never a new currency before the total in it has come.
    uint32_t valueCurrencyIndex() const { return valueCurrency_; }
    // The user chose another currency, or logged in or out as another account type (private prices may be
    // shown without the VAT company prices add, or the other way round): the total is computed again, and the
    // listeners hear of the new value even when its amount is the same.
    void currencyDidChange();

    // ---- Listeners
    [[nodiscard]] platform::Subscription addBasketPositionListener(const std::shared_ptr<BasketPositionListener>& l) { return basketPositionListeners_->addListener(l); }
    [[nodiscard]] platform::Subscription addBasketValueListener(const std::shared_ptr<BasketValueListener>& l) { return valueListeners_->addListener(l); }
    void notifyUpdated(const PositionPtr& position);
    void notifyAddedPosition(const PositionPtr& position) override;
    void notifyRemovedPosition(const PositionPtr& position) override;
    void notifyUpdatedPosition(const PositionPtr& position) override;

    // ---- Checkout: the SOAP form of every line that has one, in basket order.
    std::shared_ptr<webservice::types_Order> soapOrder() const;
    // After an order was placed: takes away the lines an order carries (those soapOrder sends). Lines it
    // cannot carry (a configured set of parts) were not ordered and stay, in memory and in the store. Without
    // such lines every line held goes (a stored line the basket could not read stays stored); while the stored
    // lines are being read, this is emptyList.
    void emptyOrderedLines();
    // The same for the order as it was sent, made from the basket when the checkout began: only what that
    // order carried goes. A line put in while the checkout ran (an article another program handed over and
    // the user added from its detail, or more of one) was not ordered: it stays, a line raised keeping what the
    // order did not carry.
    // While the stored lines are being read or a change is being made, this is emptyOrderedLines().
    void emptyOrderedLines(const webservice::types_Order& sent);

private:
    Basket(std::shared_ptr<ResourceManagerBinding> binding, AccessSource access);
    // The reload asked for during the batch just ended, if any.
    void reloadAfterBatchIfAsked();
    // A store of the basket lost records: every line in memory is written again (at the batch's end in one).
    void storeLost();
    void writeBackAfterBatchIfAsked();

    using ChangedPositions = ZDROrderedDictionary<ZDRIdentPtr, uint32_t, ZDRIdentHash, ZDRIdentEqual>;
    struct StoredQuantities;
    // One queued store change: the line's record as it was when asked for (none: delete the stored record).
    // With `addStored` the quantity the load found stored under the ident is added before writing (a line
    // added while the stored ones were read).
    struct LineWrite {
        ZDRIdentPtr ident;
        std::shared_ptr<Position> record;
        bool addStored = false;
        uint32_t articleId = 0;  // for naming it when it stays unsaved; 0 unknown
    };
    // A line whose last write (or deletion) the store refused.
    struct UnsavedLine {
        ZDRIdentPtr key;
        bool deletion = false;
        uint32_t articleId = 0;
    };
    std::shared_ptr<ResourceAccess> access() const;
    void computeTotal();
    // Notes the failure, logs it and tells the listeners; the lines in memory stay.
    void storeFailed(const platform::ErrorPtr& error);
    // `retry`: the writes of marked changes, whose success does not start another retry.
    void queueWrites(std::vector<LineWrite> writes, bool retry = false);
    void queueEmptying(bool retry);
    // Every line held goes, each deleted by its key (what an order carried, when it carried all).
    void emptyHeldLines();
    void writesAnswered(uint64_t call, const std::vector<UnsavedLine>& sent, const platform::ErrorPtr& error, bool retry);
    void emptyingAnswered(uint64_t call, const platform::ErrorPtr& error, bool retry);
    void storeTook(bool retry);
    bool isWholeInMemory(const ZDRIdentPtr& ident) const;
    platform::ErrorPtr unsavedError(const platform::ErrorPtr& reason) const;
    LineWrite writeOf(const PositionPtr& line) const;
    LineWrite deletionOf(const ZDRIdentPtr& ident, uint32_t articleId = 0);
    // Announces every line but the kept ones with quantity 0 and lets it go; answers copies of them as they were.
    std::vector<PositionPtr> letLinesGo(const std::vector<ZDRIdentPtr>& kept = {});
    void storedLinesCame(uint64_t load, std::optional<std::vector<PositionPtr>> stored);
    void mergeStoredLines(std::vector<PositionPtr> stored);
    void adjustArticleQuantity(const PositionPtr& line, uint32_t before, uint32_t after);

    std::shared_ptr<ResourceManagerBinding> binding_;
    AccessSource access_;
    std::optional<Decimal> value_;
    std::map<uint32_t, uint32_t> articleQuantities_;
    ChangedPositions changedPositions_;
    std::shared_ptr<BasketValueCalculator> valueCalculator_;
    bool valueIsComplete_ = true;
    std::vector<BasketLineValue> lineValues_;
    platform::ErrorPtr lastStoreError_;
    // The load out (numbered, so that only the latest one's answer counts) and what changed while it is out.
    bool loading_ = false;
    uint64_t load_ = 0;
    std::shared_ptr<StoredQuantities> storedQuantities_;
    bool emptiedWhileLoading_ = false;
    std::vector<ZDRIdentPtr> removedWhileLoading_;
    // Marked lines that stayed in memory through the load: what memory holds wins, nothing is added to it.
    std::vector<ZDRIdentPtr> keptWhileLoading_;
    // What the store refused (in the order refused) and the latest store call out per line and for an emptying
    // (numbered from the same count: an answer counts only while no later call of the same line is out).
    RefusedWrites<ZDRIdentPtr, UnsavedLine, ZDRIdentHash, ZDRIdentEqual> marks_;
    bool unsavedEmptying_ = false;
    uint64_t emptyingOut_ = 0;
    // An answer that came during a batch waits for its end, so that a cancelled batch restores what it saw.
    std::optional<std::vector<PositionPtr>> heldStoredLines_;
    // A reload asked for during a batch (a sync ended while the basket is edited), run once the batch ends.
    bool reloadAfterBatch_ = false;
    // A loss of the basket's store heard during a batch, written back at its end; the watch of the losses.
    bool writeBackAfterBatch_ = false;
    // The lines a load let go, as they were (all written before it), and whether a loss of the store was heard
    // while it was out: then those the store no longer holds come back from these, and all is written again.
    std::vector<PositionPtr> letGo_;
    bool lostWhileLoading_ = false;
    uint64_t watchingLosses_ = 0;
    std::vector<std::function<void()>> afterLoad_;
    std::unique_ptr<ZDRListeners<BasketPositionListener>> basketPositionListeners_;
    std::unique_ptr<ZDRListeners<BasketValueListener>> valueListeners_;
    // The local user is listened to for its currency and account type; the subscription follows the user the
    // services give.
    void followUser();
    uint32_t currentCurrencyIndex() const;
    std::weak_ptr<User> followedUser_;
    platform::Subscription userSubscription_;
    // A finished sync may have changed or taken out the lines' articles and prices, and another default
    // warehouse of the user chooses other prices per warehouse: the total is computed again from what holds
    // now. Installed with the first total.
    void followSyncs();
    platform::Subscription syncSubscription_, warehouseSubscription_;
    uint32_t calculatingCurrency_ = 0, valueCurrency_ = 0;
    bool announceNextValue_ = false;
};

using BasketPtr = std::shared_ptr<Basket>;
