/*
 * Checks how configuration entries become theme colours, full-screen backgrounds, popover frames
 * and bar button pictures. A test loads its configuration first and then builds the object, whose
 * colours, frames, view order or PNG bytes are compared with fixed expectations. Several tests
 * also render a window and save the snapshot as a picture. The main bundle path, the random source
 * and the bar button appearance are process-wide state: a test sets them before it builds the
 * views that depend on them, and the fixture clears the last two afterwards.
 */
#include <gtest/gtest.h>
#include <fstream>
#include "ToolkitTestSupport.h"
#include "support/LogCapture.h"
#include "config/BackgroundView.h"
#include "config/ConfigClasses.h"
#include "config/CustomPopoverBackgroundView.h"
#include "config/ThemeHelper.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIWindow.h"

using namespace platform;
using config::BackgroundView;
using config::ThemeHelper;

namespace {

// Takes channels from 0 to 255, as the configuration writes them, and gives an opaque colour.
// Dividing by 255.0 keeps the fraction: 51 becomes 0.2, where integer division would give 0.
UIColorPtr rgb(int r, int g, int b) { return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1); }

class ThemesAndBackgroundsTest : public toolkittest::ToolkitTest {
protected:
    void TearDown() override {
        // Both resets undo static settings that outlive the test object. Left in place, a fixed
        // draw or a custom button picture would leak into whichever test runs next in the process.
        BackgroundView::setRandomSource(nullptr);
        UIBarButtonItem::resetAppearance();
        toolkittest::ToolkitTest::TearDown();
    }
    // The expected positions below follow from this 320 by 460 frame. The view's content is
    // checked straight after construction, so configuration, bundle path, shop id and random
    // source must be in place before this call.
    std::shared_ptr<BackgroundView> background(const std::string& prefix) {
        return std::make_shared<BackgroundView>(CGRectMake(0, 0, 320, 460), prefix);
    }
    // Gives null both for an index past the end and for a subview of another type, so one
    // ASSERT_TRUE on the result covers both failures without reading out of range.
    static std::shared_ptr<UIImageView> imageViewAt(UIView& view, size_t index) {
        if (index >= view.subviews().size()) return nullptr;
        return std::dynamic_pointer_cast<UIImageView>(view.subviews()[index]);
    }
};

TEST_F(ThemesAndBackgroundsTest, ThemedColours) {
    struct Case {
        const char* name;
        std::string body;
        const char* prefix;
        const char* key;
        UIColorPtr expected;  // none: themes off
    };
    // Theme lookup is switched on by this entry. The first case leaves it out and expects no
    // colour at all, although a plain "textColor" is configured.
    const std::string on = "<boolean name=\"useColorThemes\" value=\"true\"/>";
    // The lookup order shows in the third case: prefix "cart" finds "cartTheme" = Light before
    // "Theme" = Dark, so the key "textColor" becomes "textColorLight" and gives 7,7,7. With no
    // theme named, the plain key is used. With themes on but no entry for the key, purple is the
    // visible sign of a missing colour.
    const Case cases[] = {
        {"themes off", "<color name=\"textColor\" red=\"1\" green=\"2\" blue=\"3\"/>", "", "textColor", nullptr},
        {"themed wins", on + "<string name=\"Theme\" value=\"Dark\"/><color name=\"textColor\" red=\"1\" green=\"2\" blue=\"3\"/>"
                             "<color name=\"textColorDark\" red=\"9\" green=\"9\" blue=\"9\"/>",
         "", "textColor", rgb(9, 9, 9)},
        {"prefix theme first", on + "<string name=\"Theme\" value=\"Dark\"/><string name=\"cartTheme\" value=\"Light\"/>"
                                    "<color name=\"textColorDark\" red=\"9\" green=\"9\" blue=\"9\"/>"
                                    "<color name=\"textColorLight\" red=\"7\" green=\"7\" blue=\"7\"/>",
         "cart", "textColor", rgb(7, 7, 7)},
        {"plain key without theme", on + "<color name=\"textColor\" red=\"1\" green=\"2\" blue=\"3\"/>", "x", "textColor",
         rgb(1, 2, 3)},
        {"missing is purple", on, "", "textColor", UIColor::purpleColor()},
    };
    for (const auto& c : cases) {
        loadBody(c.body);
        ThemeHelper theme(c.prefix);
        auto color = theme.colorForKey(c.key);
        // A null expectation also checks the named accessor, so textColor() must agree with
        // colorForKey("textColor") when themes are off. The continue keeps the null colour away
        // from the comparison below.
        if (!c.expected) {
            EXPECT_FALSE(color) << c.name;
            EXPECT_FALSE(theme.textColor()) << c.name;
            continue;
        }
        EXPECT_TRUE(sameColor(color, c.expected)) << c.name << ": " << (color ? color->description() : "none");
    }
}

TEST_F(ThemesAndBackgroundsTest, DemoShopTheme) {
    loadConfig("demoShop");
    ThemeHelper theme("app");
    EXPECT_TRUE(theme.useColorTheme());
    EXPECT_EQ(theme.theme(), "Ocean");
    // The accessors for text, section title, selected text and light text each map to an entry of
    // their own; four different expected values make a mix-up between them show.
    EXPECT_TRUE(sameColor(theme.textColor(), rgb(0, 51, 102)));
    EXPECT_TRUE(sameColor(theme.tableSectionTitle(), rgb(60, 60, 60)));
    EXPECT_TRUE(sameColor(theme.selectedTextColor(), rgb(255, 255, 255)));
    EXPECT_TRUE(sameColor(theme.lightTextColor(), rgb(84, 104, 124)));
}

TEST_F(ThemesAndBackgroundsTest, FullScreenImageStandsAlone) {
    // All three kinds of entry are present, yet only the picture may take effect: one subview
    // means no decorations, and the background colour stays unset.
    loadBody(R"(<string name="appBackgroundViewImage" value="shop.png"/>
                <color name="appBackgroundColor" red="255" green="0" blue="0"/>
                <string name="appRandomImgs" value="basket.png"/>)");
    auto view = background("app");
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0]->frame(), CGRectMake(0, 0, 480, 480));  // the phone screen's height
    EXPECT_FALSE(view->backgroundColor());
}

// A full-screen picture the bundle lacks (or cannot read) would leave the screen with no background at all: the
// entry counts as absent, the colour and decorations apply, and the log names the entry and the file once.
TEST_F(ThemesAndBackgroundsTest, MissingFullScreenImageFallsBackToTheColour) {
    // The decoration picture has to be copied too, because the main bundle is about to point at
    // the fixture directory. Without it the two decorations expected below could not be loaded.
    std::filesystem::copy_file(toolkittest::demoBundleDir() + "/basket.png", fixtureDir() / "basket.png");
    {
        // The inner block closes the stream, which flushes the bytes to disk before any view tries
        // to read the file.
        std::ofstream cut(fixtureDir() / "cut.png", std::ios::binary);
        cut << "\x89PNG\r\n\x1a\n";  // a picture cut off after its signature
    }
    Bundle::setMainBundlePath(fixtures.path());
    // The two pictures fail in different ways: "gone.png" does not exist, while "cut.png" exists
    // but cannot be decoded. Both must end in the same fallback.
    for (const char* picture : {"gone.png", "cut.png"}) {
        loadBody(std::string("<string name=\"appBackgroundViewImage\" value=\"") + picture + "\"/>" +
                 R"(<color name="appBackgroundColor" red="255" green="0" blue="0"/>
                    <string name="appRandomImgs" value="basket.png"/>)");
        // The capture starts anew for each picture and before the first view is built, so the
        // count at the end of the loop belongs to this picture alone.
        testsupport::LogCapture log;
        auto view = background("app");
        EXPECT_TRUE(sameColor(view->backgroundColor(), rgb(255, 0, 0))) << picture;
        EXPECT_EQ(view->subviews().size(), 2u) << picture;  // the two decorations, no empty full-screen view
        auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 460));
        // This is a second view for the same entry. The log is read after both were built and must
        // still hold a single line, so building another view may not repeat the message.
        window->addSubview(background("app"));
        UIView::runUpdatePass();
        auto shot = window->snapshotImage(1);
        ASSERT_TRUE(shot);
        EXPECT_TRUE(shot->writePNG(toolkittest::pictureDir() + "/app-background-without-" + picture));
        EXPECT_EQ(shot->bitmap().rgbaAt(5, 5).r, 255);  // the colour, not an empty screen
        // The search text joins the entry name and the file name, so a line that mentions just one
        // of them is not counted.
        const std::string named = "\"appBackgroundViewImage\" names the picture \"" + std::string(picture) + "\"";
        auto lines = log.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(named) != std::string::npos; }),
                  1) << picture << ": named once";
    }
}

TEST_F(ThemesAndBackgroundsTest, ColourByShopIdThenPrefixThenNone) {
    loadBody(R"(<color name="appBackgroundColor" red="255" green="0" blue="0"/>
                <color name="app7BackgroundColor" red="0" green="0" blue="255"/>
                <color name="BackgroundColor" red="0" green="255" blue="0"/>
                <string name="RandomImgs" value="basket.png"/>)");
    EXPECT_TRUE(sameColor(background("app")->backgroundColor(), rgb(255, 0, 0)));  // shop id -1: no such key
    // With shop id 7 the key becomes prefix, id, then "BackgroundColor": "app7BackgroundColor"
    // exists and its blue wins over the red of "appBackgroundColor". The view is built anew
    // because the id is read from the host.
    host->selectedShopId = 7;
    auto shop = background("app");
    EXPECT_TRUE(sameColor(shop->backgroundColor(), rgb(0, 0, 255)));
    EXPECT_TRUE(shop->isOpaque());
    // Another prefix falls back to the empty one; its random names are read for its own prefix only.
    auto other = background("cart");
    // Neither "cart7BackgroundColor" nor "cartBackgroundColor" is configured, so the green
    // "BackgroundColor" is used. "RandomImgs" does not fall back in the same way, hence no
    // subviews.
    EXPECT_TRUE(sameColor(other->backgroundColor(), rgb(0, 255, 0)));
    EXPECT_TRUE(other->subviews().empty());
    // Changing the prefix makes the existing view read its entries again. "RandomImgs" now matches
    // the view's own prefix, and its single name is used for both decorations.
    other->updatePrefix("");
    EXPECT_EQ(other->subviews().size(), 2u);  // the two decorations
}

TEST_F(ThemesAndBackgroundsTest, PatternAndClearColours) {
    loadBody(R"(<string name="appBackgroundPattern" value="basket.png"/>
                <color name="catBackgroundColor" red="0" green="0" blue="0" alpha="0"/>)");
    auto pattern = background("app");
    ASSERT_TRUE(pattern->backgroundColor());
    // A pattern is still a background colour, not a subview; its colour space model is what tells
    // it apart from a plain colour.
    EXPECT_EQ(pattern->backgroundColor()->colorSpaceModel(), CGColorSpaceModel::Pattern);
    auto clear = background("cat");
    // An alpha of 0 must make the view non-opaque. An opaque view promises to cover what lies
    // behind it, which a clear one cannot do.
    EXPECT_FALSE(clear->isOpaque());
}

TEST_F(ThemesAndBackgroundsTest, ImageKinds) {
    // Numbered images: one of 0, 1 and 2, chosen at random.
    loadBody(R"(<string name="appBackgroundImage" value="bg%d.png"/><integer name="appBackgroundImageNumber" value="3"/>
                <string name="pairBackgroundImage" value="side_%@.png"/>
                <string name="plainBackgroundImage" value="shop.png"/>
                <string name="pdfBackgroundImage" value="icon_basket.pdf"/>
                <color name="pdfBackgroundColor" red="10" green="20" blue="30"/>
                <string name="pdfRandomImgs" value=" basket.png , shop.png "/>)");
    // The first three sources become bg0.png, bg1.png and bg2.png, matching "bg%d.png" with a
    // number of 3. The PDF keeps its own name because its entry refers to it directly.
    const char* sources[] = {"basket.png", "shop.png", "toolbarDivider.png", "icon_basket.pdf"};
    for (int i = 0; i < 4; ++i)
        std::filesystem::copy_file(toolkittest::demoBundleDir() + "/" + sources[i],
                                   fixtureDir() / (i < 3 ? "bg" + std::to_string(i) + ".png" : std::string(sources[i])));
    for (const char* name : {"basket.png", "shop.png"}) std::filesystem::copy_file(toolkittest::demoBundleDir() + "/" + name, fixtureDir() / name);
    // The "%@" in "side_%@.png" stands for "left" and "right", so the pair needs these two files.
    std::filesystem::copy_file(toolkittest::demoBundleDir() + "/shop.png", fixtureDir() / "side_left.png");
    std::filesystem::copy_file(toolkittest::demoBundleDir() + "/basket.png", fixtureDir() / "side_right.png");
    Bundle::setMainBundlePath(fixtures.path());
    // One draw for each third of the range from 0 to 1: times 3 they give 0, 1.5 and 2.97, and the
    // whole parts 0, 1 and 2 are the picture numbers. The 0.99 checks that a draw near the top
    // stays within the last picture.
    const double draws[] = {0.0, 0.5, 0.99};
    for (int i = 0; i < 3; ++i) {
        double r = draws[i];
        BackgroundView::setRandomSource([r] { return r; });
        // The picture view is found by a name equal to the prefix. The host is a temporary that
        // goes away after this statement; the shared pointer keeps the found view alive.
        auto view = std::dynamic_pointer_cast<UIImageView>(background("app")->findView("app"));
        ASSERT_TRUE(view && view->image()) << r;
        auto expected = UIImage::imageNamed("bg" + std::to_string(i) + ".png");
        ASSERT_TRUE(expected);
        // The pictures are compared by their PNG bytes, since the view and this test may hold
        // separate image objects for the same file.
        EXPECT_EQ(view->image()->pngData(), expected->pngData()) << r;
    }
    BackgroundView::setRandomSource(nullptr);

    // A plain picture name gives an image view that stretches with its host while the picture
    // itself stays at the bottom edge.
    auto plainHost = background("plain");
    auto plain = imageViewAt(*plainHost, 0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->contentMode(), UIViewContentMode::Bottom);
    EXPECT_EQ(plain->autoresizingMask(), UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    EXPECT_TRUE(plain->image());

    // For a pair the named view is a container with two subviews. A flexible right margin keeps
    // the first at the left edge and a flexible left margin keeps the second at the right edge
    // when the width changes.
    auto pair = background("pair")->findView("pair");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->subviews().size(), 2u);
    EXPECT_EQ(pair->subviews()[0]->autoresizingMask(), UIViewAutoresizingFlexibleRightMargin);
    EXPECT_EQ(pair->subviews()[1]->autoresizingMask(), UIViewAutoresizingFlexibleLeftMargin);

    // A constant draw makes the decoration position predictable; it has to be set before the host
    // is built.
    BackgroundView::setRandomSource([] { return 0.25; });
    auto pdfHost = background("pdf");
    // The number of decorations does not follow the number of names: two names give two here, and
    // a single name gives two in the other tests.
    ASSERT_EQ(pdfHost->subviews().size(), 3u);  // the drawing and two decorations
    auto drawing = imageViewAt(*pdfHost, 0);
    ASSERT_TRUE(drawing && drawing->image());
    // 0.525 × 320 wide, 0.3263889 times that high, in portrait.
    EXPECT_NEAR(drawing->image()->size().width, 168, 0.5);
    // The height follows from the width: 168 times 0.3263889 is about 54.8. The half point of
    // tolerance allows for rounding to whole pixels.
    EXPECT_NEAR(drawing->image()->size().height, 168 * 0.3263889, 0.5);
    EXPECT_EQ(drawing->contentMode(), UIViewContentMode::Center);
    // With a colour set, a clear image view takes the background colour.
    EXPECT_TRUE(sameColor(drawing->backgroundColor(), rgb(10, 20, 30)));
    // The configured value has spaces around both names and the comma, and they must be trimmed
    // away or the files would not be found.
    EXPECT_EQ(pdfHost->randomImageNames(), (std::vector<std::string>{"basket.png", "shop.png"}));
    // With every draw at 0.25 the centre is a quarter of the way along each side: 0.25 × 320 = 80
    // and 0.25 × 460 = 115.
    EXPECT_EQ(pdfHost->subviews()[1]->center(), CGPointMake(80, 115));
}

TEST_F(ThemesAndBackgroundsTest, NothingFoundAddsNoDecorations) {
    // Decorations depend on a background: these names count for nothing while neither a picture
    // nor a colour is found for the prefix.
    loadBody(R"(<string name="appRandomImgs" value="basket.png,shop.png"/>)");
    auto view = background("app");
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_FALSE(view->backgroundColor());
}

TEST_F(ThemesAndBackgroundsTest, DemoApplicationBackgroundPicture) {
    loadConfig("demoShop");
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 460));
    auto view = std::make_shared<BackgroundView>(window->bounds(), "app");
    window->addSubview(view);
    EXPECT_TRUE(sameColor(view->backgroundColor(), rgb(230, 240, 250)));  // the Ocean theme's
    // The single subview is the drawing; the demo configuration adds no decorations for this
    // prefix.
    ASSERT_EQ(view->subviews().size(), 1u);
    UIView::runUpdatePass();
    auto picture = window->snapshotImage(1);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG(toolkittest::pictureDir() + "/app-background.png"));
    // The PDF drawing sits in the middle: orange there, the theme's colour at the edge.
    EXPECT_EQ(picture->bitmap().rgbaAt(160, 236).r, 255);
    // The ground colour is 230, 240, 250, so blue 250 identifies it at the edge. Likewise the red
    // of 255 in the middle cannot come from the ground, whose red is 230.
    EXPECT_EQ(picture->bitmap().rgbaAt(5, 5).b, 250);
}

TEST_F(ThemesAndBackgroundsTest, PopoverArrowPlacement) {
    using config::CustomPopoverBackgroundView;
    // Pictures are named for the top and left arrows but not for the bottom and right ones, so the
    // table covers directions with and without an arrow picture.
    loadBody(R"(<string name="popoverTopArrowImage" value="shop.png"/><string name="popoverLeftArrowImage" value="basket.png"/>
                <string name="popoverBgImage" value="popover_bg.png"/>)");
    struct Case {
        unsigned direction;
        double offset;
        CGRect background, arrow;
        const char* image;  // the arrow's image, by name
    };
    // Worked for the 300 by 200 frame: an up arrow 35 wide starts at 150 - 17.5 = 132.5, rounded
    // to 133. Offset 200 would give 332.5 and is held at 300 - 35 - 5 = 260; offset -200 is held
    // at 5. Side arrows swap to 19 by 35 and move along the height. The ground starts at 17, two
    // points under the 19 deep arrow, so no gap shows. Direction 3 leaves the arrow at the origin,
    // ignores the offset and gives the ground the whole frame.
    const Case cases[] = {
        {CustomPopoverBackgroundView::kUp, 0, CGRectMake(0, 17, 300, 181), CGRectMake(133, 0, 35, 19), "shop.png"},
        {CustomPopoverBackgroundView::kUp, 200, CGRectMake(0, 17, 300, 181), CGRectMake(260, 0, 35, 19), "shop.png"},
        {CustomPopoverBackgroundView::kUp, -200, CGRectMake(0, 17, 300, 181), CGRectMake(5, 0, 35, 19), "shop.png"},
        {CustomPopoverBackgroundView::kDown, 10, CGRectMake(0, 0, 300, 183), CGRectMake(143, 181, 35, 19), nullptr},
        {CustomPopoverBackgroundView::kLeft, 0.5, CGRectMake(17, 0, 281, 200), CGRectMake(0, 83, 19, 35), "basket.png"},
        {CustomPopoverBackgroundView::kRight, 500, CGRectMake(0, 0, 283, 200), CGRectMake(281, 160, 19, 35), nullptr},
        {3, 40, CGRectMake(0, 0, 300, 200), CGRectMake(0, 0, 35, 19), nullptr},
    };
    for (const auto& c : cases) {
        auto view = std::make_shared<CustomPopoverBackgroundView>(CGRectMake(0, 0, 300, 200));
        view->setArrowDirection(c.direction);
        view->setArrowOffset(c.offset);
        // Direction and offset are both set before the layout runs, and the frames are read after
        // it, because the layout is what turns them into positions.
        view->layoutIfNeeded();
        EXPECT_EQ(view->popoverBackgroundImageView()->frame(), c.background) << c.direction << " " << c.offset;
        EXPECT_EQ(view->arrowImageView()->frame(), c.arrow) << c.direction << " " << c.offset;
        auto image = view->arrowImageView()->image();
        if (c.image) {
            ASSERT_TRUE(image);
            EXPECT_EQ(image->pngData(), UIImage::imageNamed(c.image)->pngData());
        } else {
            EXPECT_FALSE(image) << "the demo bundle has no such arrow";
        }
    }
    auto view = std::make_shared<CustomPopoverBackgroundView>();
    // The cap insets mark the borders that keep their size when the picture is stretched; the part
    // inside them fills a popover of any size.
    EXPECT_EQ(view->popoverBackgroundImageView()->image()->capInsets(), UIEdgeInsetsMake(49, 46, 49, 45));
    // The first subview is drawn lowest, so the arrow lies over the ground where the two overlap.
    EXPECT_EQ(view->subviews().front(), view->popoverBackgroundImageView());

    // A popover makes it by its class name.
    config::registerConfigClasses();
    EXPECT_TRUE(std::dynamic_pointer_cast<CustomPopoverBackgroundView>(
        ClassRegistry::shared().create("CustomPopoverBackgroundView")));
}

// In a popover the configured frame is told where the arrow points and how far along its side: the arrow picture
// touches the anchor at its middle, and the content lies inside the frame's ground, clear of the arrow.
TEST_F(ThemesAndBackgroundsTest, PopoverFramePointsItsArrowAtTheAnchor) {
    using config::CustomPopoverBackgroundView;
    loadBody(R"(<string name="popoverTopArrowImage" value="shop.png"/><string name="popoverLeftArrowImage" value="basket.png"/>
                <string name="popoverBottomArrowImage" value="shop.png"/><string name="popoverBgImage" value="basket.png"/>)");
    // The popover creates its frame from a class name, so the class has to be registered before
    // the first popover is presented.
    config::registerConfigClasses();
    useTablet();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 768, 1024));
    window->makeKeyAndVisible();
    struct Case {
        const char* name;
        CGRect anchor;  // in the window
        unsigned directions;
        unsigned arrow;
    };
    // The direction limits where the popover may go, and the expected arrow follows from the
    // space. The button at y 900 ends at 940 in a window 1024 high: 84 points are too few for 200
    // of content, so the popover goes above and the arrow points down. At the right side the
    // anchor's middle is 730; a popover centred there would pass the window's 768, so the arrow
    // has to slide along the frame instead.
    const Case cases[] = {
        {"below a button in the middle", CGRectMake(300, 100, 40, 40), UIPopoverArrowDirectionAny, UIPopoverArrowDirectionUp},
        {"below a button at the right side", CGRectMake(700, 20, 60, 44), UIPopoverArrowDirectionUp, UIPopoverArrowDirectionUp},
        {"above a button low down", CGRectMake(100, 900, 40, 40), UIPopoverArrowDirectionAny, UIPopoverArrowDirectionDown},
        {"right of a button", CGRectMake(20, 500, 40, 40), UIPopoverArrowDirectionLeft, UIPopoverArrowDirectionLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto anchor = std::make_shared<UIView>(c.anchor);
        window->addSubview(anchor);
        auto content = std::make_shared<UIViewController>();
        content->setContentSizeForViewInPopover(CGSizeMake(300, 200));
        auto popover = std::make_shared<UIPopoverController>(content);
        popover->setPopoverBackgroundViewClass("CustomPopoverBackgroundView");
        // Presented without animation, so the frames can be measured right after the layout. The
        // anchor must already be in the window, as its bounds are converted from there.
        ASSERT_TRUE(popover->presentPopoverFromRect(anchor->bounds(), anchor, c.directions, false));
        window->layoutIfNeeded();
        // The direction is settled before the geometry is measured, because the switch below picks
        // its checks by the expected arrow.
        ASSERT_EQ(popover->popoverArrowDirection(), c.arrow);
        auto ground = std::dynamic_pointer_cast<CustomPopoverBackgroundView>(popover->backgroundView());
        ASSERT_TRUE(ground);
        EXPECT_EQ(ground->arrowDirection(), c.arrow);
        auto frame = popover->popoverView();
        EXPECT_EQ(ground->frame(), frame->bounds());
        // A null target view means window coordinates. The anchor is a direct subview of the
        // window, so its frame uses the same coordinates and the rectangles can be compared.
        CGRect arrow = ground->arrowImageView()->convertRectToView(ground->arrowImageView()->bounds(), nullptr);
        CGRect inner = ground->popoverBackgroundImageView()->convertRectToView(
            ground->popoverBackgroundImageView()->bounds(), nullptr);
        CGRect shown = content->view()->convertRectToView(content->view()->bounds(), nullptr);
        // The content keeps its size, lies on the frame's ground and leaves the arrow uncovered.
        EXPECT_EQ(shown.size, CGSizeMake(300, 200));
        // A union equal to the ground means the content adds nothing to it, in other words lies
        // wholly inside.
        EXPECT_EQ(CGRectUnion(inner, shown), inner) << inner << " " << shown;
        EXPECT_FALSE(CGRectIntersectsRect(arrow, shown)) << arrow << " " << shown;
        // The arrow's tip touches the anchor's side, its middle on the anchor's middle.
        const CGRect& a = c.anchor;
        // The touching edge must match exactly. The middle has half a point of tolerance because
        // the arrow's position is rounded, as with 132.5 and 133.
        switch (c.arrow) {
        case UIPopoverArrowDirectionUp:
            EXPECT_EQ(arrow.origin.y, a.origin.y + a.size.height);
            EXPECT_NEAR(CGRectGetMidX(arrow), CGRectGetMidX(a), 0.5);
            break;
        case UIPopoverArrowDirectionDown:
            EXPECT_EQ(arrow.origin.y + arrow.size.height, a.origin.y);
            EXPECT_NEAR(CGRectGetMidX(arrow), CGRectGetMidX(a), 0.5);
            break;
        // In this table the remaining case is the left arrow: the popover is to the right of the
        // button, so the arrow's left edge meets the button's right edge.
        default:
            EXPECT_EQ(arrow.origin.x, a.origin.x + a.size.width);
            EXPECT_NEAR(CGRectGetMidY(arrow), CGRectGetMidY(a), 0.5);
            break;
        }
        // Popover and anchor are taken down so that the next case finds a window with neither of
        // them in it.
        popover->dismissPopoverAnimated(false);
        anchor->removeFromSuperview();
        turn();
    }
}

TEST_F(ThemesAndBackgroundsTest, ConfiguredBarButtonPictures) {
    // "barButtonBgPressed" names no picture: the pressed state keeps what it had.
    loadBody(R"(<string name="barButtonBg" value="basket.png"/><string name="barButtonBgPressed" value="missing.png"/>
                <string name="barButtonBgBack" value="shop.png"/><string name="barButtonBgBackPressed" value="basket.png"/>)");
    auto earlier = UIImage::imageNamed("shop.png");
    // The flag stands for the pressed state. This picture has to be set before the configured
    // appearance is applied, otherwise there would be nothing for the unreadable entry to
    // preserve.
    UIBarButtonItem::setAppearanceBackgroundImage(earlier, true);
    config::CustomPopoverBackgroundView::setCustomButtonAppearance();

    struct Case {
        const char* what;
        UIImagePtr image;
        const char* picture;  // by name; none for the earlier setting
        UIEdgeInsets caps;
    };
    // The two buttons differ in their left cap: 10 points for an ordinary button, 13 for the back
    // button. Both keep 10 on the right, and zero at top and bottom leaves the height free to
    // stretch.
    const Case cases[] = {
        {"button", UIBarButtonItem::appearanceBackgroundImage(false), "basket.png", UIEdgeInsetsMake(0, 10, 0, 10)},
        {"button pressed", UIBarButtonItem::appearanceBackgroundImage(true), nullptr, UIEdgeInsets{}},
        {"back", UIBarButtonItem::appearanceBackButtonBackgroundImage(false), "shop.png", UIEdgeInsetsMake(0, 13, 0, 10)},
        {"back pressed", UIBarButtonItem::appearanceBackButtonBackgroundImage(true), "basket.png",
         UIEdgeInsetsMake(0, 13, 0, 10)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.image) << c.what;
        if (!c.picture) {
            // Compared as the same object, not by content: "shop.png" is also the back picture, so
            // equal bytes would not prove that the earlier setting survived.
            EXPECT_EQ(c.image, earlier) << c.what;
            continue;
        }
        EXPECT_EQ(c.image->pngData(), UIImage::imageNamed(c.picture)->pngData()) << c.what;
        EXPECT_EQ(c.image->capInsets(), c.caps) << c.what;
    }

    // A bar made now shows them behind its bordered buttons and its back button; a plain item stays bare.
    auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, 44));
    // The back button needs an item below the top one, so the bar gets two.
    auto below = std::make_shared<UINavigationItem>();
    below->setTitle("Shop");
    auto top = std::make_shared<UINavigationItem>();
    top->setTitle("Basket");
    top->setRightBarButtonItems({std::make_shared<UIBarButtonItem>("Edit", UIBarButtonItemStyle::Bordered),
                                 std::make_shared<UIBarButtonItem>("Info", UIBarButtonItemStyle::Plain)});
    bar->setItems({below, top}, false);
    bar->layoutIfNeeded();
    auto back = bar->backButtonView();
    ASSERT_TRUE(back && back->backgroundImageView());
    EXPECT_EQ(back->backgroundImageView()->image(), UIBarButtonItem::appearanceBackButtonBackgroundImage(false));
    std::shared_ptr<UIBarButtonView> edit, info;
    // The conditional picks which variable to assign: a view titled "Edit" goes to edit and any
    // other to info. The assertion after the loop catches either one staying empty.
    for (auto& view : bar->buttonViews()) (view->item()->title() == "Edit" ? edit : info) = view;
    ASSERT_TRUE(edit && info);
    ASSERT_TRUE(edit->backgroundImageView());
    EXPECT_FALSE(info->backgroundImageView());
    // Pressing shows the pressed picture until the touch ends.
    UITouchSet touches;
    // The touch handlers are called directly with an empty set, so the picture changes with the
    // press itself and not with a touch position.
    back->touchesBegan(touches, nullptr);
    EXPECT_EQ(back->backgroundImageView()->image(), UIBarButtonItem::appearanceBackButtonBackgroundImage(true));
    back->touchesCancelled(touches, nullptr);
    EXPECT_EQ(back->backgroundImageView()->image(), UIBarButtonItem::appearanceBackButtonBackgroundImage(false));

    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 44));
    window->addSubview(bar);
    UIView::runUpdatePass();
    auto picture = window->snapshotImage(2);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->writePNG(toolkittest::pictureDir() + "/bar-button-pictures.png"));
}

}  // namespace
