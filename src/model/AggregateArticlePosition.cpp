/*
 * Ties one article position to the records of its article and derives from them the quantity
 * limits, basket count, lock state, price lines and cart icon key. make() builds the aggregate and
 * calls reset(), which fetches the slots and reads article, price and stock so that their loads
 * start. Answers come back through the receivers of AggregateArticleRecords, which fill the same
 * slots and call the hooks that clear the icon mark or mark the cart icon key. The const getters
 * only peek at what is held, while the non-const record getters may start a load.
 */
#include "model/AggregateArticlePosition.h"
#include "config/ZDRShopConfig.h"
#include "model/AggregateArticle.h"
#include "model/AggregateServices.h"
#include "model/AggregateUtil.h"
#include "model/BasketQuantities.h"
#include "model/CartIconKey.h"
#include "model/RArticle.h"
#include "model/RArticleDetail.h"
#include "model/RImage.h"
#include "model/RPrice.h"
#include "model/RStock.h"
#include "model/RecordContext.h"
#include "model/ResourceIds.h"
#include "model/ShoppingList.h"
#include "model/User.h"
#include "platform/Exception.h"
#include "platform/LoopDelivery.h"

using aggregates::shopConfig;

namespace {
// Runs in the initializer list, so a null position throws before the base class is built around
// it.
std::shared_ptr<ArticlePosition> checked(std::shared_ptr<ArticlePosition> position) {
    if (!position)
        throw platform::Exception(platform::kInvalidArgumentException, "An article position aggregate needs a position.");
    return position;
}
}  // namespace

// --- creation

AggregateArticlePosition::AggregateArticlePosition(std::shared_ptr<ArticlePosition> position)
    : AggregatePosition(checked(std::move(position))), AggregateArticleRecords(static_cast<AggregateObject&>(*this)) {}

// The slots are set up after construction because weak_from_this(), which the receivers go
// through, yields nothing until a shared_ptr owns the object. Virtual calls made from the
// constructor would not reach a subclass either.
std::shared_ptr<AggregateArticlePosition> AggregateArticlePosition::make(std::shared_ptr<ArticlePosition> position,
                                                                         RecordPtr<RArticle> article) {
    auto aggregate = std::make_shared<AggregateArticlePosition>(std::move(position));
    if (article) {
        // Filled before reset(), whose read of this slot then finds the record instead of asking
        // for it, and whose packaging step can use it at once.
        aggregate->articleSlot_ = aggregate->instanceVariableWithResourceId(kResourceArticle, aggregate.get());
        aggregate->articleSlot_->setObject(article);
    }
    aggregate->reset();
    return aggregate;
}

// The article slot comes first because resetSmall() looks into it to key the packaging.
void AggregateArticlePosition::reset() {
    articleSlot_ = instanceVariableWithResourceId(kResourceArticle, this);
    // The result is dropped on purpose: the read is there to start the load.
    articleSlot_->object();
    resetSmall();
}

void AggregateArticlePosition::resetSmall() {
    // Only fetched, not read: the detail waits until articleDetail() or image() asks for it.
    detailSlot_ = instanceVariableWithResourceId(kResourceArticleDetail, this);
    priceSlot_ = instanceVariableWithResourceId(kResourcePrice, this);
    priceSlot_->object();
    stockSlot_ = instanceVariableWithResourceId(kResourceStock, this);
    stockSlot_->object();
    packagingSlot_ = instanceVariableWithResourceId(kResourcePackaging, this);
    // Without an article the packaging stays unkeyed, and setArticle() or packaging() does it
    // later. On a repeated reset keyPackaging() returns early, so the key is set once.
    if (auto record = heldArticle()) keyPackaging(*record);
    iconRequested_ = false;
}

// The static cast rests on the constructor taking nothing but an ArticlePosition.
std::shared_ptr<ArticlePosition> AggregateArticlePosition::articlePosition() const {
    return std::static_pointer_cast<ArticlePosition>(position());
}

uint32_t AggregateArticlePosition::articleId() const { return articlePosition()->articleId(); }

ZDRIdentPtr AggregateArticlePosition::slotKey(uint32_t) const { return ZDRIdent32::make(articleId()); }

// --- records

RecordPtr<RArticle> AggregateArticlePosition::heldArticle() const {
    // Peeking never starts a load, which is why the const getters below build on this and not on
    // article(). Null also before the first reset().
    return articleSlot_ ? articleSlot_->peekAs<RArticle>() : nullptr;
}

RecordPtr<RArticle> AggregateArticlePosition::article() {
    return articleSlot_ ? articleSlot_->objectAs<RArticle>() : nullptr;
}

RecordPtr<RArticleDetail> AggregateArticlePosition::articleDetail() {
    return detailSlot_ ? detailSlot_->objectAs<RArticleDetail>() : nullptr;
}

RecordPtr<RPrice> AggregateArticlePosition::price() { return priceSlot_ ? priceSlot_->objectAs<RPrice>() : nullptr; }
RecordPtr<RStock> AggregateArticlePosition::stock() { return stockSlot_ ? stockSlot_->objectAs<RStock>() : nullptr; }

// Tries the keying here as well, for an article that is held although keyPackaging() has not yet
// run for it.
RecordPtr<RPackaging> AggregateArticlePosition::packaging() {
    if (!packagingSlot_) return nullptr;
    // A packaging slot without the article's packaging id would ask for packaging 0: wait for the article.
    if (!packagingKeyed_) {
        auto record = heldArticle();
        if (!record) return packagingSlot_->peekAs<RPackaging>();
        keyPackaging(*record);
    }
    // From here on the slot carries the packaging id, or is blocked because the article has none.
    return packagingSlot_->objectAs<RPackaging>();
}

int32_t AggregateArticlePosition::status() const { return articleSlot_ ? articleSlot_->status() : 0; }
int32_t AggregateArticlePosition::detailStatus() const { return detailSlot_ ? detailSlot_->status() : 0; }
// Stays true while the article is still loading, not just after a failure.
bool AggregateArticlePosition::isObjectNull() const { return !heldArticle(); }

// The checks run in this order so that a held icon is returned whatever the mark says, and a read
// before the article is there does not use up the one request.
RecordPtr<RImage> AggregateArticlePosition::icon() {
    if (auto held = heldIcon()) return held;
    if (iconRequested_) return nullptr;
    auto record = heldArticle();
    if (!record) return nullptr;
    // Set before the load call: an answer delivered during that call clears the mark through
    // iconLoadEnded(), and setting it afterwards would undo that. It is also set for an article
    // without an icon id, where nothing is sent.
    iconRequested_ = true;
    if (auto iconId = record->iconId())
        AggregateLoads::shared()->load(kResourceIcon, ZDRIdent32WithArgs::make(*iconId, AggregateUtil::defaultIconArgs()),
                                       receiverAs<IconReceiver>());
    // Looks again in case the load has already delivered.
    return heldIcon();
}

// Unlike the icon, a failed image may be asked for again: loadImageError() clears imageLoading_,
// so the next read sends a new request unless the icon already stands in as image_.
RecordPtr<RImage> AggregateArticlePosition::image() {
    if (!image_ && detailSlot_ && !imageLoading_) {
        auto detail = articleDetail();  // the first ask starts the detail's load
        if (detail && !detail->imageIds().empty()) {
            imageLoading_ = true;
            requestImage(*detail);
        }
    }
    return image_;
}

// Peeks at the detail, so it does nothing until one is held. It does not look at image_ or
// imageLoading_ and therefore asks on each call.
void AggregateArticlePosition::loadImage() {
    if (auto detail = detailSlot_ ? detailSlot_->peekAs<RArticleDetail>() : nullptr) requestImage(*detail);
}

// Leaves imageLoading_ to its callers: image() and setArticleDetail() set it before they come
// here.
void AggregateArticlePosition::requestImage(const RArticleDetail& detail) {
    if (detail.imageIds().empty()) return;
    AggregateLoads::shared()->load(kResourceImage,
                                   ZDRIdent32WithArgs::make(detail.imageIds().front(), AggregateArticle::imageArgs()),
                                   receiverAs<ImageReceiver>());
}

// --- derived values

std::optional<std::string> AggregateArticlePosition::name() const {
    auto record = heldArticle();
    if (!record) return std::nullopt;
    return record->name();
}

// The fallback of 1 leaves quantities unchanged when they are divided into steps.
int32_t AggregateArticlePosition::quantityStep() const {
    auto record = heldArticle();
    return record ? int32_t(record->quantityStep()) : 1;
}

uint32_t AggregateArticlePosition::maximumPerOrder() const {
    auto record = heldArticle();
    return record ? record->maximumPerOrder() : AggregatePosition::maximumPerOrder();
}

// A per-order maximum of 255 counts as no limit of the article's own, and the shop setting decides
// instead. An article with 10 gives 10; one with 255 gives 50 if the setting is 50, and INT32_MAX
// if there is no setting.
int32_t AggregateArticlePosition::maxQuantity() const {
    auto record = heldArticle();
    if (!record) return AggregatePosition::maxQuantity();
    if (record->maximumPerOrder() != 255) return record->maximumPerOrder();
    // Stays false without a configuration. A configured 0 still counts as found and is returned as
    // 0.
    bool found = false;
    auto config = shopConfig();
    int32_t configured = config ? config->getInteger(config::kScopeShop, "maxNumberPerArticle", &found) : 0;
    return found ? configured : INT32_MAX;
}

uint32_t AggregateArticlePosition::quantityInBasket() const {
    auto basket = BasketQuantities::current();
    uint32_t quantity = basket ? basket->quantityForIdent(*ident()) : 0;
    if (!invisibleQtyStep()) return quantity;
    auto step = uint32_t(quantityStep());
    // Guards the division below; a step of 0 gives the plain quantity.
    if (step == 0) return quantity;
    // Rounds up to whole packs: 7 pieces in steps of 3 give (7 + 2) / 3 = 3. The sum is taken in
    // 64 bits because a quantity near the 32-bit limit would wrap.
    return uint32_t((uint64_t(quantity) + step - 1) / step);
}

bool AggregateArticlePosition::isLocked() const {
    // Peeks, so asking for the lock state does not start a stock load.
    auto record = stockSlot_ ? stockSlot_->peekAs<RStock>() : nullptr;
    return record ? record->isLocked() : true;
}

bool AggregateArticlePosition::readOnlyList() const {
    auto list = saveList();
    if (!list) return true;
    if (auto shoppingList = std::dynamic_pointer_cast<ShoppingList>(list)) return shoppingList->isReadOnly();
    return false;
}

// --- cart icon

void AggregateArticlePosition::refreshCartIconKey() {
    if (!needsCartIconRefresh()) return;
    // May start the stock load; its arrival marks the key again through stockArrived().
    auto record = stockSlot_ ? stockSlot_->objectAs<RStock>() : nullptr;
    if (!record) return;  // key and mark stay: the next call tries again
    auto in = CartIconKey::inputsFromStock(*record, int32_t(RecordContext::warehouseChoice().preferredWarehouseIndex));
    auto basket = BasketQuantities::current();
    // The plain basket quantity, not quantityInBasket(), so rounding to packs plays no part in the
    // decision.
    in.basketQuantity = basket ? basket->quantityForIdent(*ident()) : 0;
    auto config = shopConfig();
    in.dependentOnBasketQuantity = config && config->getBoolean(config::kScopeShop, "cartIconKeyDependentOnBasketQuantity");
    auto user = aggregates::localUser();
    // Without a local user prices count as visible.
    in.priceVisible = !user || user->isPriceVisible();
    in.greyIconsForAnonymousUsers = AggregateArticle::greyIconsForAnonymousUsers();
    // The lookup returns nothing for a setting that is absent, which keeps it apart from one set
    // to an empty text.
    std::string key = CartIconKey::key(CartIconKey::decide(in), [&](const char* name) -> std::optional<std::string> {
        bool found = false;
        std::string value = config ? config->getString(config::kScopeShop, name, &found) : std::string();
        return found ? std::optional<std::string>(value) : std::nullopt;
    });
    if (key != cartIconKey_) cartIconKey_ = key;
    // Cleared only after a key was worked out; the return for a missing stock record skips this.
    setNeedsCartIconRefresh(false);
}

// While marked but without stock, the refresh leaves the earlier key in place, and that one is
// returned.
std::optional<std::string> AggregateArticlePosition::cartIconKey() {
    if (!needsCartIconRefresh() && cartIconKey_) return cartIconKey_;
    refreshCartIconKey();
    return cartIconKey_;
}

// --- price lines, copies, key-value reading

std::optional<std::vector<std::string>> AggregateArticlePosition::priceLinesWithKeyPath(const std::string& keyPath) {
    // The result always holds a list, possibly an empty one, although the return type allows none.
    updatePriceLines(keyPath);
    return priceLines_;
}

int AggregateArticlePosition::typeForPropertyKey(const std::string& key) const {
    // -1 stands for a key that RArticle does not know.
    return RArticle::propertyType(key).value_or(-1);
}

// Icon and image are kept outside the slots, so they are answered here. The article goes through
// heldArticle() so that a subclass's override counts.
std::shared_ptr<const ModelRecord> AggregateArticlePosition::heldRecord(uint32_t resourceId) const {
    if (resourceId == kResourceArticle) return heldArticle();
    if (resourceId == kResourceIcon) return heldIcon();
    if (resourceId == kResourceImage) return image_;
    return AggregatePosition::heldRecord(resourceId);
}

// Key reading is const, but icon() changes the request mark. The cast is valid because make()
// creates the aggregate as a non-const object.
std::shared_ptr<const ModelRecord> AggregateArticlePosition::readIcon() const {
    return const_cast<AggregateArticlePosition*>(this)->icon();
}

std::shared_ptr<const ModelRecord> AggregateArticlePosition::readImage() const {
    return const_cast<AggregateArticlePosition*>(this)->image();
}

platform::Value AggregateArticlePosition::valueForKey(std::string_view key) const {
    // Only peeked at, so reading "properties" gives an empty value until the article is held.
    auto article = heldArticle();
    if (key == "articleId") return articleId();
    if (key == "name") {
        auto text = name();  // a suggestion's position names itself after the suggestion
        return text ? platform::Value(*text) : platform::Value();
    }
    if (key == "number") return position()->number();
    if (key == "quantityStep") return quantityStep();
    if (key == "maximumPerOrder") return maximumPerOrder();
    if (key == "maxQuantity") return maxQuantity();
    if (key == "amount") return amount();
    if (key == "quantityInBasket" || key == "basketQuantity") return quantityInBasket();
    if (key == "cartIconKey" || key == "basketIcon") {
        // cartIconKey() changes state and reads the stock slot, so it is called only when loading
        // is allowed. Otherwise the answer is empty, even if a key is kept.
        auto iconKey = readingMayLoad() ? const_cast<AggregateArticlePosition*>(this)->cartIconKey() : std::nullopt;
        return iconKey ? platform::Value(*iconKey) : platform::Value();
    }
    if (key == "properties") return article ? article->valueForKey("properties") : platform::Value();
    if (key == "articleDetail" || key == "imageIds") {
        // The detail loads on demand, as its getter does (on the main thread).
        auto detail = readingMayLoad() ? const_cast<AggregateArticlePosition*>(this)->articleDetail()
                                       : std::static_pointer_cast<const RArticleDetail>(heldRecord(kResourceArticleDetail));
        if (key == "articleDetail") return recordValue(detail);
        return detail ? detail->valueForKey("imageIds") : platform::Value();
    }
    if (key == "rebate") {
        auto price = heldRecord(kResourcePrice);
        // A missing price reads as 0, the same as a price without rebate.
        return price ? static_cast<const RPrice&>(*price).rebatePercent() : 0u;
    }
    return AggregatePosition::valueForKey(key);
}

void AggregateArticlePosition::updatePriceLines(std::string_view keyPath) {
    priceLines_ = AggregateUtil::priceLines(*this, keyPath);
}

// Builds a second aggregate around the same position; the icon mark, the kept cart icon key and
// the price lines are not carried over.
std::shared_ptr<AggregatePosition> AggregateArticlePosition::aggregatePosition() const {
    return make(articlePosition());
}

std::shared_ptr<Position> AggregateArticlePosition::positionWithNumber(uint32_t number) const {
    return position()->positionWithNumber(number);
}

std::string AggregateArticlePosition::description() const {
    // The id is printed as a signed number, so 4294967295 shows as -1.
    return AggregateObject::description() + " articleId=" + std::to_string(int32_t(articleId()));
}
