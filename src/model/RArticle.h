#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>
#include "engine/search/ZDRSearchIndexer.h"
#include "model/ModelRecord.h"
#include "model/RecordContext.h"
#include "platform/Object.h"

// The process-wide provider of the article's dynamic properties: their names in the configured order, each
// with the type of its value in the record (0 BOOL, 1 float, 2 string with a 2-byte length, 3 byte; other
// types have no value in the record).
class RArticleConfig {
public:
    virtual ~RArticleConfig() = default;
    virtual std::vector<std::pair<std::string, int>> properties() const = 0;
};

using RArticleProperty = std::variant<bool, float, std::string, uint8_t>;

// One synced article (resource 1). Read-only in the application; writeToWriter writes the same layout back
// (the store and the tests use it). Key-value reading answers its fields by their names, "properties" as a
// dictionary from property name to value, and "quantityStep" and "maximumPerOrder" for the default warehouse.
class RArticle : public ModelRecord, public platform::Object {
public:
    explicit RArticle(ZDRReader& reader);
    RArticle() = default;

    const std::string& name() const { return name_; }
    const std::string& number() const { return number_; }
    const std::string& description() const { return description_; }
    const std::string& supplier() const { return supplier_; }
    const std::string& unit() const { return unit_; }
    const std::optional<std::string>& gtin() const { return gtin_; }
    const std::optional<std::string>& supplierArticleNumber() const { return supplierArticleNumber_; }
    std::optional<uint32_t> iconId() const { return iconId_; }
    std::optional<uint32_t> packagingId() const { return packagingId_; }
    std::optional<uint32_t> parentId() const { return parentId_; }
    uint32_t sortOrder() const { return sortOrder_; }
    const std::vector<std::pair<std::string, RArticleProperty>>& properties() const { return properties_; }
    const RecordFieldsPtr& articleFields() const { return articleFields_; }

    // 255 means no limit.
    uint8_t maximumPerOrderForWarehouse(const ZDRData& warehouseId) const { return maximumPerOrder_.value(warehouseId); }
    uint8_t maximumPerOrder() const;
    uint16_t quantityStepForWarehouse(const ZDRData& warehouseId) const { return quantityStep_.value(warehouseId); }
    uint16_t quantityStep() const;

    // Description, supplier, name joined by ", ", then ", " and the number and "." when there is a number.
    std::string asText() const;

    static void setConfigProvider(std::shared_ptr<const RArticleConfig> provider);
    static std::shared_ptr<const RArticleConfig> config();
    static bool hasCustomArticleFieldsClass();

    void writeToWriter(ZDRWriter& writer) const override;
    platform::Value valueForKey(std::string_view key) const override;
    // The type of a dynamic property by the configured provider (0 BOOL, 1 float, 2 string, 3 byte); none for
    // a key the provider does not name (or without a provider).
    static std::optional<int> propertyType(const std::string& key);

    // For writers of synthetic records (demo catalogue, tests).
    struct Fields {
        std::string name, number, description, supplier, unit;
        std::optional<std::string> gtin, supplierArticleNumber;
        std::optional<uint32_t> iconId, packagingId, parentId;
        RUnsignedByteValue maximumPerOrder{255};
        RShortValue quantityStep{1};
        uint32_t sortOrder = 0;
    };
    explicit RArticle(Fields fields);

private:
    std::string name_, number_, description_, supplier_, unit_;
    std::optional<std::string> gtin_, supplierArticleNumber_;
    std::optional<uint32_t> iconId_, packagingId_, parentId_;
    RUnsignedByteValue maximumPerOrder_{255};
    RShortValue quantityStep_{1};
    uint32_t sortOrder_ = 0;
    std::vector<std::pair<std::string, RArticleProperty>> properties_;
    RecordFieldsPtr articleFields_;
};

// The article's search text straight from its stored bytes: folded name, number, description and supplier,
// each followed by "|", then the GTIN and "|" and the supplier article number when their flags are set.
// Every length prefix is checked against the bytes that remain: a cut or damaged record is not indexed (0).
class RArticleSearchIndexer : public ZDRSearchIndexer {
public:
    uint16_t searchStringLengthEstimateFromData(const ZDRData& data) const override;
    uint16_t addSearchStringFromData(const ZDRData& data, uint8_t* buffer, uint32_t id32) const override;
};

// Read helpers shared by the record classes: a missing (non-UTF-8) text reads as empty.
std::string readText1(ZDRReader& reader);
std::string readText2(ZDRReader& reader);
std::optional<uint32_t> readOptionalUInt(ZDRReader& reader);
void writeOptionalUInt(ZDRWriter& writer, std::optional<uint32_t> value);
// A u8 or u32 count written from a container size; larger ones are refused.
void writeCount8(ZDRWriter& writer, size_t count);
// 1-byte-length text: a text longer than 255 bytes is refused rather than cut (the record would change).
void writeText1(ZDRWriter& writer, const std::string& text);
