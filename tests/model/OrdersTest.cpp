// Orders: the record layout against fixtures of an independent writer (write_position_fixtures.py), damaged
// records, the SOAP state mapping, ids too long for the record, and orders stored and listed newest first.
#include <gtest/gtest.h>
#include <map>

#include "ModelTestSupport.h"
#include "PositionTestSupport.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRLocalization.h"
#include "model/Order.h"
#include "platform/soap/SoapBaseTypes.h"
#include "support/LogCapture.h"
#include "support/TimeZone.h"

using namespace positiontest;

namespace {

// Reading an order with positions depends on their kind being registered, so the article kind is
// registered before each test here and taken out again after it, leaving no registration behind
// for other tests in the same process.
class OrdersTest : public ::testing::Test {
protected:
    void SetUp() override { TestArticlePosition::registerKind(); }
    void TearDown() override { Position::unregisterKind(Position::kArticlePositionKind); }

    // The reader looks into the vector without copying it, so the bytes must live until the order
    // is built; a temporary from `fixture()` does, as it lasts to the end of the calling
    // expression. Damage surfaces as an exception out of the Order constructor.
    static std::shared_ptr<Order> read(const std::vector<uint8_t>& orderBytes) {
        ZDRInMemoryBuffer reader{std::span<const uint8_t>(orderBytes)};
        return std::make_shared<Order>(reader);
    }
};

// Takes the length from the view, so a key with a zero byte in it, such as the shop mark further
// down, is copied whole.
ZDRData orderBytes(std::string_view s) { return ZDRData::copyOf(s); }
// A missing id becomes "-", so a failed comparison prints a text and an empty optional is never
// dereferenced.
std::string orderText(const std::optional<ZDRData>& d) { return d ? std::string(d->view()) : "-"; }

TEST_F(OrdersTest, OrdersFromFixturesReadAndWriteTheSameBytes) {
    auto full = fixture("order_full.bin");
    auto order = read(full);
    ASSERT_EQ(order->count(), 2u);
    // 4000017 needs more than 16 bits, so an article id cut to two bytes would show here.
    EXPECT_EQ(order->positions()[1]->positionArticleId(), 4000017u);
    EXPECT_EQ(order->name(), "Order 2026-0042");
    EXPECT_EQ(order->timestamp(), 1765540800.25);
    EXPECT_EQ(order->state(), Order::kStatePending);
    EXPECT_EQ(orderText(order->paymentMethodId()), "invoice");
    EXPECT_EQ(orderText(order->warehouseId()), "W2");
    EXPECT_EQ(order->displayState(), "in Bearbeitung");
    EXPECT_FALSE(order->orderId());  // only through the record's key
    // Comparing the whole record also catches a value that was read but lost or moved on writing,
    // which the getter checks above could miss.
    EXPECT_EQ(written(*order), full);

    auto minimal = fixture("order_minimal.bin");
    auto plain = read(minimal);
    EXPECT_EQ(plain->timestamp(), 1.25);
    EXPECT_FALSE(plain->name() || plain->paymentMethodId() || plain->warehouseId() || plain->displayState());
    EXPECT_EQ(written(*plain), minimal);

    // Made from its parts, an order without name, ids and display state writes the same bytes.
    Order parts(std::nullopt, std::nullopt, {}, platform::Date(1.25), Order::kStateClosed, std::nullopt);
    EXPECT_EQ(written(parts), minimal);

    // Without a timestamp the order takes the time of reading; written again it has one.
    auto undated = read(fixture("order_without_timestamp.bin"));
    // The time is taken somewhere between the read and this line, so the check allows a minute
    // instead of asking for equality.
    EXPECT_NEAR(undated->timestamp(), platform::Date::now().seconds, 60);
    EXPECT_EQ(undated->count(), 1u);
}

TEST_F(OrdersTest, DamagedOrdersFailCleanly) {
    auto good = fixture("order_full.bin");
    // Tries every shorter length, from the empty record to one byte less than the whole; the whole
    // record itself is left out because it reads well.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        EXPECT_THROW(read(cut), ZDRReaderException) << "cut at " << n;
    }
    // A position of a kind nobody reads ends the read.
    auto unknown = fixture("order_minimal.bin");
    // The minimal order has no positions, so one is spliced in: the first byte now announces it,
    // and its bytes go in behind the first four.
    unknown[0] = 1;
    unknown.insert(unknown.begin() + 4, {1, 'k', 9, 1, 0, 0, 0});
    EXPECT_THROW(read(unknown), ZDRReaderException);
}

TEST_F(OrdersTest, StatesMapBothWaysAndHaveTheirTexts) {
    // `back` is kept apart from `soap` because the way back is not always the inverse: SOAP state
    // 7 becomes 99 in the order, and 99 returns as 0. The known states 1, 2 and 3 become 0, 1 and
    // 2 and return unchanged.
    struct Case {
        int32_t soap, order, back;
        const char* key;
    };
    for (const Case& c : {Case{1, 0, 1, "order_state_cancelled"}, Case{2, 1, 2, "order_state_closed"},
                          Case{3, 2, 3, "order_state_pending"}, Case{0, 99, 0, nullptr}, Case{7, 99, 0, nullptr}}) {
        EXPECT_EQ(Order::orderStateFromSoapOrderState(c.soap), c.order) << c.soap;
        EXPECT_EQ(Order::soapOrderStateFromOrderState(c.order), c.back) << c.soap;
        webservice::types_Order soap;
        soap.setState(c.soap);
        Order order(soap);
        // The order was built from the SOAP object, so this also covers the mapping inside the
        // constructor. A state without a mapping has no text at all.
        if (c.key) EXPECT_EQ(order.stringForState(), ZDRLocalizedString(c.key));
        else EXPECT_FALSE(order.stringForState());
    }
}

TEST_F(OrdersTest, FromASoapOrderAndBack) {
    webservice::types_Order soap;
    soap.setId_(platform::XmlData{'o', '-', '1'});
    soap.setName(std::string("Spring order"));
    soap.setDate(platform::Date(1765540800.5));
    soap.setState(3);
    soap.setPaymentMethodId(platform::XmlData{'c', 'c'});
    soap.setDisplayState(std::string("open"));
    // A plain position that is no article stands between two articles, so the constructor has to
    // step over it and go on; article 6 then moves up to index 1.
    auto other = std::make_shared<webservice::types_Position>();
    other->setQuantity(9);
    soap.addPosition(article(5, 2)->soapPosition());
    soap.addPosition(other);
    soap.addPosition(article(6, 1)->soapPosition());
    Order order(soap);
    EXPECT_EQ(orderText(order.orderId()), "o-1");
    EXPECT_EQ(order.name(), "Spring order");
    EXPECT_EQ(order.timestamp(), 1765540800.5);
    EXPECT_EQ(order.state(), Order::kStatePending);
    EXPECT_EQ(orderText(order.paymentMethodId()), "cc");
    EXPECT_FALSE(order.warehouseId());
    ASSERT_EQ(order.count(), 2u);  // only the article positions
    EXPECT_EQ(order.positions()[1]->positionArticleId(), 6u);

    auto back = order.soapOrder();
    // The pending state goes back as 3, the SOAP number it came from, not as the order's own 2.
    EXPECT_EQ(back->state(), 3);
    EXPECT_EQ(back->date(), platform::Date(1765540800.5));
    EXPECT_EQ(back->position().size(), 2u);

    // What the service will deliver: article 5 not at all, article 6 three times.
    auto none = std::make_shared<webservice::types_QuantityDifference>();
    none->setArticleId(platform::XmlData{5, 0, 0, 0});
    none->setWillDeliver(uint16_t(0));
    auto more = std::make_shared<webservice::types_QuantityDifference>();
    more->setArticleId(platform::XmlData{6, 0, 0, 0});
    more->setWillDeliver(uint16_t(3));
    // The SOAP order is changed in place: article 5, with nothing to deliver, loses its position,
    // and article 6 stays with its quantity set to 3.
    Order::applyQuantityDifferences({none, more}, *back);
    ASSERT_EQ(back->position().size(), 1u);
    EXPECT_EQ(back->position()[0]->quantity(), 3);
}

// An order the shop dates by its day, stored in Berlin and read again in Los Angeles, is still of that day,
// and that day is what goes back to the shop. An order dated to the second keeps its instant.
TEST_F(OrdersTest, AnOrdersDayOutlivesAMoveWest) {
    // Declared outside the Berlin block so that only the written bytes pass from one time zone to
    // the other.
    std::vector<uint8_t> stored;
    {
        testsupport::TimeZone berlin("Europe/Berlin");
        webservice::types_Order soap;
        // A bare day is taken as local noon. Noon in Berlin is 11:00 UTC, or 03:00 in Los Angeles
        // on the same day; midnight in Berlin would be 15:00 there on the 15th.
        soap.setDate(*platform::soap::parseIso8601("2026-12-16"));
        soap.addPosition(article(5, 2)->soapPosition());
        Order order(soap);
        EXPECT_EQ(platform::soap::formatDay(order.date()), "2026-12-16");
        stored = written(order);
    }
    testsupport::TimeZone losAngeles("America/Los_Angeles");
    auto moved = read(stored);
    EXPECT_EQ(platform::soap::formatDay(moved->date()), "2026-12-16");
    EXPECT_EQ(platform::soap::formatDay(*moved->soapOrder()->date()), "2026-12-16");

    webservice::types_Order timed;
    timed.setDate(*platform::soap::parseIso8601("2026-12-16T09:30:00Z"));
    // The Z fixes the instant, so the Los Angeles zone in force here does not shift it.
    EXPECT_EQ(Order(timed).date(), platform::Date(1797413400));
    webservice::types_Order undated;
    // A SOAP order without a date gets 0, unlike a stored record without a timestamp, which takes
    // the time of reading.
    EXPECT_EQ(Order(undated).date(), platform::Date(0));
}

TEST_F(OrdersTest, ADayIsAWholeSecondAtLocalNoonOrMidnight) {
    // Must be set before the dates below are parsed, since a bare day is resolved in the zone then
    // in force. Berlin is one hour ahead of UTC in December, so 23:00Z is midnight and 11:00Z is
    // noon.
    testsupport::TimeZone berlin("Europe/Berlin");
    // The result is dereferenced at once, so pass only text the parser accepts.
    const auto soapDate = [](const char* text) { return *platform::soap::parseIso8601(text); };
    webservice::types_Order dayOnly;
    dayOnly.setDate(soapDate("2026-12-16"));
    struct Case {
        const char* what;
        platform::Date date;
        bool byDay;
    } cases[] = {
        {"a day read from the shop (local noon)", Order(dayOnly).date(), true},
        {"local midnight, as earlier versions kept a day", soapDate("2026-12-15T23:00:00Z"), true},
        {"local noon sharp", soapDate("2026-12-16T11:00:00Z"), true},
        {"a time of day", soapDate("2026-12-16T09:30:00Z"), false},
        {"a second past local noon", soapDate("2026-12-16T11:00:01Z"), false},
        {"noon and a fraction of a second", platform::Date(soapDate("2026-12-16T11:00:00Z").seconds + 0.25), false},
        {"no date", platform::Date(0), false},
    };
    // Date 0 is 01:00 in Berlin, neither noon nor midnight.
    for (const auto& c : cases) EXPECT_EQ(Order::isDatedByDay(c.date), c.byDay) << c.what;
}

TEST_F(OrdersTest, IdsLongerThan255BytesAreNotWrittenNorStored) {
    modeltest::ModelEnvironment env;
    modeltest::DemoShop shop;
    auto a = shop.open();
    testsupport::LogCapture log;
    webservice::types_Order soap;
    // 256 is the first length past the limit of 255 bytes.
    soap.setPaymentMethodId(platform::XmlData(256, 'p'));
    soap.setDate(platform::Date(10));
    Order order(soap);
    testsupport::VectorWriter writer;
    EXPECT_THROW(order.writeToWriter(writer), ZDRWriterException);
    // The writer throws, but the store call answers false and logs it; the load after it shows
    // that no partial record was left under the key.
    EXPECT_FALSE(a.ra->storeOrderSynchronouslyWithId(orderBytes("long"), order));
    EXPECT_FALSE(a.ra->loadOrderSynchronouslyWithId(orderBytes("long")));
    EXPECT_TRUE(log.contains("not stored"));
    a.ra->shutDown();
}

TEST_F(OrdersTest, StoredOrdersComeBackNewestFirstWithTheirIds) {
    modeltest::ModelEnvironment env;
    modeltest::DemoShop shop;
    {
        auto a = shop.open();
        // Stored in an order that is neither ascending nor descending by time, so neither the
        // order of storing, its reverse, nor the order of the keys gives the expected list.
        for (auto [id, seconds] : {std::pair{"old", 1000.0}, {"newest", 3000.0}, {"middle", 2000.0}}) {
            // Built without an order id: the ids checked below can come only from the keys. The
            // name repeats the id so that the two lists can be compared.
            Order order(std::nullopt, std::string(id), {article(1, 1)}, platform::Date(seconds), Order::kStateClosed,
                        std::nullopt);
            ASSERT_TRUE(a.ra->storeOrderSynchronouslyWithId(orderBytes(id), order));
        }
        a.ra->shutDown();
    }
    // Opened anew after the shutdown, so the orders are read from what was stored.
    auto a = shop.open();
    auto orders = a.ra->loadAllOrdersSynchronously();
    ASSERT_TRUE(orders && orders->size() == 3);
    std::vector<std::string> names, ids;
    for (const auto& o : *orders) {
        names.push_back(o->name().value_or("-"));
        ids.push_back(orderText(o->orderId()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"newest", "middle", "old"}));
    EXPECT_EQ(ids, names);
    EXPECT_EQ(orders->at(0)->positions().at(0)->positionArticleId(), 1u);
    auto one = a.ra->loadOrderSynchronouslyWithId(orderBytes("middle"));
    ASSERT_TRUE(one);
    EXPECT_EQ(orderText(one->orderId()), "middle");
    a.ra->shutDown();
}

// An order's key names its shop: "\0shp", the shop id big-endian, the order id. Two shops' orders of one number
// are two records; a key without the mark (an earlier version's bare id) names no shop.
TEST_F(OrdersTest, AnOrdersKeyNamesItsShop) {
    // Four bytes of mark, four of shop id and four of order id make 12; the length is given
    // because the text starts with a zero byte. The literal is split before "1001" since "\41"
    // would otherwise be read as one octal escape.
    EXPECT_EQ(Order::storedKey(orderBytes("1001"), 0x01020304u).view(), std::string_view("\0shp\1\2\3\4" "1001", 12));
    EXPECT_EQ(Order::storedKey(orderBytes("1001"), std::nullopt).view(), "1001");

    modeltest::ModelEnvironment env;
    modeltest::DemoShop shop;
    auto a = shop.open();
    for (auto [shopId, name] : {std::pair{1u, "drill"}, {2u, "hammer"}}) {
        Order order(orderBytes("1001"), std::string(name), {article(1, 1)}, platform::Date(1000), Order::kStateClosed,
                    std::nullopt);
        // The shop id has to be set before `storedKey()` is asked, or both orders would share the
        // key "1001" and the second would replace the first.
        order.setShopId(shopId);
        ASSERT_TRUE(a.ra->storeOrderSynchronouslyWithId(*order.storedKey(), order));
    }
    Order bare(std::nullopt, std::string("old"), {article(1, 1)}, platform::Date(500), Order::kStateClosed, std::nullopt);
    ASSERT_TRUE(a.ra->storeOrderSynchronouslyWithId(orderBytes(std::string_view("\0shp", 4)), bare));  // too short to name a shop
    auto orders = a.ra->loadAllOrdersSynchronously();
    ASSERT_TRUE(orders && orders->size() == 3);
    // Looked up by name because drill and hammer have the same date, so their order in the list is
    // not what is tested.
    std::map<std::string, std::string> found;  // name → shop and id
    for (const auto& o : *orders)
        found[o->name().value_or("-")] = (o->shopId() ? std::to_string(*o->shopId()) : "none") + " " + orderText(o->orderId());
    // The key that holds only the mark comes back whole as the order id, zero byte included.
    EXPECT_EQ(found, (std::map<std::string, std::string>{
                         {"drill", "1 1001"}, {"hammer", "2 1001"}, {"old", "none " + std::string("\0shp", 4)}}));
    a.ra->shutDown();
}

}  // namespace
