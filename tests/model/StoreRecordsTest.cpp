#include <gtest/gtest.h>
#include "model/ModelClasses.h"
#include "model/RPage.h"
#include "model/RShop.h"
#include "UsersideFixtures.h"

using namespace userside;

namespace {

TEST(StoreRecordsTest, WarehousesReadAndWrittenBack) {
    auto read = std::function([](ZDRReader& r) { return RWarehouse(r); });
    auto named = readWhole(usersideFixture("warehouse"), read);
    EXPECT_EQ(named.idBytes(), ZDRData::copyOf(std::string_view("W1")));
    EXPECT_EQ(named.name(), "North");
    EXPECT_EQ(named.description(), "<RWarehouse> id_=VzE= name=North");
    EXPECT_EQ(written(named), usersideFixture("warehouse"));

    // Without a name: the id, then a single NO byte.
    auto unnamed = readWhole(usersideFixture("warehouse_no_name"), read);
    EXPECT_EQ(unnamed.name(), std::nullopt);
    EXPECT_EQ(written(unnamed), usersideFixture("warehouse_no_name"));
    EXPECT_EQ(written(RWarehouse(ZDRData::copyOf(std::string_view("\x00\xff", 2)), std::nullopt)),
              usersideFixture("warehouse_no_name"));
    expectEveryCutRefused(usersideFixture("warehouse"), read, "warehouse");
}

TEST(StoreRecordsTest, CurrenciesShowTheirNameElseTheirCode) {
    auto read = std::function([](ZDRReader& r) { return RCurrency(r); });
    auto named = readWhole(usersideFixture("currency"), read);
    EXPECT_EQ(named.string(), "Franken");
    EXPECT_FLOAT_EQ(named.exchangeRate(), 0.8f);
    auto unnamed = readWhole(usersideFixture("currency_no_name"), read);
    EXPECT_EQ(unnamed.string(), "EUR");
    for (const char* name : {"currency", "currency_no_name"}) {
        EXPECT_EQ(written(readWhole(usersideFixture(name), read)), usersideFixture(name)) << name;
        expectEveryCutRefused(usersideFixture(name), read, name);
    }
}

}  // namespace

#include "model/ModelServices.h"
#include "model/RPhysicalStore.h"

namespace {

// The stand-in page of the store fixtures: a type byte and a 1-byte-length text.
struct StandInPage : ZDRSerializable {
    explicit StandInPage(ZDRReader& r) : text(r.copy1BString().value_or("")) {}
    void writeToWriter(ZDRWriter&) const override {}
    std::string text;
};

class PhysicalStoreTest : public ::testing::Test {
protected:
    PhysicalStoreTest() {
        RPhysicalStore::setPageReader([](ZDRReader& r) -> std::shared_ptr<const ZDRSerializable> {
            if (r.readByte() != 0) return nullptr;
            return std::make_shared<StandInPage>(r);
        });
    }
    ~PhysicalStoreTest() override { RPhysicalStore::setPageReader(nullptr); }
    static std::shared_ptr<const RPhysicalStore> store(const char* name) {
        return readWhole(usersideFixture(name), std::function([](ZDRReader& r) { return std::make_shared<const RPhysicalStore>(r); }));
    }
};

TEST_F(PhysicalStoreTest, RecordsAndTheirLocation) {
    auto full = store("store");
    EXPECT_EQ(full->name(), "Store Zürich");
    EXPECT_TRUE(full->hasLocation());
    EXPECT_EQ(full->location(), (RPhysicalStore::Coordinate{47.37, 8.54}));
    EXPECT_EQ(full->locationViewPort().northEast, (RPhysicalStore::Coordinate{47.38, 8.55}));
    EXPECT_EQ(full->warehouseId(), ZDRData::copyOf(std::string_view("W2")));
    EXPECT_TRUE(full->isActive());
    ASSERT_TRUE(full->page());
    EXPECT_NE(full->description().find("warehouseId=VzI="), std::string::npos);

    // The flag alone is not a location: (0, 0) is none; latitude 0 with a longitude is one.
    EXPECT_FALSE(store("store_zero_location")->hasLocation());
    EXPECT_FALSE(store("store_zero_location")->isActive());
    EXPECT_EQ(store("store_zero_location")->warehouseId(), std::nullopt);
    EXPECT_TRUE(store("store_latitude_zero")->hasLocation());
    auto without = store("store_no_location");
    EXPECT_FALSE(without->hasLocation());
    EXPECT_EQ(without->location(), (RPhysicalStore::Coordinate{0, 0}));

    auto read = std::function([](ZDRReader& r) { return std::make_shared<const RPhysicalStore>(r); });
    expectEveryCutRefused(usersideFixture("store"), read, "store");
    // An unknown page type, and no page reader at all, break the record.
    auto bytes = usersideFixture("store");
    bytes[bytes.size() - 11] = 9;  // the page's type byte, before its text (5), the warehouse id (4) and the flag
    ZDRInMemoryBuffer unknownPage{std::span<const uint8_t>(bytes)};
    EXPECT_THROW(RPhysicalStore{unknownPage}, ZDRReaderException);
    RPhysicalStore::setPageReader(nullptr);
    auto whole = usersideFixture("store");  // the buffer reads the bytes where they are: they must outlive it
    ZDRInMemoryBuffer noReader{std::span<const uint8_t>(whole)};
    EXPECT_THROW(RPhysicalStore{noReader}, ZDRReaderException);
}

TEST_F(PhysicalStoreTest, StoreOfAWarehouse) {
    auto a = RPhysicalStore::dummy(true, 1), b = RPhysicalStore::dummy(true, 2);
    EXPECT_EQ(a->name(), "Test store1");
    EXPECT_FALSE(a->hasLocation());  // a coordinate, but the flag stays off
    RPhysicalStore::Stores stores = {a, b};
    uint8_t two[4] = {2, 0, 0, 0};
    EXPECT_EQ(RPhysicalStore::physicalStoreForWarehouseId(stores, ZDRData::copyOf(two, 4)), b);
    EXPECT_EQ(RPhysicalStore::physicalStoreForWarehouseId(stores, ZDRData::copyOf(std::string_view("none"))), a);
    EXPECT_EQ(RPhysicalStore::physicalStoreForWarehouseId(stores, std::nullopt), a);
    EXPECT_EQ(RPhysicalStore::physicalStoreForWarehouseId(RPhysicalStore::Stores{}, ZDRData::copyOf(two, 4)), nullptr);
    // Without an application (no resource access, no configuration), or without services at all: no stores,
    // and the drive switch off.
    for (const auto& services : {std::make_shared<ModelServices>(), std::shared_ptr<ModelServices>()}) {
        EXPECT_EQ(RPhysicalStore::physicalStoreForWarehouseId(services, std::nullopt), nullptr);
        EXPECT_EQ(RPhysicalStore::shopModeForWarehouseId(services, ZDRData::copyOf(two, 4)), 0);
    }
}

// The application's registration installs the content pages as the stores' page reader: a store whose page
// is a cell page or an HTML page (from the content fixtures' writer) reads, and an unknown type breaks the record.
TEST(PhysicalStorePages, ReadThroughTheRegisteredReader) {
    auto contentFixture = [](const char* name) {
        std::ifstream in(std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/model/fixtures/" + name, std::ios::binary);
        EXPECT_TRUE(in.good()) << name;
        return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    // The store fixture ends with its stand-in page (type, length, 4 letters), the warehouse id and the flag.
    auto store = usersideFixture("store");
    std::vector<uint8_t> head(store.begin(), store.end() - 11), tail(store.end() - 5, store.end());
    auto withPage = [&](const std::vector<uint8_t>& page) {
        std::vector<uint8_t> bytes = head;
        bytes.insert(bytes.end(), page.begin(), page.end());
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    registerModelClasses();
    struct Case {
        const char* fixture;
        const char* title;
    } cases[] = {{"content_page_cells.bin", "Cells"}, {"content_information.bin", "About"}};
    for (const auto& c : cases) {
        auto bytes = withPage(contentFixture(c.fixture));
        ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
        RPhysicalStore read(buffer);
        auto page = std::dynamic_pointer_cast<const RPage>(read.page());
        ASSERT_TRUE(page) << c.fixture;
        EXPECT_EQ(page->title(), c.title) << c.fixture;
        EXPECT_EQ(read.warehouseId(), ZDRData::copyOf(std::string_view("W2"))) << c.fixture;
        EXPECT_TRUE(read.isActive()) << c.fixture;
    }
    auto unknown = withPage({9, 0, 0});
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(unknown)};
    EXPECT_THROW(RPhysicalStore{buffer}, ZDRReaderException);
    RPhysicalStore::setPageReader(nullptr);
}

}  // namespace
