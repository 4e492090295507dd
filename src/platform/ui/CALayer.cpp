#include "platform/ui/CALayer.h"
#include <typeinfo>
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

namespace {

// Whether the rectangles together cover the target: in each band between the rectangles' top and bottom edges,
// the ones spanning the band must leave no gap across the target's width.
bool rectanglesCover(const CGRect& target, const std::vector<CGRect>& rects) {
    const double left = CGRectGetMinX(target), right = CGRectGetMaxX(target);
    const double top = CGRectGetMinY(target), bottom = CGRectGetMaxY(target);
    if (!(right > left) || !(bottom > top)) return true;
    // Scratch kept per thread: a list is pictured every frame, and this runs for each layer with sublayers.
    thread_local std::vector<double> edges;
    thread_local std::vector<std::pair<double, double>> spans;
    edges.clear();
    edges.push_back(top);
    edges.push_back(bottom);
    for (const auto& r : rects) {
        if (CGRectGetMinY(r) > top && CGRectGetMinY(r) < bottom) edges.push_back(CGRectGetMinY(r));
        if (CGRectGetMaxY(r) > top && CGRectGetMaxY(r) < bottom) edges.push_back(CGRectGetMaxY(r));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        double y0 = edges[i], y1 = edges[i + 1];
        spans.clear();
        for (const auto& r : rects)
            if (CGRectGetMinY(r) <= y0 && CGRectGetMaxY(r) >= y1) spans.emplace_back(CGRectGetMinX(r), CGRectGetMaxX(r));
        std::sort(spans.begin(), spans.end());
        double reached = left;
        for (const auto& [from, to] : spans) {
            if (from > reached) break;
            reached = std::max(reached, to);
        }
        if (reached < right) return false;
    }
    return true;
}

// Whether the layer's ground would be painted over entirely by sublayers that fill their whole bounds with an
// opaque colour on whole pixels (a table's rows over the table, the table over the window): then painting the
// ground first changes no pixel, and scrolling a list would otherwise fill the screen three times a frame.
bool groundHiddenBySublayers(const CALayer& layer, CGContext& c) {
    auto* cairo = dynamic_cast<CairoContext*>(&c);
    if (!cairo || layer.sublayers().empty()) return false;
    CGRect target = CGRectIntersection(layer.bounds(), cairo->clipBoundingBox());
    if (CGRectIsEmpty(target)) return false;
    thread_local std::vector<CGRect> opaque;
    opaque.clear();
    for (const auto& sub : layer.sublayers()) {
        const UIColorPtr& ground = sub->backgroundColor();
        if (sub->isHidden() || sub->opacity() < 1 || sub->cornerRadius() > 0 || !ground || ground->alpha() < 1 ||
            ground->colorSpaceModel() == CGColorSpaceModel::Pattern)
            continue;
        CGAffineTransform t = CALayerAnimations::presentationTransformToSuperlayer(*sub);
        if (t.a != 1 || t.b != 0 || t.c != 0 || t.d != 1) continue;  // only moved, never scaled or turned
        CGRect frame = CGRectApplyAffineTransform(sub->bounds(), t);
        if (!CGRectIntersectsRect(frame, target) || !cairo->onWholePixels(frame)) continue;
        opaque.push_back(frame);
    }
    // The state and the clip are the same for every sublayer here: asked once, not once a row, and only when the
    // rows cover the ground (copying the clip out of cairo costs more than the covering).
    return !opaque.empty() && rectanglesCover(target, opaque) && cairo->fillsAsDrawn();
}

}  // namespace

namespace {
// A plain layer, empty, clear and without sublayers (its display done): picturing it would change no pixel.
bool drawsNothing(const CALayer& layer) {
    auto clear = [](const UIColorPtr& color) { return !color || color->alpha() <= 0; };
    return typeid(layer) == typeid(CALayer) && layer.sublayers().empty() &&
           (!layer.drawnContent() || layer.drawnContent()->empty()) && !layer.contents() &&
           clear(layer.backgroundColor()) && (layer.borderWidth() <= 0 || clear(layer.borderColor())) &&
           (layer.shadowOpacity() <= 0 || clear(layer.shadowColor()));
}
}  // namespace

namespace {
void renderSublayers(const CALayer& layer, CGContext& c);
}  // namespace

void CALayer::renderContentsInContext(CGContext& c) { renderContents(c, false); }

void CALayer::renderContents(CGContext& c, bool callerRestores) {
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
    // The state the ground, the clip and the drawing leave behind is undone before the border (which the clip
    // must not cut) and before returning; a caller that restores the state right after undoes it anyway, which
    // spares a save and a restore for each layer of a list pictured frame after frame.
    const bool bordered = borderWidth_ > 0 && borderColor_;
    const bool scoped = !callerRestores || (masksToBounds_ && bordered);
    if (scoped) c.saveGState();
    if (masksToBounds_) {
        c.beginPath();
        addRoundedRectToPath(c, bounds_, cornerRadius_);
        c.clip();
    }
    if (backgroundColor_ && backgroundColor_->alpha() > 0 && !groundHiddenBySublayers(*this, c)) {
        c.setFillColor(backgroundColor_);
        c.beginPath();
        addRoundedRectToPath(c, bounds_, cornerRadius_);
        c.fillPath();
    }
    drawOwnLook(c);
    if (contents_) c.drawImage(bounds_, contents_);
    if (drawn_ && !drawn_->empty()) {
        // Drawn last (no sublayers or border after it) for a caller that restores the state right after, as a
        // row's drawn content: the clip and the state the drawing leaves need no undoing of their own.
        const bool last = callerRestores && sublayers_.empty() && !bordered;
        if (!last) c.saveGState();
        c.clipToRect(bounds_);
        drawn_->replay(c);
        if (!last) c.restoreGState();
    }
    renderSublayers(*this, c);
    if (scoped) c.restoreGState();
    if (bordered) {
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

namespace {
// Pictures the layer's sublayers by z position; equal ones keep their order. They are pictured from a copy of
// the list, as drawing may change the tree; the copies are kept per depth of the tree and reused, and sorted only
// when a z position is out of order, so that picturing a list frame after frame allocates nothing here.
void renderSublayers(const CALayer& layer, CGContext& c) {
    const auto& sublayers = layer.sublayers();
    if (sublayers.empty()) return;
    thread_local std::vector<std::vector<std::shared_ptr<CALayer>>> copies;
    thread_local size_t depth = 0;
    if (copies.size() <= depth) copies.resize(depth + 1);
    std::vector<std::shared_ptr<CALayer>> order = std::move(copies[depth]);
    order.assign(sublayers.begin(), sublayers.end());
    auto byZ = [](const std::shared_ptr<CALayer>& a, const std::shared_ptr<CALayer>& b) {
        return a->zPosition() < b->zPosition();
    };
    if (!std::is_sorted(order.begin(), order.end(), byZ)) std::stable_sort(order.begin(), order.end(), byZ);
    ++depth;
    struct Unwind {
        size_t& depth;
        std::vector<std::shared_ptr<CALayer>>& order;
        ~Unwind() {
            --depth;
            order.clear();
            copies[depth] = std::move(order);
        }
    } unwind{depth, order};
    for (auto& sub : order) sub->renderInContext(c);
}
}  // namespace

namespace {
// A plain layer with nothing of its own to draw (clear, unmasked, opaque as a whole, no contents, drawing, shadow
// or border), which only holds its sublayers (a cell's content view): picturing it changes nothing in the
// context but the transformation its sublayers are pictured with.
bool onlyHoldsSublayers(const CALayer& layer) {
    auto clear = [](const UIColorPtr& color) { return !color || color->alpha() <= 0; };
    return typeid(layer) == typeid(CALayer) && layer.opacity() >= 1 && !layer.masksToBounds() &&
           (!layer.drawnContent() || layer.drawnContent()->empty()) && !layer.contents() &&
           clear(layer.backgroundColor()) && (layer.borderWidth() <= 0 || !layer.borderColor()) &&
           (layer.shadowOpacity() <= 0 || !layer.shadowColor() || !layer.backgroundColor());
}
}  // namespace

void CALayer::renderInContext(CGContext& c) {
    if (hidden_ || opacity_ <= 0) return;
    displayIfNeeded();
    if (drawsNothing(*this)) return;
    if (auto* cairo = dynamic_cast<CairoContext*>(&c); cairo && onlyHoldsSublayers(*this)) {
        // Each sublayer restores what it changes; only the transformation is set back, which spares saving and
        // restoring the whole state (the clip copied each time) for every such layer of every row of a list.
        const CGAffineTransform before = cairo->getCTM();
        c.concatCTM(CALayerAnimations::presentationTransformToSuperlayer(*this));
        renderSublayers(*this, c);
        cairo->setCTM(before);
        return;
    }
    c.saveGState();
    c.concatCTM(CALayerAnimations::presentationTransformToSuperlayer(*this));
    renderContents(c, true);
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
    if (!hidden_) renderContents(context, true);  // the context is spent right after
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
