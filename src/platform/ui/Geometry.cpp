/*
 * Does plane geometry on points, sizes, rectangles and affine transforms, and places content of a
 * given size inside a box. Values come in and new ones go out, with no state kept between calls.
 * Rectangle functions that compare or round edges first bring a rectangle to its standard form
 * through the min, max and size getters, while plain shifts and edge insets work on the raw
 * fields. Transforms are built up by one concatenation routine whose argument order decides which
 * step a point meets first, and rectangles are mapped through the point mapping corner by corner.
 */
#include "platform/ui/Geometry.h"
#include <algorithm>
#include <cmath>
#include <ostream>

namespace platform {

CGRect CGRectStandardize(const CGRect& r) {
    return CGRectMake(CGRectGetMinX(r), CGRectGetMinY(r), CGRectGetWidth(r), CGRectGetHeight(r));
}

CGRect CGRectIntegral(const CGRect& in) {
    // An empty rectangle is not rounded: one of zero width at x 0.5 would otherwise grow to the
    // span 0 to 1 and stop being empty.
    if (CGRectIsEmpty(in)) return CGRectStandardize(in);
    CGRect r = CGRectStandardize(in);
    double x0 = std::floor(r.origin.x), y0 = std::floor(r.origin.y);
    // Rounds the far edge, not the size, so the result covers the whole input: x 0.5 with width 1
    // ends at 1.5, giving the span 0 to 2.
    double x1 = std::ceil(r.origin.x + r.size.width), y1 = std::ceil(r.origin.y + r.size.height);
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

CGRect CGRectInset(const CGRect& in, double dx, double dy) {
    CGRect r = CGRectStandardize(in);
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // An inset larger than half a side collapses to CGRectZero and loses its position; one of
    // exactly half keeps a zero-sized side at the middle. Negative insets grow the rectangle.
    if (r.size.width < 0 || r.size.height < 0) return CGRectZero;
    return r;
}

CGRect CGRectOffset(const CGRect& r, double dx, double dy) {
    return CGRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}

CGRect UIEdgeInsetsInsetRect(const CGRect& r, const UIEdgeInsets& i) {
    // Nothing is clamped here, unlike CGRectInset: a width of 10 with 6 off each side comes out as
    // -2.
    return CGRectMake(r.origin.x + i.left, r.origin.y + i.top, r.size.width - i.left - i.right,
                      r.size.height - i.top - i.bottom);
}

bool CGRectContainsPoint(const CGRect& in, const CGPoint& p) {
    CGRect r = CGRectStandardize(in);
    // The near edges count as inside and the far ones do not, so a point on the border of two
    // adjoining rectangles belongs to just one, and a rectangle without area holds no point.
    return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
           p.y < r.origin.y + r.size.height;
}

CGRect CGRectIntersection(const CGRect& a, const CGRect& b) {
    double x0 = std::max(CGRectGetMinX(a), CGRectGetMinX(b)), x1 = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
    double y0 = std::max(CGRectGetMinY(a), CGRectGetMinY(b)), y1 = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
    // Rectangles that merely touch share no area and give CGRectZero, which is why
    // CGRectIntersectsRect says no for them.
    if (x1 <= x0 || y1 <= y0) return CGRectZero;
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

bool CGRectIntersectsRect(const CGRect& a, const CGRect& b) { return !CGRectIsEmpty(CGRectIntersection(a, b)); }

CGRect CGRectUnion(const CGRect& a, const CGRect& b) {
    // An empty rectangle adds nothing, so its position does not stretch the result towards it.
    if (CGRectIsEmpty(a)) return CGRectStandardize(b);
    if (CGRectIsEmpty(b)) return CGRectStandardize(a);
    double x0 = std::min(CGRectGetMinX(a), CGRectGetMinX(b)), x1 = std::max(CGRectGetMaxX(a), CGRectGetMaxX(b));
    double y0 = std::min(CGRectGetMinY(a), CGRectGetMinY(b)), y1 = std::max(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

CGAffineTransform CGAffineTransformMakeRotation(double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    return {c, s, -s, c, 0, 0};
}

// The result applies t1 first, then t2. Doubling followed by a shift of 10 takes x 3 to 16; the
// other order takes it to 26.
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2) {
    return {t1.a * t2.a + t1.b * t2.c,
            t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx,
            t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// The new step goes in front of t, so it is measured in t's own coordinates: a shift of 5 added to
// a doubling moves the result by 10. Scale and rotate below follow the same order.
CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, double tx, double ty) {
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, double sx, double sy) {
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, double angle) {
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}

CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t) {
    double det = t.a * t.d - t.b * t.c;
    // A transform that flattens the plane has no inverse; it comes back unchanged, so a caller
    // cannot tell this from the result alone.
    if (det == 0) return t;
    CGAffineTransform r{t.d / det, -t.b / det, -t.c / det, t.a / det, 0, 0};
    // The shift is undone through the already inverted linear part: for a doubling with tx 10, a
    // is 0.5 and tx becomes -5, so 16 maps back to 3.
    r.tx = -(t.tx * r.a + t.ty * r.c);
    r.ty = -(t.tx * r.b + t.ty * r.d);
    return r;
}

CGPoint CGPointApplyAffineTransform(const CGPoint& p, const CGAffineTransform& t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
CGSize CGSizeApplyAffineTransform(const CGSize& s, const CGAffineTransform& t) {
    // The shift is left out since a size has no position; a mirroring or rotating transform can
    // make the result negative.
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}

// Gives the upright box around the four mapped corners, which under a rotation can be larger than
// the shape itself. A 10 by 4 rectangle at the origin turned by a quarter spans x -4 to 0 and y 0
// to 10.
CGRect CGRectApplyAffineTransform(const CGRect& in, const CGAffineTransform& t) {
    CGRect r = CGRectStandardize(in);
    CGPoint corners[4] = {r.origin,
                          {r.origin.x + r.size.width, r.origin.y},
                          {r.origin.x, r.origin.y + r.size.height},
                          {r.origin.x + r.size.width, r.origin.y + r.size.height}};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (auto& c : corners) {
        CGPoint p = CGPointApplyAffineTransform(c, t);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

std::ostream& operator<<(std::ostream& os, const CGPoint& p) { return os << "{" << p.x << ", " << p.y << "}"; }
std::ostream& operator<<(std::ostream& os, const CGSize& s) {
    return os << "{" << s.width << ", " << s.height << "}";
}
std::ostream& operator<<(std::ostream& os, const CGRect& r) { return os << "{" << r.origin << ", " << r.size << "}"; }
std::ostream& operator<<(std::ostream& os, const CGAffineTransform& t) {
    return os << "[" << t.a << ", " << t.b << ", " << t.c << ", " << t.d << ", " << t.tx << ", " << t.ty << "]";
}

}  // namespace platform

namespace platform {

CGRect contentRectForMode(CGSize c, const CGRect& b, UIViewContentMode mode) {
    double X = b.origin.x, Y = b.origin.y, W = b.size.width, H = b.size.height;
    // Centring offsets go negative when the content is larger than the box, so it overhangs both
    // sides equally: width 30 in a box of 20 starts 5 before it.
    double cx = X + (W - c.width) / 2, cy = Y + (H - c.height) / 2;
    switch (mode) {
        case UIViewContentMode::ScaleToFill:
        case UIViewContentMode::Redraw: return b;
        case UIViewContentMode::ScaleAspectFit:
        case UIViewContentMode::ScaleAspectFill: {
            // Guards the divisions below; content without a size fills the box instead.
            if (c.width <= 0 || c.height <= 0) return b;
            double sx = W / c.width, sy = H / c.height;
            // The smaller factor keeps all the content inside, the larger leaves no gap. For 100
            // by 50 in 200 by 200 the factors are 2 and 4: fit gives 200 by 100 starting 50 down,
            // fill gives 400 by 200 starting 100 left of the box.
            double s = mode == UIViewContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            double w = c.width * s, h = c.height * s;
            return CGRectMake(X + (W - w) / 2, Y + (H - h) / 2, w, h);
        }
        case UIViewContentMode::Center: return CGRectMake(cx, cy, c.width, c.height);
        case UIViewContentMode::Top: return CGRectMake(cx, Y, c.width, c.height);
        case UIViewContentMode::Bottom: return CGRectMake(cx, Y + H - c.height, c.width, c.height);
        case UIViewContentMode::Left: return CGRectMake(X, cy, c.width, c.height);
        case UIViewContentMode::Right: return CGRectMake(X + W - c.width, cy, c.width, c.height);
        case UIViewContentMode::TopLeft: return CGRectMake(X, Y, c.width, c.height);
        case UIViewContentMode::TopRight: return CGRectMake(X + W - c.width, Y, c.width, c.height);
        case UIViewContentMode::BottomLeft: return CGRectMake(X, Y + H - c.height, c.width, c.height);
        case UIViewContentMode::BottomRight: return CGRectMake(X + W - c.width, Y + H - c.height, c.width, c.height);
    }
    return b;
}

}  // namespace platform
