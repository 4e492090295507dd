#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "foundation/ZDRSerializable.h"
#include "model/RecordTypes.h"
#include "model/Shop.h"
#include "platform/Object.h"

class ZDRReader;

// One entry of the shop configurations record (resource 34): a shop the user may choose (type 0; its domain id
// is its shop id and the number of its private sync domain), or the number of the domain shared by all shops
// (type 1) or of the user's own data (type 2). Other types are kept and ignored. Read only: writing is a
// programming error.
//
// Layout: domainId u32, type u8, countryCode str1, languageCode str1, name str1, BOOL, [shopConfig str1].
class RShopConfiguration : public platform::Object, public ZDRSerializable {
public:
    enum Type : uint8_t { kShop = 0, kSharedSyncDomain = 1, kUserSyncDomain = 2 };

    RShopConfiguration(uint32_t domainId, uint8_t type, std::string countryCode, std::string languageCode,
                       std::string name, std::optional<std::string> shopConfig);
    // Raises ZDRReaderException on a cut-off record.
    explicit RShopConfiguration(ZDRReader& reader);

    uint32_t domainId() const { return domainId_; }
    uint8_t type() const { return type_; }
    const std::string& countryCode() const { return countryCode_; }
    const std::string& languageCode() const { return languageCode_; }
    const std::string& name() const { return name_; }
    const std::optional<std::string>& shopConfig() const { return shopConfig_; }

    // The shop of a type-0 entry; none for the other types.
    std::optional<Shop> shop() const;
    std::string description() const;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    uint32_t domainId_ = 0;
    uint8_t type_ = 0;
    std::string countryCode_, languageCode_, name_;
    std::optional<std::string> shopConfig_;
};

// The decoded shop configurations record: a u8 count and that many entries. The engine keeps the record as
// stored bytes (RShopConfigurations of the resource table); this reads them.
class RShopConfigurationList : public platform::Object, public ZDRSerializable {
public:
    explicit RShopConfigurationList(std::vector<std::shared_ptr<RShopConfiguration>> entries)
        : shopConfigurations_(std::move(entries)) {}
    // Raises ZDRReaderException on a cut-off record.
    explicit RShopConfigurationList(ZDRReader& reader);
    // The stored record decoded; none (logged) when it is missing or broken.
    static std::shared_ptr<RShopConfigurationList> fromRecord(const RShopConfigurations* record);

    const std::vector<std::shared_ptr<RShopConfiguration>>& shopConfigurations() const { return shopConfigurations_; }
    std::string description() const;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::vector<std::shared_ptr<RShopConfiguration>> shopConfigurations_;
};
