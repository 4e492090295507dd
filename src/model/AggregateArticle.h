#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "model/AggregateArticleRecords.h"
#include "model/AggregateObject.h"
#include "model/ArticlePosition.h"
#include "model/RArticle.h"
#include "model/RStock.h"

// The aggregate of one article: the article (resource 1), its detail (5), price (2), stock (3) and packaging
// (13) in lazily loaded slots, plus its icon (18, held weakly: see AggregateArticleRecords) and first detail
// image (7), and a parent department when one is delivered to it. On top of the records it answers what the
// screens show of an article: its name and delivery state, the quantity rules of the quantity picker, how many
// lie in the basket, the key of the cart icon, and the price lines.
//
// As a configured cell's data object it answers, besides the base's record keys: "articleId", "name",
// "deliveryState", "quantityStep", "maximumPerOrder", "maxQuantity", "amount", "quantityInBasket" (and
// "basketQuantity"), "cartIconKey" (and "basketIcon", the image name a basket button takes from it),
// "properties" (the article's property dictionary), "imageIds" (of the detail, once held) and "rebate" (the
// percentage off of the price, 0 without one). Reading "icon", "image", "articleDetail" or "imageIds" on the main
// thread starts what the icon(), image() and articleDetail() getters start; nothing else read starts a load.
//
// Made by make(); main thread only (results of loads are handed to the main run loop before they are kept).
class AggregateArticle : public AggregateObject, public AggregateArticleRecords, public DepartmentReceiver {
public:
    // An aggregate of the article id. With the article record at hand its slot is filled from the start and
    // the amount is its quantity step; with a stock or price record too, that slot is filled and not loaded.
    // Without an article record everything is loaded (the stock and price records are then not used).
    static std::shared_ptr<AggregateArticle> make(uint32_t articleId, RecordPtr<RArticle> article = nullptr,
                                                  RecordPtr<RStock> stock = nullptr, RecordPtr<RPrice> price = nullptr);
    // From a ZDRIdent32 key (any other key: its 32-bit id).
    static std::shared_ptr<AggregateArticle> makeWithIdent(const ZDRIdentPtr& ident);
    // An aggregate whose article, stock and price are handed to it later (setArticle, setStock, setPrice) by
    // whoever made it: nothing is loaded for them until loadRecordsNotHanded.
    static std::shared_ptr<AggregateArticle> makeAwaitingRecords(uint32_t articleId);
    // Loads those of the article, stock and price that will not be handed over (their holder got an error).
    void loadRecordsNotHanded(bool article, bool stock, bool price);

    // Records; each getter starts its load the first time.
    RecordPtr<RArticle> article();
    RecordPtr<RArticleDetail> articleDetail();
    RecordPtr<RPrice> price();
    RecordPtr<RStock> stock();
    // The packaging of the article; asked for only once the article (and so its packaging id) is known.
    RecordPtr<RPackaging> packaging();
    RecordPtr<RImage> icon();
    RecordPtr<RImage> image();
    RecordPtr<RDepartment> parentDepartment() const { return parentDepartment_; }
    int32_t status() const override;
    int32_t detailStatus() const;
    bool isObjectNull() const override;
    uint32_t articleId() const { return articleId_; }

    // Derived values.
    std::string name();
    std::string deliveryState();
    bool isLocked() const override;
    uint32_t quantityStep() const;
    uint32_t maximumPerOrder() const;
    int32_t maxQuantity() const;
    int32_t amount() const { return amount_; }
    void setAmount(int32_t amount) { amount_ = amount; }
    void verifyAmountIndex();
    uint32_t quantityInBasket() const;

    // The key of the add-to-basket control's state icon (see refreshCartIconKey).
    std::string cartIconKey();
    void setNeedsCartIconRefresh() override { cartIconRefresh_ = true; }
    bool needsCartIconRefresh() const { return cartIconRefresh_; }
    void refreshCartIconKey();

    // The lines a price cell shows for the price at the key path, built anew on every call (and kept as
    // priceLines()); an empty list without a price.
    std::optional<std::vector<std::string>> priceLinesWithKeyPath(const std::string& keyPath) override;
    void updatePriceLines(std::string_view keyPath);
    const std::vector<std::string>& priceLines() const { return priceLines_; }
    // A new basket position of this article with the quantity.
    std::shared_ptr<ArticlePosition> positionWithNumber(uint32_t number) const;

    // Configured data object: the article's property types, its quantity step, its positions.
    int typeForPropertyKey(const std::string& key) const override;
    std::optional<uint32_t> configuredQuantityStep() const override { return quantityStep(); }
    std::shared_ptr<platform::Object> configuredPositionWithNumber(uint32_t number) override {
        return positionWithNumber(number);
    }
    platform::Value valueForKey(std::string_view key) const override;

    std::string viewClassName() const override { return "Article"; }
    std::shared_ptr<const RPrice> priceRecord() override { return price(); }

    [[nodiscard]] platform::Subscription addParentDepartmentListener(const std::shared_ptr<ParentDepartmentListener>& l) {
        return parentDepartmentListeners_.addListener(l);
    }

    // Receivers (any thread; handed to the main thread); the article's records take AggregateArticleRecords' way.
    void setDepartment(const RecordPtr<RDepartment>& department, uint32_t id, bool hasFollowUp) override;
    void loadDepartmentError(const platform::ErrorPtr& error, uint32_t id) override;

    // The image ids an article detail lists (none while the detail record has no decoder).
    static std::vector<uint32_t> imageIdsOf(const RArticleDetail& detail);
    // Class-wide settings, read on first use and kept; forgotten here (tests).
    static void resetClassSettings();
    // The shop switch "greyIconsForAnonymousUsers", and the size arguments of image requests
    // ("imageArgWidth" and "imageArgHeight", 500 points each when absent); the position aggregates share them.
    static bool greyIconsForAnonymousUsers();
    static ZDRIdentArgs imageArgs();

    // The cart icon decision on its inputs: whether there is a stock record and it is locked, the stock at the
    // user's preferred warehouse (P), the stock and ordered totals over all warehouses at full width (A, O),
    // the basket quantity of the article (B), whether icons are greyed for this user, and the mode (the shop
    // switch "cartIconKeyDependentOnBasketQuantity"). Answers the outcome's default key.
    struct CartIconInputs {
        bool hasStock = true;
        bool locked = false;
        int16_t preferred = 0;
        StockTotal all{}, ordered{};
        uint32_t basket = 0;
        bool greyed = false;
        bool basketDependent = false;
    };
    static const char* cartIconDecision(const CartIconInputs& in);

    // Cart icon outcomes by their default keys.
    static constexpr const char* kCartUnknown = "unknown";
    static constexpr const char* kCartDisabled = "disabled";
    static constexpr const char* kCartLocked = "locked";
    static constexpr const char* kCartOutOfStock = "outofstock";
    static constexpr const char* kCartInStockFavorite = "star";
    static constexpr const char* kCartInStock = "instock";
    static constexpr const char* kCartOrdered = "ordered";

    explicit AggregateArticle(uint32_t articleId);  // use make()

protected:
    void reset() override;
    // Makes the slots not yet given a record; the stock and price slots only when asked for.
    void resetSmall(bool withStock, bool withPrice = true);
    std::shared_ptr<const ModelRecord> heldRecord(uint32_t resourceId) const override;
    std::shared_ptr<const ModelRecord> readIcon() const override;
    std::shared_ptr<const ModelRecord> readImage() const override;

private:
    // The article's own rules on arrivals: the amount starts at the quantity step, a stock marks the cart
    // icon key for a new look, and after the icon's load ended (even failed) a later read asks again.
    void articleArrived(const RArticle& article) override { amount_ = int32_t(article.quantityStep()); }
    void stockArrived() override { cartIconRefresh_ = true; }
    void iconLoadEnded(bool) override { iconLoading_ = false; }
    void requestImage(const RArticleDetail& detail) override;
    // The outcome of the cart icon decision, as its default key.
    const char* cartIconOutcome() const;

    uint32_t articleId_;
    RecordPtr<RDepartment> parentDepartment_;
    int32_t amount_ = 1;
    std::optional<std::string> cartIconKey_;
    bool cartIconRefresh_ = true;
    std::vector<std::string> priceLines_;
    bool iconLoading_ = false;
    ZDRListeners<ParentDepartmentListener> parentDepartmentListeners_;
};
