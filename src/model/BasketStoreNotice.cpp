#include "model/BasketStoreNotice.h"
#include "platform/ThreadChecker.h"

std::shared_ptr<BasketStoreNotice> BasketStoreNotice::watch(Basket& basket, Tell tell) {
    auto notice = std::make_shared<BasketStoreNotice>(std::move(tell));
    notice->listening_ = basket.addBasketPositionListener(notice);
    return notice;
}

void BasketStoreNotice::basketStoreFailed(const platform::ErrorPtr& error, Basket&) {
    SC_ASSERT_MAIN_THREAD();
    if (told_) return;
    told_ = true;
    if (tell_) tell_(error);
}

void BasketStoreNotice::basketChangesStored(Basket&) {
    SC_ASSERT_MAIN_THREAD();
    told_ = false;
}
