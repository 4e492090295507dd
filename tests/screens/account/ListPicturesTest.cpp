// Pictures of the basket, the list detail in its modes and the list wheel over the synced demo catalogue, on the
// phone and on the tablet ("basket-<device>.png", "list-detail-<mode>-<device>.png", "list-wheel-<device>.png" in
// the build's pictures/screens folder), each checked for text drawn in the colour of its ground and for text cut
// or clipped. They are measured with the fonts' own metrics, as the application draws them: the fixed test metric
// gives digits and capitals other widths than the fonts, so labels sized by the screens' own numbers showed their
// texts cut ("Euro 89,9") in pictures only.
#include "model/AggregatePosition.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/Order.h"
#include "model/ShoppingList.h"
#include "model/UserLists.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "screens/ReadablePicture.h"
#include "screens/account/AccountScreensFixture.h"
#include "screens/checkout/BasketViewControllerIPad.h"
#include "screens/common/AccountListDetailController.h"
#include "screens/common/PositionListObject.h"
#include "toolkit/ScreenLook.h"
#include "toolkit/TableModelTableViewController.h"

using namespace platform;

namespace {

struct Device {
    const char* name;
    bool tablet;
};
void PrintTo(const Device& d, std::ostream* out) { *out << d.name; }

class ListPicturesTest : public screenstest::AccountScreensFixture, public ::testing::WithParamInterface<Device> {
protected:
    void SetUp() override {
        AccountScreensFixture::SetUp();
        screenstest::useFontMetrics();
        if (GetParam().tablet) {
            DeviceProfile::setCurrent(DeviceProfile::tablet());
            UIScreen::mainScreen()->reset();
        }
    }
    // Shows the screen in a navigation controller over the application's topmost screen, its rows drawn whole.
    ::testing::AssertionResult show(const std::shared_ptr<TableModelTableViewController>& screen) {
        auto navigation = UINavigationController::withRoot(screen);
        navigation->navigationBar()->setTintColor(ScreenLook::color("navigationBarTint"));
        presentOnTop(navigation);
        return screenstest::rowsDrawn(*screen);
    }
    std::string name(const std::string& what) { return what + "-" + GetParam().name + ".png"; }
    void picture(const std::string& what) {
        savePicture(name(what));
        auto image = UIImage::imageWithContentsOfFile(screenstest::pictureDir() + "/" + name(what));
        ASSERT_NE(image, nullptr) << what;
        screenstest::expectReadable(*delegate->window(), name(what));
    }
};

TEST_P(ListPicturesTest, TheBasketTheListDetailInItsModesAndTheWheel) {
    launchSynced();
    auto basket = delegate->basket();
    basket->emptyList();
    for (auto [id, quantity] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 2}, {6, 1}, {11, 3}})
        basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(id, quantity));
    std::shared_ptr<BasketViewController> basketScreen =
        GetParam().tablet ? makeScreen<BasketViewControllerIPad>() : makeScreen<BasketViewController>();
    basketScreen->initWithNavigatorURL("shopclient://basket/detail", {});
    ASSERT_TRUE(show(basketScreen));
    picture("basket");
    basketScreen->dismissViewController(false);
    RunLoop::main()->runPending();

    auto list = std::make_shared<ShoppingList>(std::string("Garden weekend"));
    for (auto [id, quantity] : std::vector<std::pair<uint32_t, uint32_t>>{{11, 1}, {12, 2}, {14, 3}, {15, 1}})
        list->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(id, quantity));
    delegate->userLists()->storeShoppingList(list);
    auto screen = makeScreen<AccountListDetailController>();
    ASSERT_TRUE(screen->initWithNavigatorSelector("initWithMode:query:", {"list"}, {{"list", PositionListObject::value(list)}}));
    ASSERT_TRUE(show(screen));
    picture("list-detail-default");
    screen->setInteractionModeModify();
    screen->listDelegate()->toggleSelection(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));
    ASSERT_TRUE(screenstest::rowsDrawn(*screen));
    picture("list-detail-modify");
    screen->cancel();
    screen->actionMenuButtonTapped(AccountListDetailController::kExtendList);
    EXPECT_TRUE(RunLoop::runUntil([&] { return screen->overlayState() == 2; }));
    picture("list-wheel");
    screen->dismissSaveListPicker();

    // A past order: read-only, its date as title.
    list->setReadOnly(true);
    auto order = makeScreen<AccountListDetailController>();
    ASSERT_TRUE(order->initWithNavigatorSelector("initWithMode:query:", {"list"}, {{"list", PositionListObject::value(list)}}));
    screen->navigationController()->pushViewController(order, false);
    ASSERT_TRUE(screenstest::rowsDrawn(*order));
    EXPECT_EQ(order->interactionMode(), 4);
    picture("list-detail-readonly");
    order->setInteractionModeModify();
    ASSERT_TRUE(screenstest::rowsDrawn(*order));
    EXPECT_EQ(order->interactionMode(), 5);
    picture("list-detail-readonly-modify");
    EXPECT_EQ(screen->listNoteLabel(), nullptr);  // a list's rows carry its own prices: no note

    // A placed order keeps no prices: its rows show today's, and the note below them says so.
    std::vector<PositionPtr> lines{std::make_shared<ArticlePosition>(1, 2), std::make_shared<ArticlePosition>(6, 1)};
    auto placed = std::make_shared<Order>(ZDRData::copyOf(std::string_view("o-7")), std::string("Order 100007"), lines,
                                          Date(1765022400), Order::kStateClosed, std::nullopt);
    auto orderScreen = makeScreen<AccountListDetailController>();
    ASSERT_TRUE(orderScreen->initWithNavigatorSelector("initWithMode:query:", {"order"},
                                                       {{"list", PositionListObject::value(placed)}}));
    screen->navigationController()->pushViewController(orderScreen, false);
    ASSERT_TRUE(screenstest::rowsDrawn(*orderScreen));
    auto note = orderScreen->listNoteLabel();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "Die Preise sind die heutigen Katalogpreise, nicht die dieser Bestellung.");
    EXPECT_EQ(orderScreen->tableView()->tableFooterView(), note);
    EXPECT_FALSE(note->isHidden());
    picture("order-detail");
}

INSTANTIATE_TEST_SUITE_P(Devices, ListPicturesTest, ::testing::Values(Device{"phone", false}, Device{"tablet", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
