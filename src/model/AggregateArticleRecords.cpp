/*
 * Takes in the records and errors that loads deliver for an aggregate and passes each to the main
 * thread. There a record is stored first, then follow-up work such as keying the packaging or
 * asking for the image is done, and the matching listeners of the owner are told. Icon and image
 * are linked through imageLoading_, which lets an icon stand in while the real image is awaited.
 * The second half keeps recently arrived icons alive in one list shared by all aggregates, bounded
 * by count and by bytes.
 */
#include "model/AggregateArticleRecords.h"
#include <cstdint>
#include <string>
#include "model/AggregateMainThread.h"
#include "model/RArticle.h"
#include "model/RArticleDetail.h"
#include "model/RImage.h"
#include "model/RPrice.h"
#include "model/RShop.h"
#include "model/RStock.h"
#include "model/ResourceIds.h"
#include "platform/LruCache.h"
#include "platform/ThreadChecker.h"

// The owner travels as a weak pointer, so a waiting answer does not keep the aggregate alive. The
// lambdas hold a plain this, which makes them depend on running only while the owner exists.
template <class F>
void AggregateArticleRecords::onMain(F&& apply) {
    aggregatemain::apply(owner_.weak_from_this(), std::forward<F>(apply));
}

// The first article decides: later calls return early, even with another packaging id. Without a
// slot the mark stays off, so a later call can still do the work.
void AggregateArticleRecords::keyPackaging(const RArticle& article) {
    if (packagingKeyed_ || !packagingSlot_) return;
    packagingKeyed_ = true;
    // Replaces the article id, which slotKey() gives for each slot, by the packaging's own id.
    if (auto id = article.packagingId()) packagingSlot_->setIdent(ZDRIdent32::make(*id));
    else packagingSlot_->setLoadBlocking(true);  // an article without packaging has none to load
}

// An empty list must count as no image: otherwise imageLoading_ would be set for a request that
// requestImage() never sends.
bool AggregateArticleRecords::listsImages(const RArticleDetail& detail) {
    if constexpr (requires { detail.imageIds(); }) {
        return !detail.imageIds().empty();
    } else {
        (void)detail;
        return false;
    }
}

void AggregateArticleRecords::setArticle(const RecordPtr<RArticle>& article, uint32_t, bool) {
    // The record is captured by value because the work may run after the caller's reference is
    // gone. The other receivers do the same.
    onMain([this, article] {
        // An empty answer is dropped without a word to the listeners.
        if (!article) return;
        // An answer can come before reset() has fetched the slot.
        if (!articleSlot_) articleSlot_ = owner_.instanceVariableWithResourceId(kResourceArticle, &owner_);
        articleSlot_->setObject(article);
        // Storing and keying come before the listeners, so one that reads packaging() from its
        // callback already finds the slot keyed.
        keyPackaging(*article);
        articleArrived(*article);
        owner_.articleListeners_.notifyListeners([&](ArticleListener& l) { l.updatedArticle(article, owner_); });
    });
}

// A failure leaves the slot as it is, so a record held from before stays readable.
void AggregateArticleRecords::loadArticleError(const platform::ErrorPtr& error, uint32_t) {
    onMain([this, error] {
        owner_.articleListeners_.notifyListeners([&](ArticleListener& l) { l.loadArticleError(error, owner_); });
    });
}

void AggregateArticleRecords::setArticleDetail(const RecordPtr<RArticleDetail>& detail, uint32_t, bool) {
    onMain([this, detail] {
        if (!detail) return;
        if (!detailSlot_) detailSlot_ = owner_.instanceVariableWithResourceId(kResourceArticleDetail, &owner_);
        detailSlot_->setObject(detail);
        // The image is asked for once: the mark keeps a read of the image from asking again meanwhile.
        if (!image_ && !imageLoading_ && listsImages(*detail)) {
            imageLoading_ = true;
            requestImage(*detail);
        }
        // Told after the image request, so a listener already sees imageIsLoading() as true when
        // an image was asked for.
        owner_.articleDetailListeners_.notifyListeners(
            [&](ArticleDetailListener& l) { l.updatedArticleDetail(detail, owner_); });
    });
}

void AggregateArticleRecords::loadArticleDetailError(const platform::ErrorPtr& error, uint32_t) {
    onMain([this, error] {
        owner_.articleDetailListeners_.notifyListeners(
            [&](ArticleDetailListener& l) { l.loadArticleDetailError(error, owner_); });
    });
}

void AggregateArticleRecords::setPrice(const RecordPtr<RPrice>& price, uint32_t, bool) {
    onMain([this, price] {
        if (!price) return;
        // Done before the price is stored and announced, so listeners get it refreshed.
        price->refresh();
        if (!priceSlot_) priceSlot_ = owner_.instanceVariableWithResourceId(kResourcePrice, &owner_);
        priceSlot_->setObject(price);
        owner_.priceListeners_.notifyListeners([&](PriceListener& l) { l.updatedPrice(price, owner_); });
    });
}

void AggregateArticleRecords::loadPriceError(const platform::ErrorPtr& error, uint32_t) {
    onMain([this, error] {
        owner_.priceListeners_.notifyListeners([&](PriceListener& l) { l.loadPriceError(error, owner_); });
    });
}

void AggregateArticleRecords::setStock(const RecordPtr<RStock>& stock, uint32_t, bool) {
    onMain([this, stock] {
        if (!stock) return;
        if (!stockSlot_) stockSlot_ = owner_.instanceVariableWithResourceId(kResourceStock, &owner_);
        stockSlot_->setObject(stock);
        // Runs before the listeners: the position marks its cart icon key here, and a listener
        // that reads the key then gets one worked out from the new stock.
        stockArrived();
        owner_.stockListeners_.notifyListeners([&](StockListener& l) { l.updatedStock(stock, owner_); });
    });
}

void AggregateArticleRecords::loadStockError(const platform::ErrorPtr& error, uint32_t) {
    onMain([this, error] {
        owner_.stockListeners_.notifyListeners([&](StockListener& l) { l.loadStockError(error, owner_); });
    });
}

void AggregateArticleRecords::setPackaging(const RecordPtr<RPackaging>& packaging, uint32_t, bool) {
    onMain([this, packaging] {
        // Unlike the other receivers this one does not create a missing slot; the answer is
        // dropped.
        if (!packaging || !packagingSlot_) return;
        packagingSlot_->setObject(packaging);
        owner_.packagingListeners_.notifyListeners(
            [&](PackagingListener& l) { l.updatedPackaging(packaging, owner_); });
    });
}

void AggregateArticleRecords::loadPackagingError(const platform::ErrorPtr& error, uint32_t) {
    onMain([this, error] {
        owner_.packagingListeners_.notifyListeners(
            [&](PackagingListener& l) { l.loadPackagingError(error, owner_); });
    });
}

// If the image was requested and the icon arrives first, image_ becomes the icon and imageLoading_
// stays true. The real image then replaces it and ends the wait. An icon that arrives with no
// image request under way is not used as the image.
void AggregateArticleRecords::setIcon(const RecordPtr<RImage>& icon, uint32_t id, bool hasFollowUp) {
    onMain([this, icon, id, hasFollowUp] {
        if (!icon) return;
        icon_ = icon;
        // The aggregate holds its icon only weakly, so without this the record could vanish once
        // the delivery is over.
        RecentIconRecords::keep(icon);
        owner_.iconListeners_.notifyListeners([&](IconListener& l) { l.updatedIcon(icon, owner_); });
        // The icon stands in for the image until the image arrives.
        if (!image_ && imageLoading_) setImage(icon, id, hasFollowUp);
        // Ends the request period: icon() may ask again once this icon is no longer held.
        iconLoadEnded(true);
    });
}

void AggregateArticleRecords::loadIconError(const platform::ErrorPtr& error, uint32_t) {
    onMain([this, error] {
        owner_.iconListeners_.notifyListeners([&](IconListener& l) { l.loadIconError(error, owner_); });
        // Passing false leaves the position's mark on, so reads after a failure send nothing until
        // reset().
        iconLoadEnded(false);
    });
}

void AggregateArticleRecords::setImage(const RecordPtr<RImage>& image, uint32_t, bool) {
    onMain([this, image] {
        if (!image) return;
        image_ = image;
        // Listeners are told before imageLoading_ is cleared, so imageIsLoading() can still be
        // true inside their callback.
        owner_.imageListeners_.notifyListeners([&](ImageListener& l) { l.updatedImage(image, owner_); });
        // The stand-in icon does not end the wait for the real image.
        if (image != heldIcon()) imageLoading_ = false;
    });
}

void AggregateArticleRecords::loadImageError(const platform::ErrorPtr& error, uint32_t) {
    onMain([this, error] {
        // Cleared before the listeners run, so one that reads image() while none is held starts a
        // new attempt.
        imageLoading_ = false;
        owner_.imageListeners_.notifyListeners([&](ImageListener& l) { l.loadImageError(error, owner_); });
    });
}

// --- the icons that arrived last

namespace {

// Keyed by the record's address: a held record keeps its address to itself.
struct RecentIcons {
    platform::LruCache<RecordPtr<RImage>> newestFirst{RecentIconRecords::kCount};
    // The sum of the byte sizes of the held icons. Each insert and drop must adjust it, and a
    // record's size must not change while it is held, or the unsigned sum would drift or wrap.
    size_t bytes = 0;

    // Does nothing on an empty cache.
    void dropOldest() {
        if (auto oldest = newestFirst.popOldest()) bytes -= (*oldest)->bytes().size();
    }
};

// Created on first use and shared by the whole process.
RecentIcons& recentIcons() {
    static RecentIcons held;
    return held;
}

}  // namespace

void RecentIconRecords::keep(const RecordPtr<RImage>& icon) {
    // The shared list has no lock, so it must be changed on one thread only.
    SC_ASSERT_MAIN_THREAD();
    if (!icon) return;
    auto& held = recentIcons();
    const std::string key = std::to_string(reinterpret_cast<uintptr_t>(icon.get()));
    // Returning here also keeps the bytes of an icon that is already held from being counted
    // twice.
    if (held.newestFirst.find(key)) return;  // made the newest
    // The count bound is the cache's own; the oldest goes here so that its bytes are counted off.
    if (held.newestFirst.size() >= kCount) held.dropOldest();
    held.newestFirst.insert(key, icon);
    // The new icon is counted before the byte limit is checked, so it may push out several older
    // ones. Dropping stops at kAlwaysKept entries, which means a few large icons may stay above
    // kBytes.
    held.bytes += icon->bytes().size();
    while (held.newestFirst.size() > kAlwaysKept && held.bytes > kBytes) held.dropOldest();
}

size_t RecentIconRecords::count() { return recentIcons().newestFirst.size(); }
size_t RecentIconRecords::bytes() { return recentIcons().bytes; }

// Gives up this list's references only; an icon that someone else holds lives on. Entries and byte
// sum must be reset together, or later drops would count from a wrong total.
void RecentIconRecords::clear() {
    auto& held = recentIcons();
    held.newestFirst.clear();
    held.bytes = 0;
}
