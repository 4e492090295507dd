/*
 * Checks how a UIWebView shows PDF files: which paths it may read, where pages lie, how zoom and
 * paging move the content, how many page views exist at a time and how a file over the size limit
 * fails. The tests write their own files into the folders that Directories names, load them by
 * path and call turn() before they look at the outcome. The view under test is reached through
 * web->pdfView(), which takes the place of the text scroll view once a PDF is loaded.
 */
#include <gtest/gtest.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/Bundle.h"
#include "platform/Directories.h"
#include "platform/ui/CGPDFDocument.h"
#include "platform/ui/PDFView.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/UIWindow.h"
#include "support/ManyPagePdf.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

// A data sheet of A4 pages made with cairo's PDF writer: a heading, a few lines of text and a coloured box.
void writeDataSheet(const std::string& path, int pages) {
    // The size is in points, 595 x 842 for A4; the layout checks below use the same two numbers
    // for the aspect ratio.
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
    cairo_t* cr = cairo_create(surface);
    for (int page = 1; page <= pages; ++page) {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 40);
        cairo_set_source_rgb(cr, 0.1, 0.2, 0.5);
        cairo_move_to(cr, 50, 100);
        cairo_show_text(cr, ("Cordless drill, page " + std::to_string(page)).c_str());
        cairo_set_font_size(cr, 24);
        cairo_set_source_rgb(cr, 0, 0, 0);
        const char* lines[] = {"Voltage: 18 V", "Torque: 60 Nm", "Weight: 1.6 kg", "Chuck: 13 mm"};
        for (int i = 0; i < 4; ++i) {
            // Baselines at 180, 220, 260 and 300, which keeps the text above the box that starts
            // at 400.
            cairo_move_to(cr, 50, 180 + 40 * i);
            cairo_show_text(cr, lines[i]);
        }
        cairo_set_source_rgb(cr, 0.9, 0.5, 0.1);
        cairo_rectangle(cr, 50, 400, 495, 300);
        cairo_fill(cr);
        // Ends the page and starts an empty one; without it the text of the pages would pile up on
        // a single sheet.
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Completes the file on disk, so a caller can load it as soon as this function returns.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

class PdfViewTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        web = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 480));
        window->addSubview(web);
    }
    // Declared first and so destroyed last of the three: the folders outlast the window and the
    // web view.
    testsupport::TempDataDirectory data;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIWebView> web;
};

TEST_F(PdfViewTest, TheWebViewReadsFilesOnlyFromTheBundleCachesAndTemporaryFolder) {
    std::string tmp = Directories::temporaryDirectory(), caches = Directories::cachesDirectory();
    std::string documents = Directories::documentsDirectory();
    testsupport::TempDir outside;
    // The same page goes into four folders, so the place alone decides the answer. The stream is a
    // temporary, closed and flushed at the end of the statement.
    for (const auto& dir : {tmp, caches, documents, outside.path()}) std::ofstream(dir + "/page.html") << "<p>hi</p>";
    std::filesystem::create_symlink(outside / "page.html", tmp + "/link.html");
    auto bundleFile = Bundle::main()->bundlePath() + "/Info.plist";
    // What counts is where the path leads, not how it starts: the link and the ".." path both
    // begin with the temporary folder and still lead out of it. A folder or an empty path is no
    // readable file either.
    struct Case {
        std::string path;
        bool readable;
    } cases[] = {
        {bundleFile, true},
        {tmp + "/page.html", true},
        {caches + "/page.html", true},
        {documents + "/page.html", false},
        {outside / "page.html", false},
        {tmp + "/link.html", false},  // a link out of the folder
        {tmp + "/../Documents/page.html", false},
        {tmp, false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(UIWebView::isReadableFile(c.path), c.readable) << c.path;

    // Through a load: the refused file is a load error that names it, the allowed one shows.
    struct Delegate : UIWebViewDelegate {
        // Stays empty when no failure is reported, and then the search for the file name below
        // fails the test.
        std::string failure;
        void didFailLoadWithError(UIWebView&, const ErrorPtr& error) override { failure = error->message(); }
    };
    auto delegate = std::make_shared<Delegate>();
    web->setDelegate(delegate);
    // The slash binds tighter than the plus, so the path is joined first and the scheme put before
    // it.
    web->loadRequest("file://" + outside / "page.html");
    turn();
    EXPECT_NE(delegate->failure.find("page.html"), std::string::npos) << delegate->failure;
    web->loadRequest("file://" + caches + "/page.html");
    turn();
    EXPECT_EQ(web->text(), "hi");
}

TEST_F(PdfViewTest, PdfFilesShowPageByPageWithZoomAndScroll) {
    std::string path = Directories::temporaryDirectory() + "/sheet.pdf";
    writeDataSheet(path, 3);
    web->loadRequest("file://" + path);
    turn();
    auto pdf = web->pdfView();
    ASSERT_TRUE(pdf);
    EXPECT_FALSE(pdf->isHidden());
    EXPECT_TRUE(web->scrollView()->isHidden());
    EXPECT_EQ(web->title(), "sheet.pdf");
    EXPECT_EQ(pdf->pageCount(), 3u);
    // Pages fill the width less the margins, with their aspect ratio.
    double width = 320 - 2 * PDFView::kMargin, height = std::round(842 * width / 595);
    // Page 3, for instance, starts below three margins and two page heights.
    for (size_t page = 1; page <= 3; ++page)
        EXPECT_EQ(pdf->rectForPage(page),
                  CGRectMake(PDFView::kMargin, PDFView::kMargin + double(page - 1) * (height + PDFView::kMargin), width,
                             height))
            << page;
    // Three pages have four margins: one above each page and one below the last.
    EXPECT_EQ(pdf->contentSize().height, PDFView::kMargin + 3 * (height + PDFView::kMargin));
    EXPECT_EQ(pdf->currentPage(), 1u);
    pdf->goToPage(2);
    EXPECT_EQ(pdf->currentPage(), 2u);
    // The page comes to rest with its margin still showing above it.
    EXPECT_EQ(pdf->contentOffset().y, pdf->rectForPage(2).origin.y - PDFView::kMargin);
    // Zooming scales the page column within the limits.
    struct Case {
        // 10 and 0.2 lie outside the limits and end at the nearer one; 2 is kept as asked.
        double asked, zoom;
    } cases[] = {{2, 2}, {10, PDFView::kMaximumZoom}, {0.2, PDFView::kMinimumZoom}};
    for (const auto& c : cases) {
        pdf->setZoomScale(c.asked);
        EXPECT_EQ(pdf->zoomScale(), c.zoom) << c.asked;
        EXPECT_EQ(pdf->contentSize().width, 320 * c.zoom) << c.asked;
    }
    // A load of HTML brings the text back.
    web->loadHTMLString("<p>back</p>", "");
    EXPECT_TRUE(pdf->isHidden());
    EXPECT_FALSE(web->scrollView()->isHidden());
}

TEST_F(PdfViewTest, OnlyPagesNearWhatShowsHaveViewsAndLongDocumentsAreLaidOutByTheFirstPage) {
    // Mended fault: every page had a view of its own, so a document of 200,000 pages made 200,000 views.
    struct Case {
        size_t pages;
        const char* name;
    };
    // Both ways of layout must give the same rectangles, so one set of expectations serves a count
    // below the limit and one 100 above it. The second round overwrites the file of the first.
    for (const Case c : {Case{40, "laid out by every page"}, Case{PDFView::kExactLayoutPages + 100, "laid out by the first page"}}) {
        SCOPED_TRACE(c.name);
        std::string path = Directories::temporaryDirectory() + "/many.pdf";
        std::ofstream(path, std::ios::binary) << testsupport::manyPagePdf(c.pages);
        web->loadRequest("file://" + path);
        turn();
        auto pdf = web->pdfView();
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->pageCount(), c.pages);
        pdf->layoutIfNeeded();
        const double width = 320 - 2 * PDFView::kMargin, height = std::round(842 * width / 595);
        EXPECT_EQ(pdf->rectForPage(c.pages), CGRectMake(PDFView::kMargin, PDFView::kMargin + double(c.pages - 1) * (height + PDFView::kMargin), width, height));
        // A page is about 440 points high here: in view and a screen above and below, at most five pages.
        auto near = [&](size_t page) {
            // Emptiness is tested first because front() and back() need an element. The list is
            // taken to run in page order, so its ends bound the pages that have views.
            auto pages = pdf->pagesWithViews();
            return !pages.empty() && pages.size() <= 5 && pages.front() <= page && pages.back() >= page;
        };
        EXPECT_TRUE(near(1));
        pdf->goToPage(c.pages / 2);
        EXPECT_EQ(pdf->currentPage(), c.pages / 2);
        EXPECT_TRUE(near(c.pages / 2));
        pdf->goToPage(c.pages);
        EXPECT_TRUE(near(c.pages));
        pdf->setZoomScale(PDFView::kMaximumZoom);
        // Zoom 2 was accepted above, so at the maximum a page is at least about 880 points high.
        // Three screens of 480 make 1440 points, which touch three such pages at most.
        EXPECT_LE(pdf->pagesWithViews().size(), 3u);
    }
    // A document above the limit is refused before it is read, with a plain reason.
    CGPDFDocument::setMaxDocumentBytes(1000);
    std::string path = Directories::temporaryDirectory() + "/large.pdf";
    std::ofstream(path, std::ios::binary) << testsupport::manyPagePdf(20);
    struct Failure : UIWebViewDelegate {
        // Null until a load fails, hence the ASSERT before the message is read.
        ErrorPtr error;
        void didFailLoadWithError(UIWebView&, const ErrorPtr& e) override { error = e; }
    };
    auto failure = std::make_shared<Failure>();
    web->setDelegate(failure);
    web->loadRequest("file://" + path);
    turn();
    ASSERT_TRUE(failure->error);
    EXPECT_NE(failure->error->message().find("larger than"), std::string::npos) << failure->error->message();
    EXPECT_FALSE(CGPDFDocument::createWithData(std::vector<uint8_t>(2000, 'x')));
    // The limit belongs to the class and not to one document, so it would otherwise carry over
    // into later tests of the same process.
    CGPDFDocument::setMaxDocumentBytes(CGPDFDocument::kDefaultMaxDocumentBytes);
}

TEST_F(PdfViewTest, PictureOfAPdfPage) {
    uitest::usePangoText();
    std::string path = Directories::cachesDirectory() + "/sheet.pdf";
    writeDataSheet(path, 2);
    // A plain path without the file scheme is loaded as well.
    web->loadRequest(path);
    turn();
    uitest::writePicture(*window, "pdf-view-page");
    web->pdfView()->setZoomScale(2);
    // At zoom 1 the content is as wide as the view. At zoom 2 it is 640 wide in a view of 320,
    // which gives the offset room to the right, so the zoom comes first.
    web->pdfView()->setContentOffset({100, 100});
    uitest::writePicture(*window, "pdf-view-zoomed");
}

}  // namespace
