#include "model/AggregateLongtailArticle.h"
#include "platform/ThreadChecker.h"

void AggregateLongtailArticle::setArticle(const RecordPtr<RArticle>& article, uint32_t, bool hasFollowUp) {
    SC_ASSERT_MAIN_THREAD();
    article_ = article;
    articleError_ = nullptr;
    articleFollowUp_ = hasFollowUp;
}

void AggregateLongtailArticle::loadArticleError(const platform::ErrorPtr& error, uint32_t) {
    SC_ASSERT_MAIN_THREAD();
    articleError_ = error;
    articleFollowUp_ = false;
}

void AggregateLongtailArticle::setPrice(const RecordPtr<RPrice>& price, uint32_t, bool hasFollowUp) {
    SC_ASSERT_MAIN_THREAD();
    price_ = price;
    priceError_ = nullptr;
    priceFollowUp_ = hasFollowUp;
}

void AggregateLongtailArticle::loadPriceError(const platform::ErrorPtr& error, uint32_t) {
    SC_ASSERT_MAIN_THREAD();
    priceError_ = error;
    priceFollowUp_ = false;
}

void AggregateLongtailArticle::setStock(const RecordPtr<RStock>& stock, uint32_t, bool hasFollowUp) {
    SC_ASSERT_MAIN_THREAD();
    stock_ = stock;
    stockError_ = nullptr;
    stockFollowUp_ = hasFollowUp;
}

void AggregateLongtailArticle::loadStockError(const platform::ErrorPtr& error, uint32_t) {
    SC_ASSERT_MAIN_THREAD();
    stockError_ = error;
    stockFollowUp_ = false;
}
