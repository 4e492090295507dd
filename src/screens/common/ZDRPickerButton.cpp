/*
 * Turns stock, basket quantity and login state into a button's picture and title. Listener calls
 * and aggregate changes lead to refresh, which picks the thread and the moment; refreshOnMain then
 * computes, draws and tells the delegate, in that order. The lock covers the aggregate and the
 * delegate pointer, so the drawing code takes its own copy of each through aggregateObject and
 * delegate. A button needs a shared owner before subscribe runs, because that calls
 * shared_from_this.
 */
#include "screens/common/ZDRPickerButton.h"
#include "model/AggregateObject.h"
#include "model/ModelServices.h"
#include "model/RStock.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "screens/common/ListCellAggregate.h"
#include "platform/Mutex.h"

using namespace platform;

namespace {
// Compares the low 16 bits only; the bits above them have no say.
bool noStockValue(int32_t value) { return (value & 0xFFFF) == RStock::kNoValue; }
}  // namespace

std::shared_ptr<ZDRPickerButton> ZDRPickerButton::make(const CGRect& frame, std::weak_ptr<ModelServices> store) {
    std::shared_ptr<ZDRPickerButton> button(new ZDRPickerButton(frame));
    button->subscribe(std::move(store));
    return button;
}

ZDRPickerButton::ZDRPickerButton(const CGRect& frame) : UIButton(frame) {
    setTitleEdgeInsets(UIEdgeInsetsMake(0, 1, 0, 0));
}

ZDRPickerButton::~ZDRPickerButton() = default;

void ZDRPickerButton::subscribe(std::weak_ptr<ModelServices> store) {
    store_ = std::move(store);
    // Whichever of basket and user is missing at this moment gets no registration; nothing here
    // tries again later.
    auto services = this->store();
    auto self = std::static_pointer_cast<ZDRPickerButton>(shared_from_this());
    if (auto basket = services ? services->basket() : nullptr) {
        subscriptions_.push_back(basket->addPositionListListener(self));
        subscriptions_.push_back(basket->addBasketPositionListener(self));
    }
    if (auto user = services ? services->rUser() : nullptr) subscriptions_.push_back(user->addUserLoginStateListener(self));
}

void ZDRPickerButton::setAggregateObject(const std::shared_ptr<AggregateObject>& aggregate) {
    {
        platform::MutexLock guard(mutex_);
        // The same aggregate again keeps its registration and causes no refresh.
        if (aggregate == aggregate_) return;
        stockSubscription_.reset();
        aggregate_ = aggregate;
        if (aggregate_)
            stockSubscription_ =
                aggregate_->addStockListener(std::static_pointer_cast<ZDRPickerButton>(shared_from_this()));
    }
    // Runs after the lock is released, so drawing and the delegate's callback are not held under
    // it.
    if (aggregate) updateBasketLabel();
}

std::shared_ptr<AggregateObject> ZDRPickerButton::aggregateObject() const {
    platform::MutexLock guard(mutex_);
    return aggregate_;
}

void ZDRPickerButton::setDelegate(const std::weak_ptr<ZDRPickerButtonDelegate>& delegate) {
    platform::MutexLock guard(mutex_);
    delegate_ = delegate;
}

std::shared_ptr<ZDRPickerButtonDelegate> ZDRPickerButton::delegate() const {
    platform::MutexLock guard(mutex_);
    return delegate_.lock();
}

RecordPtr<RStock> ZDRPickerButton::stock() {
    auto aggregate = aggregateObject();
    return aggregate ? listcell::stock(*aggregate) : nullptr;
}

uint32_t ZDRPickerButton::basketQuantity() {
    auto aggregate = aggregateObject();
    return aggregate ? listcell::quantityInBasket(*aggregate) : 0;
}

uint32_t ZDRPickerButton::totalBasketQuantity() { return basketQuantity(); }

UIImagePtr ZDRPickerButton::iconForStock(const RStock* stock, int32_t warehouse, uint32_t quantity) {
    // An empty optional means not asked yet; an empty map counts as an answer and is kept.
    if (!iconLookup_) {
        auto lookupDelegate = delegate();
        if (!lookupDelegate) return nullptr;  // asked again once there is a delegate
        iconLookup_ = lookupDelegate->iconLookupForPickerButton(*this);
    }
    // A record with a negative warehouse index counts as having no value, while a missing record
    // counts as 0.
    int32_t value = stock && warehouse >= 0 ? stock->stockAtIndex(uint32_t(warehouse)) : stock ? RStock::kNoValue : 0;
    // Widened to 64 bits so that a signed stock and an unsigned quantity compare by value: as
    // uint32_t, -1 would become 4294967295 and pass for ample stock.
    int64_t wanted = quantity;
    const char* key;
    // The marker is tested first because it is no amount to compare. With a known stock of 3, a
    // quantity of 5 gives iconCartBOutOfStock and a quantity of 3 gives iconCartBAvailable.
    if (noStockValue(value)) key = "iconCartUnavailable";
    else if (quantity >= 1) key = !stock ? "iconCartBOutOfStock" : value >= wanted ? "iconCartBAvailable" : "iconCartBOutOfStock";
    else key = !stock || value >= wanted ? "iconCartAvailable" : "iconCartOutOfStock";
    auto found = iconLookup_->find(key);
    return found == iconLookup_->end() ? nullptr : found->second;
}

void ZDRPickerButton::updateBasketLabel() { refresh(false); }

void ZDRPickerButton::refresh(bool nextTurn) {
    if (!aggregateObject()) return;
    if (RunLoop::isMainThread() && !nextTurn) {
        refreshOnMain();
        return;
    }
    std::weak_ptr<ZDRPickerButton> weak = std::static_pointer_cast<ZDRPickerButton>(shared_from_this());
    MainLoop::post(weak, [](auto& self) { self.refreshOnMain(); });
}

void ZDRPickerButton::refreshOnMain() {
    SC_ASSERT_MAIN_THREAD();
    // Tested again, since a posted refresh may run after the aggregate was taken away.
    if (!aggregateObject()) return;
    computeState();
    drawBasketLabel();
    if (auto changed = delegate()) changed->valueDidChangeOnPickerButton(*this);
}

void ZDRPickerButton::drawBasketLabel() {
    SC_ASSERT_MAIN_THREAD();
    auto services = store();
    auto user = services ? services->rUser() : nullptr;
    auto record = stock();
    uint32_t quantity = basketQuantity();
    int32_t warehouse = user ? user->preferredWarehouseIndex() : 0;
    auto picture = iconForStock(record.get(), warehouse, totalBasketQuantity());
    setBackgroundImage(picture, UIControlStateNormal);
    setBackgroundImage(picture, UIControlStateHighlighted);
    bool hidden = quantity == 0 || (record && record->isLocked() && hideQuantityWhenLocked());
    setTitle(hidden ? std::string() : std::to_string(quantity), UIControlStateNormal);
}

void ZDRPickerButton::updatedBasketPosition(const PositionPtr& position, Basket& basket) {
    auto aggregate = aggregateObject();
    if (!aggregate || !position) return;
    const ZDRIdentPtr& mine = aggregate->ident();
    if (position->ident() && mine && position->ident()->isEqual(*mine)) {
        refresh(true);
        return;
    }
    uint32_t own = listcell::articleId(*aggregate);
    if (own == 0) return;
    // An article id of 0 means unknown, and an unknown line refreshes in case it is ours. With own
    // at 17, a line of article 17 or 0 refreshes and one of 23 does not.
    uint32_t other = position->ident() ? basket.articleIdForPositionIdent(position->ident()) : 0;
    if (other == 0 || other == own) refresh(true);
}

void ZDRPickerButton::clearedPositionList(MutablePositionList&) {
    if (!titleLabel()->isHidden()) refresh(true);
}

void ZDRPickerButton::changedPositionList(MutablePositionList&) {
    if (!titleLabel()->isHidden()) refresh(true);
}

void ZDRPickerButton::userLoginStateChanged(bool) { updateBasketLabel(); }

void ZDRPickerButton::updatedStock(const RecordPtr<RStock>&, AggregateObject& aggregate) {
    // Compared by address, so a late call from an aggregate the button has since left is ignored.
    if (&aggregate == aggregateObject().get()) updateBasketLabel();
}
