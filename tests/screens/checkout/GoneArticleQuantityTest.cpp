// A basket line whose article a sync took out of the catalogue, on the phone and the tablet: its quantity button
// opens no wheel, the alert says why and that the line can only be deleted, and the basket keeps the line as it
// was; a wheel open when such a sync ends closes with nothing saved. Pictures: "gone-article-basket-<device>.png".
#include "foundation/ZDRIdent.h"
#include "model/AggregateArticle.h"
#include "model/AggregateArticlePosition.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ReadablePicture.h"
#include "screens/checkout/BasketViewControllerIPad.h"
#include "screens/checkout/ZDRSinglePickerRollController.h"
#include "screens/common/CustomPickerButton.h"
#include "screens/common/ListCellAggregate.h"

using namespace platform;
using Outcome = ZDRSinglePickerRollController::Outcome;

namespace {

const char* const kGoneArticleNote = "Artikel nicht mehr im Sortiment";
constexpr uint32_t kScrewdrivers = 7;

class GoneArticleQuantityTest : public screenstest::DemoCatalogueFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        DemoCatalogueFixture::SetUp();
        screenstest::useFontMetrics();
        if (std::string(GetParam()) == "tablet") {
            DeviceProfile::setCurrent(DeviceProfile::tablet());
            UIScreen::mainScreen()->reset();
        }
    }
    void TearDown() override {
        UIAlertBase::dismissAllSilently();
        DemoCatalogueFixture::TearDown();
    }
    // The shop takes the article out of its catalogue (its stock stays) and the application syncs.
    void takeOutOfTheCatalogueAndSync(uint32_t id) {
        server.withCatalogue([&](demo::DemoCatalogue& catalogue) {
            ASSERT_TRUE(catalogue.deleteRecord(demo::kDemoShopId, "ARTICLE", *ZDRIdent32::make(id)));
        });
        // The test's own sync, waited for here as the sync screen would; its end is heard on the sync's threads.
        platform::threadcheck::MainThreadWaitAllowance syncing("GoneArticleQuantityTest sync");
        screenstest::SyncEnd end;
        ASSERT_TRUE(delegate->ra()->syncWithShopId(demo::kDemoShopId));
        ASSERT_TRUE(end.waitSucceeded());
    }
    std::shared_ptr<ZDRSinglePickerRollController> picker() {
        return std::dynamic_pointer_cast<ZDRSinglePickerRollController>(ZDRSinglePicker::singlePicker());
    }
    std::shared_ptr<UIAlertView> topAlert() { return std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert()); }
};

TEST_P(GoneArticleQuantityTest, TheGoneLinesButtonOpensNoWheelAndSaysTheLineCanOnlyBeDeleted) {
    const std::string device = GetParam();
    launchSynced();
    auto basket = delegate->basket();
    basket->emptyList();
    basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(1, 2));
    basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(kScrewdrivers, 3));
    takeOutOfTheCatalogueAndSync(kScrewdrivers);

    std::shared_ptr<BasketViewController> screen;
    if (device == "tablet") screen = makeScreen<BasketViewControllerIPad>();
    else screen = makeScreen<BasketViewController>();
    screen->initWithNavigatorURL("shopclient://basket/detail", {});
    auto navigation = UINavigationController::withRoot(screen);
    showOverWindow(navigation);
    auto& table = *screen->tableView();
    ASSERT_TRUE(screenstest::rowsInSightDrawn(table, 2));
    const std::string picture = "gone-article-basket-" + device + ".png";
    savePicture(picture);
    screenstest::expectReadable(*delegate->window(), picture);

    std::shared_ptr<UITableViewCell> gone;
    for (const auto& cell : table.visibleCells())
        if (cell->accessibilityLabel() == kGoneArticleNote) gone = cell;
    ASSERT_NE(gone, nullptr) << "the line keeps its row and says its article is gone";
    auto button = std::dynamic_pointer_cast<CustomPickerButton>(gone->accessoryView());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->currentTitle(), "3");

    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    RunLoop::main()->runPending();
    auto single = picker();
    ASSERT_NE(single, nullptr);
    EXPECT_FALSE(single->isShown()) << "no wheel for an article the shop no longer sells";
    EXPECT_EQ(single->lastOutcome(), Outcome::ArticleGone);
    auto alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), kGoneArticleNote);
    EXPECT_NE(alert->message().find("nur noch löschen"), std::string::npos) << alert->message();
    alert->pressButton(alert->cancelButtonIndex());
    EXPECT_EQ(basket->quantityForArticleId(kScrewdrivers), 3u) << "the line stays as the user left it";
    EXPECT_EQ(basket->quantityForArticleId(1), 2u);
    navigation->view()->removeFromSuperview();
}

// The wheel of a line is open when a sync that takes its article out ends: it closes with nothing saved and says
// why; the quantity chosen on it never reaches the basket.
TEST_P(GoneArticleQuantityTest, AWheelOpenWhenTheArticleGoesClosesUnsaved) {
    launchSynced();
    auto basket = delegate->basket();
    basket->emptyList();
    basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(kScrewdrivers, 3));
    auto line = AggregateArticlePosition::make(std::make_shared<ArticlePosition>(kScrewdrivers, 3));
    ASSERT_TRUE(RunLoop::runUntil([&] { return line->article() && line->stock(); }, std::chrono::seconds(10)));
    auto single = picker();
    ASSERT_NE(single, nullptr);
    single->setServices(delegate->screenServices());
    single->setSaveList(basket);
    single->setSaveSamePosition(true);
    auto window = delegate->window();
    single->setPresentingView(window);
    single->setNearView(window);
    single->createDataSourceWithObject(std::make_shared<ZDRPickerPositionObject>(line), line->position(), false);
    single->addQtyForContext(kPickerContextBasket);
    ASSERT_TRUE(single->isShown());
    single->selectRow(single->datasource()->rowForQuantity(5), false);

    takeOutOfTheCatalogueAndSync(kScrewdrivers);
    ASSERT_TRUE(RunLoop::runUntil([&] { return !single->isShown(); }, std::chrono::seconds(10)));
    EXPECT_EQ(single->lastOutcome(), Outcome::ArticleGone);
    auto alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), kGoneArticleNote);
    EXPECT_EQ(basket->quantityForArticleId(kScrewdrivers), 3u);
}

// A tap on an article the catalogue no longer holds (its row noted it, as a row does when its article fails to
// load) says what did not happen where the tap came from: a wheel that would have added (a catalogue row, the
// article detail, the scanner, a list or favourite going into the basket) put nothing into the basket; a wheel
// that changes the tapped line itself leaves that line to be deleted.
TEST_P(GoneArticleQuantityTest, ATapOnAGoneArticleSaysWhatDidNotHappenWhereItCameFrom) {
    struct Case {
        ZDRPickerContext context;
        bool line;  // a basket or list line, else an article of the catalogue
        const char* message;
    };
    const char* const nothingAdded = "nichts in den Warenkorb gelegt";
    const char* const onlyDelete = "nur noch löschen";
    const Case cases[] = {
        {kPickerContextCatalogueCell, false, nothingAdded},   {kPickerContextArticleDetail, false, nothingAdded},
        {kPickerContextSearchResults, false, nothingAdded},   {kPickerContextScanner, true, nothingAdded},
        {kPickerContextListToBasket, true, nothingAdded},     {kPickerContextFavouritesToBasket, true, nothingAdded},
        {kPickerContextBasket, true, onlyDelete},             {kPickerContextListItself, true, onlyDelete},
    };
    launchSynced();
    auto basket = delegate->basket();
    basket->emptyList();
    basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(1, 2));
    takeOutOfTheCatalogueAndSync(kScrewdrivers);
    auto single = picker();
    ASSERT_NE(single, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE("context " + std::to_string(int(c.context)));
        auto position = std::make_shared<ArticlePosition>(kScrewdrivers, 1);
        std::shared_ptr<ZDRSinglePickerDatasourceObject> object;
        std::shared_ptr<AggregateObject> aggregate;
        if (c.line) {
            auto line = AggregateArticlePosition::make(position);
            object = std::make_shared<ZDRPickerPositionObject>(line);
            aggregate = line;
        } else {
            auto article = AggregateArticle::makeAwaitingRecords(kScrewdrivers);
            object = std::make_shared<ZDRPickerArticleObject>(article);
            aggregate = article;
        }
        listcell::noteArticleGone(*aggregate);
        single->setServices(delegate->screenServices());
        single->setSaveList(basket);
        single->setSaveSamePosition(c.context == kPickerContextBasket || c.context == kPickerContextListItself);
        single->setPresentingView(delegate->window());
        single->createDataSourceWithObject(object, position, false);
        single->addQtyForContext(c.context);
        EXPECT_FALSE(single->isShown());
        EXPECT_EQ(single->lastOutcome(), Outcome::ArticleGone);
        auto alert = topAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), kGoneArticleNote);
        EXPECT_NE(alert->message().find(c.message), std::string::npos) << alert->message();
        alert->pressButton(alert->cancelButtonIndex());
        EXPECT_EQ(basket->quantityForArticleId(kScrewdrivers), 0u) << "nothing of the gone article went into the basket";
    }
    EXPECT_EQ(basket->quantityForArticleId(1), 2u);
}

INSTANTIATE_TEST_SUITE_P(Devices, GoneArticleQuantityTest, ::testing::Values("phone", "tablet"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
