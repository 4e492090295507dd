// The tablet article detail's table: a key-value cell that is its own row carries no header repeating its key
// (which would also take a tap meant for the row), while text cells and key-value cells spread over a page's
// rows keep theirs; rows of such a run stay separated as on the phone.
#include <gtest/gtest.h>
#include <thread>
#include "../ScreensTestSupport.h"
#include "model/AggregateArticle.h"
#include "model/RAction.h"
#include "model/RArticle.h"
#include "model/RArticleDetail.h"
#include "model/RPage.h"
#include "platform/ClassRegistry.h"
#include "platform/RunLoop.h"
#include "screens/catalog/ArticleDetailSeparatorBackground.h"
#include "screens/catalog/ArticleDetailViewControllerIPad.h"
#include "screens/catalog/CatalogScreens.h"

namespace {

class TabletDetailSectionsTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
    }
};

RCellPtr tabletKeyValue(const std::string& key, RActionPtr action = nullptr) {
    return std::make_shared<RKeyValueCell>(RCell::Head{std::nullopt, std::move(action), std::nullopt}, key, std::nullopt,
                                           std::nullopt);
}

TEST_F(TabletDetailSectionsTest, AKeyValueRowCarriesNoHeaderRepeatingItsKey) {
    using platform::NSIndexPath;
    auto spread = std::make_shared<RPageAction>(std::make_shared<RCellPage>(
        std::nullopt, std::string("Dimensions"),
        std::vector<RCellGroupPtr>{std::make_shared<RCellGroup>(
            std::nullopt, std::nullopt, std::vector<RCellPtr>{tabletKeyValue("Height"), tabletKeyValue("Width")})}));
    auto contents = std::make_shared<RTextCell>(RCell::Head{std::nullopt, nullptr, std::nullopt}, std::string("Contents"),
                                                "Drill and charger");
    std::vector<RCellGroupPtr> groups{
        std::make_shared<RCellGroup>(std::nullopt, std::string("Technical data"),
                                     std::vector<RCellPtr>{tabletKeyValue("Voltage"), tabletKeyValue("Torque"),
                                                           tabletKeyValue("Size", spread)}),
        std::make_shared<RCellGroup>(std::nullopt, std::string("In the box"), std::vector<RCellPtr>{contents})};
    RArticle::Fields fields;
    fields.name = "Cordless Drill";
    auto given = AggregateArticle::make(12, std::make_shared<RArticle>(fields));
    auto page = std::make_shared<ArticleDetailViewControllerIPad>();
    page->setServices(ScreenServices().withClasses(platform::ClassRegistry::shared()));
    page->initWithArticle("12", {{"article", platform::Value(std::shared_ptr<platform::Object>(given))}});
    page->view();
    // The detail arrives from the store for the article the screen shows.
    auto shown = page->article();
    ASSERT_TRUE(shown);
    std::thread store([&] {
        shown->setArticleDetail(std::make_shared<const RArticleDetail>(std::vector<uint32_t>{}, groups,
                                                                       std::vector<std::string>{}, std::nullopt,
                                                                       std::nullopt),
                                12, false);
    });
    store.join();
    platform::RunLoop::runUntil([] { return platform::RunLoop::main()->pendingCount() == 0; });

    auto& table = *page->tableView();
    table.setFrame(platform::CGRectMake(0, 0, 700, 600));
    ASSERT_EQ(page->numberOfSectionsInTableView(table), 4);
    struct SectionCase {
        long section;
        std::optional<std::string> title;
        long rows;
    };
    for (const auto& c : std::vector<SectionCase>{{0, std::nullopt, 1}, {1, std::nullopt, 1}, {2, "Size", 2},
                                                  {3, "Contents", 1}}) {
        EXPECT_EQ(page->titleForHeaderInSection(table, c.section), c.title) << c.section;
        EXPECT_EQ(page->numberOfRowsInSection(table, c.section), c.rows) << c.section;
        EXPECT_EQ(page->heightForHeaderInSection(table, c.section).value_or(-1) == 0, !c.title) << c.section;
        EXPECT_EQ(page->viewForHeaderInSection(table, c.section) == nullptr, !c.title) << c.section;
    }
    // "Voltage" and "Torque" read as one list: a row is separated from the header-less row that follows; the
    // row before a titled section, and a section's last row, are not.
    auto separated = [&](long section, long row) {
        auto cell = page->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, section));
        return std::dynamic_pointer_cast<ArticleDetailSeparatorBackground>(cell->backgroundView()) != nullptr;
    };
    EXPECT_TRUE(separated(0, 0));
    EXPECT_FALSE(separated(1, 0));
    EXPECT_TRUE(separated(2, 0));
    EXPECT_FALSE(separated(2, 1));
}

}  // namespace
