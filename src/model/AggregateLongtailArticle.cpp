/*
 * Sets up an article aggregate whose article, price and stock are delivered from outside, and
 * records how each delivery went. make() runs reset() to create the slots; afterwards each setter
 * or error method first hands the result to AggregateArticle, then updates its own kind's error
 * and follow-up flag. The three kinds are tracked separately, so a failed price leaves the
 * article's and stock's state as it was.
 */
#include "model/AggregateLongtailArticle.h"
#include "model/ResourceIds.h"
#include "platform/ThreadChecker.h"

// The constructor alone doesn't run reset(), so an object built without make() lacks the slot
// set-up below.
std::shared_ptr<AggregateLongtailArticle> AggregateLongtailArticle::make(uint32_t articleId) {
    auto aggregate = std::make_shared<AggregateLongtailArticle>(articleId);
    aggregate->reset();
    return aggregate;
}

void AggregateLongtailArticle::reset() {
    articleSlot_ = instanceVariableWithResourceId(kResourceArticle, this);
    priceSlot_ = instanceVariableWithResourceId(kResourcePrice, this);
    stockSlot_ = instanceVariableWithResourceId(kResourceStock, this);
    // The bulk answers fill these three: a read before them must not ask for the record on its own.
    for (auto* slot : {&articleSlot_, &priceSlot_, &stockSlot_}) (*slot)->setLoadBlocking(true);
    // Left unblocked, unlike the three above, because no bulk load delivers the detail.
    detailSlot_ = instanceVariableWithResourceId(kResourceArticleDetail, this);
    // Keyed with the packaging id when the article arrives (setArticle), not before.
    packagingSlot_ = instanceVariableWithResourceId(kResourcePackaging, this);
    setNeedsCartIconRefresh();
}

void AggregateLongtailArticle::setArticle(const RecordPtr<RArticle>& article, uint32_t id, bool hasFollowUp) {
    SC_ASSERT_MAIN_THREAD();
    AggregateArticle::setArticle(article, id, hasFollowUp);
    // A record clears the error of an earlier failed load, so articleError() reflects the latest
    // answer only.
    articleError_ = nullptr;
    articleFollowUp_ = hasFollowUp;
}

void AggregateLongtailArticle::loadArticleError(const platform::ErrorPtr& error, uint32_t id) {
    SC_ASSERT_MAIN_THREAD();
    AggregateArticle::loadArticleError(error, id);
    articleError_ = error;
    // After an error no fresher copy is announced, so a flag left by an earlier record is taken
    // back.
    articleFollowUp_ = false;
}

void AggregateLongtailArticle::setPrice(const RecordPtr<RPrice>& price, uint32_t id, bool hasFollowUp) {
    SC_ASSERT_MAIN_THREAD();
    AggregateArticle::setPrice(price, id, hasFollowUp);
    priceError_ = nullptr;
    priceFollowUp_ = hasFollowUp;
}

void AggregateLongtailArticle::loadPriceError(const platform::ErrorPtr& error, uint32_t id) {
    SC_ASSERT_MAIN_THREAD();
    AggregateArticle::loadPriceError(error, id);
    priceError_ = error;
    priceFollowUp_ = false;
}

void AggregateLongtailArticle::setStock(const RecordPtr<RStock>& stock, uint32_t id, bool hasFollowUp) {
    SC_ASSERT_MAIN_THREAD();
    AggregateArticle::setStock(stock, id, hasFollowUp);
    stockError_ = nullptr;
    stockFollowUp_ = hasFollowUp;
}

void AggregateLongtailArticle::loadStockError(const platform::ErrorPtr& error, uint32_t id) {
    SC_ASSERT_MAIN_THREAD();
    AggregateArticle::loadStockError(error, id);
    stockError_ = error;
    stockFollowUp_ = false;
}
