// The fulfilment step over the synced demo catalogue, in date order and in article order; the pictures go to
// <build>/pictures/screens/ and are looked at; a line whose article a sync took out of the catalogue; and rows whose
// long texts read whole.
#include <algorithm>
#include "model/ArticlePosition.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ReadablePicture.h"
#include "screens/checkout/CheckoutTestSupport.h"
#include "screens/checkout/CheckoutFullfillmentViewController.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "screens/checkout/CustomCheckoutProcessor.h"
#include "screens/checkout/CustomFullfillmentArticlePositionCell.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UIScreen.h"
#include "screens/common/ListCellAggregate.h"

namespace {

class CheckoutFullfillmentPictureTest : public screenstest::DemoCatalogueFixture {
protected:
    void SetUp() override {
        DemoCatalogueFixture::SetUp();
        screenstest::useFontMetrics();
    }
    // The step made by name over a processor's model holding these entries, over the whole window.
    std::shared_ptr<CheckoutFullfillmentViewController> showStep(std::vector<std::shared_ptr<CheckoutFullfillment>> entries) {
        processor = std::make_shared<CustomCheckoutProcessor>();
        processor->checkoutModel()->setFullfillments(std::move(entries));
        auto screen = std::static_pointer_cast<CheckoutFullfillmentViewController>(
            platform::ClassRegistry::shared().createOverridden("CheckoutFullfillmentViewController"));
        if (!screen) return nullptr;
        screen->initWithModel(processor->checkoutModel(), processor);
        navigation = platform::UINavigationController::withRoot(screen);
        showOverWindow(navigation);
        return screen;
    }
    std::shared_ptr<CustomCheckoutProcessor> processor;
    std::shared_ptr<platform::UINavigationController> navigation;
};

std::shared_ptr<CheckoutFullfillment> demoEntry(uint8_t line, uint32_t article, uint32_t number, double date) {
    auto position = std::make_shared<ArticlePosition>(ZDRIdentByteArray::make(&line, 1), article, number);
    return std::make_shared<CheckoutFullfillment>(position, platform::Date(date));
}

TEST_F(CheckoutFullfillmentPictureTest, BothOrdersOnThePhone) {
    launchSynced();
    const double day = 1772323200;  // 2026-03-01
    // A drill (one now, two a week later), screwdrivers and cups.
    auto screen = showStep({demoEntry(1, 1, 1, day), demoEntry(2, 7, 3, day), demoEntry(3, 21, 2, day),
                            demoEntry(1, 1, 2, day + 7 * 86400)});
    ASSERT_TRUE(screen);
    auto window = delegate->window();
    auto& table = *screen->tableView();
    ASSERT_TRUE(screenstest::rowsInSightDrawn(table));
    savePicture("fulfilment-phone-by-date.png");
    screenstest::expectReadable(*window, "fulfilment-phone-by-date.png");
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(0), 3);
    auto row = std::dynamic_pointer_cast<CustomFullfillmentArticlePositionCell>(
        table.cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(2, 0)));
    ASSERT_TRUE(row);  // the customer's drawn row takes the plain one's place
    EXPECT_EQ(row->zebraIndex(), 2u);
    EXPECT_FALSE(row->isSortedByArticleId());

    screen->switchSortOrder();
    ASSERT_TRUE(screenstest::rowsInSightDrawn(table));
    savePicture("fulfilment-phone-by-article.png");
    screenstest::expectReadable(*window, "fulfilment-phone-by-article.png");
    ASSERT_EQ(table.numberOfSections(), 3);
    row = std::dynamic_pointer_cast<CustomFullfillmentArticlePositionCell>(
        table.cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(0, 1)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->zebraIndex(), 1u);
    EXPECT_TRUE(row->isSortedByArticleId());
    navigation->view()->removeFromSuperview();
}

// The step on the phone and on the tablet.
class CheckoutFullfillmentOnDeviceTest : public CheckoutFullfillmentPictureTest,
                                         public ::testing::WithParamInterface<const char*> {
protected:
    // The test's device, taken before the window is made; answers its name.
    std::string useDevice() {
        const std::string device = GetParam();
        if (device == "tablet") {
            platform::DeviceProfile::setCurrent(platform::DeviceProfile::tablet());
            platform::UIScreen::mainScreen()->reset();
        }
        return device;
    }
};

// A line of the shop's reply whose article the catalogue no longer holds (as after a sync that took it out): its
// row says so and still shows the quantity the shop delivers, in both orders, on the phone and the tablet.
TEST_P(CheckoutFullfillmentOnDeviceTest, TheGoneLineShowsItsQuantityAndSaysSo) {
    const std::string device = useDevice();
    launchSynced();
    const char* const note = "Artikel nicht mehr im Sortiment";
    const double day = 1772323200;  // 2026-03-01
    // Not in the demo catalogue: its load fails as that of an article a sync removed.
    auto screen = showStep({demoEntry(1, 1, 2, day), demoEntry(2, 990001, 4, day)});
    ASSERT_TRUE(screen);
    auto window = delegate->window();
    auto& table = *screen->tableView();
    for (const char* order : {"by-date", "by-article"}) {
        SCOPED_TRACE(order);
        if (std::string(order) == "by-article") screen->switchSortOrder();
        ASSERT_TRUE(screenstest::rowsInSightDrawn(table, 2));
        const std::string picture = "fulfilment-gone-" + device + "-" + order + ".png";
        savePicture(picture);
        screenstest::expectReadable(*window, picture);
        std::vector<std::string> labels;
        for (const auto& cell : table.visibleCells()) labels.push_back(cell->accessibilityLabel());
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0], "Akkubohrer 18 V");
        EXPECT_EQ(labels[1], note);
        // What the gone row draws: the note and the line's quantity.
        auto gone = std::dynamic_pointer_cast<CustomFullfillmentArticlePositionCell>(table.visibleCells()[1]);
        ASSERT_TRUE(gone);
        platform::RecordingContext recording;
        gone->drawBackground(recording, gone->bounds(), 1, false);
        std::vector<std::string> texts;
        for (const auto& op : recording.ops())
            if (op.name == "drawText") texts.push_back(op.text);
        EXPECT_EQ(texts, (std::vector<std::string>{"4", note}));
    }
    navigation->view()->removeFromSuperview();
}

// The rows' long texts read whole on the phone and the tablet: the drill's, the impact driver's and the screwdriver
// set's names, descriptions and suppliers are drawn uncut, each whole on its line or over two lines broken between
// words, at no less than 11 points.
TEST_P(CheckoutFullfillmentOnDeviceTest, NameDescriptionAndSupplierReadWhole) {
    const std::string device = useDevice();
    launchSynced();
    const double day = 1772323200;  // 2026-03-01
    auto screen = showStep({demoEntry(1, 1, 1, day), demoEntry(2, 2, 1, day), demoEntry(3, 7, 3, day)});
    ASSERT_TRUE(screen);
    auto& table = *screen->tableView();
    ASSERT_TRUE(screenstest::rowsInSightDrawn(table, 3));
    const std::string picture = "fulfilment-long-texts-" + device + ".png";
    savePicture(picture);
    screenstest::expectReadable(*delegate->window(), picture);
    ASSERT_EQ(table.visibleCells().size(), 3u);
    for (const auto& cell : table.visibleCells()) {
        auto row = std::dynamic_pointer_cast<CustomFullfillmentArticlePositionCell>(cell);
        ASSERT_TRUE(row);
        auto article = listcell::article(*row->aggregate());
        ASSERT_TRUE(article);
        SCOPED_TRACE(article->name());
        platform::RecordingContext recording;
        row->drawBackground(recording, row->bounds(), 0, false);
        std::vector<std::string> texts;
        bool placeholder = false;
        for (const auto& op : recording.ops()) {
            if (op.name == "drawImage")
                placeholder = placeholder ||
                              (op.image && op.image->size() == platform::UIImage::imageNamed("no_image.png")->size());
            if (op.name == "drawText") {
                EXPECT_EQ(op.text.find("\u2026"), std::string::npos) << "cut: " << op.text;
                EXPECT_GE(op.font->pointSize(), 11) << op.text;
                texts.push_back(op.text);
            }
        }
        // The screwdriver set has no picture: its panel shows the placeholder, as in the other article rows.
        EXPECT_EQ(placeholder, !article->iconId()) << "placeholder";
        auto drawnWhole = [&](const std::string& text) {
            for (size_t i = 0; i < texts.size(); ++i)
                if (texts[i] == text || (i + 1 < texts.size() && texts[i] + " " + texts[i + 1] == text)) return true;
            return false;
        };
        for (const std::string& text : {article->name(), article->description(), article->supplier()})
            EXPECT_TRUE(drawnWhole(text)) << text;
    }
    navigation->view()->removeFromSuperview();
}

// The rows' prices are the basket's: the wood screws, sold in tens at a scale price, show what a screw costs at one
// step (4,49 from 10, never the base price 4,99 no quantity pays) with the steps the shop bills them by, and a
// user whose prices are hidden sees none.
TEST_P(CheckoutFullfillmentOnDeviceTest, PricesAreShownAsTheBasketShowsThem) {
    const std::string device = useDevice();
    launchSynced();
    const double day = 1772323200;  // 2026-03-01
    // The step as the checkout makes it, with the application's services.
    processor = std::make_shared<CustomCheckoutProcessor>();
    processor->setServices(delegate->screenServices().withClasses(platform::ClassRegistry::shared()));
    processor->checkoutModel()->setFullfillments({demoEntry(1, 1, 1, day), demoEntry(2, 9, 20, day)});
    auto screen = std::dynamic_pointer_cast<CheckoutFullfillmentViewController>(
        processor->viewControllerForState(CheckoutProcessor::kStateFullfillment));
    ASSERT_TRUE(screen);
    navigation = platform::UINavigationController::withRoot(screen);
    showOverWindow(navigation);
    auto& table = *screen->tableView();
    ASSERT_TRUE(screenstest::rowsInSightDrawn(table, 2));
    savePicture("fulfilment-scale-" + device + ".png");
    auto drawnTexts = [&](size_t row) {
        auto cell = std::dynamic_pointer_cast<CustomFullfillmentArticlePositionCell>(table.visibleCells().at(row));
        std::vector<std::string> texts;
        if (!cell) return texts;
        platform::RecordingContext recording;
        cell->drawBackground(recording, cell->bounds(), uint32_t(row), false);
        for (const auto& op : recording.ops())
            if (op.name == "drawText") texts.push_back(op.text);
        return texts;
    };
    auto holds = [](const std::vector<std::string>& texts, const std::string& part) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
    };
    ASSERT_EQ(table.visibleCells().size(), 2u);
    EXPECT_TRUE(holds(drawnTexts(0), "Euro 89,99"));
    const auto screws = drawnTexts(1);
    EXPECT_TRUE(holds(screws, "Euro 4,49")) << ::testing::PrintToString(screws);
    EXPECT_FALSE(holds(screws, "4,99")) << ::testing::PrintToString(screws);
    EXPECT_TRUE(holds(screws, "+10 4,49")) << ::testing::PrintToString(screws);

    // A shop that lets its users hide prices, and a user who hides them.
    {
        checkouttest::UsersMayHidePrices hiding;
        delegate->lUser()->setPriceHidden(true);
        for (size_t row : {0u, 1u}) EXPECT_FALSE(holds(drawnTexts(row), "Euro")) << ::testing::PrintToString(drawnTexts(row));
        delegate->lUser()->setPriceHidden(false);
    }
    navigation->view()->removeFromSuperview();
}

INSTANTIATE_TEST_SUITE_P(Devices, CheckoutFullfillmentOnDeviceTest, ::testing::Values("phone", "tablet"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
