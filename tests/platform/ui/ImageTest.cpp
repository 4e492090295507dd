#include <gtest/gtest.h>
#include <jpeglib.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "UiTestSupport.h"
#include "platform/Bundle.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UIImage.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string dataPath(const std::string& name) {
    return std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/platform/ui/data/" + name;
}

Bitmap solid(int w, int h, uint32_t argb) {
    Bitmap b;
    b.width = w;
    b.height = h;
    b.pixels.assign(static_cast<size_t>(w) * h, argb);
    return b;
}

// JPEG bytes of a solid colour, made by libjpeg's compressor (not the code under test).
std::vector<uint8_t> jpegOf(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    while (info.next_scanline < info.image_height) {
        unsigned char* rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    free(out);
    return bytes;
}

class ImageTest : public uitest::UiTest {};

TEST_F(ImageTest, DecodesPngWithStraightColoursAndAlpha) {
    auto image = UIImage::imageWithData(readAll(dataPath("rgba-3x2.png")));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(3, 2));
    auto at = [&](int x, int y) {
        auto p = image->bitmap().rgbaAt(x, y);
        return std::vector<int>{p.r, p.g, p.b, p.a};
    };
    EXPECT_EQ(at(0, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(at(1, 0), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(at(2, 0), (std::vector<int>{0, 0, 255, 128}));
    EXPECT_EQ(at(0, 1), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(at(2, 1)[3], 0);

    // What it writes reads back the same.
    auto again = UIImage::imageWithData(image->pngData());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bitmap().pixels, image->bitmap().pixels);
}

TEST_F(ImageTest, DecodesJpegAndRefusesBrokenData) {
    auto image = UIImage::imageWithData(jpegOf(16, 8, 200, 100, 50), 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(8, 4));
    EXPECT_EQ(image->scale(), 2);
    auto p = image->bitmap().rgbaAt(5, 5);
    EXPECT_NEAR(p.r, 200, 3);
    EXPECT_NEAR(p.g, 100, 3);
    EXPECT_NEAR(p.b, 50, 3);
    EXPECT_EQ(p.a, 255);

    auto png = readAll(dataPath("rgba-3x2.png"));
    std::vector<std::vector<uint8_t>> broken = {
        {},
        {'G', 'I', 'F', '8', '9', 'a'},
        std::vector<uint8_t>(png.begin(), png.begin() + 30),          // cut off inside the header
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x13, 0x37, 0x00, 0x00},  // a JPEG start and nothing sound after it
    };
    for (size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(UIImage::imageWithData(broken[i]), nullptr);
    }
    // Every cut of a JPEG either decodes (libjpeg pads a short scan) or is refused; none crashes.
    auto jpeg = jpegOf(16, 8, 1, 2, 3);
    for (size_t cut = 0; cut < jpeg.size(); cut += 7) UIImage::imageWithData({jpeg.begin(), jpeg.begin() + cut});
}

TEST_F(ImageTest, BundleImagesPreferTheScaleOfTheScreen) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "sub.bundle");
    UIImage::imageWithBitmap(solid(1, 1, 0xFFFF0000))->writePNG(dir / "icon.png");
    UIImage::imageWithBitmap(solid(2, 2, 0xFF0000FF))->writePNG(dir / "icon@2x.png");
    UIImage::imageWithBitmap(solid(640, 1136, 0xFF00FF00))->writePNG(dir / "Default-568h@2x.png");
    UIImage::imageWithBitmap(solid(3, 3, 0xFF000000))->writePNG(dir / "sub.bundle/arrow.png");
    Bundle::setMainBundlePath(dir.path());

    for (const char* name : {"icon", "icon.png"}) {
        SCOPED_TRACE(name);
        auto image = UIImage::imageNamed(name);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->scale(), 2);
        EXPECT_EQ(image->size(), CGSizeMake(1, 1));
        EXPECT_EQ(image->bitmap().rgbaAt(0, 0).b, 255);
    }
    auto tall = UIImage::imageNamed("Default-568h");
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->size(), CGSizeMake(320, 568));
    ASSERT_TRUE(UIImage::imageNamed("sub.bundle/arrow.png"));
    EXPECT_EQ(UIImage::imageNamed("missing"), nullptr);
    EXPECT_EQ(UIImage::imageNamed("../icon"), nullptr);

    DeviceProfile profile = phoneProfile(false);
    profile.scale = 1;
    DeviceProfile::setCurrent(profile);
    EXPECT_EQ(UIImage::imageNamed("icon")->scale(), 1);
    EXPECT_EQ(UIImage::imageNamed("Default-568h")->scale(), 2);  // only the @2x file exists
    Bundle::setMainBundlePath("");
}

// A 5 × 5 image: a 2-point red frame around a blue middle.
UIImagePtr framedImage() {
    Bitmap b = solid(5, 5, 0xFFFF0000);
    b.pixels[2 * 5 + 2] = 0xFF0000FF;
    return UIImage::imageWithBitmap(std::move(b));
}

TEST_F(ImageTest, StretchableCapsKeepTheirSizeAndTheMiddleStretches) {
    auto image = framedImage()->stretchableImageWithLeftCapWidth(2, 2);
    EXPECT_EQ(image->capInsets(), UIEdgeInsetsMake(2, 2, 2, 2));
    EXPECT_EQ(image->leftCapWidth(), 2);

    RecordingContext recording;
    image->drawInRect(recording, CGRectMake(0, 0, 20, 10));
    auto ops = recording.descriptions();
    ASSERT_EQ(ops.size(), 9u);
    EXPECT_EQ(ops[0], "drawImage(0,0,2,2,0,0,2,2,5x5)");    // top left corner as it is
    EXPECT_EQ(ops[4], "drawImage(2,2,16,6,2,2,1,1,5x5)");   // the middle pixel stretched
    EXPECT_EQ(ops[8], "drawImage(18,8,2,2,3,3,2,2,5x5)");   // bottom right corner

    CairoContext context({20, 10}, 1, false);
    image->drawInRect(context, CGRectMake(0, 0, 20, 10));
    auto picture = context.makeImage();
    EXPECT_EQ(picture->bitmap().rgbaAt(0, 0).r, 255);
    EXPECT_EQ(picture->bitmap().rgbaAt(1, 9).r, 255);
    EXPECT_EQ(picture->bitmap().rgbaAt(19, 5).r, 255);
    EXPECT_EQ(picture->bitmap().rgbaAt(10, 5).b, 255);
    EXPECT_EQ(picture->bitmap().rgbaAt(3, 3).b, 255);

    // A cap of 0 stretches that direction whole; no caps draws once.
    EXPECT_EQ(framedImage()->stretchableImageWithLeftCapWidth(2, 0)->capInsets(), UIEdgeInsetsMake(0, 2, 0, 2));
    RecordingContext plain;
    framedImage()->drawInRect(plain, CGRectMake(0, 0, 20, 10));
    EXPECT_EQ(plain.descriptions(), (std::vector<std::string>{"drawImage(0,0,20,10,5x5)"}));
}

TEST_F(ImageTest, ResizingKeepsScaleAndProportions) {
    Bitmap b = solid(4, 2, 0xFFFF0000);
    for (int y = 0; y < 2; ++y) b.pixels[y * 4 + 3] = b.pixels[y * 4 + 2] = 0xFF0000FF;
    auto image = UIImage::imageWithBitmap(b, 2);  // 2 × 1 points
    auto half = image->resizedImage({1, 0.5}, CGInterpolationQuality::None);
    EXPECT_EQ(half->bitmap().width, 2);
    EXPECT_EQ(half->bitmap().height, 1);
    EXPECT_EQ(half->scale(), 2);
    EXPECT_EQ(half->bitmap().rgbaAt(0, 0).r, 255);
    EXPECT_EQ(half->bitmap().rgbaAt(1, 0).b, 255);

    auto fit = image->resizedImageWithContentMode(UIViewContentMode::ScaleAspectFit, {10, 10}, CGInterpolationQuality::High);
    EXPECT_EQ(fit->size(), CGSizeMake(10, 5));
    auto fill = image->resizedImageWithContentMode(UIViewContentMode::ScaleAspectFill, {10, 10}, CGInterpolationQuality::High);
    EXPECT_EQ(fill->size(), CGSizeMake(20, 10));
    auto big = fill->bitmap();
    EXPECT_EQ(big.rgbaAt(2, 10).r, 255);
    EXPECT_EQ(big.rgbaAt(37, 10).b, 255);
}

}  // namespace
