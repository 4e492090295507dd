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
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "screens/catalog/ArticleAvailabilityOverviewCell.h"
#include "toolkit/services/AccountServices.h"
#include "toolkit/services/SettingsServices.h"
#include "screens/catalog/ArticleDetailSeparatorBackground.h"
#include "screens/catalog/ArticleDetailViewCellBase.h"
#include "screens/catalog/ArticleDetailViewControllerIPad.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/CustomPriceViewCell.h"
#include "model/RPrice.h"

namespace {

class TabletDetailPriceSettings : public SettingsServices {
public:
    bool showPriceItem() override { return true; }
};
class TabletDetailLoggedIn : public AccountServices {
public:
    bool loggedIn() override { return true; }
};

class TabletDetailSectionsTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
    }
    // The tablet detail of an article, shown in a window for a user who is logged in, in a shop showing prices.
    std::shared_ptr<ArticleDetailViewControllerIPad> shownToALoggedInUser(uint32_t id, const std::string& name) {
        RArticle::Fields fields;
        fields.name = name;
        auto given = AggregateArticle::make(id, std::make_shared<RArticle>(fields));
        auto page = std::make_shared<ArticleDetailViewControllerIPad>();
        page->setServices(ScreenServices()
                              .withClasses(platform::ClassRegistry::shared())
                              .withSettings(priceSettings_)
                              .withAccount(loggedIn_));
        page->initWithArticle(std::to_string(id), {{"article", platform::Value(std::shared_ptr<platform::Object>(given))}});
        makeWindow()->setRootViewController(platform::UINavigationController::withRoot(page));
        advance(1);
        return page;
    }
    // The screen holds its services weakly: the test keeps them.
    std::shared_ptr<TabletDetailPriceSettings> priceSettings_ = std::make_shared<TabletDetailPriceSettings>();
    std::shared_ptr<TabletDetailLoggedIn> loggedIn_ = std::make_shared<TabletDetailLoggedIn>();
    // The tablet detail of article 12, its detail's cell groups arriving from the store as they do.
    std::shared_ptr<ArticleDetailViewControllerIPad> pageWithDetail(const std::vector<RCellGroupPtr>& groups) {
        RArticle::Fields fields;
        fields.name = "Cordless Drill";
        auto given = AggregateArticle::make(12, std::make_shared<RArticle>(fields));
        auto page = std::make_shared<ArticleDetailViewControllerIPad>();
        page->setServices(ScreenServices().withClasses(platform::ClassRegistry::shared()));
        page->initWithArticle("12", {{"article", platform::Value(std::shared_ptr<platform::Object>(given))}});
        page->view();
        auto shown = page->article();
        EXPECT_TRUE(shown);
        if (!shown) return page;
        std::thread store([&] {
            shown->setArticleDetail(std::make_shared<const RArticleDetail>(std::vector<uint32_t>{}, groups,
                                                                           std::vector<std::string>{}, std::nullopt,
                                                                           std::nullopt),
                                    12, false);
        });
        store.join();
        platform::RunLoop::runUntil([] { return platform::RunLoop::main()->pendingCount() == 0; });
        return page;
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
    auto page = pageWithDetail(groups);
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

// Turned to landscape, the whole page takes the turned width: the top cell and the table keep one width (the
// window's less the margins) and the rows are laid out again at it; turned back, all return to the portrait width.
// The margins are 20 points, or the shop's whole numbers for each orientation.
TEST_F(TabletDetailSectionsTest, ATurnedPageLaysOutTheTopCellAndTheRowsAtTheTurnedWidth) {
    struct Case {
        const char* name;
        const char* body;
        double portrait, landscape;
    } cases[] = {
        {"no margins configured", "", 20, 20},
        {"configured margins", R"(<catalog><integer name="articleDetailBorderPortrait" value="40"/>
            <integer name="articleDetailBorderLandscape" value="60"/></catalog>)", 40, 60},
    };
    useTablet();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useConfigBody(c.body);
        auto contents = std::make_shared<RTextCell>(RCell::Head{std::nullopt, nullptr, std::nullopt},
                                                    std::string("Contents"), "Drill and charger");
        auto page = pageWithDetail({std::make_shared<RCellGroup>(
            std::nullopt, std::string("In the box"), std::vector<RCellPtr>{contents, tabletKeyValue("Voltage")})});
        makeWindow()->setRootViewController(platform::UINavigationController::withRoot(page));
        advance(1);
        auto widths = [&](double expected) {
            ASSERT_TRUE(page->topCell());
            EXPECT_EQ(page->view()->bounds().size.width - 2 * page->border(), expected);
            EXPECT_EQ(page->topCell()->frame().size.width, expected);
            EXPECT_EQ(page->tableView()->frame().size.width, expected);
            // A row's separator is made at the width its row was laid out for.
            auto row = page->tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 0));
            ASSERT_TRUE(row && row->backgroundView());
            EXPECT_EQ(row->frame().size.width, expected);
            EXPECT_EQ(row->backgroundView()->frame().size.width, expected);
        };
        {
            SCOPED_TRACE("portrait");
            widths(768 - 2 * c.portrait);
        }
        platform::UIApplication::shared().rotateInterface(platform::UIInterfaceOrientation::LandscapeLeft, 0);
        advance(1);
        {
            SCOPED_TRACE("landscape");
            widths(1024 - 2 * c.landscape);
        }
        platform::UIApplication::shared().rotateInterface(platform::UIInterfaceOrientation::Portrait, 0);
        advance(1);
        {
            SCOPED_TRACE("back to portrait");
            widths(768 - 2 * c.portrait);
        }
    }
}

// The stock popover open while the device turns: it points at the availability box where the turned page put it,
// not where the box was before the turn.
TEST_F(TabletDetailSectionsTest, AStockPopoverOpenAtATurnStaysAtItsBox) {
    useTablet();
    auto page = shownToALoggedInUser(12, "Cordless Drill");
    std::shared_ptr<ArticleAvailabilityOverviewCell> box;
    for (const auto& view : page->view()->subviews())
        if (auto cell = std::dynamic_pointer_cast<ArticleAvailabilityOverviewCell>(view)) box = cell;
    ASSERT_TRUE(box);
    ASSERT_FALSE(box->isHidden());
    box->viewTapped();
    advance(1);
    const auto& popover = box->popover();
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    for (auto turn : {platform::UIInterfaceOrientation::LandscapeLeft, platform::UIInterfaceOrientation::Portrait}) {
        SCOPED_TRACE(int(turn));
        platform::UIApplication::shared().rotateInterface(turn, 0);
        advance(1);
        ASSERT_TRUE(popover->isPopoverVisible());
        const auto boxInWindow = box->convertRectToView(box->bounds(), nullptr);
        const auto shown = popover->popoverView()->frame();
        EXPECT_NEAR(platform::CGRectGetMidX(shown), platform::CGRectGetMidX(boxInWindow), 1);
        EXPECT_GE(shown.origin.y, platform::CGRectGetMaxY(boxInWindow)) << "below the box";
    }
    popover->dismissPopoverAnimated(false);
}

// A shop that names the customer's price row for the tablet's price box: a rebate's comment ("only at the
// northern warehouse") is shown whole in the box, which grows for it and pushes the availability box down,
// also when the price comes after the page was laid out.
TEST_F(TabletDetailSectionsTest, ANamedCustomerPriceBoxShowsItsRebateCommentWhole) {
    useTablet();
    useConfigBody(R"(<string name="priceViewCellClassName" value="CustomPriceViewCell"/>)");
    auto page = shownToALoggedInUser(16, "Rake");
    auto box = std::dynamic_pointer_cast<CustomPriceViewCell>(page->priceBox());
    ASSERT_TRUE(box);
    const double plainHeight = box->frame().size.height;
    // What an earlier test left waiting on the loop's clock stays; the price's own work is waited out.
    const size_t waitingBefore = platform::RunLoop::main()->pendingCount();
    std::thread store([&] {
        page->article()->setPrice(RPrice::makeRebate(0, 1899, 2299, std::string("Only at the northern warehouse, while "
                                                                                  "stocks last, collected in person")),
                                  16, false);
    });
    store.join();
    platform::RunLoop::runUntil([&] { return platform::RunLoop::main()->pendingCount() <= waitingBefore; });
    window->layoutIfNeeded();
    const auto& comment = box->commentLabel();
    ASSERT_EQ(comment->text(), "Only at the northern warehouse, while stocks last, collected in person");
    const auto shown = comment->convertRectToView(comment->bounds(), box.get());
    EXPECT_GT(shown.size.height, 0);
    EXPECT_GT(box->frame().size.height, plainHeight);
    EXPECT_LE(platform::CGRectGetMaxY(shown), box->bounds().size.height) << "the comment ends inside its box";
    auto availability = page->availabilityBox();
    ASSERT_TRUE(availability && !availability->isHidden());
    EXPECT_GE(availability->frame().origin.y, platform::CGRectGetMaxY(box->frame())) << "the boxes do not overlap";
}

}  // namespace
