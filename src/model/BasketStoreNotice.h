#pragma once
#include <functional>
#include <memory>
#include "model/Basket.h"
#include "platform/Error.h"
#include "platform/Subscription.h"

// Names a change the basket could not store to the user, once per spell: the first refusal after everything was
// written is told (the screen shows it), the further refusals of the same spell are not (the basket keeps the
// changes in memory and writes them again by itself), and once everything is written the next refusal is told
// again. Without it a full or failing disk lost the basket's changes at the next start with nothing but a log
// line. A failure that leaves nothing unsaved (a load that could not read the stored basket) is no change lost and
// is not told here. Main thread only.
class BasketStoreNotice : public BasketPositionListener {
public:
    using Tell = std::function<void(const platform::ErrorPtr& unsaved)>;
    // Listens to the basket until the returned notice is let go.
    static std::shared_ptr<BasketStoreNotice> watch(Basket& basket, Tell tell);
    explicit BasketStoreNotice(Tell tell) : tell_(std::move(tell)) {}

    void updatedBasketPosition(const PositionPtr&, Basket&) override {}
    void basketStoreFailed(const platform::ErrorPtr& error, Basket& basket) override;
    void basketChangesStored(Basket& basket) override;

private:
    Tell tell_;
    bool told_ = false;
    platform::Subscription listening_;
};
