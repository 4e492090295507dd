#pragma once
#include <cstdint>
#include "model/Receivers.h"

// One article of a longtail: what the loader's bulk answers brought for its id. It starts no load of its own
// (the loader's three bulk loads fill it), so a longtail of n articles costs three requests, never n more.
// Fed and read on the main thread only.
class AggregateLongtailArticle : public ArticleReceiver, public PriceReceiver, public StockReceiver {
public:
    explicit AggregateLongtailArticle(uint32_t articleId) : articleId_(articleId) {}

    uint32_t articleId() const { return articleId_; }
    const RecordPtr<RArticle>& article() const { return article_; }
    const RecordPtr<RPrice>& price() const { return price_; }
    const RecordPtr<RStock>& stock() const { return stock_; }
    // The last error of each kind, none once a record of that kind arrived after it.
    const platform::ErrorPtr& articleError() const { return articleError_; }
    const platform::ErrorPtr& priceError() const { return priceError_; }
    const platform::ErrorPtr& stockError() const { return stockError_; }
    // Whether a fresher copy of the record held follows.
    bool articleHasFollowUp() const { return articleFollowUp_; }
    bool priceHasFollowUp() const { return priceFollowUp_; }
    bool stockHasFollowUp() const { return stockFollowUp_; }

    void setArticle(const RecordPtr<RArticle>& article, uint32_t id, bool hasFollowUp) override;
    void loadArticleError(const platform::ErrorPtr& error, uint32_t id) override;
    void setPrice(const RecordPtr<RPrice>& price, uint32_t id, bool hasFollowUp) override;
    void loadPriceError(const platform::ErrorPtr& error, uint32_t id) override;
    void setStock(const RecordPtr<RStock>& stock, uint32_t id, bool hasFollowUp) override;
    void loadStockError(const platform::ErrorPtr& error, uint32_t id) override;

private:
    uint32_t articleId_;
    RecordPtr<RArticle> article_;
    RecordPtr<RPrice> price_;
    RecordPtr<RStock> stock_;
    platform::ErrorPtr articleError_, priceError_, stockError_;
    bool articleFollowUp_ = false, priceFollowUp_ = false, stockFollowUp_ = false;
};
