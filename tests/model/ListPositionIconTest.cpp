// A list position's icon is its shop's second department's: the department is asked for without waiting, and
// the icon is loaded, at the arguments held then, once the department has come.
#include "AggregateTestSupport.h"
#include "model/AggregateListPosition.h"
#include "model/ArticlePosition.h"
#include "model/ListPosition.h"
#include "model/ResourceIds.h"

namespace {

// The fake loads, keeping each asked department's answer for the test to give.
class ListIconLoads : public aggregatetest::FakeLoads {
public:
    bool departmentLater(uint32_t id, DepartmentAnswer then) override {
        askedDepartments.push_back(id);
        departmentAnswers.push_back(std::move(then));
        return true;
    }
    std::vector<uint32_t> askedDepartments;
    std::vector<DepartmentAnswer> departmentAnswers;
};

class ListPositionIconTest : public aggregatetest::AggregateFixture {
protected:
    void SetUp() override {
        AggregateFixture::SetUp();
        ArticlePosition::registerKind();
        ListPosition::registerKind();
        AggregateLoads::setShared(listIconLoads);
        services->shop = std::make_shared<const RShop>(std::vector<RCurrency>{}, std::vector<RDeliveryState>{},
                                                       std::vector<uint32_t>{10, 20, 30}, std::vector<RWarehouse>{});
    }
    void TearDown() override {
        Position::unregisterKind(Position::kArticlePositionKind);
        Position::unregisterKind(Position::kListPositionKind);
        AggregateFixture::TearDown();
    }
    std::shared_ptr<AggregateListPosition> listOfOne(uint32_t listId) {
        auto list = std::make_shared<ListPosition>(ArticlePosition::identForArticleId(listId), 1);
        list->positions()->push_back(std::make_shared<ArticlePosition>(5u, 1));
        auto made = AggregateListPosition::make(list);
        listIconLoads->clear();  // the member's own loads
        return made;
    }
    static RecordPtr<RDepartment> departmentWithIcon(std::optional<uint32_t> iconId) {
        auto department = std::make_shared<RDepartment>("Garden", std::vector<uint32_t>{});
        department->setIconId(iconId);
        return department;
    }

    std::shared_ptr<ListIconLoads> listIconLoads = std::make_shared<ListIconLoads>();
};

}  // namespace

TEST_F(ListPositionIconTest, TheIconIsAskedForWhenTheDepartmentArrives) {
    auto aggregate = listOfOne(910);
    EXPECT_EQ(aggregate->iconWithArgs(ZDRIdentArgs{{"w", "40"}, {"h", "40"}}), nullptr);
    ASSERT_EQ(listIconLoads->askedDepartments, std::vector<uint32_t>{20});  // the second department
    EXPECT_EQ(listIconLoads->count(), 0u);  // nothing else until the department is there

    // Asked again with other arguments before the answer: the icon comes at those.
    EXPECT_EQ(aggregate->iconWithArgs(ZDRIdentArgs{{"w", "80"}, {"h", "80"}}), nullptr);
    listIconLoads->departmentAnswers.front()(departmentWithIcon(701));
    ASSERT_EQ(listIconLoads->count(), 1u);
    EXPECT_EQ(listIconLoads->calls().front(),
              std::to_string(kResourceIcon) + " " +
                  ZDRIdent32WithArgs::make(701, ZDRIdentArgs{{"w", "80"}, {"h", "80"}})->description());
    EXPECT_NE(listIconLoads->lastReceiverAs<IconReceiver>(), nullptr);
}

TEST_F(ListPositionIconTest, NoIconIsAskedForWithoutADepartmentIconOrOnceTheListHasGone) {
    auto aggregate = listOfOne(911);
    aggregate->iconWithArgs(ZDRIdentArgs{{"w", "40"}});
    ASSERT_EQ(listIconLoads->departmentAnswers.size(), 1u);
    listIconLoads->departmentAnswers[0](nullptr);  // the stores hold no such department
    listIconLoads->departmentAnswers[0] = nullptr;
    EXPECT_EQ(listIconLoads->count(), 0u);

    auto plain = listOfOne(912);
    plain->iconWithArgs(ZDRIdentArgs{{"w", "40"}});
    auto gone = listOfOne(913);
    gone->iconWithArgs(ZDRIdentArgs{{"w", "40"}});
    ASSERT_EQ(listIconLoads->departmentAnswers.size(), 3u);
    listIconLoads->departmentAnswers[1](departmentWithIcon(std::nullopt));
    gone.reset();
    listIconLoads->departmentAnswers[2](departmentWithIcon(702));
    EXPECT_EQ(listIconLoads->count(), 0u);
}
