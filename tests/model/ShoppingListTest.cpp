// Shopping lists and list positions: their records, the message conversion, which ids count as local, and
// an edit batch that another screen adds to while it is open.
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "PositionTestSupport.h"
#include "model/ArticlePosition.h"
#include "model/ListPosition.h"
#include "model/ShoppingList.h"
#include "model/UserLists.h"
#include "model/ZDRIdGenerator.h"
#include "platform/RunLoop.h"

using namespace modeltest;
using namespace positiontest;

namespace {

ZDRData shoppingListBytes(std::initializer_list<uint8_t> b) { return ZDRData::copyOf(std::data(b), b.size()); }

class ShoppingListTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestArticlePosition::registerKind();
        ListPosition::registerKind();
    }
    void TearDown() override {
        Position::unregisterKind(Position::kArticlePositionKind);
        Position::unregisterKind(Position::kListPositionKind);
    }
};

TEST_F(ShoppingListTest, ARecordWrittenAndReadBackKeepsEverything) {
    ShoppingList list(std::string("Weekend"));
    list.updatePositionQuantityWithPosition(article(7, 3));
    list.updatePositionQuantityWithPosition(article(0x01020304, 1));
    list.setTimestamp(1700000000.1234);
    list.setReadOnly(true);
    auto data = written(list);

    // The layout, by hand: two positions with their keys, the name, the timestamp block, the flag.
    std::vector<uint8_t> expected = {2, 0, 0, 0,                       // count
                                     4, 0, 0, 0, 7, 0, 3, 0, 0, 0, 7, 0, 0, 0,  // key, kind 0, quantity 3, article 7
                                     4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 4, 3, 2, 1,  // key, kind 0, quantity 1, article
                                     7, 'W', 'e', 'e', 'k', 'e', 'n', 'd', 1};
    int64_t ms = 1700000000123;  // rounded to the millisecond
    for (int i = 0; i < 8; ++i) expected.push_back(uint8_t(uint64_t(ms) >> (8 * i)));
    expected.push_back(1);
    EXPECT_EQ(data, expected);

    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(data)};
    ShoppingList read(buffer);
    ASSERT_EQ(read.count(), 2u);
    EXPECT_EQ(read.positions()[0]->ident()->data(), TestArticlePosition::identForArticleId(7)->data());
    EXPECT_EQ(read.positions()[1]->number(), 1u);
    EXPECT_EQ(read.name(), "Weekend");
    EXPECT_NEAR(read.timestamp(), 1700000000.123, 1e-6);
    EXPECT_TRUE(read.isReadOnly());
    EXPECT_EQ(written(read), data);

    // Cut anywhere, the record is refused by the reader, never read as something else.
    for (size_t cut = 0; cut < data.size(); ++cut) {
        ZDRInMemoryBuffer part{std::span<const uint8_t>(data.data(), cut)};
        EXPECT_ANY_THROW(ShoppingList{part}) << cut;
    }
}

// Lines the shop sends without keys are keyed by their article here: two of one article are one line holding both
// quantities, not the second's alone. Lines with keys of their own stay apart.
TEST_F(ShoppingListTest, TwoKeylessLinesOfOneArticleFromTheShopKeepBothQuantities) {
    ArticlePosition::registerKind();  // keys a line without one by its article, as the application does
    webservice::types_Shoppinglist message;
    auto line = [&](int32_t quantity, std::optional<platform::XmlData> key) {
        auto position = std::make_shared<webservice::types_ArticlePosition>();
        position->setArticleId(platform::XmlData{9, 0, 0, 0});
        position->setQuantity(quantity);
        if (key) position->setId_(*key);
        message.addPosition(position);
    };
    line(2, std::nullopt);
    line(3, std::nullopt);
    auto merged = ShoppingList::fromSoapShoppingList(message);
    ASSERT_EQ(merged->count(), 1u);
    EXPECT_EQ(merged->positions()[0]->number(), 5u);

    line(4, platform::XmlData{0, 0, 0, 1});
    line(6, platform::XmlData{0, 0, 0, 1});  // the shop's own key twice: the same line, its last quantity
    auto keyed = ShoppingList::fromSoapShoppingList(message);
    ASSERT_EQ(keyed->count(), 2u);
    EXPECT_EQ(keyed->positions()[0]->number(), 5u);
    EXPECT_EQ(keyed->positions()[1]->number(), 6u);
}

TEST_F(ShoppingListTest, AServerListKeepsItsIdAndIsNotLocal) {
    webservice::types_Shoppinglist message;
    message.setName(std::string("Office"));
    message.setId_(platform::XmlData{0x12, 0x34, 0x56, 0x78, 0, 0, 0, 1});
    message.setDate(platform::Date(1600000000));
    auto position = std::make_shared<webservice::types_ArticlePosition>();
    position->setId_(platform::XmlData{0, 0, 0, 9});
    position->setArticleId(platform::XmlData{9, 0, 0, 0});
    position->setQuantity(2);
    message.addPosition(position);
    message.addPosition(std::make_shared<webservice::types_Position>());  // not an article position: left out
    auto list = ShoppingList::fromSoapShoppingList(message);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->name(), "Office");
    ASSERT_EQ(list->count(), 1u);
    EXPECT_EQ(list->positions()[0]->positionArticleId(), 9u);
    EXPECT_EQ(list->id_(), shoppingListBytes({0x12, 0x34, 0x56, 0x78, 0, 0, 0, 1}));
    EXPECT_EQ(list->timestamp(), 1600000000);
    EXPECT_FALSE(list->isReadOnly());  // no flags: writable
    // Its first four bytes are not zero, yet it is the server's.
    EXPECT_FALSE(list->isLocal());
    message.addFlags(1);
    EXPECT_TRUE(ShoppingList::fromSoapShoppingList(message)->isReadOnly());

    struct Case {
        const char* name;
        std::optional<ZDRData> id;
        bool local;
    } cases[] = {
        {"no id yet", std::nullopt, true},
        {"empty id", ZDRData(), true},
        {"made by the generator", ShoppingList::localIdFromCount(3), true},
        {"server id, zero first word", shoppingListBytes({0, 0, 0, 0, 7, 8}), false},
        {"server id, non-zero first word", shoppingListBytes({1, 2, 3, 4, 5, 6, 7, 8}), false},
    };
    for (const auto& c : cases) {
        ShoppingList l;
        l.setId_(c.id);
        EXPECT_EQ(l.isLocal(), c.local) << c.name;
    }
    EXPECT_EQ(ShoppingList::idFromSoapId(shoppingListBytes({7, 8})), shoppingListBytes({0, 0, 0, 0, 7, 8}));
    auto local = ShoppingList::localIdFromCount(3);
    EXPECT_EQ(local.view().substr(local.size() - 4), std::string_view("\0\0\0\3", 4));
}

TEST_F(ShoppingListTest, NamesCompareIgnoringCase) {
    ShoppingList a(std::string("apples")), b(std::string("Bananas")), c(std::string("ÄPFEL")), d(std::string("äpfel"));
    EXPECT_LT(a.caseInsensitiveNameCompare(b), 0);
    EXPECT_GT(b.caseInsensitiveNameCompare(a), 0);
    EXPECT_EQ(c.caseInsensitiveNameCompare(d), 0);
}

TEST_F(ShoppingListTest, AListPositionWithThreeMembersReadsAndWritesTheSameBytes) {
    // kind 1, quantity 2, name "Kit", part list id 0xAA 0xBB, three article positions (no keys).
    std::vector<uint8_t> record = {1, 2, 0, 0, 0, 3, 0, 'K', 'i', 't', 2, 0xAA, 0xBB, 3, 0, 0, 0,
                                   0, 1, 0, 0, 0, 5, 0, 0, 0,
                                   0, 4, 0, 0, 0, 5, 0, 0, 0,
                                   0, 1, 0, 0, 0, 6, 0, 0, 0};
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(record)};
    auto position = std::dynamic_pointer_cast<ListPosition>(Position::fromReader(buffer));
    ASSERT_TRUE(position);
    EXPECT_EQ(position->number(), 2u);
    EXPECT_EQ(position->name(), "Kit");
    EXPECT_EQ(position->partListId(), shoppingListBytes({0xAA, 0xBB}));
    ASSERT_EQ(position->positions()->size(), 3u);
    EXPECT_FALSE(position->positions()->at(0)->ident());
    EXPECT_EQ(position->positions()->at(1)->number(), 4u);
    EXPECT_EQ(written(*position), record);

    // A copy with another quantity shares the members.
    auto copy = std::dynamic_pointer_cast<ListPosition>(position->positionWithNumber(5));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->number(), 5u);
    copy->positions()->push_back(article(8, 1));
    EXPECT_EQ(position->positions()->size(), 4u);

    // A member of an unknown kind, and a cut record, are refused.
    auto unknown = record;
    unknown[17] = 9;
    ZDRInMemoryBuffer unknownBuffer{std::span<const uint8_t>(unknown)};
    EXPECT_ANY_THROW(Position::fromReader(unknownBuffer));
    ZDRInMemoryBuffer cut{std::span<const uint8_t>(record.data(), record.size() - 1)};
    EXPECT_ANY_THROW(Position::fromReader(cut));
    // A part list id the format cannot hold is refused when writing.
    position->setPartListId(ZDRData::allocate(256));
    EXPECT_ANY_THROW(written(*position));
}

// "1:3 2:5": article id and quantity of each line in order.
std::string shoppingListContents(const PositionList& list) {
    std::string out;
    for (const auto& p : list.positions())
        out += (out.empty() ? "" : " ") + std::to_string(p->positionArticleId().value_or(0)) + ":" + std::to_string(p->number());
    return out;
}

// A list "Werkstatt" kept by the user-side lists over a real store, and its edit batch as the list's screen runs
// it: every announced update inside the batch counts as the batch's change (the screen cannot tell its own
// from another's).
class ShoppingListBatchTest : public ::testing::Test {
protected:
    struct ScreenListening : PositionListPositionListener {
        void addedPosition(const PositionPtr&, MutablePositionList&) override {}
        void removedPosition(const PositionPtr&, MutablePositionList&) override {}
        void updatedPosition(const PositionPtr& p, MutablePositionList& list) override {
            if (list.isMutating()) list.changedPosition(p);
        }
    };

    void SetUp() override {
        TestArticlePosition::registerKind();
        ListPosition::registerKind();
        open();
        list = std::make_shared<ShoppingList>(std::string("Werkstatt"));
        for (auto [id, n] : {std::pair{1u, 1u}, {3u, 4u}, {4u, 2u}}) list->updatePositionQuantityWithPosition(article(id, n));
        list->setUserLists(lists);
        lists->storeShoppingList(list);
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return list->id_().has_value(); }));
        listening = list->addPositionListPositionListener(screen);
    }
    void TearDown() override {
        if (access.ra) access.ra->shutDown();
        Position::unregisterKind(Position::kArticlePositionKind);
        Position::unregisterKind(Position::kListPositionKind);
    }
    void open() {
        if (access.ra) access.ra->shutDown();
        access = shop.open(binding);
        UserLists::Environment e;
        e.ra = [this] { return access.ra; };
        e.hasUserAccount = [] { return false; };
        lists = std::make_shared<UserLists>(e);
    }
    // What a new start of the application reads back.
    std::string storedAfterRestart() {
        open();
        lists->shoppingLists();
        if (!platform::RunLoop::runUntil([this] { return !lists->isLoadingShoppingLists(); })) return "(not read)";
        auto stored = lists->shoppingLists();
        return stored.size() == 1 ? shoppingListContents(*stored[0]) : "(" + std::to_string(stored.size()) + " lists)";
    }
    // The batch's own edits: article 3 removed, article 4 set from 2 to 7.
    void editInTheBatch() {
        list->deletePositionWithIdent(article(3, 0)->ident());
        list->updatePositionQuantityWithPosition(article(4, 7));
    }
    // The save-to-list screen: the basket (article 1 once, article 9 once) added to the list and stored.
    void saveTheBasketIntoTheList() {
        auto basket = std::make_shared<ShoppingList>();
        basket->updatePositionQuantityWithPosition(article(1, 1));
        basket->updatePositionQuantityWithPosition(article(9, 1));
        list->updateWithPositionList(*basket);
        lists->storeShoppingList(list);
    }

    ModelEnvironment env;
    DemoShop shop;
    std::shared_ptr<ResourceManagerBinding> binding = std::make_shared<ResourceManagerBinding>();
    DemoShop::Access access;
    std::shared_ptr<UserLists> lists;
    std::shared_ptr<ShoppingList> list;
    std::shared_ptr<ScreenListening> screen = std::make_shared<ScreenListening>();
    platform::Subscription listening;
};

TEST_F(ShoppingListBatchTest, WhatAnotherScreenSavedSurvivesTheCancelInMemoryAndStore) {
    list->beginMutatingWithNotificationsStrategy(0);
    editInTheBatch();
    saveTheBasketIntoTheList();
    EXPECT_EQ(shoppingListContents(*list), "1:2 4:7 9:1");
    list->cancelMutating();
    // The batch's removal and quantity are undone; the added drill and the new line stay.
    EXPECT_EQ(shoppingListContents(*list), "1:2 3:4 4:2 9:1");
    EXPECT_FALSE(list->isMutating());
    EXPECT_EQ(storedAfterRestart(), "1:2 3:4 4:2 9:1");
}

TEST_F(ShoppingListBatchTest, AListStoredWhileItsEditIsOpenKeepsWhatWasSavedWithTheAddition) {
    list->beginMutatingWithNotificationsStrategy(0);
    editInTheBatch();
    saveTheBasketIntoTheList();
    // The application ends now, the edit neither saved nor cancelled: the store holds the list as last saved
    // with the basket added, never the edit's removal and quantity.
    EXPECT_EQ(storedAfterRestart(), "1:2 3:4 4:2 9:1");
    EXPECT_EQ(shoppingListContents(*list), "1:2 4:7 9:1");
    EXPECT_TRUE(list->isMutating());
}

TEST_F(ShoppingListBatchTest, AnAdditionToALineTheBatchRemovedComesBackWithTheCancel) {
    list->beginMutatingWithNotificationsStrategy(0);
    list->deletePositionWithIdent(article(1, 0)->ident());
    saveTheBasketIntoTheList();
    list->cancelMutating();
    // The removal is undone with the addition kept: one drill and the one added (at the line's new place).
    EXPECT_EQ(shoppingListContents(*list), "3:4 4:2 1:2 9:1");
    EXPECT_EQ(storedAfterRestart(), "3:4 4:2 1:2 9:1");
}

TEST_F(ShoppingListBatchTest, APlainBatchIsStillUndoneAndSavedBatchesAndLaterCancelsAddNothing) {
    // Only the batch's own edits: the cancel undoes them and the store never saw them.
    list->beginMutatingWithNotificationsStrategy(0);
    editInTheBatch();
    list->cancelMutating();
    EXPECT_EQ(shoppingListContents(*list), "1:1 3:4 4:2");
    EXPECT_EQ(storedAfterRestart(), "1:1 3:4 4:2");

    // An addition inside a batch that is then saved: everything is kept, the addition counted once.
    list->setUserLists(lists);
    list->beginMutatingWithNotificationsStrategy(0);
    editInTheBatch();
    saveTheBasketIntoTheList();
    list->endMutating();
    EXPECT_EQ(shoppingListContents(*list), "1:2 4:7 9:1");
    EXPECT_EQ(storedAfterRestart(), "1:2 4:7 9:1");

    // An addition with no batch open, and a later batch's cancel, leave it as it is.
    list->setUserLists(lists);
    saveTheBasketIntoTheList();
    list->beginMutatingWithNotificationsStrategy(0);
    list->updatePositionQuantityWithPosition(article(4, 1));
    list->cancelMutating();
    EXPECT_EQ(shoppingListContents(*list), "1:3 4:7 9:2");
}

}  // namespace
