#include "DemoShops.h"

namespace demo {

namespace {

void putText(std::string& out, const std::string& text) {
    size_t n = std::min<size_t>(text.size(), 255);
    // Never cut inside a UTF-8 sequence: back off over continuation bytes.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    out.push_back(char(n));
    out.append(text, 0, n);
}

}  // namespace

std::vector<DemoShop> builtInShops() {
    return {DemoShop{1, 0, "CH", "de", "Demo-Shop", std::string("demoShop")}};
}

std::string shopConfigurationsRecord(const std::vector<DemoShop>& shops) {
    std::string out;
    size_t count = std::min<size_t>(shops.size(), 255);
    out.push_back(char(count));
    for (size_t i = 0; i < count; ++i) {
        const DemoShop& shop = shops[i];
        uint32_t id = uint32_t(shop.domainId);
        for (int b = 0; b < 4; ++b) out.push_back(char((id >> (8 * b)) & 0xFF));
        out.push_back(char(shop.type));
        putText(out, shop.countryCode);
        putText(out, shop.languageCode);
        putText(out, shop.name);
        out.push_back(shop.shopConfig ? 1 : 0);
        if (shop.shopConfig) putText(out, *shop.shopConfig);
    }
    return out;
}

}  // namespace demo
