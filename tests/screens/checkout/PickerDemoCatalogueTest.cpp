// The quantity picker over the synced demo catalogue with the application delegate: an article of the
// catalogue added by a tap (its picture flying to the basket tab's end point), then its quantity chosen on the
// wheel and applied, the basket holding it; pictures of the phone overlay and the tablet popover
// ("picker-phone.png", "picker-tablet.png" in the build's pictures/screens folder).
#include "model/Basket.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIPopoverController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ReadablePicture.h"
#include "screens/checkout/ZDRSinglePickerRollControllerIpad.h"
#include "screens/common/AnimationHandler.h"

using namespace platform;
using Outcome = ZDRSinglePickerRollController::Outcome;

namespace {

class PickerDemoCatalogueTest : public screenstest::DemoCatalogueFixture {
protected:
    std::shared_ptr<ZDRSinglePickerRollController> picker() {
        return std::dynamic_pointer_cast<ZDRSinglePickerRollController>(ZDRSinglePicker::singlePicker());
    }
    // The flights in the window.
    std::vector<std::shared_ptr<UIView>> flights() {
        std::vector<std::shared_ptr<UIView>> out;
        for (auto& v : delegate->window()->subviews())
            if (!CALayerAnimations::keys(*v->layer()).empty()) out.push_back(v);
        return out;
    }
};

TEST_F(PickerDemoCatalogueTest, AnArticleIsAddedFliesToTheBasketTabAndItsQuantityIsChosen) {
    screenstest::useFontMetrics();
    launchSynced();
    auto article = firstArticle();
    ASSERT_NE(article, nullptr);
    auto basket = delegate->basket();
    ASSERT_NE(basket, nullptr);
    auto object = std::make_shared<ZDRPickerArticleObject>(article);
    PositionPtr position = article->positionWithNumber(article->quantityStep());
    auto single = picker();
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->className(), "ZDRSinglePickerRollControllerIPhone");
    EXPECT_NE(delegate->animationHandler(), nullptr);
    // As a screen hands its own: the picture flies with the application's shared handler.
    single->setServices(delegate->screenServices());

    // A tap in the catalogue list: one step goes into the basket and the article's picture flies.
    auto icon = std::make_shared<UIImageView>(UIImage::imageNamed("shop.png"));
    icon->setFrame(CGRectMake(20, 200, 40, 40));
    single->setSaveList(basket);
    single->setSaveSamePosition(false);
    single->setAnimationView(icon);
    single->createDataSourceWithObject(object, position, false);
    single->addQtyForContext(kPickerContextCatalogueCell);
    EXPECT_EQ(single->lastOutcome(), Outcome::QuickAdded);
    EXPECT_EQ(basket->quantityForIdent(position->ident()), article->quantityStep());
    auto flying = flights();
    ASSERT_EQ(flying.size(), 1u);
    auto flight = CALayerAnimations::forKey(*flying.front()->layer(), "moveTheImage");
    ASSERT_NE(flight, nullptr);
    // Where the flight ends: the basket tab's end point the delegate keeps.
    auto group = std::dynamic_pointer_cast<CAAnimationGroup>(flight);
    ASSERT_NE(group, nullptr);
    CAAnimation::State end{};
    group->applyAt(group->duration(), end);
    EXPECT_NEAR(end.position.x, delegate->basketAnimationEndPoint().x, 0.01);
    EXPECT_NEAR(end.position.y, delegate->basketAnimationEndPoint().y, 0.01);
    EXPECT_DOUBLE_EQ(delegate->basketAnimationEndPoint().x, 200);
    EXPECT_TRUE(RunLoop::runUntil([&] { return flights().empty(); }, std::chrono::seconds(5)));

    // The basket screen's quantity button: the wheel opens at what the basket holds, 3 steps are applied.
    single->setSaveList(basket);
    single->setSaveSamePosition(true);
    single->createDataSourceWithObject(object, position, false);
    single->addQtyForContext(kPickerContextBasket);
    ASSERT_TRUE(single->isShown());
    single->viewDidAppear(false);
    EXPECT_EQ(single->value(), int32_t(article->quantityStep()));
    EXPECT_EQ(single->titleLabel()->text(), article->name());
    single->selectRow(single->datasource()->rowForQuantity(3 * article->quantityStep()), false);
    savePicture("picker-phone.png");
    screenstest::expectReadable(*delegate->window(), "picker-phone.png");
    single->saveObject();
    EXPECT_EQ(single->lastOutcome(), Outcome::Saved);
    EXPECT_EQ(basket->quantityForIdent(position->ident()), 3 * article->quantityStep());
    EXPECT_FALSE(single->isShown());

    // The delegate's shared handler goes with a memory warning and comes back on use.
    auto shared = delegate->animationHandler();
    delegate->didReceiveMemoryWarning();
    EXPECT_NE(delegate->animationHandler(), shared);
}

TEST_F(PickerDemoCatalogueTest, TheTabletShowsThePickerInAPopover) {
    screenstest::useFontMetrics();
    DeviceProfile::setCurrent(DeviceProfile::tablet());
    UIScreen::mainScreen()->reset();
    launchSynced();
    auto article = firstArticle();
    ASSERT_NE(article, nullptr);
    auto single = picker();
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->className(), "ZDRSinglePickerRollControllerIpad");
    auto window = delegate->window();
    auto near = std::make_shared<UIView>(CGRectMake(500, 300, 44, 44));
    near->setBackgroundColor(UIColor::orangeColor());
    window->addSubview(near);

    auto position = article->positionWithNumber(article->quantityStep());
    // The basket's quantity button on the tablet: the popover points at the button.
    auto open = [&](bool same) {
        single->setSaveList(delegate->basket());
        single->setSaveSamePosition(same);
        single->createDataSourceWithObject(std::make_shared<ZDRPickerArticleObject>(article), position, false);
        single->setPresentingView(window);
        single->setNearView(near);
        single->addQtyForContext(kPickerContextBasket);
    };
    open(false);
    ASSERT_TRUE(single->isShown());
    auto popover = std::dynamic_pointer_cast<ZDRSinglePickerRollControllerIpad>(single)->ownPopoverController();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverContentSize().width, 320);
    EXPECT_EQ(popover->popoverContentSize().height, single->pickerHeight());
    // The popover comes in animated; the picker has appeared once it is in.
    EXPECT_TRUE(RunLoop::runUntil([&] { return single->appearanceState() == UIAppearanceState::Appeared; }, std::chrono::seconds(10)));
    EXPECT_EQ(single->okButtonText(), "Hinzufügen");  // in the demo shop's German
    single->selectRow(1, false);
    savePicture("picker-tablet.png");
    screenstest::expectReadable(*delegate->window(), "picker-tablet.png");
    single->saveObject();
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(delegate->basket()->quantityForIdent(position->ident()), 2 * article->quantityStep());

    // A touch outside closes the popover: nothing is saved and the use's settings are not left behind.
    open(true);
    ASSERT_TRUE(popover->isPopoverVisible());
    EXPECT_TRUE(popover->touchOutside({10, 900}));
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(single->saveSamePosition());
    EXPECT_EQ(single->saveList(), nullptr);
    EXPECT_EQ(delegate->basket()->quantityForIdent(position->ident()), 2 * article->quantityStep());
    near->removeFromSuperview();
}

}  // namespace
