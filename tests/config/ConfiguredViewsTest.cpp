#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <thread>
#include "ConfigTestSupport.h"
#include "config/ConfiguredDataObject.h"
#include "config/ObservingDispatcher.h"
#include "config/ViewHost.h"
#include "config/CustomPopoverBackgroundView.h"
#include "config/ZDRConfigurationContainer.h"
#include "config/ZDRConfigurationElement.h"
#include "config/ZDRConfiguredButton.h"
#include "config/ZDRConfiguredContainerView.h"
#include "config/ZDRConfiguredImageView.h"
#include "config/ZDRConfiguredLabel.h"
#include "config/ZDRConfiguredScroller.h"
#include "config/ZDRElementConfiguration.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Bundle.h"
#include "platform/DeviceProfile.h"
#include "platform/RunLoop.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/URLNavigator.h"
#include "platform/ui/UIWindow.h"
#include "support/LogCapture.h"

using namespace config;
using namespace platform;

namespace {

std::string pictureDir() {
    std::string dir = std::string(SHOPCLIENT_BINARY_DIR) + "/pictures/config";
    std::filesystem::create_directories(dir);
    return dir;
}

class ImageHolder : public Object, public ConfiguredImageHolder {
public:
    explicit ImageHolder(UIImagePtr image) : image_(std::move(image)) {}
    UIImagePtr configuredImage() const override { return image_; }

private:
    UIImagePtr image_;
};

// An article as the configured cells read it.
class FakeArticle : public Object, public ConfiguredDataObject {
public:
    explicit FakeArticle(std::string ident) : ident_(std::move(ident)) {}
    Value::Dictionary values;
    std::map<std::string, std::vector<std::string>> priceLines;
    int cartIconRefreshes = 0;

    Value valueForKey(std::string_view key) const override {
        auto found = values.find(key);
        if (found != values.end()) return found->second;
        return Object::valueForKey(key);
    }
    std::string configuredIdent() const override { return ident_; }
    std::optional<std::vector<std::string>> priceLinesWithKeyPath(const std::string& keyPath) override {
        auto found = priceLines.find(keyPath);
        if (found == priceLines.end()) return std::nullopt;
        return found->second;
    }
    void setNeedsCartIconRefresh() override { ++cartIconRefreshes; }
    int typeForPropertyKey(const std::string& key) const override { return key == "temperature" ? 3 : -1; }

private:
    std::string ident_;
};

class FakeViewHost : public ConfigHost, public ViewHost {
public:
    std::optional<std::string> name;
    std::shared_ptr<const ZDRShopConfig> config;
    std::optional<std::string> localUserShopConfig() override { return name; }
    std::shared_ptr<ZDRApplicationConfig> applicationConfig() override { return nullptr; }
    std::string syncMessageFromError(const Error*) override { return {}; }
    std::shared_ptr<const ZDRShopConfig> shopConfig() override { return config; }
};

// A cell that counts the dispatcher's requests to draw again.
class CountingCell : public ZDRConfiguredContainerView {
public:
    using ZDRConfiguredContainerView::ZDRConfiguredContainerView;
    void setNeedsRefresh() override {
        ++refreshes;
        ZDRConfiguredContainerView::setNeedsRefresh();
    }
    int refreshes = 0;
};

class ConfiguredViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceProfile::setCurrent(phoneProfile(false));
        UIScreen::mainScreen()->reset();
        Bundle::setMainBundlePath(configtest::demoBundleDir());
        ZDRLocalization::sharedLocalization().setBundle(Bundle::bundleWithPath(configtest::demoBundleDir()));
        installElementConfigurationConverter();
        ViewHost::setCurrent(host);
        ZDRConfiguredImageView::forgetPlaceholder();
        ZDRConfiguredButton::forgetImages();
        ZDRConfiguredPropertyFlags::forgetImages();
        host->name = "demoShop";
        std::string dir = configtest::demoBundleDir();
        host->config = std::make_shared<ZDRShopConfig>(host, [dir](const std::string& file) -> std::optional<std::string> {
            auto path = std::filesystem::path(dir) / file;
            if (!std::filesystem::exists(path)) return std::nullopt;
            return path.string();
        });
        ASSERT_FALSE(host->config->lastError());
    }
    void TearDown() override {
        RunLoop::main()->runPending();
        ViewHost::setCurrent({});
        ZDRShopConfig::setCellConfigurationConverter({});
        Bundle::setMainBundlePath("");
        DeviceProfile::resetCurrent();
        UIScreen::mainScreen()->reset();
    }

    static std::shared_ptr<FakeArticle> hammer() {
        auto a = std::make_shared<FakeArticle>("article 1");
        a->values["name"] = "Claw hammer, hardened steel head";
        a->values["stock"] = Value::Dictionary{{"deliveryState", "Ready in 2 days"}, {"deliveryStateId", 2}};
        a->values["price"] = Value::Dictionary{{"rebatePrice", "24.90"}, {"salesPrice", "19.90"}};
        a->priceLines["price.rebatePrice"] = {"24.90 EUR"};
        a->priceLines["price.salesPrice"] = {"19.90 EUR"};
        a->values["icon"] = Value(std::make_shared<ImageHolder>(UIImage::imageNamed("shop.png")));
        a->values["properties"] = Value::Dictionary{{"temperature", 30}};
        a->values["basketIcon"] = "basket.png";
        a->values["basketQuantity"] = 3;
        a->values["rebate"] = 20;
        return a;
    }

    // A container view showing the object in the named cell configuration of the demo catalog.
    std::shared_ptr<ZDRConfiguredContainerView> cellFor(const std::shared_ptr<FakeArticle>& object,
                                                        const std::string& cell, CGRect frame) {
        auto view = std::make_shared<ZDRConfiguredContainerView>(frame);
        view->setBackgroundColor(UIColor::whiteColor());
        dispatcher->registerObject(object, ZDRConfigurationContainer::configurationWithName(cell), view);
        return view;
    }

    template <class T>
    static T* elementView(ZDRConfiguredContainerView& cell) {
        for (auto& sub : cell.subviews())
            if (const auto& view = *sub; typeid(view) == typeid(T)) return static_cast<T*>(sub.get());
        return nullptr;
    }

    ScopedFixedTextMetric metric;
    std::shared_ptr<FakeViewHost> host = std::make_shared<FakeViewHost>();
    std::shared_ptr<ObservingDispatcher> dispatcher = std::make_shared<ObservingDispatcher>();
};

// The demo catalog's cells for a discounted article in the basket, for one without either, and the demo's
// plain article cell, drawn to a picture.
TEST_F(ConfiguredViewsTest, DemoCellsDrawnToAPicture) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 240));
    window->setBackgroundColor(UIColor::colorWithWhite(0.9));
    auto first = hammer();
    auto second = hammer();
    second = std::make_shared<FakeArticle>("article 2");
    second->values = first->values;
    second->priceLines["price.salesPrice"] = {"7.50 EUR"};
    second->values["name"] = "Wood screws 4 x 40, box of 200";
    second->values["stock"] = Value::Dictionary{{"deliveryState", "In stock"}, {"deliveryStateId", 1}};
    second->values["price"] = Value::Dictionary{{"salesPrice", "7.50"}};
    second->values["basketQuantity"] = 0;
    second->values["rebate"] = 0;
    second->values["icon"] = Value(std::make_shared<ImageHolder>(nullptr));  // no image yet: the placeholder
    auto rebateCell = cellFor(first, "articleRebateCell", CGRectMake(0, 0, 320, 80));
    auto plainCell = cellFor(second, "articleRebateCell", CGRectMake(0, 81, 320, 80));
    window->addSubview(rebateCell);
    window->addSubview(plainCell);
    auto demoCell = std::make_shared<FakeArticle>("article 3");
    demoCell->values = first->values;
    demoCell->values["imageIds"] = Value(std::make_shared<ImageHolder>(UIImage::imageNamed("basket.png")));
    auto demo = cellFor(demoCell, "articleCell", CGRectMake(0, 162, 320, 70));
    window->addSubview(demo);
    UIView::runUpdatePass();

    // Rendered elements stay hidden: the cell draws them.
    auto label = elementView<ZDRConfiguredLabel>(*rebateCell);
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ(label->currentText(), "Claw hammer, hardened steel head");
    // The delivery state takes the shop's colour of its state id.
    ZDRConfiguredLabel* state = nullptr;
    for (auto& sub : rebateCell->subviews())
        if (auto l = dynamic_cast<ZDRConfiguredLabel*>(sub.get()); l && l->configuration()->keyPath() == "stock.deliveryState")
            state = l;
    ASSERT_TRUE(state);
    EXPECT_EQ(state->currentText(), "Ready in 2 days");
    EXPECT_EQ(state->currentTextColor()->rgba(), (std::array<double, 4>{230 / 255.0, 140 / 255.0, 0, 1}));
    auto badge = elementView<ZDRConfiguredBadge>(*rebateCell);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->currentText(), "3");
    // The badge sized itself to its text and kept its right edge.
    EXPECT_EQ(badge->frame().origin.x + badge->frame().size.width, 316);
    EXPECT_FALSE(elementView<ZDRConfiguredBadge>(*plainCell)->configurationElement()->condition()->conditionValue());
    EXPECT_FALSE(elementView<ZDRConfiguredRebateBanner>(*plainCell)->configurationElement()->condition()->conditionValue());
    // The demo's own cell shows its image itself (not rendered) and draws the rest.
    auto image = elementView<ZDRConfiguredImageView>(*demo);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->isHidden());
    EXPECT_TRUE(image->image());

    auto picture = window->snapshotImage(2);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG(pictureDir() + "/configured-cells.png"));
}

// The schema reads "INF", "NaN" and numbers beyond a float as such. One of them in an element's numbers must not
// stop the cell's drawing: the element reads it as absent, and the elements after it are drawn.
TEST_F(ConfiguredViewsTest, ANumberThatIsNotFiniteLeavesTheRestOfTheCellDrawn) {
    struct Case {
        const char* what;
        const char* degree;
        const char* width;
        const char* inset;
        const char* alpha;
    } cases[] = {
        {"degree beyond a float", "1e40", "60", "0", "1"},
        {"degree NaN", "NaN", "60", "0", "1"},
        {"width -INF", "45", "-INF", "0", "1"},
        {"inset INF", "45", "60", "INF", "1"},
        {"alpha NaN", "45", "60", "0", "NaN"},
    };
    configtest::FixtureDir dir;
    auto located = [&dir](const std::string& file) { return dir.locate(file); };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::LogCapture log;
        const std::string name = std::string("odd") + std::to_string(&c - cases);
        dir.write(name + ".xml", std::string(R"(<shop xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
            xmlns:ZDRShopConfiguration="urn:com.quorvane.shop"><body><catalog><cellConfiguration name="odd">
          <configuredElement xsi:type="ZDRShopConfiguration:configuredRebateBanner" format="X" ZDRrendered="true"
                             degree=")") + c.degree + R"(">
            <rect x="0" y="0" width=")" + c.width + R"(" height="60"/>
            <insets top=")" + c.inset + R"(" left="0" bottom="0" right="0"/>
            <color red="255" green="255" blue="255"/>
            <backgroundColor red="200" green="0" blue="0" alpha=")" + c.alpha + R"("/>
            <font type="boldSystemFont" size="10"/>
          </configuredElement>
          <configuredElement xsi:type="ZDRShopConfiguration:configuredLabel" keyPath="name" format="%@" ZDRrendered="true">
            <rect x="100" y="10" width="200" height="40"/>
            <color red="0" green="0" blue="0"/>
            <font type="boldSystemFont" size="30"/>
          </configuredElement>
        </cellConfiguration></catalog></body></shop>)");
        host->name = name;
        host->config = std::make_shared<ZDRShopConfig>(host, located);
        ASSERT_FALSE(host->config->lastError());
        EXPECT_TRUE(log.contains("not finite"));
        auto elements = host->config->getCellConfiguration(kScopeCatalog, "odd");
        ASSERT_EQ(elements.size(), 2u);
        auto banner = std::dynamic_pointer_cast<ZDRElementConfigurationRebateBanner>(elements[0]);
        ASSERT_TRUE(banner);
        EXPECT_TRUE(std::isfinite(banner->degree()));
        EXPECT_TRUE(std::isfinite(banner->rect().size.width) && std::isfinite(banner->insets().top));
        EXPECT_TRUE(std::isfinite(banner->backgroundColor()->alpha()));

        auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 60));
        auto cell = std::make_shared<ZDRConfiguredContainerView>(CGRectMake(0, 0, 320, 60));
        cell->setBackgroundColor(UIColor::whiteColor());
        dispatcher->registerObject(hammer(), ZDRConfigurationContainer::configurationWithName("odd"), cell);
        window->addSubview(cell);
        UIView::runUpdatePass();
        auto picture = window->snapshotImage(1);
        ASSERT_TRUE(picture);
        // The label's text: dark pixels where it stands.
        int dark = 0;
        for (int y = 10; y < 50; ++y)
            for (int x = 100; x < 300; ++x)
                if (picture->bitmap().rgbaAt(x, y).r < 100) ++dark;
        EXPECT_GT(dark, 50);
    }
}

TEST_F(ConfiguredViewsTest, RebateBannerWidthByAngle) {
    CGSize text{40, 12};
    struct Case {
        double degree;
        double width;
    } cases[] = {
        {0, 40 + 14},
        {90, 2 * 14 + 60},
        {-90, 2 * 14 + 60},
        {30, std::trunc(2 * 14 + 60 / 0.5)},
        // sin(180°) and sin(360°) are not exactly 0 in floating point; the banner lies along the view.
        {180, 40 + 14},
        {-180, 40 + 14},
        {360, 40 + 14},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.degree);
        auto size = ZDRConfiguredRebateBanner::bannerSize(text, 14, 60, c.degree);
        EXPECT_NEAR(size.width, c.width, 1e-9);
        EXPECT_DOUBLE_EQ(size.height, 1.3 * 12);
    }
}

TEST_F(ConfiguredViewsTest, LabelCountsProductsAndCentresItsTextVertically) {
    auto configuration = std::make_shared<ZDRElementConfigurationLabel>();
    configuration->setKeyPath("articleCount");
    configuration->setRect(CGRectMake(10, 0, 200, 4 * 16.8));  // four lines of a 14-point font
    configuration->setFont(UIFont::systemFontOfSize(14));
    auto object = std::make_shared<FakeArticle>("a");
    object->values["articleCount"] = 1;
    auto element = std::make_shared<ZDRConfigurationElement>(configuration, object);
    ZDRConfiguredLabel label(configuration);
    label.setConfigurationElement(element);
    RecordingContext context;
    label.draw(CGRectMake(0, 0, 320, 100), context, false, nullptr);
    EXPECT_EQ(label.currentText(), "1 article");
    object->values["articleCount"] = 3;
    label.setNeedsReload();
    label.updateText();
    EXPECT_EQ(label.currentText(), "3 articles");

    // Two lines in four lines' height: a band of two lines in the middle; at the top: the whole frame.
    object->values["name"] = "first\nsecond";
    configuration->setKeyPath("name");
    ZDRConfiguredLabel centred(configuration);
    centred.setConfigurationElement(std::make_shared<ZDRConfigurationElement>(configuration, object));
    centred.updateText();
    centred.recalculateDrawRect();
    double line = UIFont::systemFontOfSize(14)->lineHeight();
    EXPECT_NEAR(centred.drawRectangle().origin.y, (4 * 16.8 - 2 * line) / 2, 1e-9);
    EXPECT_NEAR(centred.drawRectangle().size.height, 2 * line, 1e-9);
    centred.setVerticalAlignment(1);
    centred.setFrame(centred.frame());
    centred.recalculateDrawRect();
    EXPECT_EQ(centred.drawRectangle(), centred.frame());
}

// Each vertical alignment a label may be configured with, for a text of two lines in a frame of four: centred in a
// band of its own height, at the top or filling the frame (drawn from the top), and at the bottom in a band of its
// own height ending at the frame's bottom edge (it was drawn from the top, as if aligned to the top).
TEST_F(ConfiguredViewsTest, EachVerticalAlignmentPlacesTheTextWhereItSays) {
    auto configuration = std::make_shared<ZDRElementConfigurationLabel>();
    configuration->setKeyPath("name");
    configuration->setRect(CGRectMake(10, 20, 200, 4 * 16.8));
    configuration->setFont(UIFont::systemFontOfSize(14));
    auto object = std::make_shared<FakeArticle>("a");
    object->values["name"] = "first\nsecond";
    const double line = UIFont::systemFontOfSize(14)->lineHeight();
    const CGRect frame = configuration->rect();
    struct Case {
        int alignment;
        const char* what;
        CGRect expected;
    } cases[] = {
        {0, "centre", CGRectMake(10, 20 + (frame.size.height - 2 * line) / 2, 200, 2 * line)},
        {1, "top", frame},
        {2, "bottom", CGRectMake(10, 20 + frame.size.height - 2 * line, 200, 2 * line)},
        {3, "fill", frame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configuration->setVerticalAlignment(c.alignment);
        ZDRConfiguredLabel label(configuration);
        label.setConfigurationElement(std::make_shared<ZDRConfigurationElement>(configuration, object));
        label.updateText();
        label.recalculateDrawRect();
        EXPECT_NEAR(label.drawRectangle().origin.y, c.expected.origin.y, 1e-9);
        EXPECT_NEAR(label.drawRectangle().size.height, c.expected.size.height, 1e-9);
        EXPECT_EQ(label.drawRectangle().origin.x, c.expected.origin.x);
        EXPECT_EQ(label.drawRectangle().size.width, c.expected.size.width);
    }

    // Drawn by its container, the bottom-aligned text stands in the frame's lower half.
    configuration->setVerticalAlignment(2);
    configuration->setZDRrendered(true);
    configuration->setColor(UIColor::blackColor());
    ZDRConfiguredLabel label(configuration);
    label.setConfigurationElement(std::make_shared<ZDRConfigurationElement>(configuration, object));
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(220, 100), true, 1);
    auto* context = UIGraphicsGetCurrentContext();
    ASSERT_TRUE(context);
    context->setFillColor(UIColor::whiteColor());
    context->fillRect(CGRectMake(0, 0, 220, 100));
    context->setFillColor(UIColor::colorWithRed(0.9, 0.9, 0.6, 1));
    context->fillRect(frame);
    label.draw(CGRectMake(0, 0, 220, 100), *context, false, nullptr);
    auto picture = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG(pictureDir() + "/label-bottom-aligned.png"));
    int upper = 0, lower = 0;
    const int middle = int(frame.origin.y + frame.size.height / 2);
    for (int y = int(frame.origin.y); y < int(frame.origin.y + frame.size.height); ++y)
        for (int x = 10; x < 210; ++x)
            if (picture->bitmap().rgbaAt(x, y).r < 100) ++(y < middle ? upper : lower);
    EXPECT_EQ(upper, 0);
    EXPECT_GT(lower, 50);
}

// Mended fault: the count was read back from the formatted text, so a format with anything before the number
// showed "0 articles", and the label showed "0 articles" for a department without a count at all.
TEST_F(ConfiguredViewsTest, ArticleCountIsReadFromTheValueNotTheFormattedText) {
    struct Case {
        const char* format;
        Value count;  // none: the department holds no count
        const char* shown;
    };
    const Case cases[] = {
        {"%@", Value(3), "3 articles"},  {"(%@)", Value(12), "12 articles"}, {"(%@)", Value(1), "1 article"},
        {"%@", Value(0), "0 articles"},  {"%@", Value(), ""},                {"(%@)", Value(), ""},
        {"%@", Value("7"), "7 articles"}, {"%@", Value("none given"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " with " + (c.count.isNone() ? "no value" : c.count.toString()));
        auto object = std::make_shared<FakeArticle>("department");
        if (!c.count.isNone()) object->values["articleCount"] = c.count;
        auto labelConfiguration = std::make_shared<ZDRElementConfigurationLabel>();
        auto badgeConfiguration = std::make_shared<ZDRElementConfigurationBadge>();
        for (auto configuration : {std::static_pointer_cast<ZDRElementConfigurationLabel>(labelConfiguration),
                                   std::static_pointer_cast<ZDRElementConfigurationLabel>(badgeConfiguration)}) {
            configuration->setKeyPath("articleCount");
            configuration->setFormat(std::string(c.format));
            configuration->setRect(CGRectMake(0, 0, 120, 20));
            configuration->setFont(UIFont::systemFontOfSize(12));
        }
        ZDRConfiguredLabel label(labelConfiguration);
        label.setConfigurationElement(std::make_shared<ZDRConfigurationElement>(labelConfiguration, object));
        label.updateText();
        EXPECT_EQ(label.currentText(), c.shown) << "label";
        ZDRConfiguredBadge badge(badgeConfiguration);
        badge.setConfigurationElement(std::make_shared<ZDRConfigurationElement>(badgeConfiguration, object));
        badge.updateText();
        EXPECT_EQ(badge.currentText(), c.shown) << "badge";
    }
}

TEST_F(ConfiguredViewsTest, RebatePriceLinesAreStruckThroughAtHalfTheHeight) {
    auto configuration = std::make_shared<ZDRElementConfigurationPrice>();
    configuration->setKeyPath("price.rebatePrice");
    configuration->setRect(CGRectMake(100, 10, 80, 20));
    configuration->setFont(UIFont::systemFontOfSize(10));
    auto object = hammer();
    ZDRConfiguredPrice price(configuration);
    price.setConfigurationElement(std::make_shared<ZDRConfigurationElement>(configuration, object));
    RecordingContext context;
    price.draw(CGRectMake(0, 0, 320, 80), context, false, nullptr);
    std::vector<std::string> lines;
    for (auto& op : context.ops())
        if (op.name == "moveToPoint" || op.name == "addLineToPoint") lines.push_back(op.description());
    double width = TextMeasurer::current()->lineWidth("24.90 EUR", *UIFont::systemFontOfSize(10));
    ASSERT_EQ(lines.size(), 2u);
    RecordingContext expected;
    expected.moveToPoint(180 - width, 20);
    expected.addLineToPoint(180, 20);
    EXPECT_EQ(lines, expected.descriptions());

    // Another key path draws the same lines without a stroke.
    configuration->setKeyPath("price.salesPrice");
    ZDRConfiguredPrice sales(configuration);
    sales.setConfigurationElement(std::make_shared<ZDRConfigurationElement>(configuration, object));
    RecordingContext plain;
    sales.draw(CGRectMake(0, 0, 320, 80), plain, false, nullptr);
    EXPECT_EQ(sales.lines(), (std::vector<std::string>{"19.90 EUR"}));
    for (auto& op : plain.ops()) EXPECT_NE(op.name, "addLineToPoint");
}

TEST_F(ConfiguredViewsTest, TemperatureTexts) {
    struct Case {
        Value value;
        std::optional<std::string> text;
    } cases[] = {{30, "30%"}, {0, std::nullopt}, {255, std::nullopt}, {100, "100%"}, {120, ">1"}, {-4, ">1"}};
    for (auto& c : cases) EXPECT_EQ(ZDRConfiguredPropertyFlags::textForProperty("temperature", c.value), c.text);
    EXPECT_EQ(ZDRConfiguredPropertyFlags::textForProperty("colour", 30), std::nullopt);
}

TEST_F(ConfiguredViewsTest, ButtonKeepsItsImageWhileTheValueStaysAndReloadRefreshesTheBasketIcon) {
    auto configuration = std::make_shared<ZDRElementConfigurationButton>();
    configuration->setKeyPath("basketIcon");
    configuration->setRect(CGRectMake(0, 0, 40, 40));
    configuration->setSelector("basket/add");
    auto object = hammer();
    ZDRConfiguredButton button(configuration);
    button.setConfigurationElement(std::make_shared<ZDRConfigurationElement>(configuration, object));
    EXPECT_EQ(object->cartIconRefreshes, 1);
    EXPECT_EQ(button.actionURL(), "shopclient://basket/add");
    EXPECT_EQ(button.imageNameForObject(object.get()), "basket.png");
    button.updateButton();
    auto image = button.renderedImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (CGSize{40, 40}));
    button.updateButton();
    EXPECT_EQ(button.renderedImage(), image);
    // Same name, size and caps: the class cache gives the same image.
    EXPECT_EQ(ZDRConfiguredButton::imageWithName("basket.png", {40, 40}, 0, 0), image);
    EXPECT_FALSE(ZDRConfiguredButton::imageWithName("no such image.png", {40, 40}, 0, 0));
    // "????" counts as no format and no key path.
    configuration->setFormat(std::string("????"));
    configuration->setKeyPath(std::string("????"));
    EXPECT_EQ(button.imageNameForObject(object.get()), "%@");
}

// A value whose picture the bundle lacks draws no picture, in either mode: the button showed the picture of the
// value before (a basket icon of an article no longer in the basket) as if nothing had changed.
TEST_F(ConfiguredViewsTest, ButtonDrawsNoPictureForAValueWhosePictureIsMissing) {
    for (bool rendered : {true, false}) {
        auto configuration = std::make_shared<ZDRElementConfigurationButton>();
        configuration->setKeyPath("basketIcon");
        configuration->setRect(CGRectMake(0, 0, 40, 40));
        configuration->setZDRrendered(rendered);
        auto object = hammer();
        ZDRConfiguredButton button(configuration);
        button.setConfigurationElement(std::make_shared<ZDRConfigurationElement>(configuration, object));
        auto shown = [&] { return rendered ? button.renderedImage() : button.imageForState(UIControlStateNormal); };
        button.updateButton();
        ASSERT_TRUE(shown()) << rendered;
        object->values["basketIcon"] = "basket in no bundle.png";
        button.setNeedsReload();
        button.updateButton();
        EXPECT_FALSE(shown()) << (rendered ? "rendered" : "shown as a view") << " button keeps the earlier picture";
        object->values["basketIcon"] = "basket.png";
        button.setNeedsReload();
        button.updateButton();
        EXPECT_TRUE(shown()) << rendered;
    }
}

// Button images are kept per name, size and caps: sizes or caps whose figures read alike one after the other
// (30 by 44 and 304 by 4, caps 1 and 12 and caps 11 and 2) are different images.
TEST_F(ConfiguredViewsTest, ButtonImagesOfSizesAndCapsThatReadAlikeAreKeptApart) {
    auto wide = ZDRConfiguredButton::imageWithName("basket.png", {30, 44}, 0, 0);
    auto narrow = ZDRConfiguredButton::imageWithName("basket.png", {304, 4}, 0, 0);
    ASSERT_TRUE(wide && narrow);
    EXPECT_EQ(wide->size(), (CGSize{30, 44}));
    EXPECT_EQ(narrow->size(), (CGSize{304, 4}));

    auto first = ZDRConfiguredButton::imageWithName("basket.png", {40, 40}, 1, 12);
    auto second = ZDRConfiguredButton::imageWithName("basket.png", {40, 40}, 11, 2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::make_pair(first->leftCapWidth(), first->topCapHeight()), std::make_pair(1, 12));
    EXPECT_EQ(std::make_pair(second->leftCapWidth(), second->topCapHeight()), std::make_pair(11, 2));
}

// A touch on a rendered button opens its action URL for the data object, only while its condition holds.
TEST_F(ConfiguredViewsTest, ButtonOpensItsActionForTheObject) {
    auto container = ZDRConfigurationContainer::configurationWithName("articleRebateCell");
    auto object = hammer();
    auto cell = std::make_shared<ZDRConfiguredContainerView>(CGRectMake(0, 0, 320, 80));
    dispatcher->registerObject(object, container, cell);
    auto button = elementView<ZDRConfiguredButton>(*cell);
    ASSERT_TRUE(button);
    EXPECT_EQ(cell->elementAtPoint({290, 50}), button);
    EXPECT_EQ(cell->elementAtPoint({100, 10}), nullptr);
    auto& navigator = URLNavigator::shared();
    navigator.clearLog();
    button->touchesBegan({}, nullptr);
    EXPECT_TRUE(button->isSelected());
    button->touchesEnded({}, nullptr);
    EXPECT_FALSE(button->isSelected());
    ASSERT_EQ(navigator.openedURLs().size(), 1u);
    auto& opened = navigator.openedURLs()[0];
    EXPECT_EQ(opened.url, "shopclient://basket/add");
    EXPECT_EQ(opened.query.at("pickerObject").object(), object);
    EXPECT_EQ(opened.query.at("pickerNearView").object().get(), static_cast<Object*>(button));
    ASSERT_TRUE(opened.query.count("animationView"));
    EXPECT_TRUE(dynamic_cast<ZDRConfiguredImageView*>(opened.query.at("animationView").object().get()));
    navigator.clearLog();
}

TEST_F(ConfiguredViewsTest, UnconfiguredDeliveryStateTakesTheDefaultColour) {
    auto configuration = std::make_shared<ZDRElementConfigurationLabel>();
    configuration->setKeyPath("stock.deliveryState");
    auto object = hammer();
    object->values["stock"] = Value::Dictionary{{"deliveryState", "Ask us"}, {"deliveryStateId", 7}};
    ZDRConfiguredLabel label(configuration);
    label.setConfigurationElement(std::make_shared<ZDRConfigurationElement>(configuration, object));
    label.updateText();
    auto green = ZDRShopConfig::defaultColor();
    EXPECT_EQ(label.currentTextColor()->rgba(), (std::array<double, 4>{green.red, green.green, green.blue, green.alpha}));
}

// With fixedPropertyFlags a flag without image keeps its slot; without, the next flag takes its place.
TEST_F(ConfiguredViewsTest, FlagsWithoutImageKeepTheirSlotOnlyWhenFixed) {
    configtest::FixtureDir dir;
    for (bool fixed : {true, false}) {
        SCOPED_TRACE(fixed);
        std::string name = fixed ? "fixed" : "loose";
        dir.write(name + ".xml", std::string("<?xml version=\"1.0\"?><shop><body><catalog><boolean name=\"fixedPropertyFlags\" "
                                             "value=\"") + (fixed ? "true" : "false") + "\"/></catalog></body></shop>");
        host->name = name;
        host->config = std::make_shared<ZDRShopConfig>(host, [&dir](const std::string& f) { return dir.locate(f); });
        ASSERT_FALSE(host->config->lastError());
        auto configuration = std::make_shared<ZDRElementConfigurationFlags>();
        configuration->setKeyPath("properties");
        configuration->setRect(CGRectMake(10, 5, 22, 22));
        auto object = hammer();
        object->values["properties"] = Value::Dictionary{{"bio", true}, {"temperature", 30}};
        ZDRConfiguredPropertyFlags flags(configuration);
        flags.setConfigurationElement(std::make_shared<ZDRConfigurationElement>(configuration, object));
        RecordingContext context;
        flags.draw(CGRectMake(0, 0, 320, 80), context, false, nullptr);
        std::vector<double> textX;
        for (auto& op : context.ops())
            if (op.name == "drawText") textX.push_back(op.numbers[0]);
        // "bio" has no type (no image name), "temperature_30.png" is not in the bundle; the text follows them.
        EXPECT_EQ(textX, (std::vector<double>{fixed ? 10.0 + 2 * 22 : 10.0}));
    }
}

// An image element without a picture shows the placeholder of the configuration in force: another shop's
// configuration, or one without a placeholder before it, does not leave the earlier answer in place.
TEST_F(ConfiguredViewsTest, PlaceholderFollowsTheConfigurationInForce) {
    configtest::FixtureDir dir;
    dir.write("none.xml", "<?xml version=\"1.0\"?><shop><body/></shop>");
    dir.write("stars.xml", "<?xml version=\"1.0\"?><shop><body><string name=\"placeholderImageName\" "
                           "value=\"star.png\"/></body></shop>");
    dir.write("baskets.xml", "<?xml version=\"1.0\"?><shop><body><string name=\"placeholderImageName\" "
                             "value=\"basket.png\"/></body></shop>");
    struct Case {
        const char* configuration;
        double width;  // of the placeholder shown; 0 for none
    } cases[] = {{"none", 0}, {"stars", 44}, {"baskets", 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration);
        host->name = c.configuration;
        host->config = std::make_shared<ZDRShopConfig>(host, [&dir](const std::string& f) { return dir.locate(f); });
        ASSERT_FALSE(host->config->lastError());
        auto configuration = std::make_shared<ZDRElementConfigurationImage>();
        configuration->setKeyPath("icon");
        configuration->setRect(CGRectMake(0, 0, 40, 40));
        auto object = hammer();
        object->values.erase("icon");
        ZDRConfiguredImageView view(configuration);
        view.setConfigurationElement(std::make_shared<ZDRConfigurationElement>(configuration, object));
        view.update();
        EXPECT_EQ(view.image() ? view.image()->size().width : 0, c.width);
    }
}

// The dispatcher keeps views weakly: a cell that goes away drops out, and an update for its object afterwards
// does nothing (it used to reach a released view).
TEST_F(ConfiguredViewsTest, DispatcherForgetsViewsThatWentAway) {
    auto object = hammer();
    auto container = ZDRConfigurationContainer::configurationWithName("articleRebateCell");
    ASSERT_FALSE(container->elements().empty());
    auto view = std::make_shared<ZDRConfiguredContainerView>(CGRectMake(0, 0, 320, 80));
    dispatcher->registerObject(object, container, view);
    EXPECT_EQ(dispatcher->viewCount(), 1u);
    auto firstElement = std::dynamic_pointer_cast<ZDRElementConfiguration>(container->elements()[0].second);
    view.reset();
    EXPECT_EQ(dispatcher->viewCount(), 0u);
    dispatcher->updateViewForObject(object, firstElement);
    RunLoop::main()->runPending();

    // Registering again points the object at its new view with the same per-object elements.
    auto held = dispatcher->configurationForObject(*object);
    auto again = std::make_shared<ZDRConfiguredContainerView>(CGRectMake(0, 0, 320, 80));
    dispatcher->registerObject(object, container, again);
    EXPECT_EQ(dispatcher->configurationForObject(*object), held);
    EXPECT_EQ(again->configuration(), held);
    EXPECT_EQ(dispatcher->viewCount(), 1u);
}

// The scroller holds the image ids it read first; a cell shown again for another article, or the same cell
// view given the first article back, must still show each article's own pictures: every article has its own
// elements and the cell view makes its element views anew for them.
TEST_F(ConfiguredViewsTest, AReusedCellShowsEachArticlesOwnPictures) {
    auto scrollerConfiguration = std::make_shared<ZDRElementConfigurationScroller>();
    scrollerConfiguration->setRect(CGRectMake(8, 8, 64, 64));
    scrollerConfiguration->setKeyPath(std::string("imageIds"));
    auto container = std::make_shared<ZDRConfigurationContainer>();
    container->setConfigurationElement(scrollerConfiguration, 1);
    auto first = hammer();
    first->values["imageIds"] = Value::Array{Value(7), Value(8)};
    auto second = std::make_shared<FakeArticle>("article 2");
    second->values["imageIds"] = Value::Array{Value(21)};
    auto cell = std::make_shared<ZDRConfiguredContainerView>(CGRectMake(0, 0, 320, 80));
    auto shownIds = [&] {
        auto view = cell->viewForConfiguration(*scrollerConfiguration);
        auto scroller = dynamic_cast<ZDRConfiguredScroller*>(view);
        if (!scroller) return std::vector<uint32_t>{};
        scroller->update();
        return scroller->imageIds();
    };
    dispatcher->registerObject(first, container, cell);
    EXPECT_EQ(shownIds(), (std::vector<uint32_t>{7, 8}));
    dispatcher->registerObject(second, container, cell);
    EXPECT_EQ(shownIds(), (std::vector<uint32_t>{21}));
    dispatcher->registerObject(first, container, cell);
    EXPECT_EQ(shownIds(), (std::vector<uint32_t>{7, 8}));
}

TEST_F(ConfiguredViewsTest, DispatcherGivesEachObjectItsOwnElementsAndReloadsFromAnyThread) {
    auto container = ZDRConfigurationContainer::configurationWithName("articleRebateCell");
    auto first = hammer();
    auto second = std::make_shared<FakeArticle>("article 2");
    second->values = first->values;
    auto firstView = std::make_shared<CountingCell>(CGRectMake(0, 0, 320, 80));
    auto secondView = std::make_shared<CountingCell>(CGRectMake(0, 0, 320, 80));
    dispatcher->registerObject(first, container, firstView);
    dispatcher->registerObject(second, container, secondView);
    auto a = dispatcher->configurationForObject(*first);
    auto b = dispatcher->configurationForObject(*second);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    ASSERT_EQ(a->elements().size(), container->elements().size());
    auto elementA = std::dynamic_pointer_cast<ZDRConfigurationElement>(a->elements()[2].second);
    auto elementB = std::dynamic_pointer_cast<ZDRConfigurationElement>(b->elements()[2].second);
    EXPECT_EQ(elementA->object(), first);
    EXPECT_EQ(elementB->object(), second);
    EXPECT_EQ(elementA->configuration(), elementB->configuration());
    EXPECT_EQ(elementA->delegate(), dispatcher.get());

    // An update from another thread marks the element's view for reload and redraws the cell on the main thread.
    auto label = firstView->viewForConfiguration(*elementA->configuration());
    ASSERT_TRUE(label);
    label->draw(CGRectMake(0, 0, 320, 80), *std::make_shared<RecordingContext>(), false, nullptr);
    EXPECT_TRUE(label->isValid());
    std::thread([&] { elementA->updateViewForObject(nullptr, nullptr); }).join();
    EXPECT_TRUE(label->isValid());  // nothing touched off the main thread
    EXPECT_EQ(firstView->refreshes, 0);
    RunLoop::main()->runPending();
    RunLoop::main()->runPending();
    EXPECT_FALSE(label->isValid());
    EXPECT_EQ(firstView->refreshes, 1);
    EXPECT_EQ(secondView->refreshes, 0);
}

// The combined conditions are kept once worked out; an update of the object's view, from any thread, and
// registering the object again work them out anew (the badge shows for "basketQuantity gt 0").
TEST_F(ConfiguredViewsTest, ConditionsAreWorkedOutAgainWhenTheObjectIsUpdatedOrRegisteredAgain) {
    auto container = ZDRConfigurationContainer::configurationWithName("articleRebateCell");
    auto article = hammer();
    article->values["basketQuantity"] = 0;
    auto view = std::make_shared<ZDRConfiguredContainerView>(CGRectMake(0, 0, 320, 80));
    dispatcher->registerObject(article, container, view);
    auto* badge = elementView<ZDRConfiguredBadge>(*view);
    ASSERT_TRUE(badge);
    auto condition = [&] { return badge->configurationElement()->condition()->conditionValue(); };
    EXPECT_FALSE(condition());

    article->values["basketQuantity"] = 2;
    EXPECT_FALSE(condition());  // nobody said the object changed
    std::thread([&] { dispatcher->updateViewForObject(article, badge->configuration()); }).join();
    RunLoop::main()->runPending();
    EXPECT_TRUE(condition());

    article->values["basketQuantity"] = 0;
    auto again = std::make_shared<ZDRConfiguredContainerView>(CGRectMake(0, 0, 320, 80));
    dispatcher->registerObject(article, container, again);
    EXPECT_FALSE(elementView<ZDRConfiguredBadge>(*again)->configurationElement()->condition()->conditionValue());
}

// A badge rounds its corners by "cornerRoundness" (a part of its height), shines with "shining" and draws its
// text and frame larger by "scaleFactor"; left out, it is the rounded-end badge of the demo's cells. Each used to
// be read and then drawn as if left out.
TEST_F(ConfiguredViewsTest, BadgeRoundsShinesAndScalesAsConfigured) {
    configtest::FixtureDir dir;
    auto badge = [](int x, const std::string& attributes) {
        return R"(<configuredElement xsi:type="ZDRShopConfiguration:configuredBadge" keyPath="basketQuantity"
            ZDRrendered="true" showFrame="true" )" + attributes + R"(><rect x=")" + std::to_string(x) +
               R"(" y="8" width="60" height="40"/><color red="255" green="255" blue="255"/>
            <insetColor red="0" green="90" blue="160"/><frameColor red="255" green="255" blue="255"/>
            <font type="boldSystemFont" size="16"/></configuredElement>)";
    };
    dir.write("badges.xml", R"(<shop xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
        xmlns:ZDRShopConfiguration="urn:com.quorvane.shop"><body><catalog><cellConfiguration name="badges">)" +
                                badge(10, "") + badge(90, R"(cornerRoundness="0.1")") + badge(170, R"(shining="true")") +
                                badge(250, R"(scaleFactor="1.5")") + R"(</cellConfiguration></catalog></body></shop>)");
    host->name = "badges";
    host->config = std::make_shared<ZDRShopConfig>(host, [&dir](const std::string& f) { return dir.locate(f); });
    ASSERT_FALSE(host->config->lastError());
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 56));
    auto cell = std::make_shared<ZDRConfiguredContainerView>(CGRectMake(0, 0, 320, 56));
    cell->setBackgroundColor(UIColor::whiteColor());
    auto object = hammer();
    object->values["basketQuantity"] = 12;
    dispatcher->registerObject(object, ZDRConfigurationContainer::configurationWithName("badges"), cell);
    window->addSubview(cell);
    UIView::runUpdatePass();
    std::vector<ZDRConfiguredBadge*> badges;
    for (auto& sub : cell->subviews())
        if (auto b = dynamic_cast<ZDRConfiguredBadge*>(sub.get())) badges.push_back(b);
    ASSERT_EQ(badges.size(), 4u);
    auto picture = window->snapshotImage(2);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG(pictureDir() + "/configured-badges.png"));
    auto frameOf = [&](size_t i) { return badges[i]->frame(); };
    // The red of the picture at a point of the window (two pixels a point).
    auto redAt = [&](double x, double y) { return picture->bitmap().rgbaAt(int(2 * x), int(2 * y)).r; };

    // Three points in from a corner: the rounded end leaves the cell's white there, a radius of 4 the inset blue.
    const auto plain = frameOf(0), rounded = frameOf(1);
    EXPECT_GT(redAt(plain.origin.x + 3, plain.origin.y + 3), 200);
    EXPECT_LT(redAt(rounded.origin.x + 3, rounded.origin.y + 3), 60);
    EXPECT_NEAR(ZDRConfiguredBadge::cornerRadius(40, 0.1f), 4, 1e-5);
    for (float roundness : {0.0f, -1.0f, 0.5f, 3.0f, std::nanf("")})
        EXPECT_EQ(ZDRConfiguredBadge::cornerRadius(40, roundness), 20) << roundness;

    // The shine lightens the upper half only: above the text the shining badge is lighter than the plain one,
    // below it as dark.
    const auto shining = frameOf(2);
    EXPECT_LT(redAt(plain.origin.x + 12, plain.origin.y + 6), 20);
    EXPECT_GT(redAt(shining.origin.x + 12, shining.origin.y + 6), 60);
    EXPECT_LT(redAt(shining.origin.x + 12, shining.origin.y + 34), 20);

    // Scaled by one and a half, the text is larger and the badge, sized to it, wider.
    EXPECT_GT(frameOf(3).size.width, plain.size.width + 5);
    EXPECT_EQ(ZDRConfiguredBadge::drawingScale(0), 1);
    EXPECT_EQ(ZDRConfiguredBadge::drawingScale(-2), 1);
    EXPECT_EQ(ZDRConfiguredBadge::drawingScale(1e9f), 10);
}

// A cap wider or taller than the picture (300 typed for 30) is taken as the largest the picture has: before, the
// picture was squeezed into a sliver and an image, or a button that a person still had to find, showed blank.
TEST_F(ConfiguredViewsTest, CapsBeyondThePictureStillShowIt) {
    configtest::FixtureDir dir;
    dir.write("caps.xml", R"(<shop xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
        xmlns:ZDRShopConfiguration="urn:com.quorvane.shop"><body><catalog><cellConfiguration name="caps">
      <configuredElement xsi:type="ZDRShopConfiguration:configuredImage" keyPath="icon" leftCapWidth="-7"
                         topCapHeight="2000000000"><rect x="10" y="5" width="50" height="120"/></configuredElement>
      <configuredElement xsi:type="ZDRShopConfiguration:configuredButton" keyPath="basketIcon" leftCapWidth="30000"
                         topCapHeight="1"><rect x="100" y="5" width="60" height="36"/></configuredElement>
    </cellConfiguration></catalog></body></shop>)");
    host->name = "caps";
    host->config = std::make_shared<ZDRShopConfig>(host, [&dir](const std::string& f) { return dir.locate(f); });
    ASSERT_FALSE(host->config->lastError());
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 200, 130));
    auto cell = std::make_shared<ZDRConfiguredContainerView>(CGRectMake(0, 0, 200, 130));
    cell->setBackgroundColor(UIColor::whiteColor());
    dispatcher->registerObject(hammer(), ZDRConfigurationContainer::configurationWithName("caps"), cell);
    window->addSubview(cell);
    UIView::runUpdatePass();
    auto picture = window->snapshotImage(2);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG(pictureDir() + "/configured-caps.png"));
    // The picture's coloured pixels within an element's rectangle (window points, two pixels a point).
    auto coloured = [&](CGRect r) {
        int count = 0;
        for (int y = int(2 * r.origin.y); y < int(2 * (r.origin.y + r.size.height)); ++y)
            for (int x = int(2 * r.origin.x); x < int(2 * (r.origin.x + r.size.width)); ++x)
                if (auto p = picture->bitmap().rgbaAt(x, y); std::min({p.r, p.g, p.b}) < 200) ++count;
        return count;
    };
    EXPECT_GT(coloured(CGRectMake(10, 5, 50, 120)), 200);
    EXPECT_GT(coloured(CGRectMake(100, 5, 60, 36)), 200);

    auto icon = UIImage::imageNamed("shop.png");
    ASSERT_TRUE(icon);
    const int width = int(icon->size().width), height = int(icon->size().height);
    auto stretched = stretchableWithinImage(icon, 30000, 5);
    EXPECT_EQ(std::make_pair(stretched->leftCapWidth(), stretched->topCapHeight()), std::make_pair(width - 1, 5));
    stretched = stretchableWithinImage(icon, 3, 2000000000);
    EXPECT_EQ(std::make_pair(stretched->leftCapWidth(), stretched->topCapHeight()), std::make_pair(3, height - 1));
}

// A cell that changes its size (a turn of the device widens every row) draws its elements again where their
// resizing flags moved them: it used to keep its drawing, the name cut at its old width and the badge at its old
// place.
TEST_F(ConfiguredViewsTest, AResizedCellDrawsItsElementsWhereTheyMoved) {
    configtest::FixtureDir dir;
    dir.write("flex.xml", R"(<shop xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
        xmlns:ZDRShopConfiguration="urn:com.quorvane.shop"><body><catalog><cellConfiguration name="flex">
      <configuredElement xsi:type="ZDRShopConfiguration:configuredLabel" keyPath="name" ZDRrendered="true"
                         flexibleWidth="true" lineBreakMode="TailTruncation">
        <rect x="10" y="5" width="200" height="30"/><color red="0" green="0" blue="0"/>
        <font type="systemFont" size="14"/></configuredElement>
      <configuredElement xsi:type="ZDRShopConfiguration:configuredBadge" keyPath="basketQuantity" ZDRrendered="true"
                         flexibleLeft="true" flexibleTop="true">
        <rect x="270" y="5" width="40" height="24"/><color red="255" green="255" blue="255"/>
        <insetColor red="0" green="120" blue="0"/><font type="boldSystemFont" size="12"/></configuredElement>
    </cellConfiguration></catalog></body></shop>)");
    host->name = "flex";
    host->config = std::make_shared<ZDRShopConfig>(host, [&dir](const std::string& f) { return dir.locate(f); });
    ASSERT_FALSE(host->config->lastError());
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 480, 60));
    window->setBackgroundColor(UIColor::whiteColor());
    auto cell = std::make_shared<ZDRConfiguredContainerView>(CGRectMake(0, 0, 320, 40));
    cell->setBackgroundColor(UIColor::whiteColor());
    auto object = hammer();
    object->values["name"] = "Claw hammer, hardened steel head, with a long name";
    dispatcher->registerObject(object, ZDRConfigurationContainer::configurationWithName("flex"), cell);
    window->addSubview(cell);
    UIView::runUpdatePass();
    ASSERT_TRUE(window->snapshotImage(2));
    cell->setFrame(CGRectMake(0, 0, 480, 60));
    UIView::runUpdatePass();
    auto picture = window->snapshotImage(2);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG(pictureDir() + "/configured-resized-cell.png"));
    // Pixels of a kind within a rectangle of the window (points; two pixels a point).
    auto count = [&](CGRect r, auto&& kind) {
        int n = 0;
        for (int y = int(2 * r.origin.y); y < int(2 * (r.origin.y + r.size.height)); ++y)
            for (int x = int(2 * r.origin.x); x < int(2 * (r.origin.x + r.size.width)); ++x)
                if (kind(picture->bitmap().rgbaAt(x, y))) ++n;
        return n;
    };
    auto dark = [](const auto& p) { return p.r < 100 && p.g < 100 && p.b < 100; };
    auto green = [](const auto& p) { return p.g > 90 && p.r < 60 && p.b < 60; };
    // The name runs on past its old width; the badge stands at the new right edge, 20 points lower, and no
    // longer at its old place.
    EXPECT_GT(count(CGRectMake(215, 5, 140, 30), dark), 100);
    EXPECT_GT(count(CGRectMake(430, 25, 40, 24), green), 100);
    EXPECT_EQ(count(CGRectMake(270, 0, 40, 24), green), 0);
}

// A popover frame or bar button picture smaller than its caps (a button's 30 by 30 against the frame's 91 by 98,
// a pattern 4 wide against a bar button's 20) has its caps made smaller: drawing the frame with them read beyond
// the picture and brought the process down.
TEST_F(ConfiguredViewsTest, APopoverFramePictureSmallerThanItsCapsIsStretchedWhole) {
    configtest::FixtureDir dir;
    dir.write("frame.xml", R"(<shop><body><string name="popoverBgImage" value="bar_button.png"/>
        <string name="barButtonBg" value="navbar_pattern.png"/></body></shop>)");
    host->name = "frame";
    host->config = std::make_shared<ZDRShopConfig>(host, [&dir](const std::string& f) { return dir.locate(f); });
    ASSERT_FALSE(host->config->lastError());
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 220));
    window->setBackgroundColor(UIColor::whiteColor());
    auto frame = std::make_shared<CustomPopoverBackgroundView>(CGRectMake(10, 10, 300, 200));
    window->addSubview(frame);
    frame->setArrowDirection(UIPopoverArrowDirectionUp);
    UIView::runUpdatePass();
    auto picture = window->snapshotImage(2);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG(pictureDir() + "/popover-small-frame-picture.png"));
    // The middle of the frame is the picture's middle, stretched.
    const auto middle = picture->bitmap().rgbaAt(2 * 160, 2 * 120);
    EXPECT_LT(std::min({middle.r, middle.g, middle.b}), 200);

    CustomPopoverBackgroundView::setCustomButtonAppearance();
    auto button = UIBarButtonItem::appearanceBackgroundImage(false);
    ASSERT_TRUE(button);
    EXPECT_LE(button->capInsets().left + button->capInsets().right, button->size().width - 1);
    UIBarButtonItem::resetAppearance();
}

}  // namespace
