#include "AggregateTestSupport.h"
#include "model/ResourceIds.h"
#include "platform/ClassRegistry.h"
#include "platform/Exception.h"

using namespace aggregatetest;

namespace {

// The smallest aggregate: a key and one slot of article records.
class Plain : public AggregateObject, public ArticleReceiver {
public:
    Plain() : AggregateObject(ZDRIdent32::make(3)) {}
    void setArticle(const RecordPtr<RArticle>&, uint32_t, bool) override {}
    void loadArticleError(const platform::ErrorPtr&, uint32_t) override {}
};

class UpperCaseSections : public platform::Object, public SectionNameProtocol {
public:
    std::optional<std::string> sectionName(const AsynchronousDatasourceElement&) const override { return "SECTION"; }
    bool sectionNameFound() const override { return false; }
};

using AggregateObjectTest = AggregateFixture;

}  // namespace

TEST_F(AggregateObjectTest, SlotsLoadOnceWithTheOwnersKeyOrTheirOwn) {
    auto plain = std::make_shared<Plain>();
    auto slot = plain->instanceVariableWithResourceId(kResourceArticle, plain.get());
    EXPECT_EQ(plain->instanceVariableWithResourceId(kResourceArticle), slot);
    EXPECT_EQ(plain->instanceVariableWithResourceId(kResourcePrice), nullptr);
    EXPECT_EQ(slot->status(), AggregateSlot::kNotLoaded);
    EXPECT_EQ(slot->object(), nullptr);
    EXPECT_EQ(slot->object(), nullptr);
    EXPECT_EQ(slot->status(), AggregateSlot::kLoading);
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"1 3"}));

    // A key set before the first read is the one asked for; a blocked slot asks for nothing.
    auto keyed = std::make_shared<AggregateSlot>(kResourceArticle, plain.get());
    keyed->setIdent(ZDRIdent32::make(99));
    keyed->object();
    auto blocked = std::make_shared<AggregateSlot>(kResourceArticle, plain.get());
    blocked->setLoadBlocking(true);
    blocked->object();
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"1 3", "1 99"}));

    // A slot made with its record never loads; the same record again keeps the status.
    auto held = std::make_shared<AggregateSlot>(article("A"));
    EXPECT_EQ(held->status(), AggregateSlot::kLoaded);
    EXPECT_NE(held->object(), nullptr);
    EXPECT_EQ(loads->count(), 2u);

    // Without anybody to ask (no resource access yet) the slot stays empty and asks again later.
    AggregateLoads::setShared(nullptr);
    auto later = std::make_shared<AggregateSlot>(kResourceArticle, plain.get());
    EXPECT_EQ(later->object(), nullptr);
    EXPECT_EQ(later->status(), AggregateSlot::kNotLoaded);
}

TEST_F(AggregateObjectTest, SectionStrategyByNameAndUnsupportedOperations) {
    auto plain = std::make_shared<Plain>();
    EXPECT_EQ(plain->sectionName(), "Plain");
    EXPECT_THROW(plain->viewClassName(), platform::Exception);
    EXPECT_TRUE(plain->isObjectNull());
    EXPECT_EQ(plain->status(), 0);
    EXPECT_FALSE(plain->updateWith(*plain));

    platform::ClassRegistry::shared().add<UpperCaseSections>("SectionNameProtocolImpl");
    auto strategic = std::make_shared<Plain>();
    platform::ClassRegistry::shared().unregisterClass("SectionNameProtocolImpl");
    EXPECT_EQ(strategic->sectionName(), "SECTION");
    EXPECT_FALSE(strategic->sectionNameFound());
    strategic->setSectionName("Mine");
    EXPECT_EQ(strategic->sectionName(), "Mine");
    EXPECT_TRUE(strategic->sectionNameFound());
}

TEST_F(AggregateObjectTest, OneLoadPerEmptyPeriodFromAnyThreadAndNoRetryAfterAFailure) {
    auto plain = std::make_shared<Plain>();
    auto slot = plain->instanceVariableWithResourceId(kResourceArticle, plain.get());

    // Reads racing from several threads start one load.
    std::vector<std::thread> readers;
    for (int i = 0; i < 8; ++i) readers.emplace_back([&] { EXPECT_EQ(slot->object(), nullptr); });
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"1 3"}));

    // A failed load is told by the owner only: the slot stays loading and further reads ask nothing.
    plain->loadArticleError(platform::makeError("ZDRStorageError", 100000, "not found"), 3);
    EXPECT_EQ(slot->object(), nullptr);
    EXPECT_EQ(slot->status(), AggregateSlot::kLoading);
    EXPECT_EQ(loads->count(), 1u);

    // Filled, then reset: the next read asks again, with the same key.
    auto record = article("A");
    slot->setObject(record);
    EXPECT_EQ(slot->status(), AggregateSlot::kLoaded);
    slot->reset();
    EXPECT_EQ(slot->status(), AggregateSlot::kNotLoaded);
    EXPECT_EQ(slot->peek(), nullptr);
    slot->setIdent(ZDRIdent32::make(44));
    slot->reset();
    EXPECT_EQ(slot->object(), nullptr);
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"1 3", "1 44"}));

    // The record already held again changes nothing, the status included.
    slot->setObject(record);
    slot->setStatus(AggregateSlot::kLoading);
    slot->setObject(record);
    EXPECT_EQ(slot->status(), AggregateSlot::kLoading);
}
