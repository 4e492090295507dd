// The quantity differences over the synced demo catalogue: a row shows its quantities at once and its article's
// name when the article, read off the main thread, arrives; a row set up again before that shows only the name of
// what it shows now; a row of an article the catalogue no longer holds says so ("quantity-difference-demo-*.png"
// in the build's pictures/screens folder, looked at).
#include <gtest/gtest.h>
#include "model/RArticle.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ReadablePicture.h"
#include "screens/checkout/CheckoutQuantityDifferenceTableViewCell.h"
#include "screens/checkout/CheckoutQuantityDifferenceViewController.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "screens/checkout/CustomCheckoutProcessor.h"

namespace {

std::shared_ptr<webservice::types_QuantityDifference> demoDifference(uint8_t articleId, int32_t ordered, int32_t willDeliver) {
    auto difference = std::make_shared<webservice::types_QuantityDifference>();
    difference->setArticleId(webservice::SoapData{articleId, 0, 0, 0});
    difference->setOrdered(ordered);
    difference->setWillDeliver(willDeliver);
    return difference;
}

class QuantityDifferenceArticleTest : public screenstest::DemoCatalogueFixture {
protected:
    void SetUp() override {
        DemoCatalogueFixture::SetUp();
        screenstest::useFontMetrics();
    }
    void TearDown() override {
        if (differenceNavigation) differenceNavigation->view()->removeFromSuperview();
        differenceNavigation.reset();
        DemoCatalogueFixture::TearDown();
    }
    // The step with the delegate's services over a model of these differences, shown in the delegate's window;
    // the main loop has not turned since its rows were made.
    std::shared_ptr<CheckoutQuantityDifferenceViewController> showDifferences(
        std::vector<std::shared_ptr<webservice::types_QuantityDifference>> differences) {
        differenceModel->setSummary(std::make_shared<webservice::types_Summary>());
        differenceModel->setQuantityDifferences(std::move(differences));
        auto screen = makeScreen<CheckoutQuantityDifferenceViewController>();
        screen->initWithModel(differenceModel, differenceProcessor);
        differenceNavigation = platform::UINavigationController::withRoot(screen);
        showOverWindow(differenceNavigation);
        delegate->window()->layoutIfNeeded();
        return screen;
    }
    std::shared_ptr<CheckoutQuantityDifferenceTableViewCell> differenceRow(CheckoutQuantityDifferenceViewController& screen, long row) {
        return std::dynamic_pointer_cast<CheckoutQuantityDifferenceTableViewCell>(
            screen.tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0)));
    }
    std::string demoArticleName(uint32_t id) {
        auto made = article(id);
        auto record = made ? made->article() : nullptr;
        return record ? record->name() : std::string();
    }

    std::shared_ptr<CustomCheckoutProcessor> differenceProcessor = std::make_shared<CustomCheckoutProcessor>();
    std::shared_ptr<CustomCheckoutModel> differenceModel = differenceProcessor->checkoutModel();
    std::shared_ptr<platform::UINavigationController> differenceNavigation;
};

TEST_F(QuantityDifferenceArticleTest, TheNameComesWithTheArticleAndTheQuantitiesAtOnce) {
    launchSynced();
    const std::string drill = demoArticleName(1), cups = demoArticleName(21);
    ASSERT_FALSE(drill.empty());
    ASSERT_FALSE(cups.empty());
    auto screen = showDifferences({demoDifference(1, 300, 120), demoDifference(21, 4, 0)});
    auto first = differenceRow(*screen, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->orderedLabel()->text(), "300");
    EXPECT_EQ(first->willDeliverLabel()->text(), "120");
    EXPECT_EQ(first->articleNameLabel()->text(), "");  // the article is on its way
    savePictureWithoutATurn("quantity-difference-demo-1-before.png");

    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return first->article() != nullptr; }, std::chrono::seconds(20)));
    EXPECT_EQ(first->articleNameLabel()->text(), drill);
    auto second = differenceRow(*screen, 1);
    ASSERT_TRUE(second);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return second->article() != nullptr; }, std::chrono::seconds(20)));
    EXPECT_EQ(second->articleNameLabel()->text(), cups);
    EXPECT_EQ(second->willDeliverLabel()->text(), "0");
    // Shown again, the rows name their articles again.
    screen->tableView()->reloadData();
    auto again = differenceRow(*screen, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->orderedLabel()->text(), "300");
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return again->articleNameLabel()->text() == drill; }, std::chrono::seconds(20)));
    auto secondAgain = differenceRow(*screen, 1);
    ASSERT_TRUE(secondAgain);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return secondAgain->articleNameLabel()->text() == cups; }, std::chrono::seconds(20)));
    ASSERT_TRUE(screenstest::rowsInSightDrawn(*screen->tableView(), 2));
    savePicture("quantity-difference-demo-2-after.png");
    for (const auto& cut : platform::unfittedTexts(*delegate->window())) ADD_FAILURE() << cut;
}

TEST_F(QuantityDifferenceArticleTest, ARowSetUpAgainBeforeItsArticleCameShowsOnlyTheNewArticle) {
    launchSynced();
    const std::string cups = demoArticleName(21);
    auto screen = showDifferences({demoDifference(1, 3, 1)});
    auto row = differenceRow(*screen, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->articleNameLabel()->text(), "");
    // The same cell now shows another difference, before the first article's answer was taken.
    CheckoutTableViewCellConfiguration configuration;
    configuration.target = platform::Value(std::static_pointer_cast<platform::Object>(demoDifference(21, 8, 2)));
    row->setupWithCellConfiguration(configuration, screen, platform::NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(row->orderedLabel()->text(), "8");
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return row->article() != nullptr; }, std::chrono::seconds(20)));
    // Both answers have been taken by now (they come in the order asked): the first one was dropped.
    platform::RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(row->articleNameLabel()->text(), cups);
}

// The shop cannot deliver an article a sync has taken out of the catalogue: the row says the article is gone
// above the quantities instead of leaving the name's line empty.
TEST_F(QuantityDifferenceArticleTest, ARowOfAnArticleNoLongerInTheCatalogueSaysSo) {
    launchSynced();
    const std::string drill = demoArticleName(1);
    auto gone = demoDifference(0, 5, 0);
    gone->setArticleId(webservice::SoapData{0x31, 0x1B, 0x0F, 0x00});  // 990001, not in the demo catalogue
    auto screen = showDifferences({demoDifference(1, 2, 1), gone});
    auto row = differenceRow(*screen, 1);
    ASSERT_TRUE(row);
    ASSERT_EQ(CheckoutQuantityDifferenceTableViewCell::articleIdOf(*gone), 990001u);
    EXPECT_TRUE(platform::RunLoop::runUntil([&] { return row->articleNameLabel()->text() == "Artikel nicht mehr im Sortiment"; },
                                            std::chrono::seconds(20)))
        << row->articleNameLabel()->text();
    EXPECT_EQ(row->orderedLabel()->text(), "5");
    EXPECT_EQ(row->willDeliverLabel()->text(), "0");
    auto first = differenceRow(*screen, 0);
    ASSERT_TRUE(first);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return first->articleNameLabel()->text() == drill; }, std::chrono::seconds(20)));
    ASSERT_TRUE(screenstest::rowsInSightDrawn(*screen->tableView(), 2));
    savePicture("quantity-difference-demo-3-gone.png");
    for (const auto& cut : platform::unfittedTexts(*delegate->window())) ADD_FAILURE() << cut;
}

}  // namespace
