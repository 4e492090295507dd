#include "platform/ui/CALayer.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/CAAnimation.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"

namespace platform {

CALayer::CALayer() : borderColor_(UIColor::blackColor()), shadowColor_(UIColor::blackColor()) {}
CALayer::~CALayer() = default;

CGAffineTransform CALayer::transformToSuperlayer() const {
    CGAffineTransform t = CGAffineTransformMakeTranslation(-bounds_.origin.x - anchor_.x * bounds_.size.width,
                                                           -bounds_.origin.y - anchor_.y * bounds_.size.height);
    t = CGAffineTransformConcat(t, transform_);
    return CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(position_.x, position_.y));
}

CGRect CALayer::frame() const {
    return CGRectApplyAffineTransform(bounds_, transformToSuperlayer());
}

void CALayer::setFrame(const CGRect& frame) {
    CGRect f = CGRectStandardize(frame);
    bounds_.size = f.size;
    position_ = {f.origin.x + anchor_.x * f.size.width, f.origin.y + anchor_.y * f.size.height};
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) { insertSublayerAtIndex(layer, sublayers_.size()); }

void CALayer::insertSublayerAtIndex(const std::shared_ptr<CALayer>& layer, size_t index) {
    if (!layer || layer.get() == this) return;
    auto keep = layer;
    layer->removeFromSuperlayer();
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->superlayer_ = weak_from_this();
}

void CALayer::insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const CALayer* sibling) {
    if (!layer) return;
    auto keep = layer;
    keep->removeFromSuperlayer();
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
    insertSublayerAtIndex(keep, it == sublayers_.end() ? 0 : static_cast<size_t>(it - sublayers_.begin()));
}

void CALayer::insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const CALayer* sibling) {
    if (!layer) return;
    auto keep = layer;
    keep->removeFromSuperlayer();
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](auto& l) { return l.get() == sibling; });
    insertSublayerAtIndex(keep, it == sublayers_.end() ? sublayers_.size()
                                                       : static_cast<size_t>(it - sublayers_.begin()) + 1);
}

void CALayer::removeFromSuperlayer() {
    auto parent = superlayer_.lock();
    superlayer_.reset();
    if (!parent) return;
    auto& list = parent->sublayers_;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& l) { return l.get() == this; }), list.end());
}

void CALayer::display() {
    needsDisplay_ = false;
    auto recording = std::make_shared<RecordingContext>();
    drawInContext(*recording);
    drawn_ = recording;
}

void CALayer::drawInContext(CGContext& context) {
    if (delegate_) delegate_->drawLayerInContext(*this, context);
}

void addRoundedRectToPath(CGContext& c, const CGRect& rect, double radius) {
    double r = std::max(0.0, std::min({radius, rect.size.width / 2, rect.size.height / 2}));
    if (r <= 0) {
        c.addRect(rect);
        return;
    }
    double x0 = CGRectGetMinX(rect), x1 = CGRectGetMaxX(rect), y0 = CGRectGetMinY(rect), y1 = CGRectGetMaxY(rect);
    c.moveToPoint(x0 + r, y0);
    c.addArc(x1 - r, y0 + r, r, 3 * M_PI / 2, 2 * M_PI, false);
    c.addArc(x1 - r, y1 - r, r, 0, M_PI / 2, false);
    c.addArc(x0 + r, y1 - r, r, M_PI / 2, M_PI, false);
    c.addArc(x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2, false);
    c.closePath();
}

void CALayer::renderContentsInContext(CGContext& c) {
    displayIfNeeded();
    bool group = opacity_ < 1;
    if (group) c.beginTransparencyLayer(opacity_);
    if (shadowOpacity_ > 0 && shadowColor_ && backgroundColor_) {
        c.saveGState();
        c.setShadow(shadowOffset_, shadowRadius_, shadowColor_->colorWithAlphaComponent(shadowColor_->alpha() * shadowOpacity_));
        c.setFillColor(backgroundColor_);
        c.beginPath();
        addRoundedRectToPath(c, bounds_, cornerRadius_);
        c.fillPath();
        c.restoreGState();
    }
    c.saveGState();
    if (masksToBounds_) {
        c.beginPath();
        addRoundedRectToPath(c, bounds_, cornerRadius_);
        c.clip();
    }
    if (backgroundColor_ && backgroundColor_->alpha() > 0) {
        c.setFillColor(backgroundColor_);
        c.beginPath();
        addRoundedRectToPath(c, bounds_, cornerRadius_);
        c.fillPath();
    }
    drawOwnLook(c);
    if (contents_) c.drawImage(bounds_, contents_);
    if (drawn_ && !drawn_->empty()) {
        c.saveGState();
        c.clipToRect(bounds_);
        drawn_->replay(c);
        c.restoreGState();
    }
    // Sublayers by z position; equal ones keep their order.
    std::vector<std::shared_ptr<CALayer>> order = sublayers_;
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a->zPosition_ < b->zPosition_; });
    for (auto& sub : order) sub->renderInContext(c);
    c.restoreGState();
    if (borderWidth_ > 0 && borderColor_) {
        c.saveGState();
        c.setStrokeColor(borderColor_);
        c.setLineWidth(borderWidth_);
        c.beginPath();
        addRoundedRectToPath(c, CGRectInset(bounds_, borderWidth_ / 2, borderWidth_ / 2),
                             std::max(0.0, cornerRadius_ - borderWidth_ / 2));
        c.strokePath();
        c.restoreGState();
    }
    if (group) c.endTransparencyLayer();
}

void CALayer::renderInContext(CGContext& c) {
    if (hidden_ || opacity_ <= 0) return;
    c.saveGState();
    c.concatCTM(CALayerAnimations::presentationTransformToSuperlayer(*this));
    renderContentsInContext(c);
    c.restoreGState();
}

std::shared_ptr<const UIImage> CALayer::renderImage(double scale) {
    if (scale <= 0) scale = UIScreen::mainScreen()->scale();
    // An opaque background that fills whole pixels paints every pixel before anything else is drawn, so the
    // picture's reused memory need not be cleared first.
    auto whole = [scale](double points) { return std::abs(points * scale - std::round(points * scale)) < 1e-9; };
    bool paintedOver = !hidden_ && opacity_ >= 1 && cornerRadius_ <= 0 && backgroundColor_ &&
                       backgroundColor_->colorSpaceModel() != CGColorSpaceModel::Pattern &&
                       backgroundColor_->alpha() >= 1 && whole(bounds_.size.width) && whole(bounds_.size.height);
    CairoContext context(bounds_.size, scale, false, paintedOver);
    context.translateCTM(-bounds_.origin.x, -bounds_.origin.y);
    if (!hidden_) renderContentsInContext(context);
    return context.takeImage();
}

void CAGradientLayer::drawOwnLook(CGContext& c) {
    if (colors_.empty()) return;
    CGRect b = bounds();
    c.saveGState();
    c.beginPath();
    addRoundedRectToPath(c, b, cornerRadius());
    c.clip();
    CGPoint start{b.origin.x + start_.x * b.size.width, b.origin.y + start_.y * b.size.height};
    CGPoint end{b.origin.x + end_.x * b.size.width, b.origin.y + end_.y * b.size.height};
    c.drawLinearGradient({colors_, locations_}, start, end);
    c.restoreGState();
}

}  // namespace platform
