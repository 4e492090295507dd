#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "engine/ZDRResourceManager.h"
#include "model/ResourceIds.h"

using namespace modeltest;

namespace {

struct Engine {
    explicit Engine(const std::string& dir) {
        ZDRResourceManager::Parts parts;
        parts.pathConfig = std::make_shared<ZDRCorePathConfig>(dir);
        rm = std::make_unique<ZDRResourceManager>(0, 20, "http://127.0.0.1:1/sync?", nullptr, parts);
        makeResourceAccessConfig()->configureResourceManager(*rm, "u%@%u%u%@", "b%@%u%u");
    }
    ~Engine() { rm->shutdown(); }
    bool registered(uint32_t domainId) const { return bool(rm->config()->domainForId(domainId)); }
    std::unique_ptr<ZDRResourceManager> rm;
};

TEST(ShopDomainModelTest, ResourcesMapToTheDomainOfTheirKind) {
    ModelEnvironment env;
    DefaultShopDomainModel model(makeResourceAccessConfig());
    // Before a shop is chosen private resources have no domain; local ones always the local domain.
    for (uint32_t id : {kResourceArticle, kResourcePrice, kResourceStock, kResourceDepartment, kResourcePhysicalStore,
                        kResourceRemoteArticleSearch})
        EXPECT_EQ(model.domainIdForResourceId(id), kNoDomainId) << id;
    for (uint32_t id : {kResourceUser, kResourceOrder, kResourceBasketPosition, kResourceFavoriteArticle})
        EXPECT_EQ(model.domainIdForResourceId(id), 4711u) << id;
    EXPECT_EQ(model.domainIdForResourceId(kResourceIcon), kNoDomainId);  // shared, not yet known
    EXPECT_EQ(model.domainIdForResourceId(9999), kNoDomainId);           // on no list: private
    EXPECT_EQ(model.searchDomainIdForResourceIds({kResourceArticle}), kNoDomainId);

    EXPECT_TRUE(model.syncDomainIdsForShopId(kNoDomainId).empty());
    EXPECT_EQ(model.syncDomainIdsForShopId(7), std::vector<uint32_t>{7});
    model.setSharedSyncDomainId(900);
    model.setUserSyncDomainId(950);
    EXPECT_EQ(model.syncDomainIdsForShopId(7), (std::vector<uint32_t>{950, 900, 7}));
    EXPECT_EQ(model.domainIdForResourceId(kResourceIcon), 900u);
    EXPECT_FALSE(model.userSyncDomain());  // the configuration has no user resources
}

TEST(ShopDomainModelTest, DuringTheSyncOfAnotherShopLoadsGoToTheDomainThatIsRegistered) {
    ModelEnvironment env;
    Engine engine(env.path());
    DefaultShopDomainModel model(makeResourceAccessConfig());
    model.initResourceManger(*engine.rm);
    EXPECT_TRUE(engine.registered(4711));
    EXPECT_TRUE(engine.registered(0));
    model.resourceMangerUpdateWithShopId(*engine.rm, 1);
    EXPECT_FALSE(engine.registered(0));
    EXPECT_TRUE(engine.registered(1));
    EXPECT_EQ(model.domainIdForResourceId(kResourceArticle), 1u);

    // Preparing the sync of shop 2 swaps the registered domain, and the answer follows it.
    model.resourceMangerPrepareSyncWithShopId(*engine.rm, 2);
    EXPECT_FALSE(engine.registered(1));
    EXPECT_TRUE(engine.registered(2));
    EXPECT_EQ(model.domainIdForResourceId(kResourceArticle), 2u);
    EXPECT_EQ(model.searchDomainIdForResourceIds({}), 2u);
    EXPECT_EQ(model.privateSyncDomainId(), 1u);  // not current until the sync has succeeded

    // A failed sync goes back to shop 1.
    model.resourceMangerSyncFailedWithShopId(*engine.rm, 2);
    EXPECT_TRUE(engine.registered(1));
    EXPECT_FALSE(engine.registered(2));
    EXPECT_EQ(model.domainIdForResourceId(kResourceArticle), 1u);

    // A successful one makes shop 2 current.
    model.resourceMangerPrepareSyncWithShopId(*engine.rm, 2);
    model.resourceMangerSyncFinishedSuccessfullyWithShopId(*engine.rm, 2);
    EXPECT_EQ(model.privateSyncDomainId(), 2u);
    EXPECT_EQ(model.domainIdForResourceId(kResourceArticle), 2u);

    // The sync of the current shop leaves the domains alone.
    model.resourceMangerPrepareSyncWithShopId(*engine.rm, 2);
    EXPECT_TRUE(engine.registered(2));
}

TEST(ShopDomainModelTest, AFailedFirstSyncLeavesNoPrivateDomain) {
    ModelEnvironment env;
    Engine engine(env.path());
    DefaultShopDomainModel model(makeResourceAccessConfig());
    model.initResourceManger(*engine.rm);
    model.resourceMangerPrepareSyncWithShopId(*engine.rm, 5);
    EXPECT_TRUE(engine.registered(5));
    EXPECT_EQ(model.domainIdForResourceId(kResourceArticle), 5u);
    model.resourceMangerSyncFailedWithShopId(*engine.rm, 5);
    EXPECT_FALSE(engine.registered(5));
    EXPECT_EQ(model.domainIdForResourceId(kResourceArticle), kNoDomainId);
    EXPECT_EQ(model.searchDomainIdForResourceIds({}), kNoDomainId);
}

// "No shop yet" (-1) is also the number of the engine's own internal domain: a shop record asked for then is not
// found (the engine refuses the shop's resources there). Once a shop is registered its domain is asked.
TEST(ShopDomainModelTest, BeforeAShopIsRegisteredTheShopsRecordIsNotFound) {
    ModelEnvironment env;
    DemoShop shop;
    auto a = shop.open();
    EXPECT_EQ(a.ra->domainIdForResourceId(kResourceShop), kNoDomainId);
    EXPECT_FALSE(a.ra->loadShop());
    a.domains->setCurrentShopId(demo::kDemoShopId);
    a.ra->updateDomainsWithShopId(demo::kDemoShopId);
    EXPECT_EQ(a.ra->domainIdForResourceId(kResourceShop), demo::kDemoShopId);
    a.ra->shutDown();
}

}  // namespace
