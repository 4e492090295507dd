#include "DemoShopCatalogue.h"
#include "DemoBytes.h"
#include "DemoInfoContent.h"
#include "DemoShops.h"

#include <cstring>
#include <stdexcept>

namespace demo {

namespace {

using bytes::putU32;

// A physical store in its record layout (DemoInfoContent.h): along the Bahnhofstrasse in Zürich, supplied by
// warehouse "W1" or "W2".
std::string physicalStoreRecord(uint32_t n) {
    std::string id = std::to_string(n);
    return physicalStoreRecordAt("Store " + id, "Bahnhofstrasse " + id + ", 8001 Zürich",
                                 {47.37 + n * 0.01, 8.54, 47.36, 8.53, 47.38 + n * 0.01, 8.55}, n % 2 ? "W1" : "W2",
                                 "Opening hours of store " + id);
}

// The resources whose records the generator does not make, in their layouts: stores and department details
// with text pages, longtails of three articles; remote search answers as short texts.
void addPlaceholderResources(DemoCatalogue& c, uint32_t shop) {
    for (const char* name : {"DEPARTMENTDETAIL", "PHYSICALSTORE", "LONGTAIL"}) c.addResource(shop, name, KeyKind::Ident32);
    c.addResource(shop, "REMOTESEARCH", KeyKind::Ident);
    const uint64_t stamp = 10;
    for (uint32_t s = 1; s <= 3; ++s) {
        std::string id = std::to_string(s);
        c.putRecord(shop, "PHYSICALSTORE", ZDRIdent32::make(s), {{"", physicalStoreRecord(s)}}, stamp);
        // A department detail is a content page (a text page here); a longtail a u32 count of article ids.
        std::string detail = "Department detail " + id, page;
        page += char(2);
        page += char(0);
        page += char(0);
        putU32(page, uint32_t(detail.size()));
        c.putRecord(shop, "DEPARTMENTDETAIL", ZDRIdent32::make(100 + s), {{"", page + detail}}, stamp);
        std::string longtail;
        putU32(longtail, 3);
        for (uint32_t article : {s, s + 1, s + 2}) putU32(longtail, article);
        c.putRecord(shop, "LONGTAIL", ZDRIdent32::make(s), {{"", longtail}}, stamp);
    }
    // The shop server's article search: a few query words with the ids it proposes beyond the local hits.
    const std::pair<const char*, const char*> remoteAnswers[] = {
        {"drill", "1;2;3"}, {"garden", "11;12;13;16"}, {"lamp", "24;25;26;28"}, {"paint", "29;30;31;32"}};
    for (const auto& [query, ids] : remoteAnswers) c.putRecord(shop, "REMOTESEARCH", ZDRIdent::make(query), {{"", ids}}, stamp);
    // A query with the characters of a URL's query: found only when the client escapes it.
    c.putRecord(shop, "REMOTESEARCH", ZDRIdent::make("a&b=c d"), {{"", "4;5"}}, stamp);
}

}  // namespace

const std::string& demoCatalogueDirectory() {
    static const std::string directory = DEMO_SERVER_CATALOGUE_DIR;
    return directory;
}

void addDemoShop(DemoCatalogue& c) {
    c.setStampEpoch(kDemoCatalogueEpoch);
    std::vector<DemoShop> entries = builtInShops();
    entries.push_back({int32_t(kDemoSharedDomainId), 1, "", "", "Shared", std::nullopt});
    std::string configurations = shopConfigurationsRecord(entries);
    c.addResource(kDemoConfigurationDomainId, "SHOPCONFIGURATIONS", KeyKind::Ident32);
    c.putRecord(kDemoConfigurationDomainId, "SHOPCONFIGURATIONS", ZDRIdent32::make(0), {{"", configurations}}, 5);

    c.addResource(kDemoSharedDomainId, "SHOPCONFIGURATIONS", KeyKind::Ident32);
    c.putRecord(kDemoSharedDomainId, "SHOPCONFIGURATIONS", ZDRIdent32::make(0), {{"", configurations}}, 5);
    std::string error;
    if (!c.addDirectory(demoCatalogueDirectory(), &error)) throw std::runtime_error("demo catalogue: " + error);
    addPlaceholderResources(c, kDemoShopId);
    addPlaceholderResources(c, kDemoSecondShopId);
}

}  // namespace demo
