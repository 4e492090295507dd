#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/Geometry.h"

namespace platform {

enum class CGPDFBox : int { MediaBox = 0, CropBox = 1 };

class CGPDFDocument;

// One page of a PDF document (kept alive by the page). Its space is the PDF's: points, y up.
class CGPDFPage {
public:
    size_t pageNumber() const { return number_; }
    // The box in the page's space; the crop box is the media box when the file gives none.
    CGRect boxRect(CGPDFBox box) const;
    // The transform that maps the box into the rectangle: centred, scaled down (never up) to fit when the
    // aspect ratio is kept, as the platform does. Only rotation 0 is supported.
    CGAffineTransform drawingTransform(CGPDFBox box, const CGRect& rect, int rotate, bool preserveAspectRatio) const;
    // For the cairo backend: the poppler page (PopplerPage*).
    void* popplerPage() const { return page_; }
    ~CGPDFPage();
    CGPDFPage(const CGPDFPage&) = delete;
    CGPDFPage& operator=(const CGPDFPage&) = delete;

private:
    friend class CGPDFDocument;
    CGPDFPage() = default;
    std::shared_ptr<const CGPDFDocument> document_;
    void* page_ = nullptr;
    size_t number_ = 0;
    CGRect media_, crop_;
};

// A PDF document read through poppler.
class CGPDFDocument : public std::enable_shared_from_this<CGPDFDocument> {
public:
    // None when the file is missing, not a readable PDF or larger than maxDocumentBytes() (logged; a larger
    // file is refused before it is read).
    static std::shared_ptr<CGPDFDocument> createWithPath(const std::string& path);
    static std::shared_ptr<CGPDFDocument> createWithData(std::vector<uint8_t> bytes);
    // The largest document read, in bytes: what a phone can hold beside the application (data sheets and
    // catalogues are a few megabytes). A setting, from any thread.
    static constexpr uint64_t kDefaultMaxDocumentBytes = uint64_t(64) << 20;
    static void setMaxDocumentBytes(uint64_t bytes);
    static uint64_t maxDocumentBytes();
    size_t numberOfPages() const;
    // Pages count from 1; none outside 1..numberOfPages.
    std::shared_ptr<const CGPDFPage> page(size_t number) const;
    ~CGPDFDocument();
    CGPDFDocument(const CGPDFDocument&) = delete;
    CGPDFDocument& operator=(const CGPDFDocument&) = delete;

private:
    CGPDFDocument() = default;
    void* doc_ = nullptr;  // PopplerDocument*
    std::vector<uint8_t> bytes_;
    void* gbytes_ = nullptr;  // GBytes* over bytes_, alive as long as the document
};

}  // namespace platform
