#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "model/AggregateListeners.h"
#include "model/Basket.h"
#include "model/MutablePositionList.h"
#include "model/RUser.h"
#include "platform/ui/UIButton.h"
#include "platform/Mutex.h"

class ModelServices;

class AggregateObject;
class ZDRPickerButton;

// Supplies the generic button's pictures (asked once, then kept) and hears of every refresh.
class ZDRPickerButtonDelegate {
public:
    virtual ~ZDRPickerButtonDelegate() = default;
    // Pictures by the keys "iconCartUnavailable", "iconCartAvailable", "iconCartOutOfStock",
    // "iconCartBAvailable", "iconCartBOutOfStock".
    virtual std::map<std::string, platform::UIImagePtr> iconLookupForPickerButton(ZDRPickerButton& button) = 0;
    virtual void valueDidChangeOnPickerButton(ZDRPickerButton& button) { (void)button; }
};

// The small square basket button at the right edge of an article row: its picture tells whether the article
// can be ordered from stock and whether it is already in the basket, its title the quantity. It only shows
// state: the owning cell adds its own target for the tap.
//
// It keeps itself current by listening to the basket (positions and the list as a whole), to its article's
// stock and to the login state. Those calls may come on any thread; everything the button shows, the
// quantities and the picture it derives from them included, is computed and set on the main thread, when the
// refresh runs there (posted without waiting from elsewhere). So the drawing never reads a state that another
// thread is half way through writing.
//
// Made by make() (the registrations need the button's shared pointer); the listener lists hold it weakly, so
// going away unregisters it. Views and state: main thread; setAggregateObject is serialised by the button's
// lock; the delegate is held weakly.
class ZDRPickerButton : public platform::UIButton,
                        public BasketPositionListener,
                        public PositionListListener,
                        public UserLoginStateListener,
                        public StockListener {
public:
    // store: the application's store services (the basket and the remote user it listens to and shows), handed
    // in by the cell or screen that makes the button and held weakly; none shows the article as not in any
    // basket.
    static std::shared_ptr<ZDRPickerButton> make(const platform::CGRect& frame, std::weak_ptr<ModelServices> store = {});
    ~ZDRPickerButton() override;

    // A different aggregate moves the stock registration to it and refreshes (nothing for none).
    void setAggregateObject(const std::shared_ptr<AggregateObject>& aggregate);
    std::shared_ptr<AggregateObject> aggregateObject() const;
    void setDelegate(const std::weak_ptr<ZDRPickerButtonDelegate>& delegate);
    std::shared_ptr<ZDRPickerButtonDelegate> delegate() const;

    // The aggregate's stock record, when it has one.
    RecordPtr<RStock> stock();
    // The quantity shown in the title; the picture's quantity.
    virtual uint32_t basketQuantity();
    virtual uint32_t totalBasketQuantity();
    virtual bool hideQuantityWhenLocked() const { return false; }
    // The picture for the stock at the warehouse index and the quantity: the delegate's by the key of the
    // first matching row (unavailable, in basket with or without enough stock, not in basket likewise).
    virtual platform::UIImagePtr iconForStock(const RStock* stock, int32_t warehouse, uint32_t quantity);

    // Refreshes picture and title: now on the main thread, else posted there. Nothing without an aggregate.
    void updateBasketLabel();

    // BasketPositionListener: a change of this position, or of a line of the same article (or of a line
    // the basket cannot name the article of). Basket events refresh on the next turn of the main loop.
    void updatedBasketPosition(const PositionPtr& position, Basket& basket) override;
    // PositionListListener: while a title shows.
    void clearedPositionList(MutablePositionList& list) override;
    void changedPositionList(MutablePositionList& list) override;
    void userLoginStateChanged(bool loggedIn) override;
    void updatedStock(const RecordPtr<RStock>& stock, AggregateObject& aggregate) override;

    std::string className() const override { return "ZDRPickerButton"; }

protected:
    explicit ZDRPickerButton(const platform::CGRect& frame);
    // Keeps the store services and joins their basket's and login state's listeners; called once by the make
    // functions.
    void subscribe(std::weak_ptr<ModelServices> store);
    // The store services handed in; none once they are gone.
    std::shared_ptr<ModelServices> store() const { return store_.lock(); }
    // Brings the derived state up to date before the drawing; main thread. Nothing in the generic button.
    virtual void computeState() {}
    // Sets picture and title from the current state; main thread.
    void drawBasketLabel();

private:
    // The basket tells its listeners in the middle of a change, before its per-article counts follow: a
    // refresh for a basket event runs on the next turn of the main loop (nextTurn), when the change is whole.
    void refresh(bool nextTurn);
    void refreshOnMain();

    mutable platform::RecursiveMutex mutex_;
    std::shared_ptr<AggregateObject> aggregate_ SC_GUARDED_BY(mutex_);
    platform::Subscription stockSubscription_;            // to aggregate_
    std::vector<platform::Subscription> subscriptions_;  // the basket's and the user's lists
    std::weak_ptr<ZDRPickerButtonDelegate> delegate_;
    std::weak_ptr<ModelServices> store_;
    std::optional<std::map<std::string, platform::UIImagePtr>> iconLookup_;  // main thread only
};
