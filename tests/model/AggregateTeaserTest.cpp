// Teaser, department-teaser and configurator aggregates, a department's teasers among its children, the
// list-position and suggestion-position aggregates.
#include <fstream>
#include "AggregateTestSupport.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "model/AggregateListPosition.h"
#include "model/AggregateLongtail.h"
#include "model/AggregateSuggestionPosition.h"
#include "model/AggregateTeaser.h"
#include "model/ArticlePosition.h"
#include "model/ListPosition.h"
#include "model/ResourceIds.h"
#include "ModelFixtureFiles.h"

using namespace aggregatetest;

namespace {
using modelfixtures::fixture;

// The department fixture (no teasers: its last byte) with the four teasers of the content fixture.
RecordPtr<RDepartment> departmentWithTeasers() {
    auto bytes = fixture("department.bin");
    bytes.back() = 1;  // has teasers
    bytes.push_back(4);
    auto teasers = fixture("content_teasers.bin");
    bytes.insert(bytes.end(), teasers.begin(), teasers.end());
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
    return std::make_shared<const RDepartment>(buffer);
}

RecordPtr<RImage> teaserImageOfSize(size_t n) { return std::make_shared<const RImage>(ZDRData::copyOf(std::string(n, char(1)))); }

class Icons : public IconListener {
public:
    std::vector<std::string> lines;
    void updatedIcon(const RecordPtr<RImage>& icon, AggregateObject&) override {
        lines.push_back("icon " + std::to_string(icon->bytes().size()));
    }
    void loadIconError(const platform::ErrorPtr&, AggregateObject&) override { lines.push_back("error"); }
};

class Positions : public AggregatePositionListener {
public:
    std::vector<std::string> lines;
    void updatedPosition(AggregateObject& member) override { lines.push_back(member.ident()->identifier()); }
};

class AggregateTeaserTest : public AggregateFixture {
protected:
    void SetUp() override {
        AggregateFixture::SetUp();
        ArticlePosition::registerKind();
        ListPosition::registerKind();
    }
    void TearDown() override {
        Position::unregisterKind(Position::kArticlePositionKind);
        Position::unregisterKind(Position::kListPositionKind);
        AggregateDepartment::setTeaserAggregates(nullptr);
        AggregateFixture::TearDown();
    }
};

}  // namespace

TEST_F(AggregateTeaserTest, ATeaserAsksForItsImageOncePerSizeAndTellsItsIconListeners) {
    auto teaser = AggregateTeaser::make(std::make_shared<const RTeaser>("Just a picture", 801));
    auto next = AggregateTeaser::make(std::make_shared<const RTeaser>("Another", 0));
    auto first = dynamic_cast<const ZDRIdent32*>(teaser->ident().get());
    auto second = dynamic_cast<const ZDRIdent32*>(next->ident().get());
    ASSERT_TRUE(first && second);
    EXPECT_GE(first->id32(), 100000u);
    EXPECT_EQ(second->id32(), first->id32() + 1);  // a key of its own, from one counter
    EXPECT_EQ(teaser->viewClassName(), "Teaser");
    EXPECT_EQ(teaser->status(), 2);
    EXPECT_EQ(next->status(), 1);
    EXPECT_EQ(loads->count(), 0u);

    auto icons = std::make_shared<Icons>();
    auto iconListening = teaser->addIconListener(icons);
    EXPECT_TRUE(teaser->isObjectNull());  // asks for the tile's image
    teaser->image();
    ASSERT_EQ(loads->count(), 1u);
    EXPECT_EQ(loads->calls()[0].substr(0, 7), "18 801_");
    // No arguments: the aggregate's size, asked for on every call.
    teaser->setSize(std::pair<float, float>{10, 10});
    teaser->iconWithArgs(std::nullopt);
    teaser->iconWithArgs(std::nullopt);
    EXPECT_EQ(loads->count(), 3u);
    teaser->image();  // the tile's size again, after another one
    EXPECT_EQ(loads->count(), 4u);

    deliverFromStoreThread([&] { teaser->loadIconError(platform::makeError("ZDRStorageError", 100000, "none"), 801); });
    EXPECT_TRUE(teaser->image()->bytes().empty());  // the empty record stays
    deliverFromStoreThread([&] { teaser->setIcon(teaserImageOfSize(7), 801, false); });
    EXPECT_EQ(teaser->image()->bytes().size(), 7u);
    EXPECT_EQ(icons->lines, (std::vector<std::string>{"error", "icon 7"}));
    // A teaser with image id 0 still asks for key 0.
    loads->clear();
    next->image();
    EXPECT_EQ(loads->calls()[0].substr(0, 5), "18 0_");
}

TEST_F(AggregateTeaserTest, ADepartmentsChildrenBeginWithItsTeasersMadeOncePerOpening) {
    installTeaserAggregates();
    auto record = departmentWithTeasers();
    ASSERT_EQ(record->teaserCount(), 4);
    auto department = AggregateDepartment::makeWithDepartmentId(3, record);
    auto children = department->childrenWithArticles(false);
    ASSERT_GE(children.size(), 4u);
    std::vector<std::string> kinds;
    for (size_t i = 0; i < 4; ++i) kinds.push_back(children[i]->viewClassName());
    EXPECT_EQ(kinds, (std::vector<std::string>{"Teaser", "DepartmentTeaser", "Teaser", "Teaser"}));
    auto departmentTeaser = std::dynamic_pointer_cast<AggregateDepartmentTeaser>(children[1]);
    ASSERT_NE(departmentTeaser, nullptr);
    EXPECT_EQ(departmentTeaser->aggregateDepartment()->ident()->identifier(), "148");
    EXPECT_EQ(departmentTeaser->teaser()->name(), "Garden");

    // Another batch keeps the same teaser aggregates; a new opening makes new ones.
    auto again = department->childrenWithArticles(false);
    EXPECT_EQ(again[0], children[0]);
    department->releaseChildren();
    EXPECT_NE(department->childrenWithArticles(false)[0], children[0]);

    // A broken teaser list gives no teasers (and the department's other children).
    auto bytes = fixture("department.bin");
    bytes.back() = 1;
    bytes.push_back(1);
    bytes.push_back(9);  // no such teaser type
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
    auto broken = AggregateDepartment::makeWithDepartmentId(4, std::make_shared<const RDepartment>(buffer));
    for (const auto& child : broken->childrenWithArticles(false))
        EXPECT_EQ(std::dynamic_pointer_cast<AggregateTeaser>(child), nullptr);
}

TEST_F(AggregateTeaserTest, AConfiguratorIsItsDepartmentUnderAnotherView) {
    auto department = AggregateDepartment::makeWithDepartmentId(12);
    loads->clear();
    auto configurator = AggregateConfigurator::make(*department);
    EXPECT_TRUE(configurator->ident()->isEqual(*department->ident()));
    EXPECT_EQ(configurator->viewClassName(), "Configurator");
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"4 12"}));
    EXPECT_EQ(configurator->name(), std::nullopt);
    deliverFromStoreThread([&] {
        configurator->setDepartment(std::make_shared<const RDepartment>("Kitchens", std::vector<uint32_t>{}), 12, false);
    });
    EXPECT_EQ(configurator->name(), "Kitchens");

    // The web address image: the demo bundle's "info_image.png".
    RURLImage urlImage;
    EXPECT_NE(urlImage.image(), nullptr);
}

TEST_F(AggregateTeaserTest, AListPositionRelaysItsMembersAndDescribesThem) {
    auto list = std::make_shared<ListPosition>(ArticlePosition::identForArticleId(900), 1);
    for (uint32_t id : {1u, 2u, 3u}) list->positions()->push_back(std::make_shared<ArticlePosition>(id, 1));
    auto aggregate = AggregateListPosition::make(list);
    ASSERT_EQ(aggregate->aggregatePositions().size(), 3u);
    EXPECT_EQ(aggregate->viewClassName(), "ListPosition");
    EXPECT_EQ(aggregate->cellDescription(), "");
    EXPECT_EQ(aggregate->price(), nullptr);
    auto told = std::make_shared<Positions>();
    auto aggregatePositionListening = aggregate->addAggregatePositionListener(told);

    const auto& members = aggregate->aggregatePositions();
    deliverFromStoreThread([&] { members[0]->setArticle(article("Screw"), 1, false); });
    deliverFromStoreThread([&] { members[1]->setArticle(article("Screw"), 2, false); });
    deliverFromStoreThread([&] { members[2]->setArticle(article("Nut"), 3, false); });
    deliverFromStoreThread([&] { members[2]->setStock(std::make_shared<const StockStub>(1, 1, 0), 3, false); });
    deliverFromStoreThread([&] { members[0]->loadPriceError(platform::makeError("ZDRStorageError", 100100, "x"), 1); });
    EXPECT_EQ(told->lines.size(), 4u);  // errors are not passed on
    EXPECT_EQ(told->lines[2], members[2]->ident()->identifier());
    EXPECT_EQ(aggregate->cellDescription(), "Nut, Screw (2)");
    deliverFromStoreThread([&] { members[0]->setPrice(std::make_shared<const RPrice>(500u, 80), 1, false); });
    ASSERT_NE(aggregate->price(), nullptr);
    EXPECT_EQ(aggregate->price()->price(), 500u);

    // The list icon: not asked for while the shop lists fewer than two departments.
    loads->clear();
    EXPECT_EQ(aggregate->image(), nullptr);
    EXPECT_EQ(loads->count(), 0u);

    // A list of no members; copies share the member array.
    auto empty = AggregateListPosition::make(std::make_shared<ListPosition>(ArticlePosition::identForArticleId(901), 1));
    EXPECT_EQ(empty->price(), nullptr);
    EXPECT_EQ(empty->cellDescription(), "");
    auto copy = std::dynamic_pointer_cast<ListPosition>(aggregate->positionWithNumber(4));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->positions(), list->positions());
    auto fromPosition = std::dynamic_pointer_cast<AggregateListPosition>(list->aggregatePosition());
    ASSERT_NE(fromPosition, nullptr);
    EXPECT_EQ(fromPosition->aggregatePositions().size(), 3u);
}

// A member may outlive its list position (another list holds it): the list position leaves the member's
// listener lists as it goes, instead of leaving dead entries behind.
TEST_F(AggregateTeaserTest, AListPositionLeavesItsMembersListenerListsWhenItGoes) {
    auto list = std::make_shared<ListPosition>(ArticlePosition::identForArticleId(902), 1);
    list->positions()->push_back(std::make_shared<ArticlePosition>(5u, 1));
    auto aggregate = AggregateListPosition::make(list);
    auto member = aggregate->aggregatePositions().front();
    EXPECT_EQ(member->listenerEntryCount(), 5u);  // article, price, stock, icon, packaging
    aggregate.reset();
    EXPECT_EQ(member->listenerEntryCount(), 0u);
    deliverFromStoreThread([&] { member->setArticle(article("Washer"), 5, false); });
    EXPECT_EQ(member->name(), "Washer");
}

TEST_F(AggregateTeaserTest, ASuggestionPositionNamesItselfAfterTheSuggestion) {
    auto suggestion = std::make_shared<const RSuggestion>(77, "Winter tyres", 0x00FF8000u, 5);
    auto aggregate = AggregateSuggestionPosition::make(suggestion);
    EXPECT_EQ(aggregate->name(), "Winter tyres");
    EXPECT_EQ(aggregate->valueForKey("name"), platform::Value("Winter tyres"));  // what a configured cell shows
    EXPECT_EQ(aggregate->position()->number(), 1u);
    EXPECT_EQ(aggregate->articleId(), 77u);
    // The article, price and stock load as for any article position; nothing is read in the calling turn.
    EXPECT_EQ(aggregate->article(), nullptr);
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"1 77", "2 77", "3 77"}));
    auto color = aggregate->color();
    ASSERT_NE(color, nullptr);
}

TEST_F(AggregateTeaserTest, ALongtailIsAnAggregate) {
    auto longtail = AggregateLongtail::make({1, 2}, {}, nullptr);
    std::shared_ptr<AggregateObject> asAggregate = longtail;
    EXPECT_EQ(asAggregate->ident()->identifier(), AggregateLongtail::kIdent);
    EXPECT_EQ(longtail->objectList().size(), 2u);
}
