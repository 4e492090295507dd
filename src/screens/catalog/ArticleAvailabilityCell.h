#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "model/AggregateListeners.h"
#include "model/RStock.h"
#include "platform/Subscription.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

class AggregateArticle;
class RShop;

// The availability row of the article detail: the localised "availability" on the left and, on the right, the
// article's delivery state in the state's colour ("deliveryColor_<number>"); for a shop with one warehouse the
// figure of the user's preferred warehouse stands in front of it (a quantity as its number, a marker as its
// text). With two warehouses or more the row shows a disclosure indicator: the detail screen lets it open the
// stock screen.
//
// The cell listens to its article's stock from setAggregateArticle until it goes. A stock update that reaches it
// on another thread is handed to the main loop without waiting, so a thread that holds the store never waits
// for the main thread. Owned by the detail screen's table. Main thread only otherwise.
class ArticleAvailabilityCell : public platform::UITableViewCell, public StockListener {
public:
    ArticleAvailabilityCell(platform::UITableViewCellStyle style, const std::string& reuseIdentifier);
    ~ArticleAvailabilityCell() override;

    const std::shared_ptr<AggregateArticle>& aggregateArticle() const { return article_; }
    // Moves the cell's stock listening from the old article to this one.
    void setAggregateArticle(std::shared_ptr<AggregateArticle> article);
    void setDeliveryStateId(uint32_t deliveryStateId, const RecordPtr<RStock>& stock);

    void updatedStock(const RecordPtr<RStock>& stock, AggregateObject& aggregate) override;

    // What the row shows for a delivery state and a stock record: the text, the number of the colour (none
    // when no delivery state matched) and whether the row leads to the stock screen.
    struct Availability {
        std::string text;
        std::optional<uint8_t> colorNumber;
        bool disclosure = false;
    };
    static Availability availability(uint32_t deliveryStateId, const RStock* stock, const RShop* shop,
                                     uint32_t preferredWarehouse);

    uint32_t deliveryStateId() const { return deliveryStateId_; }
    const std::shared_ptr<platform::UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<platform::UILabel>& statusLabel() const { return statusLabel_; }

    void layoutSubviews() override;
    std::string className() const override { return "ArticleAvailabilityCell"; }

private:
    platform::Subscription stockListening_;  // to the article's stock, while there is one
    // The one place the cell registers with its article.
    void subscribe();
    void unsubscribe();

    std::shared_ptr<platform::UILabel> nameLabel_, statusLabel_;
    std::shared_ptr<AggregateArticle> article_;
    uint32_t deliveryStateId_ = 0;
};
