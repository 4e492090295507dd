#include "model/BasketStoreNotice.h"
#include "platform/ThreadChecker.h"

std::shared_ptr<BasketStoreNotice> BasketStoreNotice::watch(Basket& basket, Tell tell) {
    auto notice = std::make_shared<BasketStoreNotice>(std::move(tell));
    notice->listening_ = basket.addBasketPositionListener(notice);
    return notice;
}

void BasketStoreNotice::basketStoreFailed(const platform::ErrorPtr& error, Basket& basket) {
    SC_ASSERT_MAIN_THREAD();
    // A failure that leaves nothing unsaved (the stored basket could not be read at a load) lost no change of the
    // user's: told as a change not stored, it would name a quantity the user never touched.
    if (told_ || !basket.hasUnsavedChanges()) return;
    told_ = true;
    if (tell_) tell_(error);
}

void BasketStoreNotice::basketChangesStored(Basket&) {
    SC_ASSERT_MAIN_THREAD();
    told_ = false;
}
