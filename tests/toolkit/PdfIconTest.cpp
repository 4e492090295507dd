#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "ToolkitTestSupport.h"
#include "platform/ui/CGContext.h"
#include "support/LogCapture.h"
#include "toolkit/ZDRImageAdditions.h"

using namespace platform;

namespace {

class PdfIconTest : public toolkittest::ToolkitTest {};

TEST_F(PdfIconTest, DemoBundleIconRendersAtScreenScale) {
    // The icon is a 40 × 40 page: an orange bag body with a blue handle and a white label.
    auto icon = ZDRAdditions::imageForPDF("icon_basket.pdf", CGSizeMake(80, 40));
    ASSERT_TRUE(icon);
    ASSERT_TRUE(icon->writePNG(toolkittest::pictureDir() + "/icon_basket.png"));
    EXPECT_EQ(icon->size(), CGSizeMake(80, 40));
    EXPECT_EQ(icon->scale(), 2);
    const Bitmap& bitmap = icon->bitmap();
    EXPECT_EQ(bitmap.width, 160);
    EXPECT_EQ(bitmap.height, 80);
    // The page keeps its aspect ratio, centred: 40 points wide from x 20. Outside it stays transparent.
    EXPECT_EQ(bitmap.rgbaAt(10, 40).a, 0);
    EXPECT_EQ(bitmap.rgbaAt(150, 40).a, 0);
    // The body (page y 4..28, so near the bottom of the picture) is orange, the label white, the handle blue.
    auto body = bitmap.rgbaAt(2 * 20 + 2 * 6, 80 - 2 * 6);
    EXPECT_EQ(body.r, 255);
    EXPECT_NEAR(body.g, 140, 2);
    EXPECT_EQ(body.b, 0);
    auto label = bitmap.rgbaAt(2 * 20 + 2 * 20, 80 - 2 * 16);
    EXPECT_EQ(label.r, 255);
    EXPECT_EQ(label.g, 255);
    auto handle = bitmap.rgbaAt(2 * 20 + 2 * 11, 80 - 2 * 33);
    EXPECT_EQ(handle.r, 0);
    EXPECT_NEAR(handle.b, 148, 2);
}

TEST_F(PdfIconTest, MissingOrEmptyGivesNoneAndLeavesNoContextOpen) {
    CGContext* before = UIGraphicsGetCurrentContext();
    EXPECT_FALSE(ZDRAdditions::imageForPDF("missing.pdf", CGSizeMake(10, 10)));
    EXPECT_FALSE(ZDRAdditions::imageForPDF("shop.png", CGSizeMake(10, 10)));  // not a PDF
    EXPECT_FALSE(ZDRAdditions::imageForPDF("icon_basket.pdf", CGSizeMake(0, 10)));
    EXPECT_FALSE(ZDRAdditions::imageForPDF("../demo/icon_basket.pdf", CGSizeMake(10, 10)));
    EXPECT_EQ(UIGraphicsGetCurrentContext(), before);
    // Each call answers an image of its own.
    auto a = ZDRAdditions::imageForPDF("icon_basket.pdf", CGSizeMake(20, 20));
    auto b = ZDRAdditions::imageForPDF("icon_basket.pdf", CGSizeMake(20, 20));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), before);
}

TEST_F(PdfIconTest, DeviceVariantsOfNamedImages) {
    // The demo bundle has "shop.png" only: every variant falls back to it.
    EXPECT_TRUE(ZDRAdditions::imageNamedZDR("shop.png", UIInterfaceOrientation::Portrait));
    DeviceProfile::setCurrent(phoneProfile(true));
    EXPECT_TRUE(ZDRAdditions::imageNamedZDR("shop.png"));
    EXPECT_FALSE(ZDRAdditions::imageNamedZDR("Default.png"));
    // A variant that exists wins: "basket" looked up as the tall variant of "basket-568h.png" does not exist, so
    // write one into a bundle of the test's own.
    auto dir = fixtureDir();
    std::filesystem::copy_file(toolkittest::demoBundleDir() + "/shop.png", dir / "Default-568h.png");
    std::filesystem::copy_file(toolkittest::demoBundleDir() + "/basket.png", dir / "Default.png");
    std::filesystem::copy_file(toolkittest::demoBundleDir() + "/basket.png", dir / "Default-Landscape.png");
    Bundle::setMainBundlePath(dir.string());
    auto tall = ZDRAdditions::imageNamedZDR("Default.png");
    auto shop = UIImage::imageWithContentsOfFile((dir / "Default-568h.png").string());
    ASSERT_TRUE(tall && shop);
    EXPECT_EQ(tall->pngData(), shop->pngData());
    DeviceProfile::setCurrent(phoneProfile(false));
    auto plain = ZDRAdditions::imageNamedZDR("Default.png");
    ASSERT_TRUE(plain);
    EXPECT_NE(plain->pngData(), shop->pngData());
}

// A damaged icon is read and its fault logged once, not at every redraw that asks for it again; written anew, it
// is read again and drawn.
TEST_F(PdfIconTest, ADamagedIconIsReadOnceUntilItChanges) {
    auto dir = fixtureDir();
    std::ofstream(dir / "icon_damaged.pdf") << "%PDF-1.4\nnot a page at all\n";
    Bundle::setMainBundlePath(dir.string());
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(ZDRAdditions::imageForPDF("icon_damaged.pdf", CGSizeMake(20, 20)));
        EXPECT_TRUE(log.contains("icon_damaged.pdf")) << ::testing::PrintToString(log.lines());
    }
    {
        testsupport::LogCapture log;
        for (int redraw = 0; redraw < 3; ++redraw)
            EXPECT_FALSE(ZDRAdditions::imageForPDF("icon_damaged.pdf", CGSizeMake(20, 20)));
        EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
    }
    std::filesystem::remove(dir / "icon_damaged.pdf");
    std::filesystem::copy_file(toolkittest::demoBundleDir() + "/icon_basket.pdf", dir / "icon_damaged.pdf");
    EXPECT_TRUE(ZDRAdditions::imageForPDF("icon_damaged.pdf", CGSizeMake(20, 20)));
}

}  // namespace
