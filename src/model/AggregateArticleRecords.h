#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include "model/AggregateObject.h"

// What an aggregate of an article's records (the article aggregate and the article position aggregate) does
// with an answer of the engine, written once for both: each answer arrives on the engine's store thread, is
// handed to the main run loop while the aggregate exists, kept in its slot there (the article, detail, price,
// stock and packaging slots, the icon and the image), and then told to the aggregate's listeners of that
// record. A failed load is only told. The aggregate adds its own rules through the hooks below, called on the
// main thread before the listeners hear of the answer (the icon hooks after).
//
// The common rules: the packaging slot is keyed with the article's packaging id once the article is there
// (an article without packaging loads none); a detail that lists images starts the first image's load unless
// one is on its way or held; a price is worked out afresh for this user (RPrice::refresh) before it is kept;
// the icon stands in for the image while the image is on its way.
//
// The icon is held weakly: a list's results keep all their aggregates, and a thousand icon records (tens of KB
// each, a 4096² PNG more) would stay for as long as the list does. Whoever shows an icon holds its record (a
// row's picture slot while the row shows it); the icons that arrived last are held a while besides
// (RecentIconRecords), so that the row they came for finds them when it draws. An icon no one holds any more
// is read again, from the disk store, when a row asks for it.
class AggregateArticleRecords : public ArticleReceiver,
                                public ArticleDetailReceiver,
                                public PriceReceiver,
                                public StockReceiver,
                                public PackagingReceiver,
                                public IconReceiver,
                                public ImageReceiver {
public:
    void setArticle(const RecordPtr<RArticle>& article, uint32_t id, bool hasFollowUp) override;
    void loadArticleError(const platform::ErrorPtr& error, uint32_t id) override;
    void setArticleDetail(const RecordPtr<RArticleDetail>& detail, uint32_t id, bool hasFollowUp) override;
    void loadArticleDetailError(const platform::ErrorPtr& error, uint32_t id) override;
    void setPrice(const RecordPtr<RPrice>& price, uint32_t id, bool hasFollowUp) override;
    void loadPriceError(const platform::ErrorPtr& error, uint32_t id) override;
    void setStock(const RecordPtr<RStock>& stock, uint32_t id, bool hasFollowUp) override;
    void loadStockError(const platform::ErrorPtr& error, uint32_t id) override;
    void setPackaging(const RecordPtr<RPackaging>& packaging, uint32_t id, bool hasFollowUp) override;
    void loadPackagingError(const platform::ErrorPtr& error, uint32_t id) override;
    void setIcon(const RecordPtr<RImage>& icon, uint32_t id, bool hasFollowUp) override;
    void loadIconError(const platform::ErrorPtr& error, uint32_t id) override;
    void setImage(const RecordPtr<RImage>& image, uint32_t id, bool hasFollowUp) override;
    void loadImageError(const platform::ErrorPtr& error, uint32_t id) override;

protected:
    // `owner` is the aggregate this object is a base of: its listeners are told, its life bounds the hand-over.
    explicit AggregateArticleRecords(AggregateObject& owner) : owner_(owner) {}

    // Hooks (main thread). An article arrived (after the packaging slot was keyed), a stock arrived, the
    // icon's load ended (arrived or failed).
    virtual void articleArrived(const RArticle&) {}
    virtual void stockArrived() {}
    virtual void iconLoadEnded(bool /*arrived*/) {}
    // Starts the load of the detail's first image (the aggregate knows the image size).
    virtual void requestImage(const RArticleDetail& detail) = 0;

    // Keys the packaging slot with the article's packaging id, once.
    void keyPackaging(const RArticle& article);
    // Whether the detail lists an image.
    static bool listsImages(const RArticleDetail& detail);

    // The icon while anyone holds it; none before it arrived and once no one holds it any more.
    RecordPtr<RImage> heldIcon() const { return icon_.lock(); }

    std::shared_ptr<AggregateSlot> articleSlot_, detailSlot_, priceSlot_, stockSlot_, packagingSlot_;
    std::weak_ptr<const RImage> icon_;
    RecordPtr<RImage> image_;
    // The image was asked for and has not come (the icon standing in does not end the wait).
    bool imageLoading_ = false;
    bool packagingKeyed_ = false;

private:
    // Runs `apply` on the main thread while the owner exists.
    template <class F>
    void onMain(F&& apply);

    AggregateObject& owner_;
};

// The icon records that arrived last, held for a while after they arrived: the aggregates hold their icons
// weakly, and without this an icon could be gone between its arrival and the draw of the row it came for (the
// row would ask again, for ever). At most kCount records and kBytes of their bytes, though always the newest
// kAlwaysKept (each answer is bounded by the engine's limit for its kind). Main thread only.
class RecentIconRecords {
public:
    static constexpr size_t kCount = 48;
    static constexpr size_t kBytes = size_t(4) << 20;
    static constexpr size_t kAlwaysKept = 4;

    // Held, as the newest; one already held becomes the newest.
    static void keep(const RecordPtr<RImage>& icon);
    static size_t count();
    static size_t bytes();
    // Holds none any more (tests).
    static void clear();
};
