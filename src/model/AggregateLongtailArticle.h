#pragma once
#include <cstdint>
#include <memory>
#include "model/AggregateArticle.h"

// One article of a longtail: an article aggregate whose article, price and stock come from the loader's bulk
// answers. Those three slots never start a load of their own (reading them before the answer gives none), so
// a longtail of n articles costs three requests, never n more; the rest (detail, packaging once the article is
// known, icon, image) loads on demand as for any article. It also keeps the last error and the follow-up flag
// of each bulk kind, for the loader and its list.
//
// Made by make(); fed and read on the main thread only.
class AggregateLongtailArticle : public AggregateArticle {
public:
    static std::shared_ptr<AggregateLongtailArticle> make(uint32_t articleId);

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

    explicit AggregateLongtailArticle(uint32_t articleId) : AggregateArticle(articleId) {}  // use make()

protected:
    // Slots for every record; the bulk-fed ones blocked from loading, none read.
    void reset() override;

private:
    platform::ErrorPtr articleError_, priceError_, stockError_;
    bool articleFollowUp_ = false, priceFollowUp_ = false, stockFollowUp_ = false;
};
