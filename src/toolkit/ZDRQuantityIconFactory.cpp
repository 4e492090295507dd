/*
 * Builds each symbol from plain filled rectangles. imageForType opens a bitmap context, which
 * drawType then finds as the current one, and reads the image back before closing it.
 */
#include "toolkit/ZDRQuantityIconFactory.h"
#include <cmath>
#include <vector>
#include "platform/ui/CGContext.h"
#include "platform/ThreadChecker.h"

using namespace platform;

ZDRQuantityIconFactory::ZDRQuantityIconFactory()
    : color_(UIColor::whiteColor()), shadowColor_(UIColor::colorWithWhite(0, 0.5)) {}

void ZDRQuantityIconFactory::drawType(int type, CGSize size) const {
    SC_ASSERT_MAIN_THREAD();
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // Paired with the restore at the end, so the flip and the fill colours do not leak into the
    // caller's context.
    context->saveGState();
    // y grows upwards from the bottom edge.
    context->translateCTM(0, size.height);
    context->scaleCTM(1, -1);
    // Insetting both sides by the offset keeps the moved shadow inside the image. At 20 x 20 with
    // offset (0, 1) and thickness 1, the horizontal bar spans y 9.5 to 10.5 and its shadow 10.5 to
    // 11.5.
    CGRect rect = CGRectInset(CGRectMake(0, 0, size.width, size.height), std::fabs(shadowOffset_.width),
                              std::fabs(shadowOffset_.height));
    double t = thickness_;
    std::vector<CGRect> bars{CGRectMake(CGRectGetMinX(rect), CGRectGetMidY(rect) - t / 2, rect.size.width, t)};
    if (type == Plus) bars.push_back(CGRectMake(CGRectGetMidX(rect) - t / 2, CGRectGetMinY(rect), t, rect.size.height));
    if (shadowColor_) {
        // All shadows come before any bar; otherwise the vertical bar's shadow would tint the
        // horizontal bar.
        context->setFillColor(shadowColor_);
        for (const auto& bar : bars) context->fillRect(CGRectOffset(bar, shadowOffset_.width, shadowOffset_.height));
    }
    if (color_) {
        context->setFillColor(color_);
        for (const auto& bar : bars) context->fillRect(bar);
    }
    context->restoreGState();
}

UIImagePtr ZDRQuantityIconFactory::imageForType(int type, CGSize size) const {
    SC_ASSERT_MAIN_THREAD();
    UIGraphicsBeginImageContextWithOptions(size, false, 0);
    drawType(type, size);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}
