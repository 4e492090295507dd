/*
 * Brings together one article's records, held in slots, and derives from them the values screens
 * show. The factories decide which slots are filled from records at hand and which start a load;
 * the detail, packaging and images wait until they are asked for. Most derived values only peek at
 * held records and fall back to a default, while the record getters, name() and deliveryState() go
 * through object() and so may start a load. The cart icon key is worked out from stock, basket,
 * user and shop configuration, then kept until the refresh flag asks for another look. Settings
 * common to all articles sit behind a mutex.
 */
#include "model/AggregateArticle.h"
#include "platform/Mutex.h"
#include <mutex>
#include "config/ZDRShopConfig.h"
#include "model/AggregateServices.h"
#include "model/AggregateUtil.h"
#include "model/BasketQuantities.h"
#include "model/ModelServices.h"
#include "model/RArticle.h"
#include "model/RArticleDetail.h"
#include "model/RDepartment.h"
#include "model/RImage.h"
#include "model/RPrice.h"
#include "model/RShop.h"
#include "model/RStock.h"
#include "model/RecordContext.h"
#include "model/ResourceIds.h"
#include "model/User.h"
#include "platform/Exception.h"
#include "model/AggregateMainThread.h"

using aggregates::shopConfig;

namespace {

// The class-wide settings, read from the shop configuration on first use.
struct ArticleSettings {
    bool greyIconsForAnonymousUsers = false;
    float imageWidth = 500.0f;
    float imageHeight = 500.0f;
};
platform::Mutex articleSettingsMutex;
std::optional<ArticleSettings> keptArticleSettings SC_GUARDED_BY(articleSettingsMutex);
// The count of shop configurations loaded when the kept settings were read: another configuration since (another
// shop, or the profile's replacing the fallback read at launch) has settings of its own.
uint64_t articleSettingsLoads SC_GUARDED_BY(articleSettingsMutex) = 0;
// Answers a copy, so callers use the values without holding the lock. The whole first read happens
// under the mutex, so two threads asking at once read the configuration once.
ArticleSettings articleSettings() {
    platform::MutexLock lock(articleSettingsMutex);
    // Taken before the configuration is read: if another one is loaded in between, the count kept
    // here is already behind and the next call reads again.
    uint64_t loads = config::ZDRShopConfig::loadCount();
    if (loads != articleSettingsLoads) {
        keptArticleSettings.reset();
        articleSettingsLoads = loads;
    }
    if (!keptArticleSettings) {
        ArticleSettings s;
        if (auto config = shopConfig()) {
            s.greyIconsForAnonymousUsers = config->getBoolean(config::kScopeShop, "greyIconsForAnonymousUsers");
            // `found` tells an absent entry from a configured zero; only an absent one leaves the
            // 500 default in place.
            bool found = false;
            float v = config->getFloat(config::kScopeShop, "imageArgWidth", &found);
            if (found) s.imageWidth = v;
            v = config->getFloat(config::kScopeShop, "imageArgHeight", &found);
            if (found) s.imageHeight = v;
        }
        // Kept even when there was no configuration: the defaults then hold until the load count
        // changes or resetClassSettings is called.
        keptArticleSettings = s;
    }
    return *keptArticleSettings;
}

// The text without blanks at either end; a text of blanks alone gives an empty one, which name()
// takes as having no name.
std::string trimmedName(const std::string& text) {
    const char* blanks = " \t\n\r\v\f";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

constexpr int16_t kStockNoValue = RStock::kNoValue;
constexpr int16_t kStockUnlimited = RStock::kUnlimited;

// More than the basket holds: an unlimited stock always is; a negative stock never is.
bool exceedsBasket(int64_t stock, uint32_t basket) { return stock == kStockUnlimited || stock > int64_t(basket); }

}  // namespace

// --- creation

AggregateArticle::AggregateArticle(uint32_t articleId)
    : AggregateObject(ZDRIdent32::make(articleId)), AggregateArticleRecords(static_cast<AggregateObject&>(*this)),
      articleId_(articleId) {}

// With an article record, only what is missing is loaded: given article and stock but no price,
// resetSmall(false, true) starts the price load alone. The article slot must be filled before that
// call, since resetSmall takes the packaging key from it.
std::shared_ptr<AggregateArticle> AggregateArticle::make(uint32_t articleId, RecordPtr<RArticle> article,
                                                         RecordPtr<RStock> stock, RecordPtr<RPrice> price) {
    auto aggregate = std::make_shared<AggregateArticle>(articleId);
    if (!article) {
        aggregate->reset();
        return aggregate;
    }
    aggregate->articleSlot_ = std::make_shared<AggregateSlot>(article);
    aggregate->amount_ = article->quantityStep();
    if (stock) aggregate->stockSlot_ = std::make_shared<AggregateSlot>(stock);
    if (price) {
        // As on arrival (setPrice): the price's derived flags are worked out afresh for this user.
        price->refresh();
        aggregate->priceSlot_ = std::make_shared<AggregateSlot>(price);
    }
    aggregate->resetSmall(!stock, !price);
    return aggregate;
}

std::shared_ptr<AggregateArticle> AggregateArticle::makeAwaitingRecords(uint32_t articleId) {
    auto aggregate = std::make_shared<AggregateArticle>(articleId);
    // The article, stock and price slots stay null here, so until they are handed over
    // isObjectNull() is true and status() is 0.
    aggregate->resetSmall(false, false);
    return aggregate;
}

void AggregateArticle::loadRecordsNotHanded(bool article, bool stock, bool price) {
    auto loadMissing = [this](bool missing, std::shared_ptr<AggregateSlot>& slot, uint32_t resourceId) {
        // A record that arrived in the meantime wins: its slot is neither replaced nor loaded
        // again.
        if (!missing || (slot && slot->peek())) return;
        slot = instanceVariableWithResourceId(resourceId, this);
        slot->object();
    };
    loadMissing(article, articleSlot_, kResourceArticle);
    loadMissing(stock, stockSlot_, kResourceStock);
    loadMissing(price, priceSlot_, kResourcePrice);
}

std::shared_ptr<AggregateArticle> AggregateArticle::makeWithIdent(const ZDRIdentPtr& ident) {
    // A null key, or one that is not a ZDRIdent32, gives article id 0.
    auto* key = dynamic_cast<const ZDRIdent32*>(ident.get());
    return make(key ? key->id32() : 0);
}

void AggregateArticle::reset() {
    articleSlot_ = instanceVariableWithResourceId(kResourceArticle, this);
    // Called for its effect only: object() starts the load, and its result is not needed yet.
    articleSlot_->object();
    resetSmall(true);
}

// The detail and packaging slots are made without calling object(), so they cost no load until
// someone reads them. A price or stock slot not asked for is left as it is, which is how make()
// keeps the records it was given.
void AggregateArticle::resetSmall(bool withStock, bool withPrice) {
    detailSlot_ = instanceVariableWithResourceId(kResourceArticleDetail, this);
    if (withPrice) {
        priceSlot_ = instanceVariableWithResourceId(kResourcePrice, this);
        priceSlot_->object();
    }
    if (withStock) {
        stockSlot_ = instanceVariableWithResourceId(kResourceStock, this);
        stockSlot_->object();
    }
    packagingSlot_ = instanceVariableWithResourceId(kResourcePackaging, this);
    // An article handed to make() is already held here, so packaging can be keyed at once;
    // otherwise packaging() does it on a later read.
    if (auto record = articleSlot_ ? articleSlot_->peekAs<RArticle>() : nullptr) keyPackaging(*record);
    cartIconRefresh_ = true;
}

// --- records

RecordPtr<RArticle> AggregateArticle::article() { return articleSlot_ ? articleSlot_->objectAs<RArticle>() : nullptr; }
RecordPtr<RArticleDetail> AggregateArticle::articleDetail() {
    return detailSlot_ ? detailSlot_->objectAs<RArticleDetail>() : nullptr;
}
RecordPtr<RPrice> AggregateArticle::price() { return priceSlot_ ? priceSlot_->objectAs<RPrice>() : nullptr; }
RecordPtr<RStock> AggregateArticle::stock() { return stockSlot_ ? stockSlot_->objectAs<RStock>() : nullptr; }

RecordPtr<RPackaging> AggregateArticle::packaging() {
    if (!packagingSlot_) return nullptr;
    // Keyed by the article's packaging id: until the article is there, nothing is asked for.
    if (!packagingKeyed_) {
        // Peeks, so asking for the packaging does not start a load of the article.
        if (auto record = articleSlot_ ? articleSlot_->peekAs<RArticle>() : nullptr) keyPackaging(*record);
        else return packagingSlot_->peekAs<RPackaging>();
    }
    return packagingSlot_->objectAs<RPackaging>();
}

int32_t AggregateArticle::status() const { return articleSlot_ ? articleSlot_->status() : 0; }
int32_t AggregateArticle::detailStatus() const { return detailSlot_ ? detailSlot_->status() : 0; }
bool AggregateArticle::isObjectNull() const { return !articleSlot_ || !articleSlot_->peek(); }

RecordPtr<RImage> AggregateArticle::icon() {
    // The aggregate holds the icon weakly, so one shown earlier may be gone. The caller must keep
    // the returned pointer for as long as it needs the icon.
    auto held = heldIcon();
    // Not yet arrived, or no one holds it any more: asked for (again; from the disk store once stored).
    if (!held && !iconLoading_) {
        // While no article record is held the loading flag stays clear, so a later read tries
        // again.
        if (auto record = articleSlot_ ? articleSlot_->peekAs<RArticle>() : nullptr) {
            // Stops further reads from sending the same request while one is under way;
            // iconLoadEnded clears it.
            iconLoading_ = true;
            if (auto iconId = record->iconId()) {
                auto receiver = receiverAs<IconReceiver>();
                AggregateLoads::shared()->load(kResourceIcon,
                                               ZDRIdent32WithArgs::make(*iconId, AggregateUtil::defaultIconArgs()),
                                               receiver);
            }
        }
    }
    return held;
}

// Takes two loads in turn: the detail, which lists the image ids, then the image itself. Early
// calls therefore answer null.
RecordPtr<RImage> AggregateArticle::image() {
    if (!image_ && !imageLoading_) {
        auto detail = articleDetail();  // the first ask starts the detail's load
        if (detail && listsImages(*detail)) {
            imageLoading_ = true;
            requestImage(*detail);
        }
    }
    return image_;
}

void AggregateArticle::requestImage(const RArticleDetail& detail) {
    // Only the first listed image is asked for; a detail without ids starts no load.
    auto ids = imageIdsOf(detail);
    if (ids.empty()) return;
    ArticleSettings s = articleSettings();
    AggregateLoads::shared()->load(
        kResourceImage, ZDRIdent32WithArgs::make(ids.front(), AggregateUtil::dictionaryForWidth(s.imageWidth, s.imageHeight)),
        receiverAs<ImageReceiver>());
}

namespace {
// The detail record's image ids, once the record class has a decoder that reads them.
template <class Detail>
std::vector<uint32_t> imageIdsIn(const Detail& detail) {
    // Decided at compile time. This has to be a template: only there is the branch not taken left
    // uncompiled, so a detail class without imageIds() still builds and gives an empty list.
    if constexpr (requires { detail.imageIds(); }) {
        return std::vector<uint32_t>(detail.imageIds().begin(), detail.imageIds().end());
    } else {
        (void)detail;
        return {};
    }
}
}  // namespace

std::vector<uint32_t> AggregateArticle::imageIdsOf(const RArticleDetail& detail) { return imageIdsIn(detail); }

// --- derived values

std::string AggregateArticle::name() {
    auto record = article();
    if (!record) return {};
    // The trimmed text serves the test only: a name of blanks gives way to the description, but
    // any other name is returned with its blanks.
    if (trimmedName(record->name()).empty()) return record->description();
    return record->name();
}

std::string AggregateArticle::deliveryState() {
    auto record = stock();
    // Without a stock record the id is 0, so the shop's first delivery state is answered. Ids are
    // indexes into the shop's list: with four states, 0 to 3 are found and 4 gives "UNKNOWN".
    uint32_t id = record ? record->deliveryStateId() : 0;
    auto shop = aggregates::currentShop();
    if (!shop || id >= shop->deliveryStates().size()) return "UNKNOWN";
    return shop->deliveryStates()[id].name().value_or("");
}

bool AggregateArticle::isLocked() const {
    auto record = stockSlot_ ? stockSlot_->peekAs<RStock>() : nullptr;
    // An article whose stock is not known yet counts as locked.
    return record ? record->isLocked() : true;
}

uint32_t AggregateArticle::quantityStep() const {
    auto record = articleSlot_ ? articleSlot_->peekAs<RArticle>() : nullptr;
    // A step of 1 while the article is not held leaves quantities unrounded.
    return record ? record->quantityStep() : 1;
}

uint32_t AggregateArticle::maximumPerOrder() const {
    auto record = articleSlot_ ? articleSlot_->peekAs<RArticle>() : nullptr;
    return record ? record->maximumPerOrder() : 255;
}

// A record value of 255 means the article sets no limit of its own, and the shop's setting
// applies. A record with 12 gives 12; one with 255 and a configured 40 gives 40; with nothing
// configured there is practically no limit. Until the article is held the answer is 255.
int32_t AggregateArticle::maxQuantity() const {
    auto record = articleSlot_ ? articleSlot_->peekAs<RArticle>() : nullptr;
    if (!record) return 255;
    if (record->maximumPerOrder() != 255) return record->maximumPerOrder();
    bool found = false;
    auto config = shopConfig();
    int32_t configured = config ? config->getInteger(config::kScopeShop, "maxNumberPerArticle", &found) : 0;
    return found ? configured : INT32_MAX;
}

// Only lowers the amount: 50 with a limit of 12 becomes 12, while 5 stays 5. Nothing is raised to
// a minimum or rounded to the quantity step.
void AggregateArticle::verifyAmountIndex() {
    int32_t limit = maxQuantity();
    if (amount_ > limit) amount_ = limit;
}

uint32_t AggregateArticle::quantityInBasket() const {
    auto basket = BasketQuantities::current();
    uint32_t quantity = basket ? basket->quantityForArticleId(articleId_) : 0;
    // With an invisible quantity step the basket is counted in steps, rounded up: 7 pieces at a
    // step of 3 give (7 + 2) / 3 = 3. The sum is made in 64 bits so that it cannot overflow, and a
    // step of 0 would divide by zero.
    if (!invisibleQtyStep()) return quantity;
    uint32_t step = quantityStep();
    if (step == 0) return quantity;
    return uint32_t((uint64_t(quantity) + step - 1) / step);
}

// --- cart icon

const char* AggregateArticle::cartIconDecision(const CartIconInputs& in) {
    // The order of the tests is the precedence: a missing record goes before a lock, and a lock
    // before greying, so a locked article for a greyed user answers "locked".
    if (!in.hasStock) return kCartUnknown;
    if (in.locked) return kCartLocked;
    int64_t p = in.preferred;
    if (in.basketDependent) {
        if (in.greyed) return kCartDisabled;
        // No information at the favourite warehouse is no stock there.
        if (p != kStockNoValue && p >= 1 && exceedsBasket(p, in.basket)) return kCartInStockFavorite;
        // An unknown total counts as none here, an unlimited one does not.
        auto none = [](const StockTotal& t) { return !t.unlimited && (t.unknown || t.count == 0); };
        if (none(in.all) && none(in.ordered)) return kCartOutOfStock;
        auto more = [&](const StockTotal& t, int64_t extra) {
            // Strictly more than the basket: 5 in stock with 5 in the basket is not enough for one
            // more.
            return t.unlimited || (t.unknown ? 0 : t.count) + extra > int64_t(in.basket);
        };
        if (!in.all.unknown && (in.all.unlimited || in.all.count != 0) && more(in.all, 0)) return kCartInStock;
        // Ordered goods count on top of the stock. With 5 in stock, 2 ordered and 6 in the basket,
        // 5 > 6 fails but 2 + 5 > 6 holds, so the answer is "ordered"; with 7 in the basket it is
        // "outofstock".
        int64_t stock = in.all.unknown || in.all.unlimited ? 0 : in.all.count;
        if (more(in.ordered, stock)) return kCartOrdered;
        return kCartOutOfStock;
    }
    if (in.greyed) return kCartDisabled;
    // Unlimited and no-value are special values of the same integer, so both are tested before the
    // comparison with zero.
    if (p == kStockUnlimited) return kCartInStock;
    if (p == kStockNoValue) return kCartLocked;
    if (p <= 0) return kCartOutOfStock;  // negative stock is out of stock
    return kCartInStock;
}

// Collects the inputs from what is held now and starts no load. Without a stock record the stock
// fields keep their defaults, and hasStock alone settles the outcome.
const char* AggregateArticle::cartIconOutcome() const {
    CartIconInputs in;
    auto record = stockSlot_ ? stockSlot_->peekAs<RStock>() : nullptr;
    in.hasStock = bool(record);
    if (record) {
        in.locked = record->isLocked();
        in.preferred = record->stockAtIndex(RecordContext::warehouseChoice().preferredWarehouseIndex);
        in.all = record->stockTotal();
        in.ordered = record->orderedTotal();
    }
    if (auto basket = BasketQuantities::current()) in.basket = basket->quantityForIdent(*ident());
    auto user = aggregates::localUser();
    // Greying needs all three: a local user, prices hidden from that user, and the shop switch.
    // Without a user nothing is greyed.
    in.greyed = user && !user->isPriceVisible() && articleSettings().greyIconsForAnonymousUsers;
    auto config = shopConfig();
    in.basketDependent = config && config->getBoolean(config::kScopeShop, "cartIconKeyDependentOnBasketQuantity");
    return cartIconDecision(in);
}

void AggregateArticle::refreshCartIconKey() {
    if (!cartIconRefresh_) return;
    static const std::pair<const char*, const char*> kEntries[] = {
        {kCartUnknown, "cartIconKeyUnknown"},          {kCartDisabled, "cartIconKeyDisabled"},
        {kCartLocked, "cartIconKeyLockedStock"},       {kCartOutOfStock, "cartIconKeyOutOfStock"},
        {kCartInStockFavorite, "cartIconKeyInStockFavorite"}, {kCartInStock, "cartIconKeyInStock"},
        {kCartOrdered, "cartIconKeyOrdered"},
    };
    const char* outcome = cartIconOutcome();
    // The outcome's default key stands unless the shop configures another text for it; a
    // configured empty text counts as found and is used.
    std::string key = outcome;
    auto config = shopConfig();
    for (const auto& [fallback, entry] : kEntries) {
        if (std::string_view(fallback) != outcome) continue;
        bool found = false;
        std::string configured = config ? config->getString(config::kScopeShop, entry, &found) : std::string();
        if (found) key = configured;
    }
    // A new key is kept until the flag is set again; the same key leaves the flag set, so the next read looks
    // again (and so sees a basket change).
    if (key != cartIconKey_) {
        cartIconKey_ = key;
        cartIconRefresh_ = false;
    }
}

// A first read keeps, say, "instock" and clears the flag, so later reads answer it without a new
// look. After stockArrived sets the flag, reads that come to "instock" again leave it set, and
// each looks anew until the key changes.
std::string AggregateArticle::cartIconKey() {
    if (cartIconRefresh_ || !cartIconKey_) refreshCartIconKey();
    return cartIconKey_.value_or(kCartUnknown);
}

// --- price lines, positions, key-value reading

std::optional<std::vector<std::string>> AggregateArticle::priceLinesWithKeyPath(const std::string& keyPath) {
    updatePriceLines(keyPath);
    return priceLines_;
}

std::shared_ptr<ArticlePosition> AggregateArticle::positionWithNumber(uint32_t number) const {
    return std::make_shared<ArticlePosition>(articleId_, number);
}

// Answers -1 for a key that is no article property.
int AggregateArticle::typeForPropertyKey(const std::string& key) const { return RArticle::propertyType(key).value_or(-1); }

// Peeks only, so looking up a held record here starts no load; resources this class does not know
// go to the base.
std::shared_ptr<const ModelRecord> AggregateArticle::heldRecord(uint32_t resourceId) const {
    switch (resourceId) {
    case kResourceArticle: return articleSlot_ ? articleSlot_->peek() : nullptr;
    case kResourceArticleDetail: return detailSlot_ ? detailSlot_->peek() : nullptr;
    case kResourcePrice: return priceSlot_ ? priceSlot_->peek() : nullptr;
    case kResourceStock: return stockSlot_ ? stockSlot_->peek() : nullptr;
    case kResourcePackaging: return packagingSlot_ ? packagingSlot_->peek() : nullptr;
    case kResourceIcon: return heldIcon();
    case kResourceImage: return image_;
    default: return AggregateObject::heldRecord(resourceId);
    }
}

std::shared_ptr<const ModelRecord> AggregateArticle::readIcon() const {
    // The const is cast away because icon() may start a load and set its flag, which a const
    // reader could not do.
    return const_cast<AggregateArticle*>(this)->icon();
}

std::shared_ptr<const ModelRecord> AggregateArticle::readImage() const {
    return const_cast<AggregateArticle*>(this)->image();
}

platform::Value AggregateArticle::valueForKey(std::string_view key) const {
    // Peeks, unlike name() and deliveryState(), whose rules are repeated below: reading "name" or
    // "deliveryState" by key must not start a load. A change to those rules has to be made in both
    // places.
    auto article = articleSlot_ ? articleSlot_->peekAs<RArticle>() : nullptr;
    if (key == "articleId") return articleId_;
    if (key == "name") {
        if (!article) return {};
        return trimmedName(article->name()).empty() ? article->description() : article->name();
    }
    if (key == "deliveryState") {
        auto stock = stockSlot_ ? stockSlot_->peekAs<RStock>() : nullptr;
        uint32_t id = stock ? stock->deliveryStateId() : 0;
        auto shop = aggregates::currentShop();
        if (!shop || id >= shop->deliveryStates().size()) return "UNKNOWN";
        return shop->deliveryStates()[id].name().value_or("");
    }
    // These getters peek as well, so they answer their defaults until the records arrive.
    if (key == "quantityStep") return quantityStep();
    if (key == "maximumPerOrder") return maximumPerOrder();
    if (key == "maxQuantity") return maxQuantity();
    if (key == "amount") return amount_;
    if (key == "quantityInBasket" || key == "basketQuantity") return quantityInBasket();
    if (key == "cartIconKey" || key == "basketIcon") {
        // The key is worked out (and kept) on the main thread, where the aggregate's state lives.
        return readingMayLoad() ? platform::Value(const_cast<AggregateArticle*>(this)->cartIconKey()) : platform::Value();
    }
    if (key == "properties") return article ? article->valueForKey("properties") : platform::Value();
    if (key == "articleDetail" || key == "imageIds") {
        // The detail loads on demand, as its getter does (on the main thread).
        auto detail = readingMayLoad() ? const_cast<AggregateArticle*>(this)->articleDetail()
                                       : (detailSlot_ ? detailSlot_->peekAs<RArticleDetail>() : nullptr);
        if (key == "articleDetail") return recordValue(detail);
        return detail ? detail->valueForKey("imageIds") : platform::Value();
    }
    if (key == "rebate") {
        auto price = priceSlot_ ? priceSlot_->peekAs<RPrice>() : nullptr;
        return price ? price->rebatePercent() : 0u;
    }
    return AggregateObject::valueForKey(key);
}

void AggregateArticle::updatePriceLines(std::string_view keyPath) {
    priceLines_ = AggregateUtil::priceLines(*this, keyPath);
}

// --- receivers

void AggregateArticle::setDepartment(const RecordPtr<RDepartment>& department, uint32_t, bool) {
    // The department is captured by value, as the work may run after this call has returned. It is
    // kept before the listeners are told, so one that reads parentDepartment() sees the new
    // record.
    aggregatemain::apply(weak_from_this(), [this, department] {
        parentDepartment_ = department;
        parentDepartmentListeners_.notifyListeners(
            [&](ParentDepartmentListener& l) { l.updatedParentDepartment(department, *this); });
    });
}

void AggregateArticle::loadDepartmentError(const platform::ErrorPtr& error, uint32_t) {
    // A department delivered earlier stays in place; the error only goes to the listeners.
    aggregatemain::apply(weak_from_this(), [this, error] {
        parentDepartmentListeners_.notifyListeners(
            [&](ParentDepartmentListener& l) { l.loadParentDepartmentError(error, *this); });
    });
}

bool AggregateArticle::greyIconsForAnonymousUsers() { return articleSettings().greyIconsForAnonymousUsers; }

ZDRIdentArgs AggregateArticle::imageArgs() {
    // One copy of the settings gives both numbers, so width and height come from the same
    // configuration. requestImage builds its arguments the same way.
    ArticleSettings s = articleSettings();
    return AggregateUtil::dictionaryForWidth(s.imageWidth, s.imageHeight);
}

void AggregateArticle::resetClassSettings() {
    platform::MutexLock lock(articleSettingsMutex);
    // The load count is left alone: the empty optional is enough to make the next
    // articleSettings() read again.
    keptArticleSettings.reset();
}
