#include <gtest/gtest.h>
#include "model/RShop.h"
#include "UsersideFixtures.h"

using namespace userside;

namespace {

TEST(StoreRecordsTest, WarehousesReadAndWrittenBack) {
    auto read = std::function([](ZDRReader& r) { return RWarehouse(r); });
    auto named = readWhole(fixture("warehouse"), read);
    EXPECT_EQ(named.idBytes(), ZDRData::copyOf(std::string_view("W1")));
    EXPECT_EQ(named.name(), "North");
    EXPECT_EQ(named.description(), "<RWarehouse> id_=VzE= name=North");
    EXPECT_EQ(written(named), fixture("warehouse"));

    // Without a name: the id, then a single NO byte.
    auto unnamed = readWhole(fixture("warehouse_no_name"), read);
    EXPECT_EQ(unnamed.name(), std::nullopt);
    EXPECT_EQ(written(unnamed), fixture("warehouse_no_name"));
    EXPECT_EQ(written(RWarehouse(ZDRData::copyOf(std::string_view("\x00\xff", 2)), std::nullopt)),
              fixture("warehouse_no_name"));
    expectEveryCutRefused(fixture("warehouse"), read, "warehouse");
}

TEST(StoreRecordsTest, CurrenciesShowTheirNameElseTheirCode) {
    auto read = std::function([](ZDRReader& r) { return RCurrency(r); });
    auto named = readWhole(fixture("currency"), read);
    EXPECT_EQ(named.string(), "Franken");
    EXPECT_FLOAT_EQ(named.exchangeRate(), 0.8f);
    auto unnamed = readWhole(fixture("currency_no_name"), read);
    EXPECT_EQ(unnamed.string(), "EUR");
    for (const char* name : {"currency", "currency_no_name"}) {
        EXPECT_EQ(written(readWhole(fixture(name), read)), fixture(name)) << name;
        expectEveryCutRefused(fixture(name), read, name);
    }
}

}  // namespace
