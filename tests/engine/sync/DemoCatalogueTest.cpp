#include <optional>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "DemoShopCatalogue.h"
#include "SyncTestSupport.h"

using namespace synctest;

namespace {

void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(DemoCatalogueTest, LoadsAManifestDirectory) {
    TempHome tmp;
    std::string dir = tmp.path() + "/catalogue";
    write(dir + "/records/a1.bin", "first");
    write(dir + "/records/p5-1.bin", "one");
    write(dir + "/records/p5-2.bin", "two");
    write(dir + "/manifest.txt",
          "# demo\n"
          "domain 1\n"
          "resource article ident32\n"
          "record 1 10 records/a1.bin\n"
          "deleted 2 11\n"
          "resource price ident32args clear\n"
          "record 5 12 records/p5-1.bin w=2=records/p5-2.bin\n");
    std::string error;
    auto catalogue = demo::DemoCatalogue::loadDirectory(dir, &error);
    ASSERT_TRUE(catalogue) << error;
    auto* domain = catalogue->findDomain(1);
    ASSERT_TRUE(domain);
    EXPECT_EQ(domain->stamp, 12u);
    auto* article = domain->resource("article");
    ASSERT_EQ(article->records.size(), 2u);
    EXPECT_EQ(article->records[0].dataFor(""), "first");
    EXPECT_TRUE(article->records[1].deleted);
    auto* price = domain->resource("price");
    EXPECT_TRUE(price->clear);
    EXPECT_EQ(price->records[0].dataFor("w=2"), "two");
    EXPECT_EQ(price->records[0].dataFor("w=9"), "one");  // falls back to the default variant
}

TEST(DemoCatalogueTest, RefusesBrokenManifests) {
    TempHome tmp;
    std::string dir = tmp.path() + "/catalogue";
    write(tmp.path() + "/secret", "outside");
    const std::pair<const char*, const char*> cases[] = {
        {"domain 1\nresource a ident32\nrecord 1 1 ../secret\n", "outside the catalogue"},
        {"domain 1\nresource a ident32\nrecord 1 1 missing.bin\n", "cannot read"},
        {"resource a ident32\n", "outside a domain"},
        {"domain 1\nresource a nokind\n", "unknown key kind"},
        {"domain x\n", "bad number"},
        {"domain 1\nresource a ident32\nrecord abc 1 f\n", "bad key"},
        {"frobnicate\n", "unknown entry"},
    };
    for (auto& [manifest, message] : cases) {
        write(dir + "/manifest.txt", manifest);
        std::string error;
        EXPECT_FALSE(demo::DemoCatalogue::loadDirectory(dir, &error)) << manifest;
        EXPECT_NE(error.find(message), std::string::npos) << manifest << " -> " << error;
    }
    std::string error;
    EXPECT_FALSE(demo::DemoCatalogue::loadDirectory(tmp.path() + "/none", &error));
}

}  // namespace

namespace {

const demo::CatalogueRecord* editionRecord(const demo::DemoCatalogue& c, uint32_t shop, const char* resource, uint32_t id) {
    const demo::CatalogueDomain* domain = c.findDomain(shop);
    const demo::CatalogueResource* r = domain ? domain->resource(resource) : nullptr;
    if (!r) return nullptr;
    auto it = r->positions.find(ZDRIdent32::make(id)->identifier());
    return it == r->positions.end() ? nullptr : &r->records[it->second];
}

// The name, the parent, the own article ids, the child ids and the per-warehouse counts (the default first) of a
// department record.
struct EditionDepartmentView {
    std::string name;
    std::optional<uint32_t> parent;
    std::vector<uint32_t> articles;
    std::vector<uint32_t> children;
    std::vector<uint32_t> counts;
};
EditionDepartmentView readDepartmentForTest(const std::string& b) {
    size_t at = 0;
    auto u8 = [&] { return uint8_t(b.at(at++)); };
    auto u32 = [&] {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b.at(at++))) << (8 * i);
        return v;
    };
    EditionDepartmentView d;
    uint8_t n = u8();
    d.name = b.substr(at, n);
    at += n;
    if (u8()) d.parent = u32();
    for (uint32_t i = 0, count = u32(); i < count; ++i) d.articles.push_back(u32());
    for (uint32_t i = 0, count = u32(); i < count; ++i) d.children.push_back(u32());
    if (u8()) u32();
    u8();  // style
    bool perWarehouse = u8() == 1;
    d.counts.push_back(u32());
    if (perWarehouse)
        for (uint8_t i = 0, count = u8(); i < count; ++i) {
            at += u8();
            d.counts.push_back(u32());
        }
    return d;
}

// A department's detail page speaks its shop's language, as the stores' pages do: the German shop's German, the
// French shop's French; a text page (type 2, no id, no title, a 4-byte length) holding the text whole.
TEST(DemoCatalogueTest, DepartmentDetailsSpeakTheShopsLanguage) {
    const demo::DemoCatalogue c = demo::DemoCatalogue::builtIn();
    const std::pair<uint32_t, std::string> cases[] = {
        {demo::kDemoShopId, "Informationen zur Abteilung 2"},
        {demo::kDemoSecondShopId, "Informations sur le rayon 2"},
    };
    for (const auto& [shop, text] : cases) {
        SCOPED_TRACE(shop);
        const demo::CatalogueRecord* record = editionRecord(c, shop, "DEPARTMENTDETAIL", 102);
        ASSERT_NE(record, nullptr);
        const std::string& page = record->dataFor("");
        ASSERT_GE(page.size(), 7u);
        EXPECT_EQ(page.substr(0, 3), std::string({char(2), char(0), char(0)}));
        EXPECT_EQ(uint8_t(page[3]) | uint8_t(page[4]) << 8, text.size());
        EXPECT_EQ(page.substr(7), text);
    }
}

// The checkout bills what the catalogue shows the demo's customers. They have no warehouse of their own, so a
// client shows the first warehouse's price where an article is priced per warehouse: the rake's rebate in the
// north (18.99, 20.89 in the French shop), never the default the south keeps; a price of the other kinds is read
// past whole, so the articles after a rebate or a scale keep their own prices.
TEST(DemoCatalogueTest, TheCheckoutBillsTheFirstWarehousesPrice) {
    const demo::DemoCatalogue c = demo::DemoCatalogue::builtIn();
    struct Case { uint32_t shop; uint32_t article; int64_t quantity; int64_t cents; };
    const Case cases[] = {
        {demo::kDemoShopId, 16, 1, 1899},        // rake: the north's rebate
        {demo::kDemoSecondShopId, 16, 1, 2089},
        {demo::kDemoShopId, 5, 1, 5999},         // orbital sander: the north has no price of its own, the default
        {demo::kDemoShopId, 27, 2, 2199},        // solar light: a default scale
        {demo::kDemoShopId, 3, 1, 4999},         // angle grinder: a rebate with its comment
        {demo::kDemoShopId, 9, 50, 399},         // wood screws: a scale
        {demo::kDemoShopId, 1, 1, 8999},
    };
    for (const auto& [shop, article, quantity, cents] : cases) {
        SCOPED_TRACE(std::to_string(shop) + "/" + std::to_string(article));
        auto articles = demo::pricedArticles(c, shop);
        ASSERT_TRUE(articles.count(article));
        EXPECT_EQ(articles.at(article).unitPrice(quantity), cents);
    }
}

// The edition without the hand tools: it and its "Measuring" deleted, its parent listing it no more and counting
// its articles no more; its articles stay. From the later edition, the hammer's price and the spirit level come back.
TEST(DemoCatalogueTest, TheEditionWithoutADepartmentTakesItOutWhole) {
    const demo::DemoCatalogue first = demo::DemoCatalogue::builtIn();
    demo::DemoCatalogue c = first;
    std::string why;
    ASSERT_TRUE(demo::setDemoEdition(c, first, 2, &why)) << why;
    ASSERT_TRUE(demo::setDemoEdition(c, first, 3, &why)) << why;
    const uint32_t gone = demo::kDemoEditionRemovedDepartment, parent = 100;
    for (uint32_t shop : {demo::kDemoShopId, demo::kDemoSecondShopId}) {
        SCOPED_TRACE(shop);
        EXPECT_TRUE(editionRecord(c, shop, "DEPARTMENT", gone)->deleted);
        uint32_t subDepartments = 0;
        for (const auto& record : first.findDomain(shop)->resource("DEPARTMENT")->records) {
            if (readDepartmentForTest(record.dataFor("")).parent != gone) continue;
            ++subDepartments;
            EXPECT_TRUE(editionRecord(c, shop, "DEPARTMENT", std::dynamic_pointer_cast<const ZDRIdent32>(record.key)->id32())->deleted);
        }
        EXPECT_GT(subDepartments, 0u);
        auto goneBefore = readDepartmentForTest(editionRecord(first, shop, "DEPARTMENT", gone)->dataFor(""));
        auto was = readDepartmentForTest(editionRecord(first, shop, "DEPARTMENT", parent)->dataFor(""));
        auto is = readDepartmentForTest(editionRecord(c, shop, "DEPARTMENT", parent)->dataFor(""));
        EXPECT_EQ(std::count(was.children.begin(), was.children.end(), gone), 1);
        EXPECT_EQ(std::count(is.children.begin(), is.children.end(), gone), 0);
        EXPECT_EQ(is.children.size(), was.children.size() - 1);
        ASSERT_EQ(is.counts.size(), was.counts.size());
        for (size_t i = 0; i < was.counts.size(); ++i) EXPECT_EQ(is.counts[i], was.counts[i] - goneBefore.counts.at(i)) << i;
        // The later edition's changes are undone: the spirit level and the hammer's price are the first's.
        auto before = demo::pricedArticles(first, shop), after = demo::pricedArticles(c, shop);
        EXPECT_EQ(after.at(demo::kDemoEditionRepricedArticle).price, before.at(demo::kDemoEditionRepricedArticle).price);
        EXPECT_TRUE(after.count(demo::kDemoEditionRemovedArticle));
    }
}

TEST(DemoCatalogueTest, TheLaterEditionChangesWhatAClientHoldsAndTheFirstComesBack) {
    const demo::DemoCatalogue first = demo::DemoCatalogue::builtIn();
    demo::DemoCatalogue c = first;
    const uint64_t stampBefore = c.findDomain(demo::kDemoShopId)->stamp;
    std::string why;
    ASSERT_TRUE(demo::setDemoEdition(c, first, 2, &why)) << why;

    for (uint32_t shop : {demo::kDemoShopId, demo::kDemoSecondShopId}) {
        SCOPED_TRACE(shop);
        auto before = demo::pricedArticles(first, shop), after = demo::pricedArticles(c, shop);
        const uint32_t repriced = demo::kDemoEditionRepricedArticle, removed = demo::kDemoEditionRemovedArticle;
        EXPECT_EQ(after.at(repriced).price, before.at(repriced).price + demo::kDemoEditionPriceRise);
        EXPECT_EQ(after.at(repriced).name, before.at(repriced).name);
        EXPECT_FALSE(after.count(removed));
        for (const char* resource : {"ARTICLE", "PRICE", "STOCK", "ARTICLEDETAIL"})
            EXPECT_TRUE(editionRecord(c, shop, resource, removed)->deleted) << resource;
        // Sold out: nothing on hand in either warehouse, its delivery state kept.
        const std::string& stock = editionRecord(c, shop, "STOCK", demo::kDemoEditionSoldOutArticle)->dataFor("");
        EXPECT_EQ(stock.substr(0, 6), editionRecord(first, shop, "STOCK", demo::kDemoEditionSoldOutArticle)->dataFor("").substr(0, 6));
        EXPECT_EQ(stock.substr(6), std::string(8, '\0'));

        auto handTools = readDepartmentForTest(editionRecord(c, shop, "DEPARTMENT", demo::kDemoEditionRenamedDepartment)->dataFor(""));
        auto handToolsBefore = readDepartmentForTest(editionRecord(first, shop, "DEPARTMENT", demo::kDemoEditionRenamedDepartment)->dataFor(""));
        // Each shop names it in its own language, before and after.
        const bool french = shop == demo::kDemoSecondShopId;
        EXPECT_EQ(handToolsBefore.name, french ? "Outils \xC3\xA0 main" : "Handwerkzeuge");
        EXPECT_EQ(handTools.name, french ? "Outils \xC3\xA0 main et mesure" : "Hand- und Messwerkzeuge");
        auto without = handToolsBefore.articles;
        std::erase(without, removed);
        EXPECT_EQ(handTools.articles, without);
        // One article fewer; in each warehouse two fewer held (the one gone, the one sold out). So for its parent.
        for (uint32_t id : {demo::kDemoEditionRenamedDepartment, 100u}) {
            auto was = readDepartmentForTest(editionRecord(first, shop, "DEPARTMENT", id)->dataFor("")).counts;
            auto is = readDepartmentForTest(editionRecord(c, shop, "DEPARTMENT", id)->dataFor("")).counts;
            ASSERT_EQ(was.size(), 3u);
            EXPECT_EQ(is, (std::vector<uint32_t>{was[0] - 1, was[1] - 2, was[2] - 2})) << id;
        }
        auto supplier = readDepartmentForTest(editionRecord(c, shop, "SUPPLIERDEPARTMENT", 200)->dataFor(""));
        EXPECT_EQ(std::count(supplier.articles.begin(), supplier.articles.end(), removed), 0);
        EXPECT_EQ(supplier.counts.at(0), readDepartmentForTest(editionRecord(first, shop, "SUPPLIERDEPARTMENT", 200)->dataFor("")).counts.at(0) - 1);
    }

    // A client that synced the first edition gets the changes at its next update sync.
    demo::SyncRequest request;
    demo::RequestedDomain domain;
    domain.syncDomainId = demo::kDemoShopId;
    domain.stamp = first.stampEpoch() + stampBefore;
    domain.resources = {{"ARTICLE", 3, 3, {""}}, {"PRICE", 3, 3, {""}}, {"STOCK", 3, 3, {""}}, {"DEPARTMENT", 3, 3, {""}}};
    request.domains.push_back(domain);
    auto summary = demo::summarize(request, c);
    EXPECT_EQ(summary.deletes, 3u);  // the article, its price and stock
    // The price, the sold-out stock and the departments holding the two articles: hand tools, its "Measuring" and
    // their parent, "Workbenches" and its parent "Workshop"; and, written again as it was, "Tape measures" under
    // "Measuring", which the edition without the hand tools takes out with them.
    EXPECT_EQ(summary.updates, 1u + 1u + 5u + 1u);

    // The first edition again: the records as they were, at new stamps that the next sync carries.
    ASSERT_TRUE(demo::setDemoEdition(c, first, 1, &why)) << why;
    for (uint32_t shop : {demo::kDemoShopId, demo::kDemoSecondShopId})
        for (const char* resource : {"ARTICLE", "PRICE", "STOCK", "ARTICLEDETAIL", "DEPARTMENT", "SUPPLIERDEPARTMENT"}) {
            const demo::CatalogueResource* was = first.findDomain(shop)->resource(resource);
            for (const auto& record : was->records) {
                auto* now = editionRecord(c, shop, resource, std::dynamic_pointer_cast<const ZDRIdent32>(record.key)->id32());
                EXPECT_FALSE(now->deleted) << resource;
                EXPECT_EQ(now->dataByVariant, record.dataByVariant) << resource;
            }
        }
    EXPECT_GT(demo::summarize(request, c).updates, 0u);

    // An edition that does not exist, or a catalogue without the demo shop, changes nothing.
    for (int bad : {0, demo::kDemoLatestEdition + 1}) EXPECT_FALSE(demo::setDemoEdition(c, first, bad, &why));
    demo::DemoCatalogue small;
    small.addResource(1, "article", demo::KeyKind::Ident32);
    demo::DemoCatalogue copy = small;
    EXPECT_FALSE(demo::setDemoEdition(small, small, 2, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(small.findDomain(1)->stamp, copy.findDomain(1)->stamp);
}

}  // namespace
