/*
 * Builds the convenience drawing calls out of the operations a backend supplies, and keeps a stack
 * of current contexts for each thread. The stack mixes borrowed contexts, which the pusher must
 * keep alive, with image contexts that it owns. Each kind has its own way off the stack, which
 * leaves the other kind alone, so push/pop and begin/end pairs have to nest properly.
 */
#include "platform/ui/CGContext.h"
#include <memory>
#include <vector>
#include "platform/ui/CairoContext.h"
#include "platform/ui/UIScreen.h"

namespace platform {

namespace {
struct Entry {
    CGContext* context;
    std::unique_ptr<CairoContext> owned;  // set for image contexts
};
// Being thread-local, the stack starts empty on each thread: a context pushed on one is not
// current on another.
std::vector<Entry>& stack() {
    thread_local std::vector<Entry> s;
    return s;
}
}  // namespace

void CGContext::addPath(const CGPath& path) {
    for (const auto& e : path.elements) {
        const auto& v = e.v;
        switch (e.kind) {
            case CGPath::Kind::Move: moveToPoint(v[0], v[1]); break;
            case CGPath::Kind::Line: addLineToPoint(v[0], v[1]); break;
            case CGPath::Kind::Curve: addCurveToPoint(v[0], v[1], v[2], v[3], v[4], v[5]); break;
            case CGPath::Kind::Arc: addArc(v[0], v[1], v[2], v[3], v[4], v[5] != 0); break;
            case CGPath::Kind::Rect: addRect(CGRectMake(v[0], v[1], v[2], v[3])); break;
            case CGPath::Kind::Ellipse: addEllipseInRect(CGRectMake(v[0], v[1], v[2], v[3])); break;
            case CGPath::Kind::Close: closePath(); break;
        }
    }
}

void CGContext::fillEllipseInRect(const CGRect& rect) {
    // Drops whatever path the caller was building; drawing the ellipse then leaves the current
    // path empty.
    beginPath();
    addEllipseInRect(rect);
    fillPath();
}

void CGContext::strokeEllipseInRect(const CGRect& rect) {
    beginPath();
    addEllipseInRect(rect);
    strokePath();
}

CGSize CGContext::drawTextAtPoint(std::string_view text, CGPoint point, const UIFontPtr& font) {
    return drawText(text, CGRectMake(point.x, point.y, 0, 0), font, NSLineBreakMode::Clip, NSTextAlignment::Left);
}

CGContext* UIGraphicsGetCurrentContext() { return stack().empty() ? nullptr : stack().back().context; }

void UIGraphicsPushContext(CGContext* context) { stack().push_back({context, nullptr}); }

void UIGraphicsPopContext() {
    // Does nothing while an image context is on top: after push, begin, pop, the pushed context
    // still lies beneath until the image context is ended and pop is called again.
    if (!stack().empty() && !stack().back().owned) stack().pop_back();
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale) {
    if (scale <= 0) scale = UIScreen::mainScreen()->scale();
    auto context = std::make_unique<CairoContext>(size, scale, opaque);
    CGContext* raw = context.get();
    stack().push_back({raw, std::move(context)});
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

std::shared_ptr<const UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    // The image has to be taken before UIGraphicsEndImageContext, since popping the entry destroys
    // the context.
    if (stack().empty() || !stack().back().owned) return nullptr;
    return stack().back().owned->makeImage();
}

void UIGraphicsEndImageContext() {
    if (!stack().empty() && stack().back().owned) stack().pop_back();
}

}  // namespace platform
