#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "foundation/ZDRData.h"
#include "model/ModelRecord.h"
#include "model/RecordContext.h"
#include "platform/Object.h"
#include "platform/Mutex.h"

// One step of a scale price: from `limit` pieces on, `price` applies.
class RScalePrice {
public:
    RScalePrice(uint16_t limit, uint32_t price) : limit_(limit), price_(price) {}
    uint16_t limit() const { return limit_; }
    uint32_t price() const { return price_; }

private:
    uint16_t limit_;
    uint32_t price_;
};

// The standard rebate extension of a price: an optional comment (has-comment BOOL, 1-byte-length text).
class CustomRRebatePriceFields : public RecordFields {
public:
    CustomRRebatePriceFields() = default;
    explicit CustomRRebatePriceFields(std::optional<std::string> comment) : comment_(std::move(comment)) {}
    const std::optional<std::string>& comment() const { return comment_; }
    void setComment(std::optional<std::string> comment) { comment_ = std::move(comment); }
    void readFromReader(ZDRReader& reader) override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::optional<std::string> comment_;
};

// The price of an article (resource 2): type 0 plain, 1 promotion, 2 rebate, 3 scale, 4 per warehouse. A
// warehouse price nests complete price records, at most kMaxRecordNesting deep. The derived flags, the
// scale steps and the single price are made on first use under the record's lock, since records are shared
// between threads once read.
//
// Key-value reading answers the fields by their names and the flags ("isRebate", ...); "totalPrice",
// "rebatePrice" and "salesPrice" (the name shop configurations use for the price the customer pays) are the
// effective price record, "singlePrice" the plain copy (of the warehouse entry for a warehouse price), "rebate"
// the percentage off (see rebatePercent).
class RPrice : public ModelRecord, public platform::Object {
public:
    enum Type : uint8_t { kPlain = 0, kPromotion = 1, kRebate = 2, kScale = 3, kWarehouse = 4 };

    explicit RPrice(ZDRReader& reader) : RPrice(reader, 0) {}
    // A plain price.
    explicit RPrice(uint32_t price, uint8_t vat = 0, uint32_t oldPrice = 0);
    // Record builders for synthetic catalogues and tests.
    static std::shared_ptr<RPrice> makeTyped(uint8_t type, uint8_t vat, uint32_t price, uint32_t oldPrice = 0);
    static std::shared_ptr<RPrice> makeRebate(uint8_t vat, uint32_t price, uint32_t oldPrice,
                                              std::optional<std::string> comment);
    static std::shared_ptr<RPrice> makeScale(uint8_t vat, uint32_t price, const std::vector<RScalePrice>& steps);
    // Entries without a price or per-unit value of their own take the default.
    static std::shared_ptr<RPrice> makeWarehouse(std::shared_ptr<const RPrice> defaultPrice,
                                                 std::vector<std::shared_ptr<const RPrice>> prices,
                                                 std::optional<uint32_t> defaultPerUnit,
                                                 std::vector<std::optional<uint32_t>> perUnit);

    uint8_t priceType() const { return type_; }
    uint8_t vat() const { return vat_; }
    uint32_t price() const { return price_; }
    uint32_t oldPrice() const { return oldPrice_; }
    const RecordFieldsPtr& priceFields() const { return priceFields_; }
    const RecordFieldsPtr& rebatePriceFields() const { return rebateFields_; }
    const std::vector<std::shared_ptr<const RPrice>>& warehousePrices() const { return warehousePrices_; }
    const std::vector<uint32_t>& warehousePricesPerUnit() const { return perUnit_; }

    bool isWarehouse() const { return type_ == kWarehouse; }
    bool isPromotion() const;
    bool isRebate() const;
    bool isScale() const;
    // Marks the derived flags stale (a warehouse price follows the user's preferred warehouse).
    void refresh() const;

    // The effective price: for a warehouse price the one of the preferred warehouse (none when there is no
    // such entry), else this record.
    const RPrice* totalPrice() const;
    const RPrice* rebatePrice() const { return totalPrice(); }
    std::shared_ptr<const RPrice> warehousePriceAtIndex(size_t index) const;
    uint32_t warehousePricesPerUnitAtIndex(size_t index) const;

    const std::vector<RScalePrice>& scalePrices() const;
    // A plain copy (type 0) of the price, VAT and old price, made once; for a warehouse price the single price
    // of the user's warehouse entry, none without one.
    std::shared_ptr<const RPrice> singlePrice() const;
    // The effective price as a shared record: this record when it is owned by a shared pointer, or the
    // warehouse entry; none when there is none.
    std::shared_ptr<const RPrice> totalPriceRecord() const;
    // Whole percent by which the effective price lies below its old price (rounded down); 0 without an old
    // price above the price.
    uint32_t rebatePercent() const;

    static bool hasCustomPriceFieldsClass();
    static bool hasCustomRebatePriceFieldsClass();
    // Registers the standard "CustomRRebatePriceFields" class when the application has none of its own.
    static void registerStandardFieldClasses();

    void writeToWriter(ZDRWriter& writer) const override;
    platform::Value valueForKey(std::string_view key) const override;

private:
    RPrice() = default;
    RPrice(ZDRReader& reader, int depth);

    uint8_t type_ = kPlain;
    uint8_t vat_ = 0;
    uint32_t price_ = 0;
    uint32_t oldPrice_ = 0;
    RecordFieldsPtr priceFields_;
    RecordFieldsPtr rebateFields_;
    ZDRData scaleBytes_;
    std::shared_ptr<const RPrice> defaultPrice_;
    std::optional<uint32_t> defaultPerUnit_;
    std::vector<std::shared_ptr<const RPrice>> warehousePrices_;
    std::vector<bool> ownPrice_;
    std::vector<uint32_t> perUnit_;
    std::vector<bool> ownPerUnit_;

    struct Flags {
        bool promotion = false, rebate = false, scale = false;
    };
    Flags flags() const;

    mutable platform::Mutex lazyMutex_;
    mutable bool refreshRequired_ SC_GUARDED_BY(lazyMutex_) = true;
    mutable Flags flags_ SC_GUARDED_BY(lazyMutex_);
    mutable std::optional<std::vector<RScalePrice>> scalePrices_ SC_GUARDED_BY(lazyMutex_);
    mutable std::shared_ptr<const RPrice> singlePrice_ SC_GUARDED_BY(lazyMutex_);
};
