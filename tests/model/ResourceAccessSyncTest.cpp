// Sync, asynchronous and synchronous loads and search through the resource access, over the real engine and
// the demo server on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Collector.h"
#include "DemoShops.h"
#include "ModelTestSupport.h"
#include "engine/search/ZDRSearch.h"
#include "model/ResourceIds.h"
#include "platform/RunLoop.h"
#include "support/RawHttpServer.h"
#include "support/VectorWriter.h"
#include "model/ArticlePosition.h"
#include "model/RArticleDetail.h"
#include "model/RConfigurationProfile.h"
#include "model/RIdList.h"
#include "model/RPage.h"
#include "model/RTiledImageProperties.h"

using namespace modeltest;

namespace {

// Turns an array out of a notification's user info into plain numbers. The order is kept, so
// comparing the result with a vector checks the sequence of the ids as well as their values.
std::vector<uint32_t> ids(const platform::Value& v) {
    std::vector<uint32_t> out;
    for (const auto& e : v.array()) out.push_back(uint32_t(e.toInt()));
    return out;
}

// Looks for a whole recorded line, not for a part of one: "stores 3" is not found in "stores 30".
// The position does not matter, which suits answers that arrive in no fixed order.
bool contains(const std::vector<std::string>& calls, const std::string& line) {
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

class ResourceAccessSyncTest : public ::testing::Test {
protected:
    // The demo shop synced once through the resource access.
    void syncShop(DemoShop::Access& a, uint32_t shopId = demo::kDemoShopId) {
        // The entries of an earlier sync go first: the tests read the log from its front and
        // expect "willSync" there. The ASSERTs below leave only this helper when they fail; the
        // calling test runs on.
        log.clear();
        ASSERT_TRUE(a.ra->syncWithShopId(shopId));
        ASSERT_TRUE(log.waitForEnd());
    }
    // Members are constructed in the order they are declared and destroyed in reverse, so the
    // environment is there before the shop and the log and outlives both.
    ModelEnvironment env;
    DemoShop shop;
    NotificationLog log;
};

// A sync that succeeds brings five of the six: willSync, doesSync, syncProgress, syncDataAvailable
// and syncFinished. The sixth, syncFailed, takes a second sync, which the server refuses.
TEST_F(ResourceAccessSyncTest, ASyncPostsTheSixNotificationsInOrderWithTheirUserInfo) {
    ASSERT_GT(shop.port, 0);
    auto a = shop.open(nullptr, demo::kDemoShopId);
    syncShop(a);
    auto entries = log.entries();
    // The four notifications besides the progress reports are the least a finished sync leaves. It
    // is an ASSERT because entries[1] is read below without a check of its own.
    ASSERT_GE(entries.size(), 4u);
    // Progress reports come anywhere between "doesSync" and the end.
    std::vector<std::string> names;
    size_t progress = 0;
    for (const auto& e : entries)
        if (e.name == "syncProgress") ++progress;
        else names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"willSync", "doesSync", "syncDataAvailable", "syncFinished"}));
    EXPECT_GT(progress, 0u);
    // The names collected above leave the progress reports out, so they would not show one that
    // came too early. That "doesSync" is the second entry of the full log proves that none stands
    // before it.
    EXPECT_EQ(entries.at(1).name, "doesSync");

    // The shared domain comes before the shop's own. As ids() keeps the order, a notification
    // naming them the other way round fails too.
    const std::vector<uint32_t> domains{demo::kDemoSharedDomainId, demo::kDemoShopId};
    for (const auto& e : entries) EXPECT_EQ(ids(e.userInfo["domainIds"]), domains) << e.name;
    const auto& will = entries.front().userInfo;
    EXPECT_EQ(will["syncType"].toInt(), 1);  // first sync: full
    // Just the type is checked; the value of the reason is left open.
    EXPECT_EQ(will["reason"].type(), platform::Value::Type::Integer);
    const auto& does = entries[1].userInfo;
    EXPECT_EQ(does["syncType"].toInt(), 1);
    // A lower bound, not a count: the sync has to report more than four changes for each demo
    // article, so one that counted the article records alone would fail here.
    EXPECT_GT(does["changeCount"].toInt(), 4 * int(demo::kDemoArticleCount));
    for (const auto& e : entries)
        if (e.name == "syncProgress") {
            double p = e.userInfo["progress"].toDouble();
            EXPECT_TRUE(p >= 0 && p <= 1) << p;
        }
    EXPECT_EQ(a.ra->lastSyncInfo().state, ZDRSyncInfo::kCommitted);
    EXPECT_EQ(a.ra->lastSyncInfo().version, 20u);
    EXPECT_GT(a.ra->lastSyncInfo().syncStamp, 0u);
    // The stamp is in milliseconds, the date in seconds. The division is one of integers, made
    // before the conversion to double, so the fraction is dropped: a stamp of 5999 stands for 5.0
    // seconds, not 5.999.
    EXPECT_EQ(a.ra->lastSyncDate().seconds, double(a.ra->lastSyncInfo().syncStamp / 1000));

    // A failure: the server refuses; "syncFailed" carries the engine's error.
    demo::ServerOptions refusing;
    refusing.httpStatus = 503;
    shop.server.setOptions(refusing);
    // The helper still expects syncWithShopId to return true: the refusal is not known when the
    // call returns and arrives later, as the notification that ends the sync.
    syncShop(a);
    auto failed = log.entries();
    ASSERT_FALSE(failed.empty());
    // Only the first and the last entry are checked. What is posted between them before the
    // refusal is left open.
    EXPECT_EQ(failed.front().name, "willSync");
    EXPECT_EQ(failed.back().name, "syncFailed");
    auto error = failed.back().userInfo["error"].error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "ZDRSynchronizer");
    EXPECT_EQ(ids(failed.back().userInfo["domainIds"]), domains);
    a.ra->shutDown();
}

// One collector receives all the answers, and each is looked up by its text and not by its place,
// so the test does not depend on the order in which the loads finish.
TEST_F(ResourceAccessSyncTest, AsynchronousLoadsReachTheirReceivers) {
    auto a = shop.open(nullptr, demo::kDemoShopId);
    syncShop(a);
    auto c = std::make_shared<Collector>();
    a.ra->loadArticle(ZDRIdent32::make(7), c);
    // No article has this id. The error is an answer like the others and counts towards the eight
    // waited for below.
    a.ra->loadArticle(ZDRIdent32::make(999), c);
    a.ra->loadPrice(ZDRIdent32::make(7), c);
    a.ra->loadDepartment(ZDRIdent32::make(101), c);
    a.ra->loadDepartment(ZDRIdent32::make(200), c);  // only a supplier department: found through the fallback
    a.ra->loadSupplier(2, c);
    a.ra->loadBulkArticles({1, 2}, c);
    a.ra->loadAllPhysicalStores(c);
    // Eight requests, eight answers: a bulk load answers once for all its ids, and a failed load
    // answers with its error. A new load above needs this number raised.
    ASSERT_TRUE(c->waitFor(8)) << testing::PrintToString(c->calls());
    auto calls = c->calls();
    EXPECT_TRUE(contains(calls, "article 7 Schraubendreher-Set|4000007|Ferrum Tools")) << testing::PrintToString(calls);
    EXPECT_TRUE(contains(calls, "article 999 error 100000"));
    EXPECT_TRUE(contains(calls, "price 7 type 3 2499"));
    EXPECT_TRUE(contains(calls, "department 101 Garten|7 articles"));
    EXPECT_TRUE(contains(calls, "department 200 Ferrum Tools|13 articles"));
    EXPECT_TRUE(contains(calls, "supplier 2 Greenleaf|1 departments"));
    EXPECT_TRUE(contains(calls, "bulk articles: 1=Akkubohrer 18 V|4000001|Ferrum Tools "
                                "2=Schlagschrauber|4000002|Ferrum Tools no follow-up"));
    EXPECT_TRUE(contains(calls, "stores 3"));
    a.ra->shutDown();
}

TEST_F(ResourceAccessSyncTest, ResourcesThatAreNotStoredAreFetchedSinglyAndInBulk) {
    // No sync: stock, icons, the shop configurations and remote search come from the resource URLs.
    auto a = shop.open();
    auto c = std::make_shared<Collector>();
    a.ra->loadShopConfigurations(c);  // key 0 in the configuration domain
    ASSERT_TRUE(c->waitFor(1));
    std::vector<demo::DemoShop> served = demo::builtInShops();  // the two shops, then the shared domain
    // The expected record is encoded here from the same entries, and its length is compared with
    // what arrived. This entry therefore has to match the served one in the length of its texts: a
    // longer name than "Shared" would give another byte count.
    served.push_back({900, 1, "", "", "Shared", std::nullopt});
    EXPECT_EQ(c->calls().at(0),
              "shopConfigurations " + std::to_string(demo::shopConfigurationsRecord(served).size()) + " bytes, 3 entries");
    // The count of answers starts again at nothing, so that waitFor(6) below counts the six
    // requests that follow and not the configurations as well.
    c->clear();

    EXPECT_FALSE(a.ra->loadShop());  // no shop chosen yet
    // No sync runs in this test to choose the domains, so both are set by hand, before the loads
    // that need them.
    a.domains->setSharedSyncDomainId(demo::kDemoSharedDomainId);
    a.ra->updateDomainsWithShopId(demo::kDemoShopId);
    a.ra->loadStock(ZDRIdent32::make(5), c);
    a.ra->loadBulkStocks({1, 2, 3}, c);
    // An icon in a size: the arguments travel to the server, the receiver gets the plain id.
    a.ra->loadIcon(ZDRIdent32WithArgs::make(3, {{"x", "100"}, {"y", "100"}}), c);
    a.ra->remoteArticleSearchWithQuery(ZDRQuery::make("drill"), c);
    // A query text with "&" and "=" stays one query value.
    a.ra->remoteArticleSearchWithQuery(ZDRQuery::make("a&b=c d"), c);
    // A document reports its progress, then arrives.
    a.ra->loadDocument(2, c);
    // Two stock loads, the icon, two searches and the document make six. The document's progress
    // reports are kept apart from the calls and do not count.
    ASSERT_TRUE(c->waitFor(6));
    auto calls = c->calls();
    EXPECT_TRUE(contains(calls, "stock 5 delivery state 1")) << testing::PrintToString(calls);
    EXPECT_TRUE(contains(calls, "bulk stocks: 1=delivery state 1 2=delivery state 1 3=delivery state 1 no follow-up"));
    // The expected size is taken from the catalogue's own file for size 100. It shows that the
    // arguments reached the server, although the receiver is told the plain id 3.
    auto largeIcon = std::filesystem::file_size(demo::demoCatalogueDirectory() + "/shared/icon-3-100.png");
    EXPECT_TRUE(contains(calls, "icon 3 image/png " + std::to_string(largeIcon) + " bytes"));
    EXPECT_TRUE(contains(calls, "remote 'drill' 1;2;3"));
    EXPECT_TRUE(contains(calls, "remote 'a&b=c d' 4;5"));
    // Asked only once the other six answers are in, so its own is the seventh and calls().back()
    // is sure to be this one.
    a.ra->remoteArticleSearchWithQuery(ZDRQuery::make("nothing"), c);
    ASSERT_TRUE(c->waitFor(7));
    EXPECT_EQ(c->calls().back(), "remote 'nothing' error 100000");
    auto pdfSize = std::filesystem::file_size(demo::demoCatalogueDirectory() + "/shared/document-2.pdf");
    EXPECT_TRUE(contains(calls, "document 2 " + std::to_string(pdfSize) + " bytes"));
    // The report held after the document has arrived is the complete one: loaded and total agree,
    // and both are the size of the file.
    auto progress = c->progress();
    EXPECT_EQ(progress.id, 2u);
    EXPECT_EQ(progress.loaded, progress.total);
    EXPECT_FLOAT_EQ(progress.progress, 1.0f);
    EXPECT_EQ(progress.total, pdfSize);
    a.ra->shutDown();
}

// The nine resources the table registers beyond the standard ones, each because the resource access asks for
// it: the synced ones arrive with the shop's sync and load decoded, the fetched ones come from their
// addresses, the favourites are kept on the device.
class NineResources : public DepartmentDetailReceiver, public ArticleLongtailReceiver, public TiledImagePropertiesReceiver,
                      public ConfigurationProfileReceiver, public BulkConfigurationArticleGroupReceiver,
                      public AllPhysicalStoresReceiver, public RemoteArticleSearchDelegate {
public:
    // A missing detail, a detail without a page and a page that is not a text page all end as "-".
    // The null checks come before the cast, so none of them is dereferenced.
    void setDepartmentDetail(const RecordPtr<RDepartmentDetail>& d, uint32_t id, bool) override {
        auto text = d && d->page() ? std::dynamic_pointer_cast<const RTextPage>(d->page()) : nullptr;
        note(8, "department detail " + std::to_string(id) + " " + (text ? text->text() : "-"));
    }
    void loadDepartmentDetailError(const platform::ErrorPtr&, uint32_t id) override { note(8, "error " + std::to_string(id)); }
    void setAllPhysicalStores(const RecordsById<RPhysicalStore>& stores) override { note(14, std::to_string(stores.size()) + " stores"); }
    void loadAllPhysicalStoresError(const platform::ErrorPtr&) override { note(14, "error"); }
    void setTiledImageProperties(const RecordPtr<RTiledImageProperties>& p, const ZDRIdentPtr&) override {
        note(16, p ? std::to_string(p->width()) + "x" + std::to_string(p->height()) : "-");
    }
    void loadTiledImagePropertiesError(const platform::ErrorPtr&, const ZDRIdentPtr&) override { note(16, "error"); }
    void setLongtail(const RecordPtr<RIdList>& l, uint32_t id, bool) override {
        std::string text = "longtail " + std::to_string(id) + ":";
        // Without a record the loop runs over an empty list and the text stays at "longtail 2:".
        // The list is a temporary, which the range-for keeps alive until the loop ends.
        for (uint32_t article : l ? l->ids() : std::vector<uint32_t>{}) text += " " + std::to_string(article);
        note(17, text);
    }
    void loadLongtailError(const platform::ErrorPtr&, uint32_t id) override { note(17, "error " + std::to_string(id)); }
    void remoteArticleSearchFinished(const RecordPtr<RRemoteArticleSearchResult>& r, const ZDRQueryPtr&, bool) override {
        note(25, r ? std::string(r->bytes().view()) : "-");
    }
    void remoteArticleSearchFinishedWithError(const platform::ErrorPtr&, const ZDRQueryPtr&) override { note(25, "error"); }
    void setConfigurationProfile(const RecordPtr<RConfigurationProfile>& p, uint32_t id, bool) override {
        note(31, p ? "profile " + std::to_string(id) : "-");
    }
    void loadConfigurationProfileError(const platform::ErrorPtr&, uint32_t id) override { note(31, "error " + std::to_string(id)); }
    // Counts the groups that arrived and ignores the errors by id, so a bulk load that finds
    // nothing is noted as "0 groups" and still counts as an answer.
    void setBulkConfigurationArticleGroups(const RecordsById<RConfigurationArticleGroup>& groups, const ErrorsById&,
                                           const FollowUpIds&) override {
        note(32, std::to_string(groups.size()) + " groups");
    }

    // Returns a copy made while the lock is held, so the waiting test can look through it while
    // further answers come in.
    std::map<uint32_t, std::string> answers() {
        std::lock_guard lock(mutex_);
        return answers_;
    }

private:
    // Keeps one text for each resource number: a second answer for the same resource replaces the
    // first. The size of the map is thus the number of resources that have answered, whether with
    // a record or an error.
    void note(uint32_t resource, const std::string& text) {
        std::lock_guard lock(mutex_);
        answers_[resource] = text;
    }
    std::mutex mutex_;
    std::map<uint32_t, std::string> answers_;
};

TEST_F(ResourceAccessSyncTest, TheSevenAddedResourcesSyncOrLoadAndTheConfiguratorsKindsFail) {
    // Tiles and their properties are fetched from their own addresses, as records (the properties' XML as a
    // blob with a 4-byte length, the tile's bytes whole).
    const std::string tileBytes = "\x89PNG tile bytes";
    const std::string xml = "<IMAGE_PROPERTIES WIDTH=\"2048\" HEIGHT=\"1536\" NUMTILES=\"63\" NUMIMAGES=\"1\" "
                            "VERSION=\"1.8\" TILESIZE=\"256\" />";
    std::string properties;
    // Writes the length with its lowest byte first. The XML has 104 characters, 0x68, so the four
    // bytes are 68 00 00 00.
    for (int i = 0; i < 4; ++i) properties += char((xml.size() >> (8 * i)) & 0xFF);
    properties += xml;
    // The path decides the answer: the properties for their XML, the tile's bytes for anything
    // else. The handler holds references to both strings, which are declared before the server and
    // so outlive it.
    testsupport::RawHttpServer tiles([&](int fd, const testsupport::RawHttpServer::Request& request) {
        bool isProperties = request.path.find("ImageProperties.xml") != std::string::npos;
        testsupport::RawHttpServer::respond(fd, 200, isProperties ? properties : tileBytes, "application/octet-stream");
    });
    auto a = shop.open(nullptr, demo::kDemoShopId);
    syncShop(a);
    auto nine = std::make_shared<NineResources>();
    a.ra->loadDepartmentDetail(ZDRIdent32::make(102), nine);
    a.ra->loadAllPhysicalStores(nine);
    a.ra->loadTiledImageProperties(ZDRIdentExternal::make(tiles.url("/zoom/ImageProperties.xml")), nine);
    a.ra->loadArticleLongtail(ZDRIdent32::make(2), nine);
    a.ra->remoteArticleSearchWithQuery(ZDRQuery::make("drill"), nine);
    a.ra->loadConfigurationProfile(ZDRIdent32::make(1), nine);
    a.ra->loadBulkConfigurationArticleGroups({1, 2}, nine);
    // Each of the seven loads notes under a number of its own, so seven entries mean that all have
    // answered. The errors are noted too; a failed load therefore shows up in the comparison below
    // instead of using up the time limit.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return nine->answers().size() == 7; }, std::chrono::seconds(20)))
        << testing::PrintToString(nine->answers());
    const std::map<uint32_t, std::string> expected = {
        {8, "department detail 102 Informationen zur Abteilung 2"},  // the German shop's language
        {14, "3 stores"},
        {16, "2048x1536"},
        {17, "longtail 2: 2 3 4"},
        {25, "1;2;3"},
        // The configurator's profiles and article groups are not registered: their loads find nothing.
        {31, "error 1"},
        {32, "0 groups"},
    };
    EXPECT_EQ(nine->answers(), expected);

    auto tile = a.ra->loadTiledImageSync(ZDRIdentExternal::make(tiles.url("/zoom/TileGroup0/0-0-0.jpg")));  // 15
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->bytes().view(), tileBytes);

    // The position supplies its own key through ident(). It is written and read back through the
    // same manager, and no receiver takes part.
    auto manager = a.ra->resourceManager();  // 35: kept on the device
    ArticlePosition favourite(7, 1);
    ASSERT_TRUE(a.ra->storeFavoriteArticleSynchronouslyWithId(favourite.ident(), favourite, manager));
    auto favourites = a.ra->loadAllFavoriteArticlesSynchronouslyWithResourceManager(manager);
    ASSERT_TRUE(favourites);
    EXPECT_EQ(favourites->size(), 1u);
    a.ra->shutDown();
    tiles.stop();
}

TEST_F(ResourceAccessSyncTest, SynchronousLoadsAndALimitedLocalSearch) {
    // More articles of one word than a search answers.
    constexpr uint32_t kExtra = 110;
    // The articles have to be in the catalogue before the sync, which brings them to the device.
    // Their ids run from 1001 to 1110, clear of the low ids the demo articles have, so none of
    // those is replaced.
    shop.server.withCatalogue([](demo::DemoCatalogue& c) {
        for (uint32_t i = 1; i <= kExtra; ++i) {
            RArticle::Fields fields;
            fields.name = "Extra tool " + std::to_string(i);
            fields.number = std::to_string(9000000 + i);
            testsupport::VectorWriter w;
            RArticle(fields).writeToWriter(w);
            c.putRecord(demo::kDemoShopId, "ARTICLE", ZDRIdent32::make(1000 + i), {{"", std::string(w.data.begin(), w.data.end())}});
        }
    });
    auto a = shop.open(nullptr, demo::kDemoShopId);
    syncShop(a);
    auto article = a.ra->loadArticleSynchronous(3);
    ASSERT_TRUE(article);
    EXPECT_EQ(Collector::text(article), "Winkelschleifer 125 mm|4000003|Ferrum Tools");
    EXPECT_FALSE(a.ra->loadArticleSynchronous(999));
    // An id that is not found is left out of the result, without an error and without a null
    // entry: three ids asked, two articles returned. The result is looked up by id, not by
    // position.
    auto articles = a.ra->loadArticlesSynchronous({4, 999, 5});
    ASSERT_EQ(articles.size(), 2u);
    EXPECT_EQ(Collector::text(articles.at(5)), "Schwingschleifer|4000005|Ferrum Tools");
    EXPECT_TRUE(a.ra->loadArticlesSynchronous({}).empty());
    EXPECT_EQ(a.ra->loadPricesSynchronous({1, 2}).size(), 2u);
    EXPECT_EQ(Collector::text(a.ra->loadShop()), "Euro|2 warehouses");
    EXPECT_EQ(a.ra->loadAllSuppliersSynchronous()->size(), 3u);
    EXPECT_EQ(a.ra->loadAllInformationsSynchronous()->size(), 5u);
    EXPECT_EQ(a.ra->loadAllPhysicalStoresSynchronously()->size(), 3u);
    EXPECT_FALSE(a.ra->loadTiledImageSync(ZDRIdentExternal::make("http://127.0.0.1:1/none")));

    auto c = std::make_shared<Collector>();
    a.ra->searchWithQuery(ZDRQuery::make("extra"), c, {kResourceArticle});
    // Waits for two calls, the hits and then the count of those left out. runUntil keeps the main
    // loop turning meanwhile; the answers are delivered on the main thread and would not get
    // through if the test simply blocked.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return c->calls().size() >= 2; }, std::chrono::seconds(20)));
    auto calls = c->calls();
    EXPECT_EQ(calls.at(0), "search 1 100");
    // 110 articles carry the word and a search answers with 100 at most, so 10 are reported as
    // omitted.
    EXPECT_EQ(calls.at(1), "omitted " + std::to_string(kExtra - 100));
    EXPECT_TRUE(c->onMain);
    a.ra->shutDown();
}

// The hits of one search, sorted; done once the omitted count (always posted, on the main thread) is in.
class Hits : public SearchDelegate {
public:
    // Adds to what is already there, so hits delivered in several parts would all be kept.
    void searchFinished(const ZDRSearchResultPtr& result) override {
        std::lock_guard lock(mutex_);
        ids_.insert(ids_.end(), result->objectIds().begin(), result->objectIds().end());
    }
    // The number itself is not used. Its arrival is the signal, and it comes even when nothing was
    // found, so a search without hits ends the wait as well.
    void omittedResults(uint32_t) override { done = true; }
    std::vector<uint32_t> ids() {
        std::lock_guard lock(mutex_);
        // Sorted because the test compares the ids with lists in ascending order; the ranking of
        // the hits is not looked at.
        std::sort(ids_.begin(), ids_.end());
        return ids_;
    }
    std::atomic<bool> done{false};

private:
    std::mutex mutex_;
    std::vector<uint32_t> ids_;
};

TEST_F(ResourceAccessSyncTest, TheSearchFindsDemoArticlesByNameNumberAndSupplier) {
    auto a = shop.open(nullptr, demo::kDemoShopId);
    syncShop(a);
    // The expected ids have to be in ascending order, as Hits sorts what it returns. The words of
    // one query may match in different fields: "ferrum akku" finds article 1 through its supplier
    // Ferrum Tools and its name Akkubohrer.
    const struct {
        const char* query;
        uint32_t resource;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"winkelschleifer", kResourceArticle, {3}},                  // name
        {"4000017", kResourceArticle, {17}},                         // number
        {"kochhaus", kResourceArticle, {18, 19, 20, 21, 22, 23}},    // supplier
        {"M\u00dcLLER", kResourceArticle, {29, 30, 31, 32, 33}},  // supplier "Farbwerk Müller", folded
        {"4006381333948", kResourceArticle, {2}},                    // GTIN
        {"ferrum akku", kResourceArticle, {1, 35}},                  // every word
        {"garten", kResourceDepartment, {101}},
        {"nothing", kResourceArticle, {}},
    };
    for (const auto& c : cases) {
        // A new receiver for each query: neither the ids nor the done flag are ever reset, so a
        // shared one would end the next wait at once with the old hits.
        auto hits = std::make_shared<Hits>();
        // The search is limited to one kind of resource. Hits keeps bare ids, so an article and a
        // department with the same number could not be told apart.
        a.ra->searchWithQuery(ZDRQuery::make(c.query), hits, {c.resource});
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return hits->done.load(); }, std::chrono::seconds(20))) << c.query;
        EXPECT_EQ(hits->ids(), c.ids) << c.query;
    }
    a.ra->shutDown();
}

TEST_F(ResourceAccessSyncTest, DuringTheFirstSyncOfAnotherShopLoadsReachTheNewShop) {
    auto a = shop.open(nullptr, demo::kDemoShopId);
    syncShop(a);
    log.clear();
    // Called directly and not through syncShop(), which would return only after the end: the
    // domain has to be looked at as soon as the sync has been started.
    EXPECT_TRUE(a.ra->syncWithShopId(demo::kDemoSecondShopId));
    // The new shop's domain is the registered one while its sync runs, and stays after it.
    EXPECT_EQ(a.ra->domainIdForResourceId(kResourceArticle), demo::kDemoSecondShopId);
    ASSERT_TRUE(log.waitForEnd());
    EXPECT_EQ(log.entries().back().name, "syncFinished");
    // The second shop's own record: its delivery states speak French.
    auto loaded = a.ra->loadShop();
    ASSERT_TRUE(loaded && !loaded->deliveryStates().empty());
    EXPECT_EQ(loaded->deliveryStates()[0].name(), "en stock");
    a.ra->shutDown();
}

}  // namespace
