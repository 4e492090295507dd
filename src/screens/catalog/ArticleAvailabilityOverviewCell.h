#pragma once
#include <memory>
#include <string>
#include "model/AggregateListeners.h"
#include "model/RUser.h"
#include "platform/Mutex.h"
#include "platform/Subscription.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPopoverController.h"
#include "screens/catalog/AsyncViewCell.h"

class ArticleAvailabilityViewControllerIPad;
class ModelServices;
class RStock;

// The tablet article detail's availability box: the label "availability" on the left and, on the right, the article's
// stock over all warehouses in an availability colour: the figure itself ("deliveryColor_0", or
// "deliveryColor_3" for 0), the localised "yes" for an always-available entry, the localised
// "article_unavailable" ("deliveryColor_3") without a figure. Nothing shows until the stock record is there.
// A tap opens a popover with the stock of every warehouse (ArticleAvailabilityViewControllerIPad).
//
// The box listens to its aggregate's stock and, from the first binding on, to the remote user's login state
// (a login shows the figures again); it stops when it goes. Stock updates may come on any thread: the text is
// then brought up to date on the main loop, never waited for. Owned by the detail screen. Main thread
// otherwise.
class ArticleAvailabilityOverviewCell : public AsyncViewCell, public StockListener, public UserLoginStateListener {
public:
    explicit ArticleAvailabilityOverviewCell(const platform::CGRect& frame = platform::CGRectZero);
    ~ArticleAvailabilityOverviewCell() override;

    // The store services whose remote user's login state the box follows, handed in by the screen that makes
    // it before it binds an aggregate (held weakly; none: the box follows no login state).
    void setStore(std::weak_ptr<ModelServices> store) { store_ = std::move(store); }
    // Moves the stock listening to the new aggregate and hands it to the popover's list.
    void setAggObject(std::shared_ptr<AggregateObject> object) override;

    // What the right label shows for a stock record: the text and the shop colour key.
    struct StockFigure {
        std::string text;
        std::string colorKey;
    };
    static StockFigure stockFigure(const RStock& stock);

    const std::shared_ptr<platform::UILabel>& warehouseLabel() const { return warehouseLabel_; }
    const std::shared_ptr<platform::UILabel>& stockLabel() const { return stockLabel_; }
    const std::shared_ptr<platform::UIPopoverController>& popover() const { return popover_; }
    const std::shared_ptr<ArticleAvailabilityViewControllerIPad>& availabilityViewController() const {
        return articleAvailabilityViewController_;
    }

    void updateContentView(platform::UIView& contentView) override;
    void viewTapped() override;
    void layoutSubviews() override;

    void updatedStock(const RecordPtr<RStock>& stock, AggregateObject& aggregate) override;
    void userLoginStateChanged(bool loggedIn) override;

    std::string className() const override { return "ArticleAvailabilityOverviewCell"; }

private:
    // Main thread: the label's text from the bound aggregate's stock.
    void showStock();
    void observeLoginState();

    std::shared_ptr<platform::UILabel> warehouseLabel_, stockLabel_;
    std::shared_ptr<platform::UIPopoverController> popover_;
    std::shared_ptr<ArticleAvailabilityViewControllerIPad> articleAvailabilityViewController_;
    platform::Mutex listeningLock_;
    platform::Subscription stockListening_ SC_GUARDED_BY(listeningLock_);
    platform::Subscription loginListening_;  // main thread
    std::weak_ptr<ModelServices> store_;
};
