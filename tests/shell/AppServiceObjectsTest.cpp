// The service objects the application delegate composes, each alone over a stand-in store: the shop's
// information records held as the shop reads deliver them, and the favourites made once over the store's access.
#include <gtest/gtest.h>
#include <memory>
#include "foundation/ZDRIdent.h"
#include "model/FavoriteList.h"
#include "model/ModelServices.h"
#include "model/ResourceManagerBinding.h"
#include "shell/AppDocumentServices.h"
#include "shell/AppListServices.h"

namespace {

// A store that answers nothing and counts what it was asked.
struct CountingStore : ModelServices {
    int shopAsks = 0, accessAsks = 0;
    std::shared_ptr<const RShop> rshop() override {
        ++shopAsks;
        return nullptr;
    }
    std::shared_ptr<ResourceAccess> ra() override {
        ++accessAsks;
        return nullptr;
    }
};

TEST(AppDocumentServicesTest, InformationRecordsAreAskedForUntilAShopReadDeliversThem) {
    auto store = std::make_shared<CountingStore>();
    AppDocumentServices documents(store);
    EXPECT_TRUE(documents.informations().empty());
    EXPECT_EQ(store->shopAsks, 1) << "before the first delivery the shop record, read with them, is asked for";

    // A shop without information records answers with none: that is an answer, and nothing more is asked.
    documents.takeInformations({});
    EXPECT_TRUE(documents.informations().empty());
    EXPECT_EQ(store->shopAsks, 1);

    ZDRKeyOrderedMap<std::shared_ptr<ZDRSerializable>> two;
    two.set(ZDRIdent32::make(1), nullptr);
    two.set(ZDRIdent32::make(2), nullptr);
    documents.takeInformations(two);
    EXPECT_EQ(documents.informations().size(), 2u) << "a later read replaces what is held";
    EXPECT_EQ(store->shopAsks, 1);

    AppDocumentServices withoutStore{std::weak_ptr<ModelServices>()};
    EXPECT_TRUE(withoutStore.informations().empty());
    EXPECT_FALSE(withoutStore.dm()) << "no document manager without its factory";
}

TEST(AppListServicesTest, TheFavouritesAreMadeOnceOverTheStoreAndNotWithoutOne) {
    auto store = std::make_shared<CountingStore>();
    AppListServices lists(std::make_shared<ResourceManagerBinding>(), store);
    EXPECT_FALSE(lists.heldFavoriteList()) << "nothing is made before it is asked for";
    auto favourites = lists.favoriteList();
    ASSERT_TRUE(favourites);
    EXPECT_GE(store->accessAsks, 1) << "the first use makes the store access";
    EXPECT_EQ(lists.favoriteList(), favourites);
    EXPECT_EQ(lists.heldFavoriteList(), favourites);

    AppListServices orphan(std::make_shared<ResourceManagerBinding>(), std::weak_ptr<ModelServices>());
    EXPECT_FALSE(orphan.favoriteList()) << "the store gone: no list that could never be read or written";
}

}  // namespace
