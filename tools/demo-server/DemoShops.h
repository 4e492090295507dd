#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace demo {

// One entry of the shop configurations record: a selectable shop (type 0, its id is also the number of its
// catalogue's sync domain) or the number of a shared (type 1) or user (type 2) sync domain.
struct DemoShop {
    int32_t domainId = 0;
    uint8_t type = 0;
    std::string countryCode;
    std::string languageCode;
    std::string name;
    std::optional<std::string> shopConfig;  // the shop configuration file of the shop
};

// The demo's selectable shops, named as the application's seeded shop list names them, so that a list loaded
// from the server or synced later shows the same shops: the catalogue's shop (sync domain 1) in German and its
// second shop (domain 2) in French, both with the bundle's configuration.
std::vector<DemoShop> builtInShops();
// The language of the built-in shop with this id ("de", "fr"); empty for a shop the demo does not know.
std::string languageOfShop(uint32_t shop);

// The shop configurations record as the client reads it (resource 34, "SHOPCONFIGURATIONS"): a u8 count,
// then per entry a little-endian i32 domain id, a u8 type, country, language and name as texts with a
// 1-byte length, a BOOL and, when it is 1, the shop configuration name in the same text form. Texts are cut
// to 255 bytes on a character boundary; at most 255 entries are written.
std::string shopConfigurationsRecord(const std::vector<DemoShop>& shops);

}  // namespace demo
