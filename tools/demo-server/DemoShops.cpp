/*
 * Keeps the fixed list of selectable shops, looks up a shop's language in it, and writes a given
 * list of shops as the bytes of the shop configurations record.
 */
#include "DemoShops.h"
#include "DemoBytes.h"
#include "DemoShopCatalogue.h"

namespace demo {

using bytes::putText1;
using bytes::putU32;

std::vector<DemoShop> builtInShops() {
    return {DemoShop{int32_t(kDemoShopId), 0, "DE", "de", "Demo-Shop", std::string("demoShop")},
            DemoShop{int32_t(kDemoSecondShopId), 0, "CH", "fr", "Boutique de démonstration",
                     std::string("demoShopSwiss")}};
}

std::string languageOfShop(uint32_t shop) {
    for (const DemoShop& offered : builtInShops())
        if (offered.domainId == int32_t(shop)) return offered.languageCode;
    return {};
}

std::string shopConfigurationsRecord(const std::vector<DemoShop>& shops) {
    std::string out;
    // The count goes out as one byte, so of 300 shops the first 255 are written and the byte still
    // matches the entries behind it.
    size_t count = std::min<size_t>(shops.size(), 255);
    out.push_back(char(count));
    for (size_t i = 0; i < count; ++i) {
        const DemoShop& shop = shops[i];
        putU32(out, uint32_t(shop.domainId));
        out.push_back(char(shop.type));
        putText1(out, shop.countryCode);
        putText1(out, shop.languageCode);
        putText1(out, shop.name);
        // The flag tells a reader whether a name follows; without one the entry ends here.
        out.push_back(shop.shopConfig ? 1 : 0);
        if (shop.shopConfig) putText1(out, *shop.shopConfig);
    }
    return out;
}

}  // namespace demo
