#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "model/AggregateArticleRecords.h"
#include "model/AggregatePosition.h"
#include "model/ArticlePosition.h"

// The aggregate of one article line of the basket, a shopping list, an order or the favourites: the position
// with the records of its article in five lazily loaded slots (article 1, detail 5, price 2, stock 3,
// packaging 13), the article's icon and first image, and what a position cell shows: quantity rules, the
// quantity in the basket, the locked state and the key of the cart icon (decided by CartIconKey).
//
// The aggregate's key is the position's key; its slots load by the article id (slotKey), except the
// packaging, which is keyed with the article's packaging id once the article is there (before that nothing
// asks for it). The icon is asked for once per period without an icon: repeated reads while it is on its way,
// or after its load failed, send nothing more (reset() starts a new period, and so does the icon's arrival:
// held weakly, an icon no one holds any more is asked for again).
//
// As a configured cell's data object it answers, besides the base's record keys: "articleId", "name",
// "number" (the position's quantity), "quantityStep", "maximumPerOrder", "maxQuantity", "amount",
// "quantityInBasket" (and "basketQuantity"), "cartIconKey" (and "basketIcon"), "properties", "imageIds" and
// "rebate", as the article aggregate does. Reading "icon", "image", "articleDetail" or "imageIds" on the main
// thread starts what icon(), image() and articleDetail() start; nothing else read starts a load.
//
// Made by make(); main thread only. Answers of the engine arrive on its store thread and are handed to the
// main run loop before they are kept and told to the listeners, once per answer.
class AggregateArticlePosition : public AggregatePosition, public AggregateArticleRecords {
public:
    // With the article record at hand its slot is filled from the start.
    static std::shared_ptr<AggregateArticlePosition> make(std::shared_ptr<ArticlePosition> position,
                                                          RecordPtr<RArticle> article = nullptr);

    std::shared_ptr<ArticlePosition> articlePosition() const;
    uint32_t articleId() const;

    // Records; each getter starts its slot's load the first time (the packaging once the article is known).
    RecordPtr<RArticle> article() override;
    RecordPtr<RArticleDetail> articleDetail();
    RecordPtr<RPrice> price() override;
    RecordPtr<RStock> stock() override;
    RecordPtr<RPackaging> packaging();
    RecordPtr<RImage> icon() override;
    RecordPtr<RImage> image() override;
    // The first image of the detail, at the image size; nothing while the detail lists no image.
    void loadImage();
    int32_t status() const override;
    int32_t detailStatus() const;
    bool isObjectNull() const override;
    bool imageIsLoading() const { return imageLoading_; }

    std::optional<std::string> name() const override;
    int32_t quantityStep() const override;
    int32_t maxQuantity() const override;
    uint32_t maximumPerOrder() const override;
    // The basket's quantity of this position's key; in packs (rounded up) when "invisibleQtyStep" is set.
    uint32_t quantityInBasket() const;
    // Locked while no stock record is held.
    bool isLocked() const override;
    // Whether the owning list may not be changed: a shopping list says so itself; another mutable list may
    // be changed; a position without a list is read-only.
    bool readOnlyList() const;

    // The cart icon key; none until the stock record is there. Recomputed only when marked (a new amount, a
    // stock answer, setNeedsCartIconRefresh).
    std::optional<std::string> cartIconKey();
    void refreshCartIconKey();

    // Built anew on every call (and kept as priceLines()); an empty list without a price.
    std::optional<std::vector<std::string>> priceLinesWithKeyPath(const std::string& keyPath) override;
    void updatePriceLines(std::string_view keyPath);
    const std::vector<std::string>& priceLines() const { return priceLines_; }

    std::shared_ptr<AggregatePosition> aggregatePosition() const override;
    std::shared_ptr<Position> positionWithNumber(uint32_t number) const;
    std::shared_ptr<platform::Object> configuredPositionWithNumber(uint32_t number) override {
        return positionWithNumber(number);
    }
    int typeForPropertyKey(const std::string& key) const override;
    platform::Value valueForKey(std::string_view key) const override;
    std::string viewClassName() const override { return "ArticlePosition"; }
    std::shared_ptr<const RPrice> priceRecord() override { return price(); }
    // The article's key for every slot.
    ZDRIdentPtr slotKey(uint32_t resourceId) const override;
    std::string description() const;

    // Receivers (any thread; handed to the main thread): AggregateArticleRecords' way.

    explicit AggregateArticlePosition(std::shared_ptr<ArticlePosition> position);  // use make()

    // Slots reused with their state: a second reset reloads nothing that is held, and starts a new period
    // for the icon request.
    void reset() override;

protected:
    // The slots but the article's: detail, price and stock (the last two read), the packaging keyed when
    // the article is held; a new period for the icon request.
    void resetSmall();
    // The article held, without starting anything.
    virtual RecordPtr<RArticle> heldArticle() const;
    std::shared_ptr<const ModelRecord> heldRecord(uint32_t resourceId) const override;
    std::shared_ptr<const ModelRecord> readIcon() const override;
    std::shared_ptr<const ModelRecord> readImage() const override;

private:
    // The position's own rules on arrivals: a stock marks the cart icon key for a new look; the icon is asked
    // for once per period: a failure asks no more, an arrival ends the period (the icon is read again only
    // once no one holds it).
    void stockArrived() override { setNeedsCartIconRefresh(true); }
    void iconLoadEnded(bool arrived) override {
        if (arrived) iconRequested_ = false;
    }
    void requestImage(const RArticleDetail& detail) override;

    bool iconRequested_ = false;
    std::optional<std::string> cartIconKey_;
    std::vector<std::string> priceLines_;
};
