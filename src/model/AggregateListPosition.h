#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "model/AggregateArticlePosition.h"
#include "model/ListPosition.h"

// Told when a member of a list position changes (its article, price, stock, icon or packaging arrived).
class AggregatePositionListener {
public:
    virtual ~AggregatePositionListener() = default;
    virtual void updatedPosition(AggregateObject& memberAggregate) = 0;
};

// The aggregate of a part list in a position list: one AggregateArticlePosition per member (in member order),
// whose changes it relays as updatedPosition, the list's icon (the icon of the shop's second department) and
// the text of its cell. Members that are not article positions have no aggregate.
//
// Key-value reading adds "cellDescription" (also as "name"), "quantityInBasket" (and "basketQuantity") and
// "price" (the first member's); "icon" and "image" are the list's icon once it arrived.
//
// Made by make(); main thread only (the members hand their answers to the main run loop). The members hold
// this aggregate weakly as their listener, so it goes away with its last owner, and it then takes itself out
// of their listener lists (a member may live on in another list screen).
class AggregateListPosition : public AggregatePosition,
                              public IconReceiver,
                              public ArticleListener,
                              public PriceListener,
                              public StockListener,
                              public IconListener,
                              public PackagingListener {
public:
    static std::shared_ptr<AggregateListPosition> make(std::shared_ptr<ListPosition> position);
    ~AggregateListPosition() override;
    AggregateListPosition(const AggregateListPosition&) = delete;
    AggregateListPosition& operator=(const AggregateListPosition&) = delete;

    std::shared_ptr<ListPosition> listPosition() const;
    const std::vector<std::shared_ptr<AggregateArticlePosition>>& aggregatePositions() const { return members_; }

    // The basket's quantity of this position's key (in packs of 1).
    uint32_t quantityInBasket() const;
    // The first member's price; none without members.
    RecordPtr<RPrice> price() override;
    // The icon at the arguments held (the aggregate's size when none are).
    RecordPtr<RImage> image() override;
    RecordPtr<RImage> icon() override { return icon_; }
    // The icon of the shop's second department with these arguments, asked for when they differ from those
    // held (the department is read off the main thread for its icon id, then its icon loaded); none given: the
    // aggregate's size. Never asked for when the shop lists fewer than two departments.
    RecordPtr<RImage> iconWithArgs(const ZDRIdentArgs& args) override;
    RecordPtr<RImage> iconWithArgs(const std::optional<ZDRIdentArgs>& args);
    // The members' article names, each once in name order, a name counted more than once as "name (n)",
    // joined with ", "; members without a named article are left out.
    std::string cellDescription() const;

    [[nodiscard]] platform::Subscription addAggregatePositionListener(const std::shared_ptr<AggregatePositionListener>& l) { return positionListeners_.addListener(l); }

    std::shared_ptr<AggregatePosition> aggregatePosition() const override;
    std::shared_ptr<Position> positionWithNumber(uint32_t number) const;
    std::shared_ptr<platform::Object> configuredPositionWithNumber(uint32_t number) override {
        return positionWithNumber(number);
    }
    platform::Value valueForKey(std::string_view key) const override;
    std::string viewClassName() const override { return "ListPosition"; }
    std::shared_ptr<const RPrice> priceRecord() override { return price(); }

    // Member messages: each tells this aggregate's position listeners; their errors are not passed on.
    void updatedArticle(const RecordPtr<RArticle>& article, AggregateObject& member) override;
    void updatedPrice(const RecordPtr<RPrice>& price, AggregateObject& member) override;
    void updatedStock(const RecordPtr<RStock>& stock, AggregateObject& member) override;
    void updatedIcon(const RecordPtr<RImage>& icon, AggregateObject& member) override;
    using IconListener::loadIconError;  // a member's icon error is not passed on
    void updatedPackaging(const RecordPtr<RPackaging>& packaging, AggregateObject& member) override;

    // The list's own icon (any thread; handed to the main thread).
    void setIcon(const RecordPtr<RImage>& icon, uint32_t id, bool hasFollowUp) override;
    void loadIconError(const platform::ErrorPtr& error, uint32_t id) override;

    explicit AggregateListPosition(std::shared_ptr<ListPosition> position);  // use make()

protected:
    std::shared_ptr<const ModelRecord> heldRecord(uint32_t resourceId) const override;

private:
    void addListenersToAggregate(AggregateArticlePosition& member);
    void tellPositionListeners(AggregateObject& member);

    std::vector<std::shared_ptr<AggregateArticlePosition>> members_;
    std::vector<platform::Subscription> memberSubscriptions_;  // this aggregate listening to its members
    std::optional<ZDRIdentArgs> iconArgs_;
    RecordPtr<RImage> icon_;
    ZDRListeners<AggregatePositionListener> positionListeners_;
};
