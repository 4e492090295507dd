#pragma once
#include <cstdint>
#include <string>
#include "foundation/ZDRSerializable.h"

class ZDRReader;

// A shop the user may choose: its id (also its data domain), name, language, country and the name of its
// shop configuration. Its record (read only) holds the country before the language.
class Shop : public ZDRSerializable {
public:
    Shop() = default;
    Shop(uint32_t shopId, std::string name, std::string language, std::string country, std::string shopConfig)
        : shopId(shopId), name(std::move(name)), language(std::move(language)), country(std::move(country)),
          shopConfig(std::move(shopConfig)) {}
    explicit Shop(ZDRReader& reader);

    bool isEqualToShop(const Shop& other) const;
    std::string description() const;
    // Shops are not written; raises.
    void writeToWriter(ZDRWriter& writer) const override;

    uint32_t shopId = 0;
    std::string name, language, country, shopConfig;
};

// The compact form of a shop that the local profile keeps: id, language, country (2-byte-length texts,
// language first).
class ShopKey : public ZDRSerializable {
public:
    ShopKey() = default;
    explicit ShopKey(const Shop& shop) : shopId(shop.shopId), language(shop.language), country(shop.country) {}
    ShopKey(uint32_t shopId, std::string language, std::string country)
        : shopId(shopId), language(std::move(language)), country(std::move(country)) {}
    explicit ShopKey(ZDRReader& reader);

    bool isEqualToShop(const Shop& shop) const;
    bool isEqualToShop(const ShopKey& key) const;
    std::string description() const;
    void writeToWriter(ZDRWriter& writer) const override;

    uint32_t shopId = 0;
    std::string language, country;
};
