// The basket and a shopping list, open while a sync changes the price of one of their articles and then takes
// another out of the catalogue, on the phone and the tablet: the rows and the basket's total say what the
// catalogue holds after each sync, not what the rows had loaded before it. And the quantity button of a line whose
// article has no stock record (in a list, the basket or the favourites) opens no wheel but says why. Pictures:
// "rows-after-sync-<screen>-<device>.png", "rows-after-sync-no-stock-<device>.png",
// "rows-after-sync-favourite-gone-<device>.png".
#include "foundation/ZDRIdent.h"
#include "model/AggregatePosition.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/RPrice.h"
#include "model/ShoppingList.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "screens/ReadablePicture.h"
#include "screens/account/FavoriteListViewController.h"
#include "screens/account/AccountScreensFixture.h"
#include "screens/checkout/BasketViewControllerIPad.h"
#include "screens/checkout/ZDRSinglePickerRollController.h"
#include "screens/common/AccountListDetailController.h"
#include "screens/common/CustomPickerButton.h"
#include "screens/common/ListCellAggregate.h"
#include "screens/common/PositionListObject.h"
#include "toolkit/AsyncTableViewCell.h"

using namespace platform;

namespace {

const char* const kRowsAfterSyncGoneNote = "Artikel nicht mehr im Sortiment";
constexpr uint32_t kRowsAfterSyncDrill = 1;
constexpr uint32_t kRowsAfterSyncScrewdrivers = 7;

class ListRowsAfterSyncTest : public screenstest::AccountScreensFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        AccountScreensFixture::SetUp();
        screenstest::useFontMetrics();
        if (tablet()) {
            DeviceProfile::setCurrent(DeviceProfile::tablet());
            UIScreen::mainScreen()->reset();
        }
    }
    void TearDown() override {
        UIAlertBase::dismissAllSilently();
        AccountScreensFixture::TearDown();
    }
    bool tablet() const { return std::string(GetParam()) == "tablet"; }

    // The shop changes its catalogue and the application syncs, as a pull on the basket or the tablet's sync
    // button would; the open screens learn of it only from the sync's end.
    void changeAndSync(const std::function<void(demo::DemoCatalogue&)>& change) {
        server.withCatalogue([&](demo::DemoCatalogue& catalogue) { change(catalogue); });
        platform::threadcheck::MainThreadWaitAllowance syncing("ListRowsAfterSyncTest sync");
        screenstest::SyncEnd end;
        ASSERT_TRUE(delegate->ra()->syncWithShopId(demo::kDemoShopId));
        ASSERT_TRUE(end.waitSucceeded());
    }
    static void copyRecord(demo::DemoCatalogue& catalogue, const char* resource, uint32_t from, uint32_t to) {
        auto* records = catalogue.domain(demo::kDemoShopId).resource(resource);
        ASSERT_NE(records, nullptr) << resource;
        auto* record = records->find(*ZDRIdent32::make(from));
        ASSERT_NE(record, nullptr) << resource << " " << from;
        catalogue.putRecord(demo::kDemoShopId, resource, ZDRIdent32::make(to), record->dataByVariant);
    }

    void show(const std::shared_ptr<UIViewController>& screen) {
        navigation = UINavigationController::withRoot(std::make_shared<UIViewController>());
        presentOnTop(navigation);
        navigation->pushViewController(screen, false);
        RunLoop::main()->runPending();
    }
    std::shared_ptr<BasketViewController> openBasket() {
        std::shared_ptr<BasketViewController> screen;
        if (tablet()) screen = makeScreen<BasketViewControllerIPad>();
        else screen = makeScreen<BasketViewController>();
        screen->initWithNavigatorURL("shopclient://basket/detail", {});
        show(screen);
        return screen;
    }
    std::shared_ptr<AccountListDetailController> openList(const std::shared_ptr<PositionList>& list) {
        auto screen = ClassRegistry::shared().createAs<AccountListDetailController>(
            tablet() ? "AccountListDetailControllerIPad" : "AccountListDetailController");
        EXPECT_NE(screen, nullptr);
        if (!screen) return nullptr;
        screen->setServices(delegate->screenServices());
        EXPECT_TRUE(screen->initWithNavigatorSelector("initWithMode:query:", {"list"}, {{"list", PositionListObject::value(list)}}));
        show(screen);
        return screen;
    }

    // The row of an article as it is drawn now: its aggregate, and its cell (none when not in sight).
    struct SeenRow {
        std::shared_ptr<AggregatePosition> aggregate;
        std::shared_ptr<UITableViewCell> cell;
    };
    static SeenRow rowOf(TableModelTableViewController& screen, uint32_t articleId) {
        for (const auto& cell : screen.tableView()->visibleCells()) {
            auto async = std::dynamic_pointer_cast<AsyncTableViewCell>(cell);
            auto aggregate = async ? std::dynamic_pointer_cast<AggregatePosition>(async->object()) : nullptr;
            if (aggregate && listcell::articleId(*aggregate) == articleId) return {aggregate, cell};
        }
        return {};
    }
    // The unit price the row holds (its price record's own figure); 0 without one.
    static uint32_t rowPrice(TableModelTableViewController& screen, uint32_t articleId) {
        auto row = rowOf(screen, articleId);
        auto price = row.aggregate ? listcell::price(*row.aggregate) : nullptr;
        const RPrice* effective = price ? price->totalPrice() : nullptr;
        return effective ? effective->price() : 0;
    }
    void picture(TableModelTableViewController& screen, const std::string& name) {
        ASSERT_TRUE(screenstest::rowsInSightDrawn(*screen.tableView(), 2)) << name;
        const std::string file = "rows-after-sync-" + name + "-" + GetParam() + ".png";
        savePicture(file);
        screenstest::expectReadable(*delegate->window(), file);
    }
    // The window with the alert shown over it: "rows-after-sync-<name>-<device>.png", checked for legible text.
    void alertPicture(const std::string& name) {
        const std::string file = "rows-after-sync-" + name + "-" + GetParam() + ".png";
        RunLoop::main()->runPending();
        ASSERT_TRUE(UIAlertBase::snapshotWithShownAlerts(*delegate->window())->writePNG(screenstest::pictureDir() + "/" + file));
        screenstest::expectReadable(*delegate->window(), file);
    }
    // Taps the row's quantity button; answers the alert it brought up, if any.
    std::shared_ptr<UIAlertView> tapQuantity(TableModelTableViewController& screen, uint32_t articleId) {
        auto row = rowOf(screen, articleId);
        EXPECT_NE(row.cell, nullptr) << articleId;
        auto button = row.cell ? std::dynamic_pointer_cast<CustomPickerButton>(row.cell->accessoryView()) : nullptr;
        EXPECT_NE(button, nullptr) << articleId;
        if (!button) return nullptr;
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        RunLoop::main()->runPending();
        return std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    }
    std::shared_ptr<UINavigationController> navigation;
};

TEST_P(ListRowsAfterSyncTest, OpenRowsAndTheTotalFollowTheSync) {
    launchSynced();
    auto basket = delegate->basket();
    basket->emptyList();
    basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(kRowsAfterSyncDrill, 2));
    basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(kRowsAfterSyncScrewdrivers, 3));
    auto list = storedList("Werkstatt", {{kRowsAfterSyncDrill, 1}, {kRowsAfterSyncScrewdrivers, 4}});

    auto basketScreen = openBasket();
    ASSERT_TRUE(screenstest::rowsInSightDrawn(*basketScreen->tableView(), 2));
    ASSERT_TRUE(RunLoop::runUntil([&] { return basket->valueIsSettled() && basket->value(); }, std::chrono::seconds(10)));
    const uint32_t drillPrice = rowPrice(*basketScreen, kRowsAfterSyncDrill);
    const uint32_t screwdriverPrice = rowPrice(*basketScreen, kRowsAfterSyncScrewdrivers);
    ASSERT_NE(drillPrice, 0u);
    ASSERT_NE(screwdriverPrice, drillPrice) << "the case needs two prices";
    const Decimal totalBefore = *basket->value();
    auto listScreen = openList(list);
    ASSERT_NE(listScreen, nullptr);
    ASSERT_TRUE(screenstest::rowsInSightDrawn(*listScreen->tableView(), 2));

    // The drill now costs what the screwdrivers cost. The list lies over the basket screen, both open.
    changeAndSync([](demo::DemoCatalogue& c) { copyRecord(c, "PRICE", kRowsAfterSyncScrewdrivers, kRowsAfterSyncDrill); });
    ASSERT_TRUE(RunLoop::runUntil([&] { return rowPrice(*listScreen, kRowsAfterSyncDrill) == screwdriverPrice; },
                                  std::chrono::seconds(10)))
        << "the list's row shows the price it had: " << rowPrice(*listScreen, kRowsAfterSyncDrill);
    navigation->dismissViewController(false);
    RunLoop::main()->runPending();
    ASSERT_TRUE(RunLoop::runUntil([&] { return rowPrice(*basketScreen, kRowsAfterSyncDrill) == screwdriverPrice; },
                                  std::chrono::seconds(10)))
        << "the basket's row shows the price it had: " << rowPrice(*basketScreen, kRowsAfterSyncDrill);
    // The total is five screwdrivers' worth now: two lines at one unit price, 2 and 3 of it.
    ASSERT_TRUE(RunLoop::runUntil([&] { return basket->valueIsSettled() && basket->value() && !(*basket->value() == totalBefore); },
                                  std::chrono::seconds(10)))
        << "the total stayed " << totalBefore.toString();
    ASSERT_EQ(basket->lineValues().size(), 2u);
    ASSERT_TRUE(basket->lineValues()[0].value && basket->lineValues()[1].value);
    EXPECT_EQ(*basket->lineValues()[0].value * Decimal(3), *basket->lineValues()[1].value * Decimal(2));
    EXPECT_EQ(*basket->value(), *basket->lineValues()[0].value + *basket->lineValues()[1].value);

    // The screwdrivers leave the catalogue: the open screens' rows say so.
    listScreen = openList(list);
    ASSERT_NE(listScreen, nullptr);
    ASSERT_TRUE(screenstest::rowsInSightDrawn(*listScreen->tableView(), 2));
    changeAndSync([](demo::DemoCatalogue& c) {
        ASSERT_TRUE(c.deleteRecord(demo::kDemoShopId, "ARTICLE", *ZDRIdent32::make(kRowsAfterSyncScrewdrivers)));
    });
    auto saysGone = [&](TableModelTableViewController& screen) {
        auto row = rowOf(screen, kRowsAfterSyncScrewdrivers);
        return row.cell && row.cell->accessibilityLabel() == kRowsAfterSyncGoneNote;
    };
    ASSERT_TRUE(RunLoop::runUntil([&] { return saysGone(*listScreen); }, std::chrono::seconds(10)));
    picture(*listScreen, "list");
    navigation->dismissViewController(false);
    RunLoop::main()->runPending();
    ASSERT_TRUE(RunLoop::runUntil([&] { return saysGone(*basketScreen); }, std::chrono::seconds(10)));
    picture(*basketScreen, "basket");
    EXPECT_EQ(basket->quantityForArticleId(kRowsAfterSyncScrewdrivers), 3u) << "the line stays as the user left it";
    EXPECT_EQ(list->positions().size(), 2u);
}

TEST_P(ListRowsAfterSyncTest, AQuantityButtonWithoutAStockRecordSaysWhy) {
    launchSynced();
    // The shop stops giving a stock for the drill; the article not in the catalogue has neither article nor stock.
    changeAndSync([](demo::DemoCatalogue& c) {
        ASSERT_TRUE(c.deleteRecord(demo::kDemoShopId, "STOCK", *ZDRIdent32::make(kRowsAfterSyncDrill)));
    });
    constexpr uint32_t kNeverInTheCatalogue = 990001;
    auto list = storedList("Werkstatt", {{kRowsAfterSyncDrill, 1}, {kNeverInTheCatalogue, 2}});
    auto listScreen = openList(list);
    ASSERT_NE(listScreen, nullptr);
    ASSERT_TRUE(screenstest::rowsInSightDrawn(*listScreen->tableView(), 2));
    auto row = rowOf(*listScreen, kRowsAfterSyncDrill);
    ASSERT_NE(row.aggregate, nullptr);
    ASSERT_TRUE(RunLoop::runUntil([&] { return row.aggregate->article() != nullptr; }, std::chrono::seconds(10)));

    struct Case {
        uint32_t articleId;
        const char* title;
        const char* messageHas;
    };
    const Case cases[] = {
        {kRowsAfterSyncDrill, "Akkubohrer 18 V", "keinen Bestand"},
        {kNeverInTheCatalogue, kRowsAfterSyncGoneNote, "nichts in den Warenkorb gelegt"},
    };
    for (const auto& c : cases) {
        auto alert = tapQuantity(*listScreen, c.articleId);
        ASSERT_NE(alert, nullptr) << c.articleId << ": the tap did nothing";
        EXPECT_EQ(alert->title(), c.title) << c.articleId;
        EXPECT_NE(alert->message().find(c.messageHas), std::string::npos) << c.articleId << ": " << alert->message();
        auto single = std::dynamic_pointer_cast<ZDRSinglePickerRollController>(ZDRSinglePicker::singlePicker());
        EXPECT_FALSE(single && single->isShown()) << c.articleId << ": a wheel without a stock";
        if (c.articleId == kRowsAfterSyncDrill) alertPicture("no-stock");
        alert->pressButton(alert->cancelButtonIndex());
    }
    EXPECT_EQ(delegate->basket()->quantityForArticleId(kRowsAfterSyncDrill), 0u);
    EXPECT_EQ(list->positions().size(), 2u);

    // The basket's own line of the gone article can only be deleted.
    navigation->dismissViewController(false);
    delegate->basket()->emptyList();
    delegate->basket()->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(kNeverInTheCatalogue, 2));
    delegate->basket()->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(kRowsAfterSyncScrewdrivers, 1));
    auto basketScreen = openBasket();
    ASSERT_TRUE(screenstest::rowsInSightDrawn(*basketScreen->tableView(), 2));
    auto alert = tapQuantity(*basketScreen, kNeverInTheCatalogue);
    ASSERT_NE(alert, nullptr) << "the tap did nothing";
    EXPECT_EQ(alert->title(), kRowsAfterSyncGoneNote);
    EXPECT_NE(alert->message().find("nur noch löschen"), std::string::npos) << alert->message();
    alert->pressButton(alert->cancelButtonIndex());
    EXPECT_EQ(delegate->basket()->quantityForArticleId(kNeverInTheCatalogue), 2u);

    // The favourites' rows say the same: their wheel goes into the basket, so a gone article's tap added nothing.
    navigation->dismissViewController(false);
    delegate->basket()->emptyList();
    for (const auto& c : cases)
        delegate->favoriteList()->addArticlePosition(std::make_shared<ArticlePosition>(c.articleId, 1));
    auto favourites = makeScreen<FavoriteListViewController>();
    favourites->initWithNavigatorURL("shopclient://favorites", {});
    show(favourites);
    ASSERT_TRUE(screenstest::rowsInSightDrawn(*favourites->tableView(), 2));
    auto favourite = rowOf(*favourites, kRowsAfterSyncDrill);
    ASSERT_NE(favourite.aggregate, nullptr);
    ASSERT_TRUE(RunLoop::runUntil([&] { return favourite.aggregate->article() != nullptr; }, std::chrono::seconds(10)));
    for (const auto& c : cases) {
        auto told = tapQuantity(*favourites, c.articleId);
        ASSERT_NE(told, nullptr) << c.articleId << ": the favourite's tap did nothing";
        EXPECT_EQ(told->title(), c.title) << c.articleId;
        // A gone favourite, as a gone list line, says that nothing went into the basket.
        EXPECT_NE(told->message().find(c.messageHas), std::string::npos) << c.articleId << ": " << told->message();
        if (c.articleId == kNeverInTheCatalogue) alertPicture("favourite-gone");
        told->pressButton(told->cancelButtonIndex());
    }
    EXPECT_EQ(delegate->basket()->count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Devices, ListRowsAfterSyncTest, ::testing::Values("phone", "tablet"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
