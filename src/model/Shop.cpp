/*
 * Reads shops and their compact keys from records and compares them field by field; only the keys
 * can be written back. A key made from a shop matches that shop until its id, language or country
 * changes, while a new name or configuration goes unnoticed.
 */
#include "model/Shop.h"
#include <cstdio>
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/RArticle.h"
#include "platform/Exception.h"

// The id is consumed before the body runs, so the reads follow the record's order, not the
// members'; swapping two texts here would exchange their values silently.
Shop::Shop(ZDRReader& reader) : shopId(reader.readUInt()) {
    name = readText1(reader);
    country = readText1(reader);
    language = readText1(reader);
    shopConfig = readText1(reader);
}

bool Shop::isEqualToShop(const Shop& o) const {
    return shopId == o.shopId && name == o.name && language == o.language && country == o.country &&
           shopConfig == o.shopConfig;
}

std::string Shop::description() const {
    return "shopId=" + std::to_string(shopId) + " name='" + name + "' language=" + language + " country=" + country +
           " shopConfig='" + shopConfig + "'";
}

void Shop::writeToWriter(ZDRWriter&) const {
    throw platform::Exception(platform::kInvalidArgumentException, "Shop records are not written");
}

// Must read in the order in which writeToWriter writes.
ShopKey::ShopKey(ZDRReader& reader) : shopId(reader.readUInt()) {
    language = readText2(reader);
    country = readText2(reader);
}

bool ShopKey::isEqualToShop(const Shop& shop) const {
    return shopId == shop.shopId && language == shop.language && country == shop.country;
}

bool ShopKey::isEqualToShop(const ShopKey& key) const {
    return shopId == key.shopId && language == key.language && country == key.country;
}

std::string ShopKey::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return std::string("<ShopKey ") + address + ": shopId=" + std::to_string(shopId) + " language=" + language +
           " country=" + country + ">";
}

void ShopKey::writeToWriter(ZDRWriter& writer) const {
    // Both lengths are checked before the first write, so an overlong text leaves the writer
    // untouched; unchecked, the casts below would turn a length of 65536 into 0.
    if (language.size() > 0xFFFF || country.size() > 0xFFFF) throw ZDRWriterException("Shop key text too long.");
    writer.writeUInt(shopId);
    writer.write2BString(language.data(), uint16_t(language.size()));
    writer.write2BString(country.data(), uint16_t(country.size()));
}
