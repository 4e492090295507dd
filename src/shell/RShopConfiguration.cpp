/*
 * Decodes the stored shop configurations into entries and hands out a shop for those that describe
 * one. The stored bytes are wrapped in a buffer, the list reads its count, and each entry then
 * reads itself from the same reader, so one entry must consume exactly its own fields for the next
 * to start in the right place. Writing throws.
 */
#include "shell/RShopConfiguration.h"
#include <cstdio>
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRReader.h"
#include "platform/Exception.h"
#include "platform/Log.h"

namespace {

// A string the reader reports as absent becomes an empty one.
std::string text1(ZDRReader& reader) { return reader.copy1BString().value_or(std::string()); }

std::string recordBaseDescription(const platform::Object& object) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&object));
    return "<" + object.className() + ": " + address + ">";
}

}  // namespace

RShopConfiguration::RShopConfiguration(uint32_t domainId, uint8_t type, std::string countryCode,
                                       std::string languageCode, std::string name,
                                       std::optional<std::string> shopConfig)
    : domainId_(domainId), type_(type), countryCode_(std::move(countryCode)),
      languageCode_(std::move(languageCode)), name_(std::move(name)), shopConfig_(std::move(shopConfig)) {}

RShopConfiguration::RShopConfiguration(ZDRReader& reader) {
    domainId_ = reader.readUInt();
    type_ = reader.readByte();
    countryCode_ = text1(reader);
    languageCode_ = text1(reader);
    name_ = text1(reader);
    // The text is read only when the flag is set, so an absent configuration stays distinct from
    // an empty one.
    if (reader.readBOOL()) shopConfig_ = text1(reader);
}

std::optional<Shop> RShopConfiguration::shop() const {
    if (type_ != kShop) return std::nullopt;
    // The shop takes the language before the country, the reverse of the record. An absent
    // configuration becomes an empty string here.
    return Shop(domainId_, name_, languageCode_, countryCode_, shopConfig_.value_or(""));
}

std::string RShopConfiguration::description() const {
    // The id is printed as signed, so 0xFFFFFFFF appears as -1.
    return recordBaseDescription(*this) + " domainId=" + std::to_string(static_cast<int32_t>(domainId_)) +
           " type=" + std::to_string(type_) + " countryCode=" + countryCode_ + " languageCode=" + languageCode_ +
           " name=" + name_ + " shopConfig=" + shopConfig_.value_or("(null)");
}

void RShopConfiguration::writeToWriter(ZDRWriter&) const {
    throw platform::Exception(platform::kInternalInconsistencyException, "RShopConfiguration is not written");
}

RShopConfigurationList::RShopConfigurationList(ZDRReader& reader) {
    uint8_t count = reader.readByte();
    // A one-byte count allows at most 255 entries, and zero gives an empty list.
    for (uint8_t i = 0; i < count; ++i) shopConfigurations_.push_back(std::make_shared<RShopConfiguration>(reader));
}

std::shared_ptr<RShopConfigurationList> RShopConfigurationList::fromRecord(const RShopConfigurations* record) {
    if (!record) return nullptr;
    // A failure in any entry discards the whole list, so callers never get a partial one. A null
    // record returns earlier, without a log line.
    try {
        ZDRInMemoryBuffer buffer(record->bytes());
        return std::make_shared<RShopConfigurationList>(buffer);
    } catch (const std::exception& e) {
        SC_LOG_ERR(std::string("shop configurations record not readable: ") + e.what());
        return nullptr;
    }
}

std::string RShopConfigurationList::description() const {
    std::string text = recordBaseDescription(*this) + " shopConfigurations=(";
    for (size_t i = 0; i < shopConfigurations_.size(); ++i)
        text += (i ? ", " : "") + shopConfigurations_[i]->description();
    return text + ")";
}

void RShopConfigurationList::writeToWriter(ZDRWriter&) const {
    throw platform::Exception(platform::kInternalInconsistencyException, "RShopConfigurations is not written");
}
