#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>
#include "UiTestSupport.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIProgressView.h"

using namespace platform;

namespace {

// The toolkit's coloured disclosure accessory: a filled circle with an outline and a chevron.
class Accessory : public UIView {
public:
    using UIView::UIView;
    void drawRect(const CGRect&) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        CGRect r = CGRectInset(bounds(), 2, 2);
        c->setFillColor(UIColor::colorWithRed(0.2, 0.5, 0.9));
        c->fillEllipseInRect(r);
        c->setStrokeColor(UIColor::colorWithRed(0.1, 0.2, 0.5));
        c->setLineWidth(1);
        c->strokeEllipseInRect(r);
        double x = CGRectGetMidX(r) + 3, y = CGRectGetMidY(r);
        c->setStrokeColor(UIColor::whiteColor());
        c->setLineCap(CGLineCap::Square);
        c->setLineJoin(CGLineJoin::Miter);
        c->setLineWidth(2);
        c->beginPath();
        c->moveToPoint(x - 4.5, y - 4.5);
        c->addLineToPoint(x, y);
        c->addLineToPoint(x - 4.5, y + 4.5);
        c->strokePath();
    }
};

UIImagePtr checkerImage() {
    Bitmap b;
    b.width = b.height = 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) b.pixels.push_back(((x / 4 + y / 4) % 2) ? 0xFF2E7D32u : 0xFFFFC107u);
    return UIImage::imageWithBitmap(std::move(b));
}

// A small screen: a rounded gradient bar with a title, a caption, an image, a drawn accessory, a shadowed card,
// a progress bar and page dots.
std::shared_ptr<UIView> sampleTree() {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 160, 120));
    root->setBackgroundColor(UIColor::whiteColor());

    auto bar = std::make_shared<UIView>(CGRectMake(8, 8, 144, 36));
    auto gradient = CAGradientLayer::layer();
    gradient->setFrame(bar->bounds());
    gradient->setColors({UIColor::colorWithRed(1, 0.6, 0.2), UIColor::colorWithRed(0.8, 0.1, 0.1)});
    gradient->setCornerRadius(10);
    bar->layer()->insertSublayerAtIndex(gradient, 0);
    bar->layer()->setCornerRadius(10);
    bar->setClipsToBounds(true);
    root->addSubview(bar);

    auto title = std::make_shared<UILabel>(bar->bounds());
    title->setText("Shop");
    title->setFont(UIFont::boldSystemFontOfSize(18));
    title->setTextColor(UIColor::whiteColor());
    title->setTextAlignment(NSTextAlignment::Center);
    title->setShadowColor(UIColor::colorWithWhite(0, 0.4));
    title->setShadowOffset({0, 1});
    bar->addSubview(title);

    auto caption = std::make_shared<UILabel>(CGRectMake(8, 50, 144, 16));
    caption->setText("Catalogue and prices");
    caption->setFont(UIFont::systemFontOfSize(11));
    caption->setTextColor(UIColor::darkGrayColor());
    root->addSubview(caption);

    auto card = std::make_shared<UIView>(CGRectMake(8, 72, 40, 40));
    card->setBackgroundColor(UIColor::whiteColor());
    card->layer()->setShadowOpacity(0.5);
    card->layer()->setShadowOffset({0, 2});
    card->layer()->setShadowRadius(3);
    card->layer()->setBorderWidth(1);
    card->layer()->setBorderColor(UIColor::lightGrayColor());
    root->addSubview(card);
    auto image = std::make_shared<UIImageView>(CGRectMake(4, 4, 32, 32));
    image->setImage(checkerImage());
    card->addSubview(image);

    root->addSubview(std::make_shared<Accessory>(CGRectMake(60, 78, 25, 25)));

    auto progress = std::make_shared<UIProgressView>(CGRectMake(96, 80, 56, 4));
    progress->setProgress(0.6);
    root->addSubview(progress);

    auto pages = std::make_shared<UIPageControl>(CGRectMake(96, 92, 56, 20));
    pages->setNumberOfPages(3);
    pages->setCurrentPage(1);
    pages->setPageIndicatorTintColor(UIColor::lightGrayColor());
    pages->setCurrentPageIndicatorTintColor(UIColor::darkGrayColor());
    root->addSubview(pages);
    return root;
}

// Pixels match when no channel differs by more than the tolerance; the pictures match when few pixels differ
// (antialiasing and font rasterising vary a little between machines).
double differingFraction(const Bitmap& a, const Bitmap& b, int tolerance) {
    if (a.width != b.width || a.height != b.height) return 1;
    size_t differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            auto p = a.rgbaAt(x, y), q = b.rgbaAt(x, y);
            if (std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance || std::abs(p.b - q.b) > tolerance ||
                std::abs(p.a - q.a) > tolerance)
                ++differing;
        }
    return double(differing) / (double(a.width) * a.height);
}

class RenderTest : public uitest::UiTest {};

TEST_F(RenderTest, ViewTreeRendersLikeTheExpectedPicture) {
    TextMeasurer::setCurrent(TextMeasurer::pango());  // real text for a real picture
    auto root = sampleTree();
    auto picture = root->snapshotImage(2);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bitmap().width, 320);
    EXPECT_EQ(picture->bitmap().height, 240);
    std::string actual = std::string(SHOPCLIENT_BINARY_DIR) + "/view-tree.png";
    picture->writePNG(actual);

    std::string expectedPath = std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/platform/ui/data/view-tree.png";
    if (std::getenv("SHOPCLIENT_UPDATE_PICTURES")) picture->writePNG(expectedPath);
    std::ifstream in(expectedPath, std::ios::binary);
    auto expected = UIImage::imageWithData({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    ASSERT_TRUE(expected) << "no expected picture at " << expectedPath << "; the rendered one is " << actual;
    EXPECT_LE(differingFraction(picture->bitmap(), expected->bitmap(), 40), 0.02)
        << "compare " << actual << " with " << expectedPath;

    // Spot checks that do not depend on fonts: the gradient's top and bottom, the cut corner, the page dots.
    const Bitmap& b = picture->bitmap();
    auto top = b.rgbaAt(160, 18), bottom = b.rgbaAt(160, 86);
    EXPECT_GT(top.g, bottom.g);       // orange above, red below
    EXPECT_EQ(b.rgbaAt(17, 17).r, 255);  // the rounded corner lets the white background through
    EXPECT_EQ(b.rgbaAt(17, 17).g, 255);
    TextMeasurer::setCurrent(TextMeasurer::fixed());
}

TEST_F(RenderTest, AlphaHiddenAndTransformsShowInThePicture) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 20, 10));
    root->setBackgroundColor(UIColor::whiteColor());
    auto left = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    left->setBackgroundColor(UIColor::blackColor());
    left->setAlpha(0.5);
    auto right = std::make_shared<UIView>(CGRectMake(10, 0, 10, 10));
    right->setBackgroundColor(UIColor::blackColor());
    right->setHidden(true);
    auto moved = std::make_shared<UIView>(CGRectMake(0, 0, 2, 2));
    moved->setBackgroundColor(UIColor::redColor());
    moved->setTransform(CGAffineTransformMakeTranslation(15, 5));
    root->addSubview(left);
    root->addSubview(right);
    root->addSubview(moved);
    auto picture = root->snapshotImage(1);
    const Bitmap& b = picture->bitmap();
    EXPECT_NEAR(b.rgbaAt(5, 5).r, 128, 2);
    EXPECT_EQ(b.rgbaAt(12, 2).r, 255);  // hidden: white shows
    EXPECT_EQ(b.rgbaAt(12, 2).g, 255);
    EXPECT_EQ(b.rgbaAt(15, 5).r, 255);  // the moved square
    EXPECT_EQ(b.rgbaAt(15, 5).g, 0);

    // A pattern colour tiles its image.
    Bitmap tile;
    tile.width = 2;
    tile.height = 1;
    tile.pixels = {0xFFFF0000, 0xFF0000FF};
    auto patterned = std::make_shared<UIView>(CGRectMake(0, 0, 6, 1));
    patterned->setBackgroundColor(UIColor::colorWithPatternImage(UIImage::imageWithBitmap(tile)));
    auto striped = patterned->snapshotImage(1);
    const Bitmap& stripes = striped->bitmap();
    EXPECT_EQ(stripes.rgbaAt(2, 0).r, 255);
    EXPECT_EQ(stripes.rgbaAt(5, 0).b, 255);

    // Multiply blends the fill with what is below it.
    CairoContext context({2, 1}, 1, true);
    context.setFillColor(UIColor::colorWithRed(1, 0.5, 0));
    context.fillRect(CGRectMake(0, 0, 2, 1));
    context.setBlendMode(CGBlendMode::Multiply);
    context.setFillColor(UIColor::colorWithWhite(0.5));
    context.fillRect(CGRectMake(1, 0, 1, 1));
    auto blended = context.makeImage()->bitmap().rgbaAt(1, 0);
    EXPECT_NEAR(blended.r, 128, 2);
    EXPECT_NEAR(blended.g, 64, 2);
}

TEST_F(RenderTest, SublayersArePicturedByZPositionAndEqualOnesInTheirOrder) {
    // Three squares over one pixel column each half overlapping the next; which colour shows where tells the
    // order they were pictured in. Pictured twice, as a list frame after frame, and with the order changed between.
    auto root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, 4, 1));
    root->setBackgroundColor(UIColor::whiteColor());
    auto square = [&](double x, UIColorPtr color, double z) {
        auto l = CALayer::layer();
        l->setFrame(CGRectMake(x, 0, 2, 1));
        l->setBackgroundColor(std::move(color));
        l->setZPosition(z);
        root->addSublayer(l);
        return l;
    };
    auto red = square(0, UIColor::redColor(), 0);
    auto green = square(1, UIColor::greenColor(), 0);
    auto blue = square(2, UIColor::blueColor(), 0);
    // A nested layer beneath the blue one: the copies per depth must not mix the two lists.
    auto inner = CALayer::layer();
    inner->setFrame(CGRectMake(0, 0, 1, 1));
    inner->setBackgroundColor(UIColor::blackColor());
    blue->addSublayer(inner);
    auto colours = [&] {
        auto picture = root->renderImage(1);
        std::vector<uint32_t> out;
        for (int x = 0; x < 4; ++x) {
            auto p = picture->bitmap().rgbaAt(x, 0);
            out.push_back(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
        }
        return out;
    };
    const uint32_t r = 0xFF0000, g = 0x00FF00, k = 0x000000, b = 0x0000FF;
    EXPECT_EQ(colours(), (std::vector<uint32_t>{r, g, k, b}));  // equal z: the list's order, the last on top
    EXPECT_EQ(colours(), (std::vector<uint32_t>{r, g, k, b}));
    red->setZPosition(2);
    green->setZPosition(1);
    EXPECT_EQ(colours(), (std::vector<uint32_t>{r, r, g, b}));  // red above green, blue below both
    blue->setZPosition(3);
    EXPECT_EQ(colours(), (std::vector<uint32_t>{r, r, k, b}));
    blue->setZPosition(1);  // equal to green's and later in the list: above green, below red
    EXPECT_EQ(colours(), (std::vector<uint32_t>{r, r, k, b}));
    green->setZPosition(5);
    EXPECT_EQ(colours(), (std::vector<uint32_t>{r, g, g, b}));
}

TEST_F(RenderTest, PicturesReuseTheMemoryOfReleasedOnesAndStartClean) {
    const CGSize size{37, 3};  // a size no other picture of this test has
    auto drawRed = [&](bool opaque) {
        auto context = std::make_unique<CairoContext>(size, 1, opaque);
        context->setFillColor(UIColor::redColor());
        context->fillRect(CGRectMake(0, 0, 10, 3));
        return context;
    };
    auto first = drawRed(false)->takeImage();
    const uint32_t* memory = first->bitmap().pixels.data();
    EXPECT_EQ(first->bitmap().rgbaAt(5, 1).r, 255);
    first.reset();

    // The next picture of the size takes the released memory, cleared.
    auto clean = CairoContext(size, 1, false).takeImage();
    EXPECT_EQ(clean->bitmap().pixels.data(), memory);
    EXPECT_EQ(clean->bitmap().rgbaAt(5, 1).a, 0);

    // A picture never changes after it is made: drawing on goes to other memory.
    auto context = drawRed(true);
    auto copy = context->makeImage();
    context->setFillColor(UIColor::blueColor());
    context->fillRect(CGRectMake(0, 0, 37, 3));
    auto taken = context->takeImage();
    EXPECT_NE(copy->bitmap().pixels.data(), taken->bitmap().pixels.data());
    EXPECT_EQ(copy->bitmap().rgbaAt(5, 1).r, 255);
    EXPECT_EQ(copy->bitmap().rgbaAt(20, 1).g, 255);  // the opaque context starts white
    EXPECT_EQ(copy->bitmap().rgbaAt(20, 1).a, 255);
    EXPECT_EQ(taken->bitmap().rgbaAt(5, 1).b, 255);
    EXPECT_EQ(taken->bitmap().rgbaAt(5, 1).a, 255);
    EXPECT_EQ(clean->bitmap().rgbaAt(5, 1).a, 0);
}

TEST_F(RenderTest, ALayerPictureInReusedMemoryShowsTheLayerAlone) {
    const CGSize size{41, 5};  // a size no other picture of this test has
    auto releaseRedPicture = [&] {
        CairoContext context(size, 1, false);
        context.setFillColor(UIColor::redColor());
        context.fillRect(CGRectMake(0, 0, 41, 5));
        auto picture = context.takeImage();
        return picture->bitmap().pixels.data();
    };
    auto layer = std::make_shared<CALayer>();
    layer->setBounds(CGRectMake(0, 0, 41, 5));
    auto dot = std::make_shared<CALayer>();
    dot->setFrame(CGRectMake(10, 1, 2, 2));
    dot->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 0.5));
    layer->addSublayer(dot);

    // An opaque background paints over the old picture's memory, which is reused as it is.
    const uint32_t* memory = releaseRedPicture();
    layer->setBackgroundColor(UIColor::whiteColor());
    auto opaque = layer->renderImage(1);
    EXPECT_EQ(opaque->bitmap().pixels.data(), memory);
    auto white = opaque->bitmap().rgbaAt(30, 2);
    EXPECT_EQ((std::vector<int>{white.r, white.g, white.b, white.a}), (std::vector<int>{255, 255, 255, 255}));
    auto blended = opaque->bitmap().rgbaAt(10, 1);
    EXPECT_NEAR(blended.r, 128, 2);
    EXPECT_EQ(blended.b, 255);
    opaque.reset();

    // A background the old picture could show through starts from cleared memory.
    memory = releaseRedPicture();
    layer->setBackgroundColor(UIColor::colorWithWhite(1, 0.5));
    auto half = layer->renderImage(1);
    EXPECT_EQ(half->bitmap().pixels.data(), memory);
    auto faint = half->bitmap().rgbaAt(30, 2);
    EXPECT_NEAR(faint.a, 128, 2);
    EXPECT_EQ(faint.r, faint.g);  // no red from before
}

}  // namespace
