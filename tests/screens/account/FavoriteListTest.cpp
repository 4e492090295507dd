// The favourites tab over the synced demo catalogue: rows follow the favourites list, a swiped favourite leaves
// the store and the others come back after a restart; the edit item; a row's quantity button adds to the basket
// within the per-order limit, counting what the basket already holds of the article.
#include <optional>
#include "model/AggregatePosition.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/FavoriteList.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ReadablePicture.h"
#include "screens/account/FavoriteListViewController.h"
#include "screens/common/ListCellAggregate.h"
#include "screens/checkout/ZDRPickerDatasource.h"
#include "screens/checkout/ZDRSinglePickerRollController.h"
#include "toolkit/AsyncTableViewCell.h"

using namespace platform;

namespace {

class FavoriteListTest : public screenstest::DemoCatalogueFixture {
protected:
    // Opens the tab and waits until every row has its stock, or, with `rows`, until that many rows are shown.
    std::shared_ptr<FavoriteListViewController> open(std::optional<size_t> rows = std::nullopt) {
        auto screen = makeScreen<FavoriteListViewController>();
        screen->initWithNavigatorURL("shopclient://favorites", {});
        navigation = UINavigationController::withRoot(screen);
        // As the router sets a root: the application's background stays behind it.
        delegate->navigatorSetRootViewController(*navigators.back(), navigation);
        RunLoop::main()->runPending();
        RunLoop::runUntil([&] {
            const auto& objects = screen->fetchedResultsController()->objects();
            if (rows) return objects.size() >= *rows;
            return everyRowHasItsStock(*screen);
        }, std::chrono::seconds(30));
        return screen;
    }
    static bool everyRowHasItsStock(FavoriteListViewController& screen) {
        for (const auto& element : screen.fetchedResultsController()->objects())
            if (auto row = std::dynamic_pointer_cast<AggregatePosition>(element); row && !row->stock()) return false;
        return true;
    }
    static std::vector<uint32_t> shownArticles(FavoriteListViewController& screen) {
        std::vector<uint32_t> ids;
        for (const auto& element : screen.fetchedResultsController()->objects())
            if (auto row = std::dynamic_pointer_cast<AggregatePosition>(element))
                ids.push_back(row->position()->positionArticleId().value_or(0));
        return ids;
    }
    static void swipeAway(FavoriteListViewController& screen, long row) {
        auto& table = *screen.tableView();
        table.dataSource()->commitEditingStyle(table, UITableViewCellEditingStyle::Delete, NSIndexPath::indexPathForRow(row, 0));
    }
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(FavoriteListTest, FavouritesComeBackAfterARestartAndASwipedOneStaysAway) {
    screenstest::useFontMetrics();
    launchSynced();
    auto screen = open();
    EXPECT_EQ(screen->title(), "Favoriten");
    EXPECT_EQ(screen->zdrTabBarItem()->title(), "Favoriten");
    EXPECT_NE(screen->tabIcon(), nullptr);  // the demo bundle's star
    ASSERT_NE(screen->emptyListLabel(), nullptr);
    EXPECT_FALSE(screen->emptyListLabel()->isHidden());
    EXPECT_EQ(screen->emptyListLabel()->text(), "Sie haben noch keine Favoriten.");

    // Marked as favourites elsewhere (the article detail): the rows show up at once, in the order marked.
    auto favourites = delegate->favoriteList();
    for (uint32_t id : {6u, 1u, 2u}) EXPECT_TRUE(favourites->addArticlePosition(std::make_shared<ArticlePosition>(id, 1)));
    EXPECT_EQ(shownArticles(*screen), (std::vector<uint32_t>{6, 1, 2}));
    EXPECT_TRUE(screen->emptyListLabel()->isHidden());

    swipeAway(*screen, 1);
    EXPECT_EQ(shownArticles(*screen), (std::vector<uint32_t>{6, 2}));
    EXPECT_FALSE(favourites->hasArticlePositionWithId(1));

    // A restart on the same data, without a sync: the favourites load from their store, without the swiped one.
    // The tab is opened once the start-up flow has the shop list and has opened the shop's stores, as in the
    // application (a row made before that finds no records, and asks no more); then the shop's server goes away,
    // so what the rows show is what was stored.
    terminate();
    launchOnDemoServer(uint16_t(server.port()), demo::kDemoShopId);
    ASSERT_TRUE(RunLoop::runUntil(
        [&] { return delegate->shopConfigurationModel()->selectableShopForId(demo::kDemoShopId).has_value(); },
        std::chrono::seconds(20)));
    server.stop();
    auto again = open(2);
    // They come in on a later turn (the screen does not wait for the store), and the screen shows them then.
    EXPECT_TRUE(RunLoop::runUntil([&] { return delegate->favoriteList()->isLoaded(); }));
    RunLoop::main()->runPending();
    EXPECT_EQ(shownArticles(*again), (std::vector<uint32_t>{6, 2}));
    // Each row has the stock the sync stored, read without the server.
    EXPECT_TRUE(RunLoop::runUntil([&] { return everyRowHasItsStock(*again); }, std::chrono::seconds(10)));
    savePicture("favourites-after-a-restart-offline.png");
    screenstest::expectReadable(*delegate->window(), "favourites-after-a-restart-offline.png");
    swipeAway(*again, 0);
    swipeAway(*again, 0);
    EXPECT_FALSE(again->emptyListLabel()->isHidden());
    terminate();
    launchOnDemoServer(uint16_t(server.port()), demo::kDemoShopId);
    EXPECT_TRUE(RunLoop::runUntil([&] { return delegate->favoriteList()->isLoaded(); }));
    EXPECT_EQ(delegate->favoriteList()->count(), 0u);
}

TEST_F(FavoriteListTest, TheEditItemSwitchesTheDeleteControlsOfEveryRow) {
    launchSynced();
    delegate->favoriteList()->addArticlePosition(std::make_shared<ArticlePosition>(1, 1));
    auto screen = open();
    auto item = screen->navigationItem()->rightBarButtonItem();
    ASSERT_EQ(item, screen->editItem());
    EXPECT_EQ(item->title(), "Bearbeiten");
    item->press();
    EXPECT_TRUE(screen->isEditing());
    EXPECT_TRUE(screen->tableView()->isEditing());
    EXPECT_EQ(item->title(), "Fertig");
    item->press();
    EXPECT_FALSE(screen->tableView()->isEditing());
    EXPECT_EQ(item->title(), "Bearbeiten");
    // The cell keeps its quantity button while the table edits.
    auto& table = *screen->tableView();
    auto cell = table.dataSource()->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->editingAccessoryView(), cell->accessoryView());
}

// The wheel's rows for the favourite of the article after a quantity tap, with `elsewhere` units of the article
// already in the basket on a line of its own (a line the shop's services handed over keeps their key).
class FavoriteQuantityTest : public FavoriteListTest {
protected:
    int64_t rowsAfterTap(uint32_t articleId, uint32_t elsewhere) {
        auto basket = delegate->basket();
        basket->emptyList();
        if (elsewhere) {
            const char key[] = "server-line";
            basket->updatePositionQuantityWithPosition(
                std::make_shared<ArticlePosition>(ZDRIdentByteArray::make(key, sizeof key - 1), articleId, elsewhere));
        }
        auto screen = open();
        auto& table = *screen->tableView();
        auto cell = std::dynamic_pointer_cast<AsyncTableViewCell>(
            table.dataSource()->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)));
        EXPECT_NE(cell, nullptr);
        if (!cell) return -1;
        auto picker = std::dynamic_pointer_cast<ZDRSinglePickerRollController>(ZDRSinglePicker::singlePicker());
        screen->actionOccurredForCell(*cell, nullptr);
        EXPECT_TRUE(picker->datasource());
        if (!picker->datasource()) return -1;
        EXPECT_FALSE(picker->datasource()->editListMode());
        auto rows = picker->datasource()->numberOfRowsForData();
        if (picker->isShown()) picker->hidePicker();
        return rows;
    }
};

TEST_F(FavoriteQuantityTest, TheBasketsOtherLinesOfTheArticleCountAgainstThePerOrderLimit) {
    launchSynced();
    auto article = firstArticle();
    ASSERT_NE(article, nullptr);
    delegate->favoriteList()->addArticlePosition(std::make_shared<ArticlePosition>(article->articleId(), 1));
    const uint32_t step = std::max<uint32_t>(1, article->quantityStep());
    int64_t free = rowsAfterTap(article->articleId(), 0);
    // The tap added one step to the basket, on the favourite's own line.
    EXPECT_EQ(delegate->basket()->quantityForArticleId(article->articleId()), step);
    int64_t withTen = rowsAfterTap(article->articleId(), 10 * step);
    EXPECT_EQ(delegate->basket()->quantityForArticleId(article->articleId()), 11 * step);
    EXPECT_EQ(free - withTen, 10);
}

// A favourite whose article the shop dropped: its cart button puts nothing into the basket and says what
// happened and what is left to do; the favourite stays until the user deletes it.
TEST_F(FavoriteQuantityTest, AFavouriteTheShopDroppedSaysWhatHappenedAndAddsNothing) {
    launchSynced();
    const uint32_t gone = 990001;  // no article of the demo catalogue
    delegate->favoriteList()->addArticlePosition(std::make_shared<ArticlePosition>(gone, 2));
    auto screen = open(1);
    auto row = std::dynamic_pointer_cast<AggregatePosition>(screen->fetchedResultsController()->objects().at(0));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(RunLoop::runUntil([&] { return listcell::articleIsGone(*row); }, std::chrono::seconds(30)));
    auto& table = *screen->tableView();
    auto cell = std::dynamic_pointer_cast<AsyncTableViewCell>(
        table.dataSource()->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    UIAlertView::clearHistory();
    screen->actionOccurredForCell(*cell, nullptr);
    ASSERT_EQ(UIAlertView::history().size(), 1u);
    EXPECT_EQ(UIAlertView::history().back().title, "Artikel nicht mehr im Sortiment");
    EXPECT_EQ(UIAlertView::history().back().message,
              "Der Shop führt diesen Artikel nicht mehr, daher wurde nichts in den Warenkorb gelegt. Sie können den "
              "Favoriten löschen.");
    UIAlertView::dismissAllSilently();
    EXPECT_EQ(delegate->basket()->quantityForArticleId(gone), 0u);
    EXPECT_TRUE(delegate->favoriteList()->hasArticlePositionWithId(gone));
}

}  // namespace
