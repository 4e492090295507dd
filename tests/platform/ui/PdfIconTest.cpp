#include <gtest/gtest.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fstream>
#include "UiTestSupport.h"
#include "platform/Bundle.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/CGPDFDocument.h"
#include "platform/ui/UIImage.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

// A one-page PDF of 40 × 20 points, red on the left half and blue on the right, made with cairo's PDF writer.
void writeIcon(const std::string& path) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 40, 20);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 20, 20);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 20, 0, 20, 20);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

// Page 1 of a bundle PDF drawn into an image of the size, as the toolkit's icon function does it: a screen-scale
// image context flipped to the page's y-up space, the crop box fitted into the size with its aspect ratio.
UIImagePtr iconFromPDF(const std::string& name, CGSize size) {
    UIGraphicsBeginImageContextWithOptions(size, false, 0);
    CGContext* context = UIGraphicsGetCurrentContext();
    auto path = Bundle::main()->pathForResource(name, "");
    if (!context || !path) {
        UIGraphicsEndImageContext();
        return nullptr;
    }
    auto document = CGPDFDocument::createWithPath(*path);
    auto page = document ? document->page(1) : nullptr;
    if (page) {
        context->translateCTM(0, size.height);
        context->scaleCTM(1, -1);
        context->saveGState();
        context->concatCTM(page->drawingTransform(CGPDFBox::CropBox, CGRectMake(0, 0, size.width, size.height), 0, true));
        context->drawPDFPage(page);
        context->restoreGState();
    }
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

class PdfIconTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        writeIcon(dir / "icon.pdf");
        Bundle::setMainBundlePath(dir.path());
    }
    void TearDown() override {
        Bundle::setMainBundlePath("");
        UiTest::TearDown();
    }
    testsupport::TempDir dir;
};

TEST_F(PdfIconTest, PageOneIsDrawnIntoTheSizeKeepingItsAspect) {
    auto document = CGPDFDocument::createWithPath(dir / "icon.pdf");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->numberOfPages(), 1u);
    EXPECT_EQ(document->page(2), nullptr);
    EXPECT_EQ(document->page(1)->boxRect(CGPDFBox::CropBox), CGRectMake(0, 0, 40, 20));

    // Smaller than the page: scaled down to 20 × 10, centred in 20 × 20 (rows 5 to 15 in points).
    auto small = iconFromPDF("icon.pdf", {20, 20});
    ASSERT_TRUE(small);
    small->writePNG(std::string(SHOPCLIENT_BINARY_DIR) + "/pdf-icon-20.png");
    EXPECT_EQ(small->scale(), 2);
    EXPECT_EQ(small->bitmap().width, 40);
    const Bitmap& s = small->bitmap();
    EXPECT_EQ(s.rgbaAt(10, 20).r, 255);   // point (5, 10): left half, red
    EXPECT_EQ(s.rgbaAt(30, 20).b, 255);   // point (15, 10): right half, blue
    EXPECT_EQ(s.rgbaAt(20, 4).a, 0);      // above the page
    EXPECT_EQ(s.rgbaAt(20, 36).a, 0);     // below it

    // Larger than the page: never scaled up, the page sits in the middle at its own size.
    auto large = iconFromPDF("icon.pdf", {80, 40});
    ASSERT_TRUE(large);
    large->writePNG(std::string(SHOPCLIENT_BINARY_DIR) + "/pdf-icon-80.png");
    const Bitmap& l = large->bitmap();
    EXPECT_EQ(l.width, 160);
    EXPECT_EQ(l.rgbaAt(20, 40).a, 0);     // point (10, 20): left of the page
    EXPECT_EQ(l.rgbaAt(60, 30).r, 255);   // point (30, 15): red half
    EXPECT_EQ(l.rgbaAt(100, 50).b, 255);  // point (50, 25): blue half
    EXPECT_EQ(l.rgbaAt(130, 40).a, 0);    // point (65, 20): right of the page
}

TEST_F(PdfIconTest, MissingOrBrokenFilesGiveNoImageAndLeaveNoContext) {
    EXPECT_EQ(iconFromPDF("none.pdf", {20, 20}), nullptr);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    EXPECT_EQ(CGPDFDocument::createWithData({'%', 'P', 'D', 'F', '-', '1', '.', '4'}), nullptr);
    EXPECT_EQ(CGPDFDocument::createWithPath(dir / "nothing.pdf"), nullptr);
    // A damaged icon file is named in the log, not only poppler's reason.
    std::ofstream(dir / "cut.pdf") << "%PDF-1.4\n1 0 obj";
    testsupport::LogCapture log;
    EXPECT_EQ(CGPDFDocument::createWithPath(dir / "cut.pdf"), nullptr);
    EXPECT_TRUE(log.contains(dir / "cut.pdf")) << ::testing::PrintToString(log.lines());
}

}  // namespace
