#pragma once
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

    std::shared_ptr<AggregateSlot> articleSlot_, detailSlot_, priceSlot_, stockSlot_, packagingSlot_;
    RecordPtr<RImage> icon_, image_;
    // The image was asked for and has not come (the icon standing in does not end the wait).
    bool imageLoading_ = false;
    bool packagingKeyed_ = false;

private:
    // Runs `apply` on the main thread while the owner exists.
    template <class F>
    void onMain(F&& apply);

    AggregateObject& owner_;
};
