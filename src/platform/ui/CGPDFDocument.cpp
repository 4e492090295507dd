/*
 * Opens PDF documents from a file or from bytes through poppler and hands out their pages, with
 * the geometry to place them. A path is checked for size, read whole and passed on to
 * createWithData, which checks the size again and parses; a failure on the way gives null. A page
 * shares ownership of its document, so it stays usable after the caller lets the document go. The
 * size limit is one atomic value for the whole process.
 */
#include "platform/ui/CGPDFDocument.h"
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "platform/Log.h"
#include "platform/ui/LazyLibraries.h"

namespace platform {

CGPDFPage::~CGPDFPage() {
    // Runs before the members are destroyed, so the poppler page is released while document_ still
    // holds the document.
    if (page_) g_object_unref(static_cast<PopplerPage*>(page_));
}

CGRect CGPDFPage::boxRect(CGPDFBox box) const { return box == CGPDFBox::MediaBox ? media_ : crop_; }

CGAffineTransform CGPDFPage::drawingTransform(CGPDFBox box, const CGRect& rect, int, bool preserveAspectRatio) const {
    CGRect b = boxRect(box);
    if (b.size.width <= 0 || b.size.height <= 0) return CGAffineTransformIdentity;
    double sx = rect.size.width / b.size.width, sy = rect.size.height / b.size.height;
    // The smaller ratio wins so the whole box fits: a 600 x 800 box in a 300 x 200 rectangle gives
    // 0.5 and 0.25, hence 0.25 for both. With both origins at zero the shift is then 150 - 300 *
    // 0.25 = 75 across and 100 - 400 * 0.25 = 0 down. Both scales stay positive, so the y axis is
    // not turned over here.
    if (preserveAspectRatio) sx = sy = std::min(sx, sy);
    sx = std::min(sx, 1.0);
    sy = std::min(sy, 1.0);
    // Box centre onto rectangle centre.
    double bx = CGRectGetMidX(b), by = CGRectGetMidY(b);
    return {sx, 0, 0, sy, CGRectGetMidX(rect) - bx * sx, CGRectGetMidY(rect) - by * sy};
}

CGPDFDocument::~CGPDFDocument() {
    // The document goes before the bytes it reads from; the bytes_ vector itself is freed last,
    // after this body.
    if (doc_) g_object_unref(static_cast<PopplerDocument*>(doc_));
    if (gbytes_) g_bytes_unref(static_cast<GBytes*>(gbytes_));
}

namespace {
std::atomic<uint64_t> maxDocumentBytesSetting{CGPDFDocument::kDefaultMaxDocumentBytes};

bool withinDocumentLimit(uint64_t size, const std::string& what) {
    // The limit is inclusive. Changing it affects later loads, not documents already open.
    if (size <= maxDocumentBytesSetting.load()) return true;
    log::write(LogLevel::Warning, "PDF: refused " + what + " of " + std::to_string(size) + " bytes: more than the limit of " +
                                      std::to_string(maxDocumentBytesSetting.load()) + " bytes");
    return false;
}
}  // namespace

void CGPDFDocument::setMaxDocumentBytes(uint64_t bytes) { maxDocumentBytesSetting = bytes; }
uint64_t CGPDFDocument::maxDocumentBytes() { return maxDocumentBytesSetting.load(); }

std::shared_ptr<CGPDFDocument> CGPDFDocument::createWithPath(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // When the size cannot be told, the check is skipped here and createWithData applies it to the
    // bytes read.
    if (!ec && !withinDocumentLimit(size, path)) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log::write(LogLevel::Warning, "PDF: cannot open " + path);
        return nullptr;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto document = createWithData(std::move(bytes));
    // Why poppler refused the bytes is logged with them; which file held them is said here.
    if (!document) log::write(LogLevel::Warning, "PDF: " + path + " is not a readable document");
    return document;
}

std::shared_ptr<CGPDFDocument> CGPDFDocument::createWithData(std::vector<uint8_t> bytes) {
    if (!withinDocumentLimit(bytes.size(), "a document")) return nullptr;
    std::shared_ptr<CGPDFDocument> doc(new CGPDFDocument);
    doc->bytes_ = std::move(bytes);
    const lazy::PopplerCalls* poppler = lazy::popplerCalls();
    if (!poppler) return nullptr;
    // g_bytes_new_static does not copy, so the bytes are moved into the document first and bytes_
    // must not change afterwards.
    GBytes* gb = g_bytes_new_static(doc->bytes_.data(), doc->bytes_.size());
    doc->gbytes_ = gb;
    GError* error = nullptr;
    doc->doc_ = poppler->documentNewFromBytes(gb, nullptr, &error);
    if (!doc->doc_) {
        log::write(LogLevel::Warning, std::string("PDF: not a readable document: ") + (error ? error->message : "?"));
        if (error) g_error_free(error);
        return nullptr;
    }
    return doc;
}

size_t CGPDFDocument::numberOfPages() const {
    // A document exists only once poppler is loaded.
    return static_cast<size_t>(lazy::popplerCalls()->documentGetNPages(static_cast<PopplerDocument*>(doc_)));
}

std::shared_ptr<const CGPDFPage> CGPDFDocument::page(size_t number) const {
    // Zero must be refused before the subtraction below, which turns page 1 into poppler's index
    // 0.
    if (number < 1 || number > numberOfPages()) return nullptr;
    const lazy::PopplerCalls* poppler = lazy::popplerCalls();
    PopplerPage* p = poppler->documentGetPage(static_cast<PopplerDocument*>(doc_), static_cast<int>(number - 1));
    if (!p) return nullptr;
    std::shared_ptr<CGPDFPage> page(new CGPDFPage);
    page->document_ = shared_from_this();
    page->page_ = p;
    page->number_ = number;
    PopplerRectangle crop;
    poppler->pageGetCropBox(p, &crop);
    // Two corners become origin and size: (10, 20) and (110, 220) give 100 x 200 at (10, 20).
    // Standardizing keeps the size from being negative when the corners come swapped.
    page->crop_ = CGRectStandardize(CGRectMake(crop.x1, crop.y1, crop.x2 - crop.x1, crop.y2 - crop.y1));
    page->media_ = page->crop_;
    return page;
}

}  // namespace platform
