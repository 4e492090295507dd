#include "model/Basket.h"
#include <utility>
#include "model/AggregateUtil.h"
#include "model/AggregateServices.h"
#include "model/ModelServices.h"
#include "model/User.h"
#include "model/ResourceAccess.h"
#include "model/BulkRecordSource.h"
#include "platform/Exception.h"
#include "platform/Locale.h"
#include "platform/Log.h"
#include "webservice/TypesSchema.h"
#include "platform/Mutex.h"

namespace {
constexpr const char* kBasketName = "Basket";

platform::ErrorPtr noResourceAccess() {
    return platform::makeError("ZDRStorageError", 100100, "The basket has no resource access to store through.");
}

platform::Mutex& factoryMutex() {
    static platform::Mutex m;
    return m;
}
Basket::ValueCalculatorFactory& factorySlot() {
    static Basket::ValueCalculatorFactory f;
    return f;
}
}  // namespace

std::shared_ptr<Basket> Basket::make(std::shared_ptr<ResourceManagerBinding> binding, AccessSource access) {
    std::shared_ptr<Basket> basket(new Basket(std::move(binding), std::move(access)));
    basket->reload();
    return basket;
}

Basket::Basket(std::shared_ptr<ResourceManagerBinding> binding, AccessSource access)
    : MutablePositionList(std::string(kBasketName)),
      binding_(std::move(binding)),
      access_(std::move(access)),
      basketPositionListeners_(std::make_unique<ZDRListeners<BasketPositionListener>>()),
      valueListeners_(std::make_unique<ZDRListeners<BasketValueListener>>()) {}

Basket::~Basket() {
    // A late report of the calculator reaches nobody.
    if (valueCalculator_) valueCalculator_->setDelegate({});
}

void Basket::writeToWriter(ZDRWriter&) const {
    throw platform::Exception(platform::kInvalidArgumentException,
                              "-[Basket writeToWriter:]: unrecognized selector sent to instance");
}

std::shared_ptr<ResourceAccess> Basket::access() const {
    if (access_) return access_();
    auto services = ModelServices::shared();
    return services ? services->ra() : nullptr;
}

// ---- Loading

void Basket::reloadWithNotification(bool notify) {
    (void)notify;  // both forms do the same
    articleQuantities_.clear();
    for (const auto& line : positions_) {
        line->setNumber(0);
        notifyUpdated(line);
    }
    std::vector<PositionPtr> loaded;
    if (auto ra = access()) {
        if (auto stored = ra->loadAllBasketPositionsSynchronouslyWithResourceManager(binding_ ? binding_->manager() : nullptr))
            for (auto& line : *stored)
                if (line && line->ident()) loaded.push_back(std::move(line));
    }
    positions_ = std::move(loaded);
    initArticleQuantities();
    setRebuildIndexForIdLookup();
    for (const auto& line : positions_) notifyUpdated(line);
    notifyPositionListenersChanged();
    clearChangedPositions();
    computeTotal();
}

void Basket::emptyList() {
    platform::ErrorPtr error;
    auto ra = access();
    bool deleted = ra && ra->deleteAllBasketPositionsSynchronouslyWithResourceManager(
                             binding_ ? binding_->manager() : nullptr, &error);
    reloadWithNotification(false);
    if (!deleted) {
        storeFailed(error ? error : noResourceAccess());
        return;
    }
    notifyListListeners(true);
}

void Basket::storeFailed(const platform::ErrorPtr& error) {
    lastStoreError_ = error;
    SC_LOG_WNG("The basket could not store a change; it shows what is stored: " +
               (error ? error->description() : std::string("no error")));
    if (!reloadingAfterFailure_) {
        reloadingAfterFailure_ = true;
        reloadWithNotification(true);
        reloadingAfterFailure_ = false;
    }
    basketPositionListeners_->notifyListeners([&](BasketPositionListener& l) { l.basketStoreFailed(error, *this); });
}

// ---- Changes

void Basket::adjustArticleQuantity(const PositionPtr& line, uint32_t before, uint32_t after) {
    auto articleId = line ? line->positionArticleId() : std::nullopt;
    if (!articleId) return;
    if (after > before) increaseArticleQuantity(*articleId, after - before);
    else if (before > after) decreaseArticleQuantity(*articleId, before - after);
}

void Basket::increasePositionQuantityWithPosition(const PositionPtr& position) {
    if (!position || position->number() == 0) return;
    uint32_t before = quantityForIdent(position->ident());
    MutablePositionList::increasePositionQuantityWithPosition(position);
    auto line = positionForIdent(position->ident());
    // What the line really gained after its limit, not what was asked for.
    adjustArticleQuantity(line ? line : position, before, line ? line->number() : before);
    if (line) savePosition(line);
}

void Basket::updatePositionQuantityWithPosition(const PositionPtr& position) {
    if (!position) return;
    if (position->number() == 0) {
        // The removal takes the line's quantity from the article quantities and deletes the stored line.
        MutablePositionList::updatePositionQuantityWithPosition(position);
        return;
    }
    uint32_t before = quantityForIdent(position->ident());
    MutablePositionList::updatePositionQuantityWithPosition(position);
    auto line = positionForIdent(position->ident());
    if (!line) return;
    adjustArticleQuantity(line, before, line->number());
    savePosition(line);
}

void Basket::removeObjectFromPositionsAtIndex(uint32_t index) {
    const PositionPtr line = objectInPositionsAtIndex(index);
    adjustArticleQuantity(line, line->number(), 0);
    MutablePositionList::removeObjectFromPositionsAtIndex(index);
    deletePosition(line);
}

bool Basket::savePosition(const PositionPtr& position) {
    if (!position || !position->ident()) return false;
    if (isMutating()) {
        changedPositions_.setObject(position->number(), position->ident());
        return true;
    }
    auto line = positionForIdent(position->ident());
    if (!line) return false;
    bool stored = storeLines({line});
    if (stored) computeTotal();
    return stored;
}

bool Basket::deletePosition(const PositionPtr& position) {
    if (!position || !position->ident()) return false;
    if (isMutating()) {
        changedPositions_.setObject(0, position->ident());
        return true;
    }
    platform::ErrorPtr error;
    auto ra = access();
    if (!ra || !ra->deleteBasketPositionSynchronouslyWithId(position->ident(), binding_ ? binding_->manager() : nullptr,
                                                            &error)) {
        storeFailed(error ? error : noResourceAccess());
        return false;
    }
    computeTotal();
    return true;
}

bool Basket::storeLines(const std::vector<PositionPtr>& lines) {
    if (lines.empty()) return true;
    platform::ErrorPtr error;
    auto ra = access();
    auto manager = binding_ ? binding_->manager() : nullptr;
    bool stored = false;
    if (ra && lines.size() == 1) {
        stored = ra->storeBasketPositionSynchronouslyWithId(lines[0]->ident(), *lines[0], manager, &error);
    } else if (ra) {
        std::vector<std::pair<ZDRIdentPtr, std::shared_ptr<Position>>> bulk;
        bulk.reserve(lines.size());
        for (const auto& line : lines) bulk.emplace_back(line->ident(), line);
        stored = ra->storeBasketPositionsSynchronously(bulk, manager, &error);
    }
    if (!stored) storeFailed(error ? error : noResourceAccess());
    return stored;
}

void Basket::endMutating() {
    MutablePositionList::endMutating();
    std::vector<PositionPtr> toStore;
    bool ok = true;
    auto changed = std::exchange(changedPositions_, ChangedPositions());
    changed.forEach([&](const ZDRIdentPtr& ident, uint32_t quantity) {
        if (!ok) return;
        if (quantity != 0) {
            if (auto line = positionForIdent(ident)) toStore.push_back(line);
            return;
        }
        platform::ErrorPtr error;
        auto ra = access();
        if (!ra || !ra->deleteBasketPositionSynchronouslyWithId(ident, binding_ ? binding_->manager() : nullptr, &error)) {
            ok = false;
            storeFailed(error ? error : noResourceAccess());
        }
    });
    if (ok) ok = storeLines(toStore);
    if (ok) computeTotal();
}

void Basket::cancelMutating() {
    // The list puts back the lines of the snapshot (through updatePositionQuantityWithPosition, which writes
    // at once, the batch being closed by then). Lines changed in the batch that the snapshot does not bring
    // back stay as they are in memory: they are written now, so that memory and store agree.
    MutablePositionList::cancelMutating();
    refreshArticleQuantitiess();
    auto changed = std::exchange(changedPositions_, ChangedPositions());
    std::vector<PositionPtr> toStore;
    changed.forEach([&](const ZDRIdentPtr& ident, uint32_t) {
        if (auto line = positionForIdent(ident)) toStore.push_back(line);
    });
    if (storeLines(toStore)) computeTotal();
}

// ---- Quantities per article

void Basket::increaseArticleQuantity(uint32_t articleId, uint32_t quantity) {
    uint32_t& entry = articleQuantities_[articleId];
    entry = uint64_t(entry) + quantity > UINT32_MAX ? UINT32_MAX : entry + quantity;
}

void Basket::decreaseArticleQuantity(uint32_t articleId, uint32_t quantity) {
    auto it = articleQuantities_.find(articleId);
    if (it == articleQuantities_.end()) return;
    if (quantity >= it->second) articleQuantities_.erase(it);
    else it->second -= quantity;
}

void Basket::initArticleQuantities() {
    articleQuantities_.clear();
    for (const auto& line : positions_)
        if (auto id = line->positionArticleId()) increaseArticleQuantity(*id, line->number());
}

uint32_t Basket::quantityForArticleId(uint32_t articleId) const {
    auto it = articleQuantities_.find(articleId);
    return it == articleQuantities_.end() ? 0 : it->second;
}

uint32_t Basket::quantityForIdent(const ZDRIdent& ident) const {
    return PositionList::quantityForIdent(ident.shared_from_this());
}

uint32_t Basket::quantityForPosition(const Position& position) const {
    auto id = position.positionArticleId();
    return id ? quantityForArticleId(*id) : 0;
}

uint32_t Basket::articleIdForPositionIdent(const ZDRIdentPtr& ident) const {
    auto line = positionForIdent(ident);
    return line ? line->positionArticleId().value_or(0) : 0;
}

// ---- Total

void Basket::setValue(std::optional<Decimal> value) {
    bool announce = std::exchange(announceNextValue_, false);
    if (!announce && value.has_value() == value_.has_value() && (!value || *value == *value_)) return;
    value_ = value;
    valueListeners_->notifyListeners([&](BasketValueListener& l) { l.updatedBasketValue(value, *this); });
}

void Basket::valueDidChange(const BasketValue& value) {
    valueIsComplete_ = value.isComplete();
    // Older calculations never deliver, so the value is in the currency of the latest one.
    if (valueCurrency_ != calculatingCurrency_) announceNextValue_ = true;
    valueCurrency_ = calculatingCurrency_;
    setValue(value.total);
}

namespace {
// Forwards the local user's currency changes to the basket (held weakly).
class BasketCurrencyFollower : public UserListener {
public:
    explicit BasketCurrencyFollower(std::weak_ptr<Basket> basket) : basket_(std::move(basket)) {}
    void updatedPriceVisibility(bool) override {}
    void userDidChange(const std::string& key) override {
        if (key != "currencyIndex") return;
        if (auto basket = basket_.lock()) basket->currencyDidChange();
    }

private:
    std::weak_ptr<Basket> basket_;
};
}  // namespace

uint32_t Basket::currentCurrencyIndex() const {
    auto user = aggregates::localUser();
    return user ? user->currencyIndex() : 0;
}

void Basket::followUser() {
    auto user = aggregates::localUser();
    if (!user) return;
    if (followedUser_.lock() == user) return;
    followedUser_ = user;
    auto self = std::static_pointer_cast<Basket>(shared_from_this());
    auto follower = std::make_shared<BasketCurrencyFollower>(self);
    auto registration = std::make_shared<platform::Subscription>(user->addUserListener(follower));
    // The user's list holds its listeners weakly: the handle keeps this one alive until it ends.
    userSubscription_ = platform::Subscription([registration, follower] { registration->reset(); });
}

void Basket::currencyDidChange() {
    announceNextValue_ = true;
    computeTotal();
}

void Basket::setValueCalculatorFactory(ValueCalculatorFactory factory) {
    platform::MutexLock lock(factoryMutex());
    factorySlot() = std::move(factory);
}

std::shared_ptr<BasketValueCalculator> Basket::valueCalculator() {
    if (!valueCalculator_) {
        ValueCalculatorFactory factory;
        {
            platform::MutexLock lock(factoryMutex());
            factory = factorySlot();
        }
        std::weak_ptr<BasketValueDelegate> self = std::static_pointer_cast<BasketValueDelegate>(shared_from_this());
        if (factory) {
            valueCalculator_ = factory(self);
        } else if (auto ra = access()) {
            valueCalculator_ = BasketValueCalculator::make(self, BulkRecordSource::over(ra), {});
        }
    }
    return valueCalculator_;
}

void Basket::setValueCalculator(std::shared_ptr<BasketValueCalculator> calculator) {
    if (valueCalculator_) valueCalculator_->setDelegate({});
    valueCalculator_ = std::move(calculator);
    if (valueCalculator_)
        valueCalculator_->setDelegate(std::static_pointer_cast<BasketValueDelegate>(shared_from_this()));
}

std::vector<BasketLine> Basket::valueLines() const {
    std::vector<BasketLine> lines;
    for (const auto& line : positions_)
        if (auto id = line->positionArticleId()) lines.push_back(BasketLine{*id, line->number()});
    return lines;
}

void Basket::computeTotal() {
    followUser();
    calculatingCurrency_ = currentCurrencyIndex();
    if (auto calculator = valueCalculator()) calculator->valueForLines(valueLines());
}

std::string Basket::basketTotal() const {
    if (!value_) return {};
    // Rounded as the lines are (halves away from zero), so a one-line basket shows its line's amount; the
    // formatter's own rounding (halves to even) never gets a third digit.
    return AggregateUtil::formattedAmount(*value_);
}

// ---- Listeners

void Basket::notifyUpdated(const PositionPtr& position) {
    basketPositionListeners_->notifyListeners([&](BasketPositionListener& l) { l.updatedBasketPosition(position, *this); });
}

void Basket::notifyAddedPosition(const PositionPtr& position) {
    MutablePositionList::notifyAddedPosition(position);
    notifyUpdated(position);
}

void Basket::notifyRemovedPosition(const PositionPtr& position) {
    MutablePositionList::notifyRemovedPosition(position);
    notifyUpdated(position);
}

void Basket::notifyUpdatedPosition(const PositionPtr& position) {
    MutablePositionList::notifyUpdatedPosition(position);
    notifyUpdated(position);
}

// ---- Checkout

std::shared_ptr<webservice::types_Order> Basket::soapOrder() const {
    auto order = std::make_shared<webservice::types_Order>();
    for (const auto& line : positions_) {
        std::shared_ptr<webservice::types_Position> soap;
        try {
            soap = line->soapPosition();
        } catch (const platform::Exception&) {
            continue;  // list positions have no SOAP form
        }
        order->addPosition(std::move(soap));
    }
    return order;
}
