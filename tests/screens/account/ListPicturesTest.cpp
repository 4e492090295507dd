// Pictures of the basket, the list detail in its modes and the list wheel over the synced demo catalogue, on the
// phone and on the tablet ("basket-<device>.png", "list-detail-<mode>-<device>.png", "list-wheel-<device>.png" in
// the build's pictures/screens folder), each checked for text drawn in the colour of its ground and for text cut
// or clipped. They are measured with the fonts' own metrics, as the application draws them: the fixed test metric
// gives digits and capitals other widths than the fonts, so labels sized by the screens' own numbers showed their
// texts cut ("Euro 89,9") in pictures only.
#include <sstream>
#include "model/AggregatePosition.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/ShoppingList.h"
#include "model/UserLists.h"
#include "platform/ui/Driver.h"
#include "platform/ui/FitCheck.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "screens/account/AccountScreensFixture.h"
#include "screens/checkout/BasketViewControllerIPad.h"
#include "screens/common/AccountListDetailController.h"
#include "screens/common/PositionListObject.h"
#include "toolkit/ScreenLook.h"
#include "toolkit/TableModelViewController.h"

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
        TextMeasurer::setCurrent(TextMeasurer::pango());
        if (GetParam().tablet) {
            DeviceProfile::setCurrent(DeviceProfile::tablet());
            UIScreen::mainScreen()->reset();
        }
    }
    // Shows the screen in a navigation controller over the application's topmost screen.
    void show(const std::shared_ptr<UIViewController>& screen) {
        auto navigation = UINavigationController::withRoot(screen);
        navigation->navigationBar()->setTintColor(ScreenLook::color("navigationBarTint"));
        presentOnTop(navigation);
        // The rows' records arrive on the main loop, then the rows draw.
        auto list = std::dynamic_pointer_cast<TableModelViewController>(screen);
        RunLoop::runUntil([&] {
            for (const auto& element : list->fetchedResultsController()->objects())
                if (auto row = std::dynamic_pointer_cast<AggregatePosition>(element); row && (!row->article() || !row->price()))
                    return false;
            return true;
        }, std::chrono::seconds(3));
        RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(300));
    }
    std::string name(const std::string& what) { return what + "-" + GetParam().name + ".png"; }
    void picture(const std::string& what) {
        savePicture(name(what));
        auto image = UIImage::imageWithContentsOfFile(screenstest::pictureDir() + "/" + name(what));
        ASSERT_NE(image, nullptr) << what;
        for (const auto& cut : unfittedTexts(*delegate->window())) ADD_FAILURE() << name(what) << ": " << cut;
        std::istringstream script("expect legible\n");
        std::ostringstream out, err;
        Driver driver(out, err);
        EXPECT_EQ(driver.run(script, name(what)), 0) << err.str() << out.str();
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
    show(basketScreen);
    picture("basket");
    basketScreen->dismissViewController(false);
    RunLoop::main()->runPending();

    auto list = std::make_shared<ShoppingList>(std::string("Garden weekend"));
    for (auto [id, quantity] : std::vector<std::pair<uint32_t, uint32_t>>{{11, 1}, {12, 2}, {14, 3}, {15, 1}})
        list->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(id, quantity));
    delegate->userLists()->storeShoppingList(list);
    auto screen = makeScreen<AccountListDetailController>();
    ASSERT_TRUE(screen->initWithNavigatorSelector("initWithMode:query:", {"list"}, {{"list", PositionListObject::value(list)}}));
    show(screen);
    picture("list-detail-default");
    screen->setInteractionModeModify();
    screen->listDelegate()->toggleSelection(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));
    RunLoop::main()->runPending();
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
    RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(400));
    EXPECT_EQ(order->interactionMode(), 4);
    picture("list-detail-readonly");
    order->setInteractionModeModify();
    RunLoop::main()->runPending();
    EXPECT_EQ(order->interactionMode(), 5);
    picture("list-detail-readonly-modify");
}

INSTANTIATE_TEST_SUITE_P(Devices, ListPicturesTest, ::testing::Values(Device{"phone", false}, Device{"tablet", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
