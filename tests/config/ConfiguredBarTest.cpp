#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include "ConfigTestSupport.h"
#include "config/ConfiguredBarHost.h"
#include "config/CustomPopoverBackgroundView.h"
#include "config/ViewHost.h"
#include "config/ZDRConfiguredBar.h"
#include "config/ZDRConfiguredButtonUtil.h"
#include "config/ZDRShopConfig.h"
#include "platform/Bundle.h"
#include "platform/ClassRegistry.h"
#include "platform/DeviceProfile.h"
#include "platform/RunLoop.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "support/LogCapture.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/URLNavigator.h"

using namespace config;
using platform::UIButton;
using platform::UIInterfaceOrientation;

namespace {

class BarViewHost : public ConfigHost, public ViewHost {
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

class RecordingBarHost : public ConfiguredBarHost {
public:
    bool isLoggedIn = false;
    std::vector<std::string> checkpoints;
    std::vector<platform::CGPoint> endPoints;
    bool loggedIn() override { return isLoggedIn; }
    std::string total = "12.50";
    std::optional<int> person;
    std::optional<int> personPrefixIndex() override { return person; }
    std::weak_ptr<ConfiguredBarBasketObserver> basketObserver;
    std::string basketTotal() override { return total; }
    platform::Subscription addBasketObserver(const std::shared_ptr<ConfiguredBarBasketObserver>& observer) override {
        basketObserver = observer;
        return {};
    }
    void setBasketAnimationEndPoint(platform::CGPoint p) override { endPoints.push_back(p); }
    void passCheckpoint(const std::string& text) override { checkpoints.push_back(text); }
};

// A screen of a popover item.
class PopoverScreen : public platform::UIViewController {
public:
    void initWithNavigatorURL(const std::string& u, const platform::NavigatorQuery& q) override {
        url = u;
        popover = q.count("isPopover") ? q.at("isPopover").toBool() : false;
    }
    std::string url;
    bool popover = false;
};

class ConfiguredBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::DeviceProfile::setCurrent(platform::DeviceProfile::tablet());
        platform::UIScreen::mainScreen()->reset();
        platform::RunLoop::main()->setClock(clock);
        platform::Bundle::setMainBundlePath(dir.path().string());
        ViewHost::setCurrent(viewHost);
        ConfiguredBarHost::setCurrent(barHost);
        platform::ClassRegistry::shared().add<PopoverScreen>("BarPopoverScreen");
        platform::ClassRegistry::shared().add<CustomPopoverBackgroundView>();
        auto& map = platform::URLNavigator::shared().urlMap();
        for (const char* path : {"search", "basket/detail", "account/overview", "info/overview", "more"})
            map.fromPush(std::string("shop://") + path, "BarPopoverScreen");
        window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        for (auto& popover : platform::UIPopoverController::visiblePopovers()) popover->dismissPopoverAnimated(false);
        platform::RunLoop::main()->runFor(platform::Clock::fromSeconds(2));
        platform::RunLoop::main()->cancelDelayed();
        platform::RunLoop::main()->setClock(platform::Clock::steady());
        auto& map = platform::URLNavigator::shared().urlMap();
        for (const char* path : {"search", "basket/detail", "account/overview", "info/overview", "more"})
            map.removeURL(std::string("shop://") + path);
        platform::ClassRegistry::shared().unregisterClass("BarPopoverScreen");
        ViewHost::setCurrent({});
        ConfiguredBarHost::setCurrent(nullptr);
        platform::Bundle::setMainBundlePath("");
        platform::DeviceProfile::resetCurrent();
        platform::UIScreen::mainScreen()->reset();
    }

    // Loads a shop configuration of the entries (the scheme "shop" is always there).
    void configure(const std::string& entries) {
        dir.write("bar.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop><body>" + entries +
                                 "<info><string name=\"URLscheme\" value=\"shop\"/></info></body></shop>\n");
        viewHost->name = "bar";
        auto located = [this](const std::string& f) { return dir.locate(f); };
        viewHost->config = std::make_shared<ZDRShopConfig>(viewHost, located);
        ASSERT_FALSE(viewHost->config->lastError());
    }
    std::shared_ptr<ZDRConfiguredBar> makeBar(const std::string& list, const std::string& more = {}) {
        configure("<string name=\"navBarShop\" value=\"" + list + "\"/>" + more);
        auto bar = ZDRConfiguredBar::make(platform::CGRectMake(0, 0, 768, 44), "navBarShop");
        window->addSubview(bar);
        return bar;
    }
    // A bar of the list "navBarShop" of the configuration loaded last.
    std::shared_ptr<ZDRConfiguredBar> barOverLoaded() {
        auto bar = ZDRConfiguredBar::make(platform::CGRectMake(0, 0, 768, 44), "navBarShop");
        window->addSubview(bar);
        return bar;
    }
    static std::vector<std::string> names(const ZDRConfiguredBar& bar) {
        std::vector<std::string> out;
        for (auto& item : bar.items()) out.push_back(item->name().value_or("-"));
        return out;
    }
    static std::shared_ptr<UIButton> buttonOf(const ZDRConfiguredBar& bar, const std::string& name) {
        auto item = bar.itemWithName(name);
        return item ? std::dynamic_pointer_cast<UIButton>(item->contentView()) : nullptr;
    }
    static void tap(const std::shared_ptr<UIButton>& button) {
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(platform::UIControlEventTouchUpInside);
    }
    void writeImage(const std::string& name, int width, int height) {
        platform::Bitmap bitmap;
        bitmap.width = width;
        bitmap.height = height;
        bitmap.pixels.assign(size_t(width * height), 0xFF3366AAu);
        ASSERT_TRUE(platform::UIImage::imageWithBitmap(bitmap)->writePNG((dir.path() / name).string()));
    }

    configtest::FixtureDir dir;
    std::shared_ptr<BarViewHost> viewHost = std::make_shared<BarViewHost>();
    std::shared_ptr<RecordingBarHost> barHost = std::make_shared<RecordingBarHost>();
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    platform::ScopedFixedTextMetric metric;
    std::shared_ptr<platform::UIWindow> window;
};

// The layout on the tablet: every button without image is 32 wide; the two spacers share what the other items
// leave of the screen's width (768 in portrait, 1024 in landscape), each getting half of it.
TEST_F(ConfiguredBarTest, LayoutTableOfTheItems) {
    auto bar = makeBar("back,home,spacer,catalog_title,spacer,search,basket");
    EXPECT_EQ(names(*bar), (std::vector<std::string>{"indent", "back", "home", "spacer", "catalog_title", "spacer",
                                                     "search", "basket"}));
    // 2 + indent 1 + five buttons of 32.
    EXPECT_FLOAT_EQ(bar->calculateEmptySpace(), 163);
    struct Row {
        UIInterfaceOrientation orientation;
        std::vector<double> origins;
        double spacer;
    };
    const Row rows[] = {
        {UIInterfaceOrientation::Portrait, {0, 1, 33, 65, 367.5, 399.5, 702, 734}, 302.5},
        {UIInterfaceOrientation::LandscapeLeft, {0, 1, 33, 65, 495.5, 527.5, 958, 990}, 430.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.orientation));
        bar->repositionItems(row.orientation);
        EXPECT_EQ(bar->itemOrigins(), row.origins);
        EXPECT_FLOAT_EQ(bar->items()[3]->absoluteSpacing(), row.spacer);
        EXPECT_FLOAT_EQ(bar->items()[5]->absoluteSpacing(), row.spacer);
    }
    // Views sit at their slots, centred in the bar's height.
    bar->repositionItems(UIInterfaceOrientation::Portrait);
    EXPECT_EQ(buttonOf(*bar, "search")->frame(), platform::CGRectMake(702, 0, 32, 44));
    // The basket's centre, moved below the status bar, is where the add-to-basket animation ends.
    EXPECT_EQ(bar->getBasketCenter(), (platform::CGPoint{1 + 734 + 16, 22}));
    ASSERT_FALSE(barHost->endPoints.empty());
    EXPECT_EQ(barHost->endPoints.back(), (platform::CGPoint{751, 42}));

    // The interface turns: the bar lays itself out for the landscape width.
    ASSERT_TRUE(platform::UIApplication::shared().rotateInterface(UIInterfaceOrientation::LandscapeLeft));
    EXPECT_FLOAT_EQ(bar->items()[3]->absoluteSpacing(), 430.5);
    // In landscape left the point is turned into the screen's coordinates: (W - y', x).
    EXPECT_EQ(barHost->endPoints.back(), (platform::CGPoint{768 - 42, 1 + 990 + 16}));
    platform::UIApplication::shared().reset();
}

// A landscape-only shop whose bar was made while the interface stood upright: turned, the bar takes the landscape
// width, and from one landscape side to the other the basket's end point moves to the other corner.
TEST_F(ConfiguredBarTest, ALandscapeOnlyBarFollowsTheTurnToLandscape) {
    auto bar = makeBar("back,home,spacer,catalog_title,spacer,search,basket",
                       R"(<boolean name="iPadLandscapeOnly" value="true"/>)");
    EXPECT_FLOAT_EQ(bar->items()[3]->absoluteSpacing(), 302.5);
    ASSERT_TRUE(platform::UIApplication::shared().rotateInterface(UIInterfaceOrientation::LandscapeLeft));
    EXPECT_FLOAT_EQ(bar->items()[3]->absoluteSpacing(), 430.5);
    EXPECT_EQ(barHost->endPoints.back(), (platform::CGPoint{768 - 42, 1 + 990 + 16}));
    ASSERT_TRUE(platform::UIApplication::shared().rotateInterface(UIInterfaceOrientation::LandscapeRight));
    EXPECT_EQ(barHost->endPoints.back(), (platform::CGPoint{42, 1024 - (1 + 990 + 16)}));
    platform::UIApplication::shared().reset();
}

// Items wider than the screen: every spacer is 0 and the catalogue title shrinks by the overflow.
TEST_F(ConfiguredBarTest, AnOverflowShrinksTheTitle) {
    auto bar = makeBar("back,spacer,catalog_title,spacer,basket", "<string name=\"navBarButtonStyle\" value=\"yq\"/>");
    // 200 characters of the 17-point bold system font at 0.6 × 17 each: far wider than the screen.
    bar->hideCatalogTitle(false, false, std::string(200, 'x'), true);
    const auto title = bar->itemWithName("catalog_title");
    ASSERT_TRUE(title);
    const double titleView = ZDRConfiguredButtonUtil::titleButton("catalog_title", std::string(200, 'x'))->frame().size.width;
    EXPECT_GT(titleView, 768);
    // Shrunk, the title's view is as wide as its slot.
    EXPECT_DOUBLE_EQ(title->contentView()->frame().size.width, title->absoluteSpacing());
    EXPECT_FLOAT_EQ(bar->items()[2]->absoluteSpacing(), 0);
    EXPECT_FLOAT_EQ(bar->items()[4]->absoluteSpacing(), 0);
    double total = 0;
    for (auto& item : bar->items()) total += item->absoluteSpacing();
    EXPECT_DOUBLE_EQ(total, 768 - 2);
    EXPECT_EQ(bar->title(), std::string(200, 'x'));
}

// The title shrunk by an overflow is as wide as its slot: drawn in its own width it covered the buttons on either
// side, and a touch meant for the back button or the basket reached the title instead.
TEST_F(ConfiguredBarTest, AShrunkTitleLeavesTheButtonsBesideItVisibleAndTouchable) {
    // Measured and drawn by the fonts themselves, as on the screen, so that the picture shows the title's ending.
    platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango());
    writeImage("back.png", 60, 30);
    writeImage("basket.png", 80, 30);
    auto bar = makeBar("back,spacer,catalog_title,spacer,basket",
                       "<string name=\"navBarButtonStyle\" value=\"yq\"/>"
                       "<color name=\"navBarTextColor\" red=\"255\" green=\"255\" blue=\"255\"/>"
                       "<color name=\"navBarBackgroundColor\" red=\"40\" green=\"60\" blue=\"90\"/>");
    bar->hideCatalogTitle(false, false, "Garden tools, lawn mowers and everything else a garden of any size needs " +
                                            std::string(60, 'x'), true);
    platform::UIView::runUpdatePass();
    const auto origins = bar->itemOrigins();
    std::vector<double> widths;
    for (auto& item : bar->items()) widths.push_back(item->absoluteSpacing());
    ASSERT_EQ(names(*bar), (std::vector<std::string>{"indent", "back", "spacer", "catalog_title", "spacer", "basket"}));
    auto title = bar->itemWithName("catalog_title")->contentView();
    ASSERT_TRUE(title);
    EXPECT_GE(title->frame().origin.x, origins[3] - 1e-9);
    EXPECT_LE(title->frame().origin.x + title->frame().size.width, origins[3] + widths[3] + 1e-9);
    for (const char* name : {"back", "basket"}) {
        SCOPED_TRACE(name);
        auto button = buttonOf(*bar, name);
        ASSERT_TRUE(button);
        EXPECT_FALSE(platform::CGRectIntersectsRect(button->frame(), title->frame()));
        const auto centre = platform::CGPointMake(button->frame().origin.x + button->frame().size.width / 2,
                                                  button->frame().origin.y + button->frame().size.height / 2);
        auto touched = bar->hitTest(centre, nullptr);
        EXPECT_TRUE(touched == button || (touched && touched->isDescendantOfView(button.get())));
    }
    bar->setBackgroundColor(platform::UIColor::colorWithRed(0.16, 0.24, 0.35, 1));
    platform::UIView::runUpdatePass();
    auto picture = window->snapshotImage(1);
    ASSERT_TRUE(picture);
    const std::string pictures = std::string(SHOPCLIENT_BINARY_DIR) + "/pictures/config";
    std::filesystem::create_directories(pictures);
    EXPECT_TRUE(picture->writePNG(pictures + "/bar-long-title.png"));
}

// A title shrunk for want of room takes its whole width again once the bar has the room (a turn to landscape, a
// narrower button in the home slot), and shrinks again when the room goes: it kept the width of its first overflow.
TEST_F(ConfiguredBarTest, AShrunkTitleGrowsBackWhenTheRoomComes) {
    writeImage("back.png", 60, 30);
    writeImage("basket.png", 80, 30);
    auto bar = makeBar("back,spacer,catalog_title,spacer,basket", "<string name=\"navBarButtonStyle\" value=\"yq\"/>");
    const std::string text(60, 'x');
    const double natural = ZDRConfiguredButtonUtil::titleButton("catalog_title", text)->frame().size.width;
    bar->hideCatalogTitle(false, false, text, true);
    auto total = [&bar] {
        double sum = 0;
        for (auto& item : bar->items()) sum += item->absoluteSpacing();
        return sum;
    };
    auto title = [&bar] { return bar->itemWithName("catalog_title"); };
    ASSERT_TRUE(title());
    ASSERT_LT(title()->absoluteSpacing(), natural) << "the title must not fit in portrait";
    EXPECT_DOUBLE_EQ(total(), 768 - 2);

    bar->repositionItems(UIInterfaceOrientation::LandscapeLeft);
    ASSERT_LT(natural + 60 + 80 + 1 + 2, 1024) << "the title must fit in landscape";
    EXPECT_FLOAT_EQ(title()->absoluteSpacing(), natural);
    EXPECT_DOUBLE_EQ(title()->contentView()->frame().size.width, natural);
    EXPECT_DOUBLE_EQ(total(), 1024 - 2);

    bar->repositionItems(UIInterfaceOrientation::Portrait);
    EXPECT_LT(title()->absoluteSpacing(), natural);
    EXPECT_DOUBLE_EQ(title()->contentView()->frame().size.width, title()->absoluteSpacing());
    EXPECT_DOUBLE_EQ(total(), 768 - 2);
}

TEST_F(ConfiguredBarTest, AnAbsentListIsOneEmptyButton) {
    configure("");
    auto bar = ZDRConfiguredBar::make(platform::CGRectMake(0, 0, 768, 44), "navBarShop");
    window->addSubview(bar);
    EXPECT_EQ(names(*bar), (std::vector<std::string>{"indent", "????"}));
    auto button = buttonOf(*bar, "????");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame().size.width, 32);
    EXPECT_EQ(button->tag(), 1);
    // No "shop": nothing is marked.
    EXPECT_EQ(bar->activeFullScreenIndex(), -1);
    EXPECT_FALSE(button->isSelected());
    // A touch marks it and opens nothing.
    tap(button);
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(bar->activePopOverIndex(), 1);
    EXPECT_FALSE(bar->popover());
    EXPECT_EQ(barHost->checkpoints, (std::vector<std::string>{"Popover: ????"}));
}

// A list written with blanks after its commas ("home, shop, spacer") keeps each name as written, as the list's form
// says (a shop's file may rely on it): " spacer" is no spacer but a button of that name. The log names each such
// item, so the slip is found (a tab, as XML reads an attribute, is a blank); an empty name stays an item of its own
// and a plain name is not named.
TEST_F(ConfiguredBarTest, NamesWithBlanksAroundThemAreKeptAndNamedInTheLog) {
    testsupport::LogCapture log;
    auto bar = makeBar("home, shop,  spacer ,basket\t,,search");
    EXPECT_EQ(names(*bar), (std::vector<std::string>{"indent", "home", " shop", "  spacer ", "basket ", "", "search"}));
    EXPECT_FALSE(bar->itemWithName("spacer"));
    EXPECT_TRUE(log.contains("\" shop\""));
    EXPECT_TRUE(log.contains("\"  spacer \""));
    EXPECT_TRUE(log.contains("\"basket \""));
    EXPECT_FALSE(log.contains("\"search\""));
    EXPECT_FALSE(log.contains("\"home\""));
}

TEST_F(ConfiguredBarTest, DividersAndTheSlotBeforeTheLogo) {
    writeImage("divider.png", 2, 30);
    auto bar = makeBar("back,logo,home", "<string name=\"navBarDivider\" value=\"divider.png\"/>"
                                         "<boolean name=\"noDividerBeforeLogo\" value=\"true\"/>");
    EXPECT_TRUE(bar->useDividers());
    // After "back" an empty item as wide as the divider image, after "logo" a divider image view, nothing after
    // the last name.
    EXPECT_EQ(names(*bar), (std::vector<std::string>{"indent", "back", "divider", "logo", "-", "home"}));
    EXPECT_FALSE(bar->items()[2]->contentView());
    EXPECT_FLOAT_EQ(bar->items()[2]->absoluteSpacing(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::UIImageView>(bar->items()[4]->contentView()));
    // Tags are the positions at building.
    EXPECT_EQ(bar->indexForButton("back"), 1);
    EXPECT_EQ(bar->indexForButton("logo"), 3);
    EXPECT_EQ(bar->indexForButton("home"), 5);
    EXPECT_EQ(bar->indexForButton("shop"), -1);

    // A divider follows a spacer too.
    auto spaced = makeBar("back,spacer,shop", "<string name=\"navBarDivider\" value=\"divider.png\"/>");
    EXPECT_EQ(names(*spaced), (std::vector<std::string>{"indent", "back", "-", "spacer", "-", "shop"}));
    // "shop" is marked from the start.
    EXPECT_EQ(spaced->activeFullScreenIndex(), 5);
    EXPECT_TRUE(buttonOf(*spaced, "shop")->isSelected());
}

TEST_F(ConfiguredBarTest, TheHomeSlotHoldsTheHomeButtonOrTheLogo) {
    writeImage("divider.png", 2, 30);
    auto bar = makeBar("back,home,shop", "<string name=\"navBarDivider\" value=\"divider.png\"/>");
    const long tag = bar->indexForButton("home");
    ASSERT_EQ(tag, 3);
    auto home = bar->homeButton();
    auto logo = bar->companyLogo();
    ASSERT_TRUE(home && logo);
    EXPECT_EQ(logo->tag(), tag);
    EXPECT_FALSE(logo->isEnabled());
    bar->hideCompanyLogo(false, false);
    EXPECT_EQ(bar->items()[size_t(tag)]->contentView(), logo);
    EXPECT_EQ(bar->items()[size_t(tag)]->name(), "home");
    // The item before the slot is shown in every case; the divider after it follows the slot.
    bar->items()[size_t(tag - 1)]->contentView()->setAlpha(0);
    bar->hideHomeButton(true, false);
    EXPECT_EQ(bar->items()[size_t(tag)]->contentView()->alpha(), 0);
    EXPECT_EQ(bar->items()[size_t(tag + 1)]->contentView()->alpha(), 0);
    EXPECT_EQ(bar->items()[size_t(tag - 1)]->contentView()->alpha(), 1);
    bar->hideHomeButton(false, false);
    EXPECT_EQ(bar->items()[size_t(tag)]->contentView(), home);
    EXPECT_EQ(bar->items()[size_t(tag)]->targetURL(), "shop://shop");
    EXPECT_EQ(home->alpha(), 1);
    EXPECT_EQ(bar->indexForButton("home"), tag);
}

TEST_F(ConfiguredBarTest, PopoversOpenSwitchAndClose) {
    auto bar = makeBar("shop,spacer,search,basket");
    auto shop = buttonOf(*bar, "shop");
    auto search = buttonOf(*bar, "search");
    auto basket = buttonOf(*bar, "basket");
    tap(search);
    ASSERT_TRUE(bar->popover());
    EXPECT_TRUE(bar->popover()->isPopoverVisible());
    EXPECT_EQ(bar->activePopOverIndex(), search->tag());
    EXPECT_TRUE(search->isSelected());
    EXPECT_FALSE(shop->isSelected());
    auto top = std::dynamic_pointer_cast<PopoverScreen>(bar->navigator()->topViewController());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->url, "shop://search");
    EXPECT_TRUE(top->popover);
    EXPECT_TRUE(top->navigationItem()->hidesBackButton());
    // The bar's buttons stay touchable while the popover is open.
    EXPECT_EQ(bar->popover()->passthroughViews().size(), 3u);

    // Another popover item switches the content.
    tap(basket);
    EXPECT_TRUE(bar->popover()->isPopoverVisible());
    top = std::dynamic_pointer_cast<PopoverScreen>(bar->navigator()->topViewController());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->url, "shop://basket/detail");
    EXPECT_TRUE(basket->isSelected());
    EXPECT_FALSE(search->isSelected());

    // The open popover's own button closes it and marks the full-screen item again.
    tap(basket);
    EXPECT_FALSE(bar->popover()->isPopoverVisible());
    EXPECT_EQ(bar->activePopOverIndex(), -1);
    EXPECT_TRUE(shop->isSelected());
    EXPECT_FALSE(basket->isSelected());
    EXPECT_EQ(barHost->checkpoints, (std::vector<std::string>{"Popover: search", "Popover: basket"}));
}

TEST_F(ConfiguredBarTest, AReusableSearchKeepsItsScreens) {
    struct Case {
        const char* entries;
        bool keeps;
    };
    for (const Case& c : {Case{"<account><boolean name=\"reuseSearch\" value=\"true\"/></account>", true},
                          Case{"", false}}) {
        SCOPED_TRACE(c.keeps);
        auto bar = makeBar("shop,search", c.entries);
        auto search = buttonOf(*bar, "search");
        tap(search);
        auto nav = bar->navigator();
        ASSERT_TRUE(nav);
        auto deeper = std::make_shared<platform::UIViewController>();
        nav->pushViewController(deeper, false);
        tap(search);  // closes
        tap(search);  // opens again
        EXPECT_EQ(bar->navigatorLookup().count(c.keeps ? "search" : "default"), 1u);
        if (c.keeps) {
            EXPECT_EQ(bar->navigator(), nav);
            EXPECT_EQ(bar->navigator()->topViewController(), deeper);
        } else {
            EXPECT_TRUE(std::dynamic_pointer_cast<PopoverScreen>(bar->navigator()->topViewController()));
            EXPECT_EQ(bar->navigator()->viewControllers().size(), 2u);
        }
        bar->dismissVisiblePopoverAnimated(false);
    }
}

TEST_F(ConfiguredBarTest, ButtonImagesAndStyles) {
    writeImage("basket_PendingOrder_n.png", 80, 40);
    writeImage("tall.png", 100, 88);
    configure("<string name=\"navBarButtonStyle\" value=\"kelmo\"/>"
              "<string name=\"navBarIconStateNormal\" value=\"_n\"/>"
              "<float name=\"navBarShadowOffsetX\" value=\"3\"/>");
    // Without the Y offset the shadow falls one point down, whatever X says.
    EXPECT_EQ(ZDRConfiguredButtonUtil::shadowOffset(), (platform::CGSize{0, 1}));
    EXPECT_EQ(ZDRConfiguredButtonUtil::imageNameForItem("basket", platform::UIControlStateNormal), "basket_n.png");
    EXPECT_EQ(ZDRConfiguredButtonUtil::imageNameForItem("basket", platform::UIControlStateHighlighted), "basket.png");
    // With an order being edited, the basket loads its images under "basket_PendingOrder".
    viewHost->pendingOrder = true;
    // (The pending order's picture is 40 high; its total, wider than the picture leaves room for, widens it.)
    auto basket = ZDRConfiguredButtonUtil::button("basket");
    ASSERT_TRUE(basket->imageForState(platform::UIControlStateNormal));
    EXPECT_EQ(basket->imageForState(platform::UIControlStateNormal)->size().height, 40);
    EXPECT_GE(basket->imageForState(platform::UIControlStateNormal)->size().width, 80);
    EXPECT_EQ(basket->frame().size.width, basket->imageForState(platform::UIControlStateNormal)->size().width);
    // An image taller than the toolbar makes a button as wide as the image scaled to 44 points high.
    configure("");
    auto tall = ZDRConfiguredButtonUtil::defaultButton("tall");
    EXPECT_DOUBLE_EQ(tall->frame().size.width, 50);
    EXPECT_EQ(tall->frame().size.height, 44);
    // No image and no text: an empty button 32 wide.
    EXPECT_EQ(ZDRConfiguredButtonUtil::defaultButton("missing")->frame().size.width, 32);
    EXPECT_FALSE(ZDRConfiguredButtonUtil::imageForItem("missing", std::nullopt, platform::UIControlStateNormal));
    // A text right of the first 36 points of the image.
    writeImage("wide.png", 200, 40);
    auto withText = ZDRConfiguredButtonUtil::imageForItem("wide", std::string("12.50"), platform::UIControlStateNormal);
    ASSERT_TRUE(withText);
    EXPECT_EQ(withText->size(), (platform::CGSize{200, 40}));
}

// The bar's switches that no demo shop sets, each with what it must do once set (and what it does unset).
TEST_F(ConfiguredBarTest, SwitchesTheDemoShopsLeaveUnset) {
    writeImage("pattern.png", 8, 8);
    writeImage("barImage.png", 60, 44);
    using Check = std::function<void()>;
    struct Case {
        const char* what;
        std::string entries;
        Check check;
    };
    const Case cases[] = {
        {"navBarBackground: a pattern behind the bar", R"(<string name="navBarBackground" value="pattern.png"/>)",
         [this] {
             auto bar = barOverLoaded();
             ASSERT_TRUE(bar->backgroundColor());
             EXPECT_EQ(bar->backgroundColor()->colorSpaceModel(), platform::CGColorSpaceModel::Pattern);
             EXPECT_TRUE(bar->backgroundColor()->patternImage());
         }},
        {"navBarBackground naming no image: the background image instead",
         R"(<string name="navBarBackground" value="nothing.png"/><string name="navBarBackgroundImage" value="barImage.png"/>)",
         [this] {
             auto bar = barOverLoaded();
             auto view = std::dynamic_pointer_cast<platform::UIImageView>(bar->backgroundView());
             ASSERT_TRUE(view);
             ASSERT_TRUE(view->image());
             EXPECT_EQ(view->image()->size().width, 60);
         }},
        {"no background switch: an empty background image view", "",
         [this] {
             auto bar = barOverLoaded();
             auto view = std::dynamic_pointer_cast<platform::UIImageView>(bar->backgroundView());
             ASSERT_TRUE(view);
             EXPECT_FALSE(view->image());
         }},
        {"reuse switches unset: the account is reused, more and search are not", "",
         [] {
             EXPECT_TRUE(ZDRConfiguredBar::navigatorIsReusable("account"));
             EXPECT_FALSE(ZDRConfiguredBar::navigatorIsReusable("more"));
             EXPECT_FALSE(ZDRConfiguredBar::navigatorIsReusable("search"));
             EXPECT_FALSE(ZDRConfiguredBar::navigatorIsReusable("basket"));
         }},
        {"reuse switches set, in the account scope",
         R"(<account><boolean name="reuseAccount" value="false"/><boolean name="reuseMore" value="true"/></account>)",
         [] {
             EXPECT_FALSE(ZDRConfiguredBar::navigatorIsReusable("account"));
             EXPECT_TRUE(ZDRConfiguredBar::navigatorIsReusable("more"));
         }},
        {"reuse switch in the shop scope reaches the account scope",
         R"(<boolean name="reuseMore" value="true"/>)",
         [] { EXPECT_TRUE(ZDRConfiguredBar::navigatorIsReusable("more")); }},
        {"state suffixes, the reserved state's too",
         R"(<string name="navBarIconStateSelected" value="_s"/><string name="navBarIconStateReserved" value="_r"/>)",
         [] {
             EXPECT_EQ(ZDRConfiguredButtonUtil::imageNameForItem("home", platform::UIControlStateSelected), "home_s.png");
             EXPECT_EQ(ZDRConfiguredButtonUtil::imageNameForItem("home", ZDRConfiguredButtonUtil::kControlStateReserved),
                       "home_r.png");
             EXPECT_EQ(ZDRConfiguredButtonUtil::imageNameForItem("home", platform::UIControlStateDisabled), "home.png");
         }},
        {"state suffixes whose pictures the bundle lacks: pressed and selected show the normal picture",
         R"(<string name="navBarIconStateHighlighted" value="_h"/><string name="navBarIconStateSelected" value="_s"/>)",
         [this] {
             writeImage("home.png", 40, 30);
             writeImage("home_h.png", 41, 30);  // the selected state's "home_s.png" is not there
             auto button = ZDRConfiguredButtonUtil::defaultButton("home");
             auto normal = button->imageForState(platform::UIControlStateNormal);
             ASSERT_TRUE(normal);
             ASSERT_TRUE(button->imageForState(platform::UIControlStateHighlighted));
             EXPECT_EQ(button->imageForState(platform::UIControlStateHighlighted)->size().width, 41);
             EXPECT_EQ(button->imageForState(platform::UIControlStateSelected), normal);
             button->setSelected(true);
             EXPECT_EQ(button->currentImage(), normal);
         }},
        {"title button: its font and colours",
         R"(<font name="navBarTitleFont" type="boldSystemFont" size="19"/>)"
         R"(<color name="navBarTextColor" red="255" green="0" blue="0"/>)"
         R"(<color name="navBarHighlightedTextColor" red="0" green="0" blue="255"/>)"
         R"(<color name="navBarShadowColor" red="0" green="255" blue="0"/>)",
         [] {
             auto title = ZDRConfiguredButtonUtil::titleButton("catalog_title", std::string("Garden"));
             EXPECT_EQ(title->titleLabel()->font()->pointSize(), 19);
             EXPECT_TRUE(platform::sameColor(title->titleColorForState(platform::UIControlStateNormal),
                                               platform::UIColor::colorWithRed(1, 0, 0)));
             EXPECT_TRUE(platform::sameColor(title->titleColorForState(platform::UIControlStateHighlighted),
                                               platform::UIColor::colorWithRed(0, 0, 1)));
             EXPECT_TRUE(platform::sameColor(title->titleShadowColorForState(platform::UIControlStateNormal),
                                               platform::UIColor::colorWithRed(0, 1, 0)));
         }},
        {"title button unset: black text, white shadow, the main bold font",
         R"(<font name="mainViewFontBold" type="boldSystemFont" size="15"/>)",
         [] {
             auto title = ZDRConfiguredButtonUtil::titleButton("catalog_title", std::string("Garden"));
             EXPECT_EQ(title->titleLabel()->font()->pointSize(), 15);
             EXPECT_TRUE(platform::sameColor(title->titleColorForState(platform::UIControlStateHighlighted),
                                               platform::UIColor::blackColor()));
             EXPECT_TRUE(platform::sameColor(title->titleShadowColorForState(platform::UIControlStateNormal),
                                               platform::UIColor::whiteColor()));
         }},
        {"useCustomPopoverBackground: the popover draws the configured background",
         R"(<boolean name="useCustomPopoverBackground" value="true"/>)",
         [this] {
             auto bar = barOverLoaded();
             tap(buttonOf(*bar, "search"));
             ASSERT_TRUE(bar->popover());
             EXPECT_EQ(bar->popover()->popoverBackgroundViewClass(), "CustomPopoverBackgroundView");
             EXPECT_TRUE(std::dynamic_pointer_cast<CustomPopoverBackgroundView>(bar->popover()->backgroundView()));
         }},
        {"iPadLandscapeOnly: turning the device leaves the bar and its popover as they are",
         R"(<boolean name="iPadLandscapeOnly" value="true"/>)",
         [this] {
             auto bar = barOverLoaded();
             tap(buttonOf(*bar, "search"));
             ASSERT_TRUE(bar->popover() && bar->popover()->isPopoverVisible());
             bar->orientationChanged();
             EXPECT_TRUE(bar->popover()->isPopoverVisible());
         }},
        {"without iPadLandscapeOnly, turning the device closes the popover", "",
         [this] {
             auto bar = barOverLoaded();
             tap(buttonOf(*bar, "search"));
             ASSERT_TRUE(bar->popover() && bar->popover()->isPopoverVisible());
             EXPECT_EQ(bar->popover()->popoverBackgroundViewClass(), "");
             bar->orientationChanged();
             EXPECT_FALSE(bar->popover()->isPopoverVisible());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure("<string name=\"navBarShop\" value=\"shop,search\"/>" + c.entries);
        c.check();
        for (auto& popover : platform::UIPopoverController::visiblePopovers()) popover->dismissPopoverAnimated(false);
    }
}

// The "kelmo" basket draws the total into its pictures: a new total draws them again on the same button, whose
// pictures grow with a total wider than the basket's picture leaves room for (never cut at its edge), and the
// bar gives it that width from the spacer.
TEST_F(ConfiguredBarTest, TheKelmoBasketFollowsItsTotal) {
    writeImage("basket.png", 80, 30);
    barHost->total = "0,00";
    auto bar = makeBar("shop,spacer,basket", "<string name=\"navBarButtonStyle\" value=\"kelmo\"/>"
                                             "<font name=\"navBarFont\" type=\"boldSystemFont\" size=\"15\"/>");
    auto basket = buttonOf(*bar, "basket");
    ASSERT_TRUE(basket);
    const long tag = basket->tag();
    EXPECT_EQ(basket->frame().size.width, 80);
    auto observer = barHost->basketObserver.lock();
    ASSERT_TRUE(observer) << "the bar does not listen for the basket's total";
    const double spacer = bar->itemWithName("spacer")->absoluteSpacing();

    barHost->total = "1.234,56";
    observer->basketTotalChanged();
    const double textWidth = platform::sizeWithFont("1.234,56", platform::UIFont::boldSystemFontOfSize(15)).width;
    ASSERT_GT(ZDRConfiguredButtonUtil::kTextInset + textWidth, 80) << "the fixture's total must be wider";
    EXPECT_EQ(buttonOf(*bar, "basket"), basket);
    EXPECT_EQ(basket->tag(), tag);
    auto image = basket->imageForState(platform::UIControlStateNormal);
    ASSERT_TRUE(image);
    EXPECT_GE(image->size().width, ZDRConfiguredButtonUtil::kTextInset + textWidth);
    EXPECT_EQ(basket->frame().size.width, image->size().width);
    EXPECT_EQ(bar->itemWithName("basket")->absoluteSpacing(), image->size().width);
    EXPECT_DOUBLE_EQ(bar->itemWithName("spacer")->absoluteSpacing(), spacer - (image->size().width - 80));
}

// A shadow offset is any finite number the file gives. The picture of a basket carrying its total widens for the
// text and a shadow beside it, but a shadow farther off than a line of the text widens it no more: an offset of a
// billion points asked for a picture of a billion points, memory no device has, and the bar was never built.
TEST_F(ConfiguredBarTest, AShadowFarOffDoesNotWidenTheBasketsPictureBeyondReason) {
    writeImage("basket.png", 80, 30);
    barHost->total = "1.234,56";
    const double textWidth = platform::sizeWithFont("1.234,56", platform::UIFont::boldSystemFontOfSize(15)).width;
    const double lineHeight = platform::sizeWithFont("1.234,56", platform::UIFont::boldSystemFontOfSize(15)).height;
    const double textX = std::max(ZDRConfiguredButtonUtil::kTextInset, (80 - textWidth + ZDRConfiguredButtonUtil::kTextInset) / 2);
    struct Case {
        const char* x;
        const char* y;
        double widthAtMost;
    } cases[] = {
        {"2", "1", textX + textWidth + 2},
        {"-3e9", "1", std::max(80.0, textX + textWidth)},
        {"1e9", "1", textX + textWidth + lineHeight},
        {"3.4e38", "-3.4e38", textX + textWidth + lineHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("shadow offset ") + c.x + ", " + c.y);
        auto bar = makeBar("shop,spacer,basket",
                           std::string("<string name=\"navBarButtonStyle\" value=\"kelmo\"/>"
                                       "<font name=\"navBarFont\" type=\"boldSystemFont\" size=\"15\"/>"
                                       "<float name=\"navBarShadowOffsetX\" value=\"") + c.x + "\"/>"
                               "<float name=\"navBarShadowOffsetY\" value=\"" + c.y + "\"/>");
        auto basket = buttonOf(*bar, "basket");
        ASSERT_TRUE(basket);
        auto image = basket->imageForState(platform::UIControlStateNormal);
        ASSERT_TRUE(image);
        EXPECT_GE(image->size().width, textX + textWidth);
        EXPECT_LE(image->size().width, std::ceil(c.widthAtMost));
        EXPECT_EQ(image->size().height, 30);
        bar->removeFromSuperview();
    }
}

TEST_F(ConfiguredBarTest, ThePdfButtonFollowsTheLogin) {
    barHost->isLoggedIn = false;
    auto bar = makeBar("shop,pdf");
    auto pdf = buttonOf(*bar, "pdf");
    EXPECT_FALSE(pdf->isEnabled());
    bar->userLoginStateChanged(true);
    EXPECT_TRUE(pdf->isEnabled());
    // hideLeft hides every item up to the first spacer after the first position.
    auto left = makeBar("back,home,spacer,search");
    left->hideLeft(true, false);
    EXPECT_EQ(buttonOf(*left, "back")->alpha(), 0);
    EXPECT_EQ(left->homeButton()->alpha(), 0);
    EXPECT_EQ(buttonOf(*left, "search")->alpha(), 1);
}

// A "kelmo" button's variant or state picture that the bundle lacks (a pending order's basket, a person's "more",
// a pressed or selected state) shows the button's own picture: drawn as the total alone, or as nothing, the basket
// lost its icon while an order was edited or its popover was open, and the "more" button vanished once logged in.
TEST_F(ConfiguredBarTest, KelmoButtonsKeepTheirPictureWhereTheBundleLacksAVariant) {
    writeImage("basket.png", 80, 30);
    writeImage("more.png", 50, 30);
    barHost->isLoggedIn = true;
    barHost->person = 2;  // "more_Couple.png" is not there
    viewHost->pendingOrder = true;  // nor is "basket_PendingOrder.png"
    auto bar = makeBar("more,spacer,basket", R"(<string name="navBarButtonStyle" value="kelmo"/>)"
                                             R"(<string name="navBarIconStateHighlighted" value="_h"/>)"
                                             R"(<string name="navBarIconStateSelected" value="_s"/>)"
                                             R"(<color name="navBarTextColor" red="255" green="255" blue="255"/>)"
                                             R"(<font name="navBarFont" type="boldSystemFont" size="15"/>)");
    // Seen with the basket's popover open (its button selected).
    ASSERT_TRUE(buttonOf(*bar, "basket"));
    buttonOf(*bar, "basket")->setSelected(true);
    auto strip = std::make_shared<platform::UIWindow>(bar->frame());
    bar->setBackgroundColor(platform::UIColor::darkGrayColor());
    strip->addSubview(bar);
    strip->layoutIfNeeded();
    auto picture = strip->snapshotImage(2);
    ASSERT_TRUE(picture);
    const std::string pictures = std::string(SHOPCLIENT_BINARY_DIR) + "/pictures/config";
    std::filesystem::create_directories(pictures);
    EXPECT_TRUE(picture->writePNG(pictures + "/kelmo-variants-missing.png"));
    for (const char* name : {"basket", "more"}) {
        auto button = buttonOf(*bar, name);
        ASSERT_TRUE(button) << name;
        auto normal = button->imageForState(platform::UIControlStateNormal);
        ASSERT_TRUE(normal) << name << " has no picture";
        EXPECT_EQ(normal->size().height, 30) << name;
        EXPECT_GE(normal->size().width, std::string(name) == "basket" ? 80 : 50) << name << " is drawn without its picture";
        EXPECT_EQ(button->imageForState(platform::UIControlStateHighlighted), normal) << name;
        EXPECT_EQ(button->imageForState(platform::UIControlStateSelected), normal) << name;
    }
    // Where the bundle has the variant, it is taken.
    writeImage("basket_PendingOrder.png", 90, 36);
    auto pending = ZDRConfiguredButtonUtil::button("basket")->imageForState(platform::UIControlStateNormal);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->size().height, 36);
}

}  // namespace
