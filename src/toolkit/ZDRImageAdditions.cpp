#include "toolkit/ZDRImageAdditions.h"
#include "foundation/ZDRDevice.h"
#include "platform/Bundle.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/CGPDFDocument.h"

using platform::UIGraphicsGetCurrentContext;
using platform::Bundle;
using platform::CGContext;
using platform::CGPDFBox;
using platform::CGPDFDocument;
using platform::CGRectMake;
using platform::CGSize;
using platform::UIGraphicsBeginImageContextWithOptions;
using platform::UIGraphicsEndImageContext;
using platform::UIGraphicsGetImageFromCurrentImageContext;
using platform::UIImage;
using platform::UIImagePtr;
using platform::UIInterfaceOrientation;
using platform::UIInterfaceOrientationIsLandscape;
using platform::UIInterfaceOrientationIsPortrait;
using platform::UIScreen;

namespace ZDRAdditions {

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 0); }

UIImagePtr imageForPDF(const std::string& name, CGSize size) {
    // An empty size can make no drawing context.
    if (!(size.width > 0) || !(size.height > 0)) return nullptr;
    ZDRAdditions::UIGraphicsBeginImageContext(size);
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return nullptr;
    auto path = Bundle::main()->pathForResource(name, "");
    auto document = path ? CGPDFDocument::createWithPath(*path) : nullptr;
    auto page = document ? document->page(1) : nullptr;
    if (!page) {
        UIGraphicsEndImageContext();
        return nullptr;
    }
    // The page's space is y-up: flip the context, then map the crop box into the size.
    context->translateCTM(0, size.height);
    context->scaleCTM(1, -1);
    context->saveGState();
    context->concatCTM(page->drawingTransform(CGPDFBox::CropBox, CGRectMake(0, 0, size.width, size.height), 0, true));
    context->drawPDFPage(page);
    context->restoreGState();
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

UIImagePtr imageNamedZDR(const std::string& name, UIInterfaceOrientation orientation) {
    std::string base = name.substr(0, name.find('.'));
    std::string candidate = name;
    if (ZDRDeviceHardware::isTallPhone()) {
        candidate = base + "-568h";
    } else if (ZDRDeviceHardware::isIpad()) {
        if (UIInterfaceOrientationIsLandscape(orientation)) candidate = base + "-Landscape";
        else if (UIInterfaceOrientationIsPortrait(orientation)) candidate = base + "-Portrait";
    }
    if (auto image = UIImage::imageNamed(candidate)) return image;
    return UIImage::imageNamed(name);
}

UIImagePtr imageNamedZDR(const std::string& name) {
    return imageNamedZDR(name, UIScreen::mainScreen()->statusBarOrientation());
}

}  // namespace ZDRAdditions
