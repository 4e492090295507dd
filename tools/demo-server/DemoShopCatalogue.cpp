#include "DemoShopCatalogue.h"
#include "DemoBytes.h"
#include "DemoInfoContent.h"
#include "DemoShops.h"

#include <cstring>
#include <optional>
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

// Reads the little-endian layouts of the records: none once a read runs past the end.
class RecordReader {
public:
    explicit RecordReader(const std::string& bytes) : bytes_(bytes) {}
    std::optional<uint64_t> number(size_t width) {
        if (bytes_.size() - at_ < width) return std::nullopt;
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) v |= uint64_t(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += width;
        return v;
    }
    std::optional<std::string> text1() {
        auto length = number(1);
        if (!length || bytes_.size() - at_ < *length) return std::nullopt;
        std::string text = bytes_.substr(at_, *length);
        at_ += *length;
        return text;
    }

private:
    const std::string& bytes_;
    size_t at_ = 0;
};

// A price record: kind (0 plain, 1 promotion, 2 rebate, 3 scale, 4 warehouse) and VAT, then by kind; a
// warehouse price holds its default record first.
bool readPrice(RecordReader& in, DemoPricedArticle& article, int depth = 0) {
    auto kind = in.number(1), vat = in.number(1);
    if (!kind || !vat || depth > 4) return false;
    article.vatPerMille = int32_t(*vat);
    if (*kind == 4) return readPrice(in, article, depth + 1);
    auto price = in.number(4);
    if (!price || *kind > 3) return false;
    article.price = int64_t(*price);
    article.steps.clear();
    if (*kind == 3) {
        auto count = in.number(1);
        if (!count) return false;
        for (uint64_t i = 0; i < *count; ++i) {
            auto limit = in.number(2), stepPrice = in.number(4);
            if (!limit || !stepPrice) return false;
            article.steps.emplace_back(int64_t(*limit), int64_t(*stepPrice));
        }
    }
    return true;
}

uint32_t recordId(const CatalogueRecord& record) {
    auto id = std::dynamic_pointer_cast<const ZDRIdent32>(record.key);
    return id ? id->id32() : 0;
}

}  // namespace

int64_t DemoPricedArticle::unitPrice(int64_t quantity) const {
    int64_t unit = price;
    for (const auto& [from, stepPrice] : steps) {
        if (quantity < from) break;
        unit = stepPrice;
    }
    return unit;
}

std::map<uint32_t, DemoPricedArticle> pricedArticles(const DemoCatalogue& catalogue, uint32_t shopDomainId) {
    std::map<uint32_t, DemoPricedArticle> articles;
    const CatalogueDomain* domain = catalogue.findDomain(shopDomainId);
    const CatalogueResource* prices = domain ? domain->resource("PRICE") : nullptr;
    if (!prices) return articles;
    for (const auto& record : prices->records) {
        if (record.deleted || recordId(record) == 0) continue;
        RecordReader in(record.dataFor(""));
        DemoPricedArticle article;
        if (readPrice(in, article)) articles[recordId(record)] = std::move(article);
    }
    if (const CatalogueResource* names = domain->resource("ARTICLE")) {
        for (const auto& record : names->records) {
            auto it = articles.find(recordId(record));
            if (it == articles.end() || record.deleted) continue;
            RecordReader in(record.dataFor(""));
            it->second.name = in.text1().value_or("");
        }
    }
    return articles;
}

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
