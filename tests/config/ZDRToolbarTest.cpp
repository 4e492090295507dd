#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include "ConfigTestSupport.h"
#include "config/ViewHost.h"
#include "config/ZDRShopConfig.h"
#include "config/ZDRToolbar.h"
#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "support/LogCapture.h"

using namespace config;
using platform::UIButton;

namespace {

class ToolbarViewHost : public ConfigHost, public ViewHost {
public:
    std::optional<std::string> name;
    std::shared_ptr<const ZDRShopConfig> config;
    bool pendingOrder = false;
    std::optional<std::string> localUserShopConfig() override { return name; }
    std::shared_ptr<ZDRApplicationConfig> applicationConfig() override { return nullptr; }
    std::string syncMessageFromError(const platform::Error*) override { return {}; }
    std::shared_ptr<const ZDRShopConfig> shopConfig() override { return config; }
    bool hasPendingOrder() override { return pendingOrder; }
};

// The configured toolbar's basket button, whose pictures carry the basket's total, in a bundle of the test's own
// pictures and configuration.
class ZDRToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::DeviceProfile::setCurrent(platform::DeviceProfile::tablet());
        platform::UIScreen::mainScreen()->reset();
        platform::Bundle::setMainBundlePath(dir.path().string());
        ViewHost::setCurrent(host);
    }
    void TearDown() override {
        ViewHost::setCurrent({});
        platform::Bundle::setMainBundlePath("");
        platform::DeviceProfile::resetCurrent();
        platform::UIScreen::mainScreen()->reset();
    }
    void configure(const std::string& entries) {
        dir.write("bar.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<shop><body>
  <string name="toolbar" value="shop,basket"/>
  <boolean name="useColoredIcons" value="true"/>
  <color name="navBarTextColor" red="255" green="255" blue="255"/>
  <font name="largeFontBold" type="boldSystemFont" size="14"/>
  )" + entries + R"(
</body></shop>
)");
        host->name = "bar";
        auto located = [this](const std::string& f) { return dir.locate(f); };
        host->config = std::make_shared<ZDRShopConfig>(host, located);
        ASSERT_FALSE(host->config->lastError());
    }
    void writeImage(const std::string& name, int width, int height) {
        platform::Bitmap bitmap;
        bitmap.width = width;
        bitmap.height = height;
        bitmap.pixels.assign(size_t(width * height), 0xFF3366AAu);
        ASSERT_TRUE(platform::UIImage::imageWithBitmap(bitmap)->writePNG((dir.path() / name).string()));
    }
    static std::shared_ptr<UIButton> basketOf(const ZDRToolbar& toolbar) {
        long tag = toolbar.buttonNameToButtonTag().at("basket");
        return std::dynamic_pointer_cast<UIButton>(toolbar.items()[static_cast<size_t>(tag)]->customView());
    }
    static double textWidth(const std::string& text) {
        return platform::sizeWithFont(text, platform::UIFont::boldSystemFontOfSize(14)).width;
    }

    configtest::FixtureDir dir;
    std::shared_ptr<ToolbarViewHost> host = std::make_shared<ToolbarViewHost>();
    std::optional<platform::ScopedFixedTextMetric> metric{std::in_place};
};

// The total is drawn right of the icon's first 30 points: a total longer than the rest of the picture widens the
// picture, so that "1.234,56" is not shown as "1.23".
TEST_F(ZDRToolbarTest, ATotalWiderThanTheBasketsPictureWidensIt) {
    writeImage("basket.png", 80, 30);
    configure("");
    auto toolbar = ZDRToolbar::make(platform::CGRectMake(0, 0, 768, 44), "toolbar");
    struct Case {
        const char* total;
        bool fitsInThePicture;
    } cases[] = {{"0.-", true}, {"12.50", true}, {"1.234,56 EUR", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        toolbar->updateBasketTotal(c.total);
        auto basket = basketOf(*toolbar);
        ASSERT_TRUE(basket);
        auto picture = basket->imageForState(platform::UIControlStateNormal);
        ASSERT_TRUE(picture);
        const double text = textWidth(c.total);
        ASSERT_EQ(30 + text <= 80, c.fitsInThePicture) << "the case no longer tells what it is for";
        const double textX = std::max((80 - text + 30) / 2, 30.0);
        EXPECT_GE(picture->size().width, textX + text);
        // The canvas is whole points: the picture's width, or the text's right end rounded up.
        EXPECT_EQ(picture->size().width, std::ceil(std::max(80.0, textX + text)));
        EXPECT_EQ(picture->size().height, 30);
        EXPECT_EQ(basket->frame().size.width, picture->size().width);
    }
    // The picture is measured and drawn by the fonts themselves, as on the screen.
    metric.reset();
    toolbar->updateBasketTotal(cases[2].total);
    auto window = std::make_shared<platform::UIWindow>(platform::CGRectMake(0, 0, 320, 44));
    window->setBackgroundColor(platform::UIColor::colorWithRed(0.3, 0.3, 0.35, 1));
    toolbar->setFrame(platform::CGRectMake(0, 0, 320, 44));
    window->addSubview(toolbar);
    platform::UIView::runUpdatePass();
    auto picture = window->snapshotImage(2);
    ASSERT_TRUE(picture);
    std::string pictures = std::string(SHOPCLIENT_BINARY_DIR) + "/pictures/config";
    std::filesystem::create_directories(pictures);
    EXPECT_TRUE(picture->writePNG(pictures + "/toolbar-long-total.png"));
}

// While an order is edited the basket asks for its own picture; a bundle without it shows the basket's picture
// (named once in the log) rather than the total alone. A pressed or selected state whose picture the bundle lacks
// shows the normal picture, also when the button carries the total.
TEST_F(ZDRToolbarTest, TheBasketKeepsItsPictureWhereTheBundleLacksAVariant) {
    writeImage("basket.png", 100, 30);
    writeImage("shop.png", 40, 30);
    writeImage("shop_on.png", 40, 30);
    configure(R"(<string name="toolbarIconStateHighlighted" value="_on"/>
  <string name="toolbarIconStateSelected" value="_on"/>)");
    testsupport::LogCapture log;
    auto toolbar = ZDRToolbar::make(platform::CGRectMake(0, 0, 768, 44), "toolbar");
    toolbar->updateBasketTotal("12.50");
    auto basket = basketOf(*toolbar);
    ASSERT_TRUE(basket);
    auto normal = basket->imageForState(platform::UIControlStateNormal);
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->size(), platform::CGSizeMake(100, 30));
    for (auto state : {platform::UIControlStateHighlighted, platform::UIControlStateSelected})
        EXPECT_EQ(basket->imageForState(state), normal) << "state " << state;

    host->pendingOrder = true;
    toolbar->updateBasketTotal("3.00");
    auto editing = basketOf(*toolbar);
    ASSERT_TRUE(editing);
    auto picture = editing->imageForState(platform::UIControlStateNormal);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), platform::CGSizeMake(100, 30));
    EXPECT_TRUE(log.contains("basket_EditableOrder.png"));

    // With its own picture in the bundle, the basket of the order being edited shows that one.
    writeImage("basket_EditableOrder.png", 110, 30);
    toolbar->updateBasketTotal("3.00");
    auto own = basketOf(*toolbar)->imageForState(platform::UIControlStateNormal);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->size(), platform::CGSizeMake(110, 30));
}

}  // namespace
