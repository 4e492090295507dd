/*
 * Checks the record classes, the search indexers and the demo catalogue by decoding bytes that
 * other writers made, and in many cases writing them back unchanged. A record is constructed from
 * an in-memory reader, which throws when the bytes are damaged and shows by its remaining length
 * whether the record was used up. Decoding and some answers depend on settings in RecordContext,
 * such as the sync version and the chosen warehouse. The fixture class therefore resets them
 * around each test.
 */
#include <limits>
#include <gtest/gtest.h>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>
#include "DemoShopCatalogue.h"
#include "DemoSizedCatalogue.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "model/RArticle.h"
#include "model/RAction.h"
#include "model/RArticleDetail.h"
#include "model/RPage.h"
#include "model/RConfigurationProfile.h"
#include "model/RDepartment.h"
#include "model/RDocument.h"
#include "model/RImage.h"
#include "model/RPrice.h"
#include "model/RShop.h"
#include "model/RStock.h"
#include "model/RStockFull.h"
#include "model/RSupplier.h"
#include "model/Shop.h"
#include "platform/DeviceProfile.h"
#include "support/VectorWriter.h"
#include "ModelFixtureFiles.h"

// The fixtures come from tests/model/write_record_fixtures.py, a writer independent of ours.
namespace {
using modelfixtures::fixture;
using testsupport::written;

// Does not look at bytes left over. Tests that care compare the rewritten bytes or ask a buffer of
// their own for its remaining length.
template <class T>
std::shared_ptr<T> recordsReadAll(const std::vector<uint8_t>& bytes) {
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
    return std::make_shared<T>(buffer);
}

// A literal is measured up to its first zero byte, so a text with zeros inside has to come as a
// view with its length, as the PNG header below does.
ZDRData bytesOf(std::string_view s) { return ZDRData::copyOf(s); }

// The demo catalogue's records come from tools/demo-server/catalogue/make_catalogue.py, another writer
// independent of ours.
std::string demoFile(const std::string& relative) {
    // Binary mode keeps the bytes as they are where text mode would translate line ends. A missing
    // file records a failure and gives an empty text.
    std::ifstream in(demo::demoCatalogueDirectory() + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << relative;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> recordsDemoBytes(const std::string& relative) {
    std::string s = demoFile(relative);
    return {s.begin(), s.end()};
}

// Runs the two steps of an indexer in the order a caller needs: the estimate sizes the buffer,
// then the text is written and must not be longer than estimated.
std::string indexText(const ZDRSearchIndexer& indexer, const std::vector<uint8_t>& bytes) {
    ZDRData data = ZDRData::copyOf(bytes.data(), bytes.size());
    uint16_t estimate = indexer.searchStringLengthEstimateFromData(data);
    // The spare byte keeps the buffer from being empty when the estimate is 0, and the 0xEE
    // filling would show up in the text if the indexer counted bytes that it had not written.
    std::vector<uint8_t> buffer(size_t(estimate) + 1, 0xEE);
    uint16_t n = indexer.addSearchStringFromData(data, buffer.data(), 5);
    EXPECT_LE(n, estimate);
    return std::string(buffer.begin(), buffer.begin() + n);
}

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests change the sync version and the warehouse choice, so they are put back here and
        // again in TearDown().
        RecordContext::reset();
        // The rebate tests expect their extra fields as CustomRRebatePriceFields, which depends on
        // the classes registered here.
        RPrice::registerStandardFieldClasses();
    }
    void TearDown() override { RecordContext::reset(); }
};

TEST_F(RecordsTest, ArticleFromFixtureHasItsFieldsAndWritesTheSameBytes) {
    auto bytes = fixture("article.bin");
    auto a = recordsReadAll<RArticle>(bytes);
    EXPECT_EQ(a->name(), "Cordless Drill");
    EXPECT_EQ(a->number(), "4000017");
    EXPECT_EQ(a->supplier(), "Ferrum Tools");
    EXPECT_EQ(a->unit(), "piece");
    EXPECT_EQ(a->gtin(), "4006381333931");
    EXPECT_EQ(a->iconId(), 701u);
    EXPECT_EQ(a->packagingId(), std::nullopt);
    EXPECT_EQ(a->parentId(), 3u);
    EXPECT_EQ(a->sortOrder(), 17u);
    EXPECT_EQ(a->maximumPerOrderForWarehouse(bytesOf("W2")), 5);
    EXPECT_EQ(a->maximumPerOrderForWarehouse(bytesOf("W9")), 20);  // no entry: the default
    EXPECT_EQ(a->quantityStep(), 2);
    // The source is set after the article was read and still takes effect, so maximumPerOrder()
    // asks for the choice when it is called. W2 gives its own 5 and not the default of 20.
    RecordContext::setWarehouseChoiceSource([] { return RecordContext::WarehouseChoice{bytesOf("W2"), {}, 0}; });
    EXPECT_EQ(a->maximumPerOrder(), 5);
    EXPECT_EQ(a->asText(), "18 V, two batteries, Ferrum Tools, Cordless Drill, 4000017.");
    EXPECT_EQ(written(*a), bytes);

    auto plain = recordsReadAll<RArticle>(fixture("article_plain.bin"));
    EXPECT_FALSE(plain->iconId() || plain->packagingId() || plain->parentId());
    // Without the other texts the name stands alone, with no commas and no full stop.
    EXPECT_EQ(plain->asText(), "Nail");
    EXPECT_EQ(written(*plain), fixture("article_plain.bin"));
}

TEST_F(RecordsTest, ArticleIndexerFoldsTheStoredFields) {
    RArticleSearchIndexer indexer;
    // Fields are joined by bars, in lower case and without spaces or punctuation: "18 V, two
    // batteries" becomes 18vtwobatteries.
    EXPECT_EQ(indexText(indexer, fixture("article.bin")), "cordlessdrill|4000017|18vtwobatteries|ferrumtools|4006381333931|ft182b");
    // Empty fields keep their place, so the four bars after the name are there although nothing
    // stands between them.
    EXPECT_EQ(indexText(indexer, fixture("article_plain.bin")), "nail||||");
    RDepartmentSearchIndexer departments;
    EXPECT_EQ(indexText(departments, fixture("department.bin")), "powertools");
}

TEST_F(RecordsTest, IndexersRefuseCutAndOverlongRecords) {
    RArticleSearchIndexer articles;
    RDepartmentSearchIndexer departments;
    auto bytes = fixture("article.bin");
    // The first eight fields end before the unit; every shorter cut leaves a text past the end.
    size_t textsEnd = 1 + 14 + 1 + 7 + 1 + 19 + 1 + 12 + 1 + 1 + 13 + 1 + 1 + 8;
    // A text is a length byte and its bytes, so the name takes 1 + 14 and the number 1 + 7; the
    // sum above comes to 81. The cuts run from 0 to 80.
    for (size_t cut = 0; cut < textsEnd; ++cut) {
        ZDRData data = ZDRData::copyOf(bytes.data(), cut);
        // Both steps refuse by answering 0, so a damaged record yields no search text at all and
        // not a part of one.
        EXPECT_EQ(articles.searchStringLengthEstimateFromData(data), 0) << cut;
        uint8_t sink[2048];
        EXPECT_EQ(articles.addSearchStringFromData(data, sink, 1), 0) << cut;
    }
    // The length byte announces 255 bytes and five follow.
    ZDRData lying = bytesOf("\xFFshort");
    uint8_t sink[300];
    EXPECT_EQ(departments.searchStringLengthEstimateFromData(lying), 0);
    EXPECT_EQ(departments.addSearchStringFromData(lying, sink, 1), 0);
    EXPECT_EQ(departments.addSearchStringFromData(ZDRData(), sink, 1), 0);
}

TEST_F(RecordsTest, DepartmentFromFixture) {
    auto bytes = fixture("department.bin");
    auto d = recordsReadAll<RDepartment>(bytes);
    EXPECT_EQ(d->name(), "Powertools");
    EXPECT_EQ(d->nameHyphenated(), "Power- tools");
    EXPECT_EQ(d->parentId(), 1u);
    EXPECT_EQ(d->articleIds(), (std::vector<uint32_t>{17, 18, 19}));
    EXPECT_TRUE(d->childrenIds().empty());
    EXPECT_EQ(d->style(), 2);
    EXPECT_EQ(d->articleCount(), 3u);
    RecordContext::setWarehouseChoiceSource([] { return RecordContext::WarehouseChoice{{}, bytesOf("W2"), 1}; });
    // With W2 chosen at index 1 the count falls from 3 to 1, although the department still lists
    // three article ids.
    EXPECT_EQ(d->articleCount(), 1u);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->hasDetail());
    EXPECT_EQ(written(*d), bytes);

    // A department made in code and not read from bytes must still write a record that its own
    // reader accepts.
    RDepartment synthetic("Search", {4, 5});
    auto back = recordsReadAll<RDepartment>(written(synthetic));
    EXPECT_EQ(back->articleIds(), (std::vector<uint32_t>{4, 5}));
    EXPECT_TRUE(back->isVisible());
}

TEST_F(RecordsTest, OldSyncVersionsLeaveOutTheGatedFields) {
    // The version governs writing and reading alike, so it has to be set before the record is
    // written and still hold when it is read back.
    RecordContext::setSyncProtocolVersion(10);
    RDepartment d("Old", {9});
    auto bytes = written(d);
    // The length byte and "Old" fill bytes 0 to 3. Byte 4 would be the parent flag, which is 0
    // here; a 1 is the low byte of the article count.
    EXPECT_EQ(bytes[4], 1);  // no parent flag: the article count follows the name
    EXPECT_EQ(recordsReadAll<RDepartment>(bytes)->articleIds(), std::vector<uint32_t>{9});
}

TEST_F(RecordsTest, PricesOfEveryTypeFromFixtures) {
    auto plain = recordsReadAll<RPrice>(fixture("price_plain.bin"));
    EXPECT_EQ(plain->price(), 1999u);
    EXPECT_EQ(plain->vat(), 190);
    EXPECT_FALSE(plain->isPromotion() || plain->isRebate() || plain->isScale());

    auto rebate = recordsReadAll<RPrice>(fixture("price_rebate.bin"));
    EXPECT_TRUE(rebate->isRebate());
    EXPECT_EQ(rebate->oldPrice(), 1999u);
    // The cast gives null for any other class of fields, so it is asserted before the comment is
    // read through it.
    auto fields = std::dynamic_pointer_cast<const CustomRRebatePriceFields>(rebate->rebatePriceFields());
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->comment(), "Spring sale");

    auto scale = recordsReadAll<RPrice>(fixture("price_scale.bin"));
    EXPECT_TRUE(scale->isScale());
    ASSERT_EQ(scale->scalePrices().size(), 2u);
    EXPECT_EQ(scale->scalePrices()[1].limit(), 100);
    EXPECT_EQ(scale->scalePrices()[1].price(), 800u);
    // The amount for a single piece is handed out as a price of its own, of plain type 0, beside
    // the steps of the scale.
    EXPECT_EQ(scale->singlePrice()->price(), 1000u);
    EXPECT_EQ(scale->singlePrice()->priceType(), 0);

    auto warehouse = recordsReadAll<RPrice>(fixture("price_warehouse.bin"));
    ASSERT_EQ(warehouse->warehousePrices().size(), 3u);
    EXPECT_EQ(warehouse->warehousePriceAtIndex(0)->price(), 1999u);  // the default
    EXPECT_EQ(warehouse->warehousePricesPerUnit(), (std::vector<uint32_t>{250, 100}));
    // There are three prices but two per-unit amounts. An index past the end gives null for a
    // price and 0 for an amount, so a caller has to check the price before using it.
    EXPECT_EQ(warehouse->warehousePriceAtIndex(3), nullptr);
    EXPECT_EQ(warehouse->warehousePricesPerUnitAtIndex(2), 0u);
    EXPECT_FALSE(warehouse->isRebate());
    int index = 1;
    // The source reads index by reference, so the assignments below change the chosen warehouse
    // without setting a new source.
    RecordContext::setWarehouseChoiceSource([&index] { return RecordContext::WarehouseChoice{{}, {}, uint32_t(index)}; });
    // The flags settled while no warehouse was chosen; refresh() makes them follow the new choice,
    // here to the rebate price of 1499.
    warehouse->refresh();
    EXPECT_TRUE(warehouse->isRebate());
    EXPECT_EQ(warehouse->totalPrice()->price(), 1499u);
    index = 2;
    EXPECT_TRUE(warehouse->isRebate());  // flags are kept until refresh
    warehouse->refresh();
    EXPECT_TRUE(warehouse->isScale());
    index = 3;
    // No refresh() is needed for this: totalPrice() looks at the current choice itself, and place
    // 3 lies past the three prices.
    EXPECT_EQ(warehouse->totalPrice(), nullptr);

    for (const char* name : {"price_plain.bin", "price_rebate.bin", "price_scale.bin", "price_warehouse.bin"})
        EXPECT_EQ(written(*recordsReadAll<RPrice>(fixture(name))), fixture(name)) << name;
}

TEST_F(RecordsTest, PriceBuildersRoundTrip) {
    auto def = RPrice::makeTyped(RPrice::kPromotion, 70, 500);
    // Both lists have a gap, a null price and a missing per-unit amount, so the round trip covers
    // absent entries as well. The amounts come back as {3, 9}, with no zero for the missing one.
    auto w = RPrice::makeWarehouse(def, {nullptr, RPrice::makeScale(0, 900, {{5, 800}})}, 3, {std::nullopt, 9});
    auto back = recordsReadAll<RPrice>(written(*w));
    EXPECT_EQ(written(*back), written(*w));
    EXPECT_EQ(back->warehousePriceAtIndex(0)->priceType(), RPrice::kPromotion);
    EXPECT_EQ(back->warehousePricesPerUnit(), (std::vector<uint32_t>{3, 9}));
    // A rebate without a comment must come back without one, not with an empty text.
    auto noComment = recordsReadAll<RPrice>(written(*RPrice::makeRebate(0, 1, 2, std::nullopt)));
    auto f = std::dynamic_pointer_cast<const CustomRRebatePriceFields>(noComment->rebatePriceFields());
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->comment());
    // An unknown type has no body.
    std::vector<uint8_t> unknown{9, 0};
    // An unknown type is read without an exception and gives a price of 0, unlike a record that is
    // cut short.
    EXPECT_EQ(recordsReadAll<RPrice>(unknown)->price(), 0u);
}

TEST_F(RecordsTest, LazyPriceMembersAreBuiltOnceAcrossThreads) {
    auto scale = recordsReadAll<RPrice>(fixture("price_scale.bin"));
    // Sized before the threads start and not grown afterwards. Each thread writes its own element,
    // so the vector needs no lock.
    std::vector<const void*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            // The threads race to build the same member on first use. Equal addresses at the end
            // show that one object was made and handed to them all.
            seen[i] = scale->singlePrice().get();
            (void)scale->scalePrices();
            (void)scale->isScale();
        });
    // Joining comes before the comparison, as the addresses may be read only when the threads have
    // finished writing them.
    for (auto& t : threads) t.join();
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST_F(RecordsTest, ShopFromFixture) {
    auto bytes = fixture("shop.bin");
    auto shop = recordsReadAll<RShop>(bytes);
    ASSERT_TRUE(shop->currencies());
    EXPECT_EQ(shop->mainCurrencyIndex(), 1u);
    EXPECT_EQ(shop->mainCurrency()->iso(), "EUR");
    EXPECT_EQ(shop->currency(0), "Franken");
    EXPECT_EQ(shop->currency(1), "EUR");  // no name: the ISO code
    // A place past the list's end converts no price: named, like the prices, by the main currency.
    EXPECT_EQ(shop->currency(3), "EUR");
    EXPECT_EQ(shop->currencyCode(3), "EUR");
    ASSERT_EQ(shop->deliveryStates().size(), 2u);
    EXPECT_EQ(shop->deliveryStates()[0].name(), "tomorrow");
    EXPECT_FALSE(shop->deliveryStates()[1].date() || shop->deliveryStates()[1].name());
    EXPECT_EQ(shop->rootDepartment(), 1u);
    ASSERT_EQ(shop->warehouses().size(), 2u);
    EXPECT_EQ(shop->warehouses()[0].name(), "North");
    EXPECT_EQ(written(*shop), bytes);

    RStock stock(8);
    // Delivery state id 8 is looked up in the shop's list, where its entry carries number 3. Id 99
    // has no entry there and gives 0.
    EXPECT_EQ(stock.deliveryStateNumber(shop.get()), 3);
    EXPECT_EQ(RStock(99).deliveryStateNumber(shop.get()), 0);
    EXPECT_EQ(stock.stockForAllWarehouses(), RStock::kUnlimited);

    RShop empty({{"CHF", std::nullopt, 0.8f}, {"USD", std::nullopt, 1.2f}}, {}, {}, {});
    // Neither rate is 1, and the main currency is then the one at place 0. A shop without a root
    // department gives neither its id nor an ident.
    EXPECT_EQ(empty.mainCurrencyIndex(), 0u);
    EXPECT_FALSE(empty.rootDepartment());
    EXPECT_FALSE(empty.rootDepartmentIdent());
    EXPECT_EQ(RShop({}, {}, {}, {}).currency(0), "");

    // A currency whose rate converts no price leaves the prices in the main currency, and they are named so,
    // never in the chosen currency's name over amounts that are not in it.
    RShop rates({{"USD", std::nullopt, 0.925f}, {"EUR", "Euro", 1.0f}, {"XAU", "Gold", 0.0f},
                 {"XXX", std::nullopt, -2.0f}, {"XNA", "Nan", std::numeric_limits<float>::quiet_NaN()}},
                {}, {}, {});
    // USD has no name and is shown by its code. Gold with rate 0, the negative rate and the rate
    // that is not a number all appear under the main currency's name, Euro.
    const char* shown[] = {"USD", "Euro", "Euro", "Euro", "Euro"};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(rates.currency(i), shown[i]) << i;
}

// The user's currency is a position in the shop's list; when the list changes under it (another shop, a sync
// that reorders or drops currencies) the chosen currency is followed by its code, else the main currency.
TEST_F(RecordsTest, ChosenCurrencyFollowsItsCodeIntoAnotherList) {
    RShop german({{"EUR", "Euro", 1.0f}, {"USD", std::nullopt, 1.08f}}, {}, {}, {});
    RShop french({{"EUR", "Euro", 1.0f}, {"CHF", "Franc suisse", 0.95f}}, {}, {}, {});
    RShop reordered({{"GBP", std::nullopt, 0.86f}, {"USD", std::nullopt, 1.1f}, {"EUR", "Euro", 1.0f}}, {}, {}, {});
    RShop swiss({{"CHF", "Franken", 1.0f}, {"USD", std::nullopt, 1.12f}}, {}, {}, {});
    RShop none({}, {}, {}, {});
    struct Case {
        const char* what;
        // The shops are held by reference, so they have to be made before the table and outlive
        // it.
        const RShop& before;
        const RShop& after;
        uint32_t index;
        // Absent means that there is nothing to follow and the caller keeps its index.
        std::optional<uint32_t> expected;
        // Tells whether the currency itself became another one, not whether it moved to another
        // place.
        bool changed;
    };
    // Two rows traced: EUR at place 0 of the German list is found at place 2 of the reordered one,
    // so the index changes and changed stays false. GBP at place 0 of the reordered list is
    // missing from the German one, so the result is its main currency EUR at place 0, with changed
    // set.
    const Case cases[] = {
        {"USD into a shop without it: the main currency, said", german, french, 1, 0u, true},
        {"CHF into a shop without it", french, german, 1, 0u, true},
        {"EUR stays EUR", german, french, 0, 0u, false},
        {"USD moved to another place by a sync", german, reordered, 1, 1u, false},
        {"EUR moved behind two others", german, reordered, 0, 2u, false},
        {"main currency EUR into a franc shop: the franc, said", german, swiss, 0, 0u, true},
        {"USD found in a franc shop", german, swiss, 1, 1u, false},
        {"GBP dropped by a sync: the main currency at its place", reordered, german, 0, 0u, true},
        {"an index the old list did not hold is left alone", german, french, 5, std::nullopt, false},
        {"a new list without currencies is left alone", german, none, 1, std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto follow = followCurrency(c.before, c.after, c.index);
        ASSERT_EQ(follow.has_value(), c.expected.has_value()) << c.what;
        // The assertion above has already shown that both sides agree about absence, so there is
        // no index left to compare.
        if (!follow) continue;
        EXPECT_EQ(follow->index, *c.expected) << c.what;
        EXPECT_EQ(follow->changed, c.changed) << c.what;
    }
    // Known by its code alone (no list before to look it up in): the same, and an unknown code follows nothing.
    EXPECT_EQ(followCurrencyCode(reordered, "USD")->index, 1u);
    // The French list has no USD, yet the result is not absent: it is that shop's main currency,
    // marked as changed.
    EXPECT_TRUE(followCurrencyCode(french, "USD")->changed);
    EXPECT_FALSE(followCurrencyCode(reordered, ""));
}

TEST_F(RecordsTest, ShopsAndShopKeys) {
    auto shop = recordsReadAll<Shop>(fixture("shop_record.bin"));
    EXPECT_EQ(shop->country, "CH");
    EXPECT_EQ(shop->language, "de");
    auto key = recordsReadAll<ShopKey>(fixture("shop_key.bin"));
    EXPECT_TRUE(key->isEqualToShop(*shop));
    EXPECT_EQ(written(*key), fixture("shop_key.bin"));
    Shop renamed = *shop;
    renamed.name = "Other";
    // A key compares less than a whole shop does: after a change of name the shop still matches
    // its key but no longer equals the shop it was copied from.
    EXPECT_TRUE(key->isEqualToShop(renamed));
    EXPECT_FALSE(shop->isEqualToShop(renamed));
    ShopKey empty(1, "", "");
    EXPECT_TRUE(recordsReadAll<ShopKey>(written(empty))->isEqualToShop(empty));
}

TEST_F(RecordsTest, ImagesAreKeptAsBytesDecodedOnceAndSniffed) {
    auto png = recordsDemoBytes("shared/image-4.png");  // 180 x 240 pixels
    auto image = recordsReadAll<RImage>(png);
    EXPECT_EQ(image->mimeTypeWithIdentifier("7"), "image/png");
    // Nothing has been decoded yet, and asking for the size does not start it, so the answer is 0
    // by 0.
    EXPECT_EQ(image->size(), std::make_pair(0.0f, 0.0f));
    auto profile = platform::DeviceProfile::current();
    // The scale must be set before the first decoding, because the decoded image takes it over and
    // keeps it.
    profile.scale = 2;
    platform::DeviceProfile::setCurrent(profile);
    platform::UIImagePtr first, second;
    // Two threads ask for the picture at once; both must get the same object, so it is decoded a
    // single time.
    std::thread a([&] { first = image->image(); }), b([&] { second = image->image(); });
    a.join();
    b.join();
    // Put back before the checks, so that a failed assertion cannot leave scale 2 to the tests
    // that follow.
    platform::DeviceProfile::resetCurrent();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->bitmap().width, 180);
    EXPECT_EQ(first->scale(), 2.0);
    auto corner = first->bitmap().rgbaAt(0, 239);  // the picture's colour, #2980b9
    EXPECT_EQ(std::make_tuple(corner.r, corner.g, corner.b, corner.a), std::make_tuple(0x29, 0x80, 0xb9, 255));
    // 180 pixels at scale 2 are 90 points, and halved again they are 45; 240 pixels give 60 in the
    // same way.
    EXPECT_EQ(image->size(), std::make_pair(45.0f, 60.0f));  // points, divided by the scale once more
    EXPECT_EQ(written(*image), png);

    // The start of a signature is not enough to name the type.
    EXPECT_EQ(RImage(bytesOf("GIF")).mimeTypeWithIdentifier(""), std::nullopt);
    EXPECT_EQ(RImage(bytesOf("%PDF-1.4")).mimeTypeWithIdentifier(""), "application/pdf");
    EXPECT_EQ(RImage(bytesOf("\xFF\xD8\xFF\xE0")).mimeTypeWithIdentifier(""), "image/jpeg");
    // Damaged pictures decode to nothing, without a crash: a cut JPEG, a PNG header alone.
    EXPECT_FALSE(RImage(bytesOf("\xFF\xD8\xFF\xE0\xFF")).image());
    // The 8 bytes of the signature, a chunk length of 4, the name IHDR of 4 and its 13 bytes make
    // 29. They declare 200 by 100 pixels, but no picture data follows.
    RImage header(bytesOf(std::string_view("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\xc8\0\0\0\x64\x08\x06\0\0\0", 29)));
    EXPECT_EQ(header.mimeTypeWithIdentifier(""), "image/png");
    // An image made from data takes the bytes as they are; the refusal tested below belongs to the
    // constructor that takes a reader.
    EXPECT_FALSE(header.image());
    EXPECT_EQ(header.size(), std::make_pair(0.0f, 0.0f));
}

// Mended fault: a picture whose bytes were damaged inside a record that is whole (its PNG chunks all there, a
// stretch of them changed) was read, decoded to nothing and shown blank for ever; as the reader refuses it, the
// store sets it aside and it is fetched again. A chunk's CRC names the damage; the pictures of the demo pass.
TEST_F(RecordsTest, APngWhoseBytesDoNotMatchTheirChecksumIsRefusedByItsReader) {
    auto png = recordsDemoBytes("shared/image-4.png");
    using Bytes = std::vector<uint8_t>;
    // Turns the outcome into text, "read" or the exception's message, so that a test can tell why
    // a picture was refused and not merely that it was.
    auto reason = [](const Bytes& bytes) -> std::string {
        try {
            ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
            RImage image(buffer);
            return "read";
        } catch (const std::exception& e) {
            return e.what();
        }
    };
    EXPECT_EQ(reason(png), "read");
    Bytes damaged = png;
    // Inverts 16 bytes in the middle of the file, which lie in the picture data. Length and chunk
    // structure stay whole, so nothing but the checksum can give the damage away.
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 16; ++i) damaged[i] = uint8_t(~damaged[i]);
    EXPECT_NE(reason(damaged).find("a PNG picture with damaged bytes (chunk \"IDAT\""), std::string::npos) << reason(damaged);
    // Half a file ends before its chunks do, and the reader reports this as a cut and not as
    // damaged bytes.
    Bytes cut(png.begin(), png.begin() + png.size() / 2);
    EXPECT_NE(reason(cut).find("a PNG picture cut short"), std::string::npos) << reason(cut);
    for (const char* picture : {"shared/image-1.png", "shared/image-2.png", "shared/image-3.png"})
        EXPECT_EQ(reason(recordsDemoBytes(picture)), "read") << picture;
}

// Every damaged record is refused with the reader's exception: cut at each byte, counts far beyond the
// bytes, unknown value types and nesting without end.
TEST_F(RecordsTest, EveryRecordOfTheDemoCatalogueDecodesWhole) {
    // What each resource's class leaves unread of a record: nothing, except the stock base, which reads the
    // delivery state only.
    using Decode = std::function<void(ZDRReader&)>;
    // The records are built and dropped at once, since the test looks at how many bytes each
    // constructor leaves in the reader.
    const std::map<std::string, Decode> classes{
        {"SHOP", [](ZDRReader& r) { RShop shop(r); }},
        {"ARTICLE", [](ZDRReader& r) { RArticle article(r); }},
        {"PRICE", [](ZDRReader& r) { RPrice price(r); }},
        {"DEPARTMENT", [](ZDRReader& r) { RDepartment department(r); }},
        {"SUPPLIERDEPARTMENT", [](ZDRReader& r) { RDepartment department(r); }},
        {"PACKAGING", [](ZDRReader& r) { RPackaging packaging(r); }},
        {"ICON", [](ZDRReader& r) { RImage image(r); }},
        {"IMAGE", [](ZDRReader& r) { RImage image(r); }},
        {"DOCUMENT", [](ZDRReader& r) { RDocument document(r); }},
        {"INFORMATION", [](ZDRReader& r) { RInformation information(r); }},
        {"SUPPLIER", [](ZDRReader& r) { RSupplier supplier(r); }},
        {"CONFIGURATIONPROFILE", [](ZDRReader& r) { RConfigurationProfile profile(r); }},
        {"CONFIGURATIONARTICLEGROUP", [](ZDRReader& r) { RConfigurationArticleGroup group(r); }},
    };
    std::istringstream manifest(demoFile("manifest.txt"));
    std::string line, resource;
    std::map<std::string, int> decoded;
    // A "resource" line sets the resource for the record lines after it. A record line names a
    // key, a stamp and a file; other lines, and record lines missing one of these words, are
    // passed over.
    while (std::getline(manifest, line)) {
        std::istringstream words(line);
        std::string word, key, stamp, file;
        words >> word;
        if (word == "resource") words >> resource;
        if (word != "record" || !(words >> key >> stamp >> file)) continue;
        auto bytes = recordsDemoBytes(file);
        ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
        if (resource == "STOCK") {
            RStock stock(buffer);
            // The base takes the u32 delivery state, so 10 of the record's 14 bytes remain.
            EXPECT_EQ(buffer.length(), 2u + 4u * 2u) << file;  // flags, count, two warehouses
            EXPECT_NE(stock.deliveryStateId(), 0u) << file;
        } else if (auto it = classes.find(resource); it != classes.end()) {
            EXPECT_NO_THROW(it->second(buffer)) << file;
            EXPECT_EQ(buffer.length(), 0u) << file;
        } else {
            // A resource without a class in the map is neither decoded nor counted, so another
            // kind in the manifest does not fail this test.
            continue;
        }
        ++decoded[resource];
    }
    // The counts guard the loop above: with an empty or misread manifest it would decode nothing
    // and still pass. The factor 2 covers the two demo shops.
    EXPECT_EQ(decoded["SHOP"], 2);
    EXPECT_EQ(decoded["ARTICLE"], 2 * int(demo::kDemoArticleCount));
    EXPECT_EQ(decoded["PRICE"], 2 * int(demo::kDemoArticleCount));
    EXPECT_EQ(decoded["STOCK"], 2 * int(demo::kDemoArticleCount));
    EXPECT_GE(decoded["DEPARTMENT"], 2 * 5);
    EXPECT_EQ(decoded["ICON"], 8);
    EXPECT_EQ(decoded["DOCUMENT"], 5);
    EXPECT_EQ(decoded["INFORMATION"], 2 * 5);
    EXPECT_EQ(decoded["SUPPLIER"], 2 * 3);
    EXPECT_EQ(decoded["CONFIGURATIONPROFILE"], 2);
    EXPECT_EQ(decoded["CONFIGURATIONARTICLEGROUP"], 2 * 2);

    // Every price type is there, and the shop's record as the demo shows it.
    std::set<int> types;
    for (uint32_t id = 1; id <= demo::kDemoArticleCount; ++id)
        types.insert(recordsReadAll<RPrice>(recordsDemoBytes("shop-1/price-" + std::to_string(id) + ".bin"))->priceType());
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4}));
    auto shop = recordsReadAll<RShop>(recordsDemoBytes("shop-2/shop.bin"));
    EXPECT_EQ(shop->mainCurrency()->iso(), "EUR");
    EXPECT_EQ(shop->currency(0), "Euro");
    ASSERT_EQ(shop->warehouses().size(), 2u);
    EXPECT_EQ(shop->warehouses()[1].name(), "Sud");
    EXPECT_EQ(shop->rootDepartment(), 100u);
    auto department = recordsReadAll<RDepartment>(recordsDemoBytes("shop-1/department-110.bin"));
    EXPECT_EQ(department->name(), "Elektrowerkzeuge");
    EXPECT_EQ(department->nameHyphenated(), "Elektro- werkzeuge");
    EXPECT_EQ(department->parentId(), 100u);
    auto screws = recordsReadAll<RArticle>(recordsDemoBytes("shop-1/article-9.bin"));
    // The two warehouses have different steps, so a lookup that ignored its argument would fail
    // one of these lines.
    EXPECT_EQ(screws->quantityStepForWarehouse(bytesOf("W2")), 20);
    EXPECT_EQ(screws->quantityStepForWarehouse(bytesOf("W1")), 10);
    EXPECT_EQ(screws->packagingId(), 1u);
}

TEST_F(RecordsTest, DemoShopsNameTheirDepartmentsAndWarehousesInTheirLanguage) {
    // Each shop's catalogue speaks its language to its departments and warehouses: German in the German shop,
    // French in the French one; the other records of a department are the same in both shops.
    const struct {
        uint32_t department;
        const char* first;
        const char* second;
    } cases[] = {
        {100, "Werkzeuge", "Outils"},     {110, "Elektrowerkzeuge", "Électroportatif"},
        {111, "Handwerkzeuge", "Outils à main"}, {101, "Garten", "Jardin"},
        {102, "Küche", "Cuisine"},        {103, "Beleuchtung", "Éclairage"},     {104, "Farben", "Peinture"},
        {120, "Werkstatt", "Atelier"},    {121, "Werkbänke", "Établis"},          {122, "Aufbewahrung", "Rangement"},
        {123, "Lampen", "Lampes"},        {112, "Messwerkzeuge", "Mesure"},       {113, "Maßbänder", "Mètres ruban"},
        {130, "Ausstellung", "Exposition"},
    };
    for (const auto& c : cases) {
        std::string file = "/department-" + std::to_string(c.department) + ".bin";
        auto first = recordsReadAll<RDepartment>(recordsDemoBytes("shop-1" + file));
        auto second = recordsReadAll<RDepartment>(recordsDemoBytes("shop-2" + file));
        EXPECT_EQ(first->name(), c.first) << file;
        EXPECT_EQ(second->name(), c.second) << file;
        // Structure is compared between the two shops and not with fixed ids, so the catalogue may
        // change as long as both shops agree.
        EXPECT_EQ(second->parentId(), first->parentId()) << file;
        EXPECT_EQ(second->articleIds(), first->articleIds()) << file;
    }
    const std::pair<int, std::vector<std::string>> shops[] = {{1, {"Nord", "Süd"}}, {2, {"Nord", "Sud"}}};
    for (const auto& [shopId, names] : shops) {
        auto shop = recordsReadAll<RShop>(recordsDemoBytes("shop-" + std::to_string(shopId) + "/shop.bin"));
        std::vector<std::string> shown;
        // A warehouse without a name becomes an empty text and fails the comparison, where it
        // would otherwise go unnoticed.
        for (const auto& warehouse : shop->warehouses()) shown.push_back(warehouse.name().value_or(""));
        EXPECT_EQ(shown, names) << "shop " << shopId;
    }
}

TEST_F(RecordsTest, DemoArticleTextsWriteDecimalsWithTheShopsComma) {
    // Both demo shops speak languages that write a decimal comma ("4,0 Ah"); an article's name or description
    // with a point between digits reads as English there.
    int read = 0;
    for (int shopId : {1, 2}) {
        for (uint32_t id = 1; id <= demo::kDemoArticleCount; ++id) {
            std::string file = "shop-" + std::to_string(shopId) + "/article-" + std::to_string(id) + ".bin";
            auto article = recordsReadAll<RArticle>(recordsDemoBytes(file));
            for (const std::string& text : {article->name(), article->description()}) {
                // Visits each point in the text, going on one character past the last find. "4.0
                // Ah" is reported, while a point at the end of a sentence is not.
                for (size_t dot = text.find('.'); dot != std::string::npos; dot = text.find('.', dot + 1)) {
                    // The bounds are tested before the neighbours are read. The casts are needed
                    // because isdigit() is undefined for negative values, which bytes of accented
                    // letters have where char is signed.
                    bool betweenDigits = dot > 0 && dot + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[dot - 1])) &&
                                         std::isdigit(static_cast<unsigned char>(text[dot + 1]));
                    EXPECT_FALSE(betweenDigits) << file << ": " << text;
                }
            }
            ++read;
        }
    }
    // Shows that both shops' articles were really read, since a loop that found nothing would
    // report no fault either.
    EXPECT_EQ(read, 2 * int(demo::kDemoArticleCount));
}

TEST_F(RecordsTest, NoLockedDemoArticleSaysItIsInStock) {
    // A locked stock greys the basket button; the delivery state beside it must not promise the article. Every
    // demo article, in each shop's language.
    const std::pair<int, std::string> shops[] = {{1, "auf Lager"}, {2, "en stock"}};
    int locked = 0;
    for (const auto& [shopId, inStock] : shops) {
        auto shop = recordsReadAll<RShop>(recordsDemoBytes("shop-" + std::to_string(shopId) + "/shop.bin"));
        for (uint32_t id = 1; id <= demo::kDemoArticleCount; ++id) {
            std::string file = "common/stock-" + std::to_string(id) + ".bin";
            // A shop's own stock file, where there is one, takes the place of the common file;
            // opening it serves as the test for its existence.
            if (std::ifstream(demo::demoCatalogueDirectory() + "/shop-" + std::to_string(shopId) + "/stock-" +
                              std::to_string(id) + ".bin"))
                file = "shop-" + std::to_string(shopId) + "/stock-" + std::to_string(id) + ".bin";
            auto stock = recordsReadAll<RStockFull>(recordsDemoBytes(file));
            if (!stock->isLocked()) continue;
            ++locked;
            std::optional<std::string> said;
            for (const auto& state : shop->deliveryStates())
                if (state.identifier() == stock->deliveryStateId()) said = state.name();
            // A state that the shop does not list, or lists without a name, fails here, since
            // there would be no text to judge.
            ASSERT_TRUE(said) << file;
            EXPECT_NE(*said, inStock) << file << " in shop " << shopId;
        }
    }
    // Without a locked article in the catalogue the loop would have compared nothing.
    EXPECT_GT(locked, 0);
}

TEST_F(RecordsTest, DemoPerUnitPricesKeepToTheirPricesInTheSecondShop) {
    // The second shop prices the catalogue higher than the first; a warehouse's per-unit price must rise with the
    // price it belongs to, so that in both shops it stands in the same proportion to that price (to a cent).
    int compared = 0;
    for (uint32_t id = 1; id <= demo::kDemoArticleCount; ++id) {
        std::string file = "/price-" + std::to_string(id) + ".bin";
        auto first = recordsReadAll<RPrice>(recordsDemoBytes("shop-1" + file));
        auto second = recordsReadAll<RPrice>(recordsDemoBytes("shop-2" + file));
        if (!first->isWarehouse()) continue;
        // The sizes must agree before the amounts are compared place by place, because an index
        // past the end gives 0.
        ASSERT_EQ(second->warehousePricesPerUnit().size(), first->warehousePricesPerUnit().size()) << file;
        for (size_t i = 0; i < first->warehousePricesPerUnit().size(); ++i) {
            uint32_t perUnit = first->warehousePricesPerUnitAtIndex(i);
            // 0 stands for no per-unit amount, so there is no proportion to check.
            if (perUnit == 0) continue;
            double price = first->warehousePriceAtIndex(i)->price();
            double secondPrice = second->warehousePriceAtIndex(i)->price();
            ASSERT_GT(secondPrice, price) << file;
            // With a per-unit amount of 250 at a price of 1000, a second price of 1200 calls for
            // 250 * 1200 / 1000 = 300, give or take 1 for rounding to whole cents.
            EXPECT_NEAR(second->warehousePricesPerUnitAtIndex(i), perUnit * secondPrice / price, 1.0)
                << file << " warehouse " << i;
            ++compared;
        }
    }
    // Requires that the comparison took place several times, since prices without warehouses or
    // per-unit amounts are skipped.
    EXPECT_GE(compared, 3);
}

TEST_F(RecordsTest, IndexersOverTheDemoCatalogueGiveTheFoldedTexts) {
    RArticleSearchIndexer articles;
    RDepartmentSearchIndexer departments;
    const struct {
        const char* file;
        // Held by reference, because ZDRSearchIndexer is the shared interface and the two indexers
        // outlive the table.
        const ZDRSearchIndexer& indexer;
        std::string text;
    } cases[] = {
        {"shop-1/article-1.bin", articles,
         "akkubohrer18v|4000001|zweiakkusundladegerat|ferrumtools|4006381333931|ft182b"},
        {"shop-1/article-7.bin", articles, "schraubendreherset|4000007|achtstuckschlitzundkreuz|ferrumtools|"},
        {"shop-1/article-29.bin", articles,
         "wandfarbewei#10l|4000029|matthohedeckkraft|farbwerkmuller|4045678000029|"},
        {"shop-1/article-18.bin", articles, "kochmesser|4000018|klinge20cmgeschmiedet|kochhaus|4023456000018|kh20f"},
        // The soft hyphen is dropped, so the name is found whole.
        {"shop-1/department-110.bin", departments, "elektrowerkzeuge"},
        {"common/supplierdepartment-202.bin", departments, "lumina"},
    };
    // Letters lose their marks, as in ladegerat and farbwerkmuller, so a search typed without them
    // can match. An article without a GTIN ends in the bar that stands before it.
    for (const auto& c : cases) EXPECT_EQ(indexText(c.indexer, recordsDemoBytes(c.file)), c.text) << c.file;
}

TEST_F(RecordsTest, DamagedRecordsFailCleanly) {
    using Read = std::function<void(const std::vector<uint8_t>&)>;
    // Pairs a fixture with the class that reads it, so one loop can cut the records of the whole
    // family.
    struct Family {
        const char* fixture;
        Read read;
    };
    std::vector<Family> families{
        {"article.bin", [](const auto& b) { recordsReadAll<RArticle>(b); }},
        {"article_plain.bin", [](const auto& b) { recordsReadAll<RArticle>(b); }},
        {"department.bin", [](const auto& b) { recordsReadAll<RDepartment>(b); }},
        {"price_plain.bin", [](const auto& b) { recordsReadAll<RPrice>(b); }},
        {"price_rebate.bin", [](const auto& b) { recordsReadAll<RPrice>(b); }},
        {"price_scale.bin", [](const auto& b) { recordsReadAll<RPrice>(b); }},
        {"price_warehouse.bin", [](const auto& b) { recordsReadAll<RPrice>(b); }},
        {"shop.bin", [](const auto& b) { recordsReadAll<RShop>(b); }},
        {"shop_key.bin", [](const auto& b) { recordsReadAll<ShopKey>(b); }},
        {"shop_record.bin", [](const auto& b) { recordsReadAll<Shop>(b); }},
    };
    for (const auto& family : families) {
        auto bytes = fixture(family.fixture);
        // Starts with no bytes at all and stops one short of the whole record. A shorter piece
        // that could be read would mean that a missing field goes unnoticed.
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            EXPECT_THROW(family.read({bytes.begin(), bytes.begin() + long(cut)}), ZDRReaderException)
                << family.fixture << " cut at " << cut;
    }

    // Appends a number least significant byte first, the order in which the records hold their u32
    // values.
    auto le32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
    };
    // A department whose article count says four thousand million ids.
    std::vector<uint8_t> hugeCount{1, 'D', 0};
    le32(hugeCount, 0xFFFFFFFF);
    le32(hugeCount, 1);
    // The bytes are the name D, no parent, a count of 4294967295 and a single id. The reader must
    // refuse this with its own exception and not fail on reserving room for that many ids.
    EXPECT_THROW(recordsReadAll<RDepartment>(hugeCount), ZDRReaderException);
    // An article whose maximum per order has value type 7.
    auto article = fixture("article_plain.bin");
    // The name Nail takes 1 + 4 bytes, and with the fields after it the sum is 15, the place of
    // the value type to be damaged.
    article[size_t(1 + 4 + 1 + 1 + 1 + 1 + 1 + 1 + 3 + 1)] = 7;
    EXPECT_THROW(recordsReadAll<RArticle>(article), ZDRReaderException);
    // Warehouse prices nested 100000 deep (each nests the next as its default price).
    std::vector<uint8_t> deep;
    for (int i = 0; i < 100000; ++i) deep.insert(deep.end(), {4, 0});
    // Following 100000 levels by recursion could use up the stack before the bytes ran out, so the
    // depth has to be limited while reading.
    EXPECT_THROW(recordsReadAll<RPrice>(deep), ZDRReaderException);
    // Nesting within the limit reads.
    std::vector<uint8_t> ok{4, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Two levels are accepted where 100000 were refused, so the limit is on depth and not on
    // nesting as such.
    EXPECT_EQ(recordsReadAll<RPrice>(ok)->warehousePrices().size(), 0u);
}

}  // namespace

namespace {

TEST_F(RecordsTest, ArticleDetailsOfTheDemoCatalogueDecodeWholeAndWriteTheSameBytes) {
    struct Case {
        const char* file;
        std::vector<uint32_t> imageIds;
        // Absent and 0 are different answers: the first article has no rebate points in its
        // record, the second has 30.
        std::optional<uint32_t> rebatePoints;
        const char* url;
        std::vector<std::string> tiling;  // the zoomable picture's address
        size_t cellGroups;
    } cases[] = {
        {"shop-1/articledetail-1.bin", {1, 2}, std::nullopt, "https://shop.example/article/4000001", {"/local/zoom/drill/"}, 2},
        {"common/articledetail-3.bin", {}, 30, "https://shop.example/article/4000003", {}, 0},
    };
    for (const auto& c : cases) {
        auto bytes = recordsDemoBytes(c.file);
        auto detail = recordsReadAll<RArticleDetail>(bytes);
        EXPECT_EQ(detail->imageIds(), c.imageIds) << c.file;
        EXPECT_EQ(detail->cellGroups().size(), c.cellGroups) << c.file;
        EXPECT_EQ(detail->imageTilingURLs(), c.tiling) << c.file;
        EXPECT_EQ(detail->rebatePoints(), c.rebatePoints) << c.file;
        EXPECT_EQ(detail->articleURL(), std::optional<std::string>(c.url)) << c.file;
        EXPECT_EQ(written(*detail), bytes) << c.file;
        // Cut anywhere, the record is refused rather than read short.
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            EXPECT_THROW(recordsReadAll<RArticleDetail>({bytes.begin(), bytes.begin() + long(cut)}), ZDRReaderException)
                << c.file << " cut at " << cut;
    }
    // Before sync version 9 the article's address is not in the record.
    RecordContext::setSyncProtocolVersion(8);
    auto old = recordsReadAll<RArticleDetail>(recordsDemoBytes("common/articledetail-3.bin"));
    EXPECT_EQ(old->rebatePoints(), 30u);
    // The file still holds the address; under version 8 it is left unread at the end, which
    // recordsReadAll() does not object to.
    EXPECT_FALSE(old->articleURL());
}

TEST_F(RecordsTest, TheDemoDrillsDetailCellsSpeakEachShopsLanguage) {
    struct ShopCells {
        const char* file;
        const char* group;
        const char* firstKey;
        const char* documentName;
    };
    for (const auto& c : std::vector<ShopCells>{
             {"shop-1/articledetail-1.bin", "Technische Daten", "Spannung", "Akkubohrer 18 V: Datenblatt"},
             {"shop-2/articledetail-1.bin", "Caractéristiques techniques", "Tension", "Perceuse-visseuse 18 V\u00a0: fiche technique"}}) {
        auto detail = recordsReadAll<RArticleDetail>(recordsDemoBytes(c.file));
        // Asserted because the next line takes the first group without checking that there is one.
        ASSERT_FALSE(detail->cellGroups().empty()) << c.file;
        const auto& facts = *detail->cellGroups()[0];
        EXPECT_EQ(facts.name(), std::optional<std::string>(c.group)) << c.file;
        ASSERT_EQ(facts.cells().size(), 3u) << c.file;
        // Cells come as their base class; the cast proves that the first is a key with a value,
        // and gives null if it is not.
        auto voltage = std::dynamic_pointer_cast<const RKeyValueCell>(facts.cells()[0]);
        ASSERT_TRUE(voltage) << c.file;
        EXPECT_EQ(voltage->key(), c.firstKey) << c.file;
        // The third cell carries its documents in an action. If the cell has none, the cast of a
        // null pointer is null as well and the assertion below reports it.
        auto sheets = std::dynamic_pointer_cast<const RDocumentsAction>(facts.cells()[2]->action());
        ASSERT_TRUE(sheets && sheets->items().size() == 1) << c.file;
        EXPECT_EQ(sheets->items()[0]->name(), c.documentName) << c.file;
    }
}

TEST_F(RecordsTest, AnArticleDetailClaimingMoreImagesThanItHoldsIsRefused) {
    // The count is 0x7FFFFFFF, which is 2147483647 image ids, and four bytes follow, enough for
    // one.
    std::vector<uint8_t> huge = {0xff, 0xff, 0xff, 0x7f, 1, 0, 0, 0};
    EXPECT_THROW(recordsReadAll<RArticleDetail>(huge), ZDRReaderException);
}

}  // namespace

TEST_F(RecordsTest, GeneratedArticlesDecodeWholeInADepartmentUnderTheFirstOne) {
    auto catalogue = demo::DemoCatalogue::builtIn();
    std::string error;
    // Stops the test with the reason given by the generator, since the lookups below need the
    // generated records.
    ASSERT_TRUE(demo::addGeneratedArticles(catalogue, demo::kDemoShopId, 300, &error)) << error;
    auto record = [&](const char* resource, uint32_t id) {
        auto* found = catalogue.domain(demo::kDemoShopId).resource(resource)->find(*ZDRIdent32::make(id));
        EXPECT_TRUE(found) << resource << " " << id;
        // When nothing was found the error text merely gives the reference something to bind to;
        // the failure has been recorded on the line above.
        const std::string& s = found ? found->dataFor("") : error;
        return std::vector<uint8_t>(s.begin(), s.end());
    };
    // Decodes a record and requires that no byte is left, a check that recordsReadAll() does not
    // make.
    auto whole = [](const std::vector<uint8_t>& bytes, auto decode) {
        ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
        auto decoded = decode(buffer);
        EXPECT_EQ(buffer.length(), 0u);
        return decoded;
    };
    // The ids run on without a gap, so 300 articles end at first + 299.
    const uint32_t first = demo::kGeneratedFirstArticleId, last = first + 299;
    for (uint32_t id : {first, first + 1, last}) {
        auto article = whole(record("ARTICLE", id), [](ZDRReader& r) { return std::make_shared<RArticle>(r); });
        EXPECT_EQ(article->name(), demo::generatedArticleName(id));
        EXPECT_EQ(article->quantityStep(), 1u);
        // The price itself is not used; the call is there for the check that the record decodes
        // whole.
        whole(record("PRICE", id), [](ZDRReader& r) { return std::make_shared<RPrice>(r); });
        auto stock = whole(record("STOCK", id), [](ZDRReader& r) { return std::make_shared<RStockFull>(r); });
        EXPECT_GE(stock->stockAtIndex(0), 0);
    }
    // Neighbouring articles need different names, or a list of them could not be told apart.
    EXPECT_NE(demo::generatedArticleName(first), demo::generatedArticleName(first + 1));

    auto department = whole(record("DEPARTMENT", demo::kGeneratedDepartmentId), [](ZDRReader& r) { return std::make_shared<RDepartment>(r); });
    EXPECT_EQ(department->name(), "300 articles");
    EXPECT_EQ(department->parentId(), demo::kGeneratedParentDepartmentId);
    ASSERT_EQ(department->articleIds().size(), 300u);
    // The department lists its articles in the order of their ids, from the first generated one to
    // the last.
    EXPECT_EQ(department->articleIds().front(), first);
    EXPECT_EQ(department->articleIds().back(), last);
    // The parent keeps its articles and children and gains the new department last.
    auto before = recordsReadAll<RDepartment>(recordsDemoBytes("shop-1/department-100.bin"));
    // The generated parent is compared with the one in the catalogue's file, which serves as the
    // state before the articles were added.
    auto parent = whole(record("DEPARTMENT", demo::kGeneratedParentDepartmentId), [](ZDRReader& r) { return std::make_shared<RDepartment>(r); });
    auto children = before->childrenIds();
    children.push_back(demo::kGeneratedDepartmentId);
    EXPECT_EQ(parent->childrenIds(), children);
    EXPECT_EQ(parent->articleIds(), before->articleIds());
    EXPECT_EQ(parent->name(), before->name());

    // A catalogue without the parent department is refused with the reason.
    demo::DemoCatalogue empty;
    // An empty catalogue has no department to attach the new one to, so the call returns false and
    // replaces the text in error.
    EXPECT_FALSE(demo::addGeneratedArticles(empty, demo::kDemoShopId, 10, &error));
    EXPECT_EQ(error, "shop 1 has no department 100");
}
