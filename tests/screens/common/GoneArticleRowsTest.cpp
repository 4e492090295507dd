// The favourites, a shopping list and a past order holding a line whose article the catalogue no longer holds (as
// after a sync that took it out), on the phone and the tablet: the line keeps its row, which says what became of
// its article beside the line's quantity, among rows that show their articles as before. Pictures:
// "gone-article-<screen>-<device>.png".
#include "model/AggregatePosition.h"
#include "model/ArticlePosition.h"
#include "model/FavoriteList.h"
#include "model/Order.h"
#include "model/ShoppingList.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "screens/ReadablePicture.h"
#include "screens/account/AccountScreensFixture.h"
#include "screens/account/FavoriteListViewController.h"
#include "screens/common/AccountListDetailController.h"
#include "screens/common/CustomPickerButton.h"
#include "screens/common/PositionListObject.h"
#include "toolkit/ScreenLook.h"

using namespace platform;

namespace {

// Not in the demo catalogue: its load fails as that of an article a sync removed.
constexpr uint32_t kGoneArticleId = 990001;
const char* const kGoneNote = "Artikel nicht mehr im Sortiment";

class GoneArticleRowsTest : public screenstest::AccountScreensFixture {
protected:
    void SetUp() override {
        AccountScreensFixture::SetUp();
        screenstest::useFontMetrics();
    }
    // A list detail screen made by name, in a navigation controller over the running application.
    std::shared_ptr<AccountListDetailController> openList(const char* className, const std::shared_ptr<PositionList>& list,
                                                          const std::string& mode) {
        auto screen = ClassRegistry::shared().createAs<AccountListDetailController>(className);
        EXPECT_NE(screen, nullptr) << className;
        if (!screen) return nullptr;
        screen->setServices(delegate->screenServices());
        EXPECT_TRUE(screen->initWithNavigatorSelector("initWithMode:query:", {mode}, {{"list", PositionListObject::value(list)}}));
        show(screen);
        return screen;
    }
    void show(const std::shared_ptr<UIViewController>& screen) {
        navigation = UINavigationController::withRoot(std::make_shared<UIViewController>());
        navigation->navigationBar()->setTintColor(ScreenLook::color("navigationBarTint"));
        presentOnTop(navigation);
        navigation->pushViewController(screen, false);
        RunLoop::main()->runPending();
    }
    // The rows as a person reads them (each drawn row's label) with the quantity on its button, once every row of
    // the screen is drawn whole; the picture is taken and checked for cut and illegible texts.
    std::vector<std::string> rowsSeen(TableModelTableViewController& screen, size_t rows, const std::string& picture) {
        EXPECT_TRUE(screenstest::rowsInSightDrawn(*screen.tableView(), rows)) << picture;
        std::vector<std::string> seen;
        for (const auto& cell : screen.tableView()->visibleCells()) {
            auto button = std::dynamic_pointer_cast<CustomPickerButton>(cell->accessoryView());
            seen.push_back(cell->accessibilityLabel() + " | " + (button ? button->currentTitle() : std::string("-")));
        }
        auto window = delegate->window();
        window->layoutIfNeeded();
        EXPECT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/" + picture)) << picture;
        screenstest::expectReadable(*window, picture);
        return seen;
    }
    void showsTheGoneLineOnEveryScreen(const std::string& device) {
        launchSynced();
        const std::string drill = "Akkubohrer 18 V";

        for (uint32_t id : {1u, kGoneArticleId})
            ASSERT_TRUE(delegate->favoriteList()->addArticlePosition(std::make_shared<ArticlePosition>(id, 1)));
        auto favourites = makeScreen<FavoriteListViewController>();
        favourites->initWithNavigatorURL("shopclient://favorites", {});
        show(favourites);
        auto seen = rowsSeen(*favourites, 2, "gone-article-favourites-" + device + ".png");
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].substr(0, drill.size()), drill);
        EXPECT_EQ(seen[1].substr(0, seen[1].find(" |")), kGoneNote);
        navigation->dismissViewController(false);

        const char* detail = device == "tablet" ? "AccountListDetailControllerIPad" : "AccountListDetailController";
        auto list = storedList("Werkstatt", {{1, 1}, {kGoneArticleId, 2}});
        auto listScreen = openList(detail, list, "list");
        ASSERT_NE(listScreen, nullptr);
        seen = rowsSeen(*listScreen, 2, "gone-article-list-" + device + ".png");
        EXPECT_EQ(seen, (std::vector<std::string>{drill + " | 1", std::string(kGoneNote) + " | 2"}));
        EXPECT_EQ(list->positions().size(), 2u) << "the line stays in the list";
        navigation->dismissViewController(false);

        auto order = std::make_shared<Order>(ZDRData::copyOf(std::string_view("o-9")), std::string("Bestellung 100009"),
                                             std::vector<PositionPtr>{std::make_shared<ArticlePosition>(1, 1),
                                                                      std::make_shared<ArticlePosition>(kGoneArticleId, 3)},
                                             Date(1765540800), Order::kStateClosed, std::nullopt);
        auto orderScreen = openList(detail, order, "order");
        ASSERT_NE(orderScreen, nullptr);
        seen = rowsSeen(*orderScreen, 2, "gone-article-order-" + device + ".png");
        EXPECT_EQ(seen, (std::vector<std::string>{drill + " | 1", std::string(kGoneNote) + " | 3"}));
    }
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(GoneArticleRowsTest, OnThePhone) { showsTheGoneLineOnEveryScreen("phone"); }

TEST_F(GoneArticleRowsTest, OnTheTablet) {
    DeviceProfile::setCurrent(DeviceProfile::tablet());
    UIScreen::mainScreen()->reset();
    showsTheGoneLineOnEveryScreen("tablet");
}

}  // namespace
