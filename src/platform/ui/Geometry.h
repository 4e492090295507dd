#pragma once
#include <iosfwd>

namespace platform {

// The geometry values of the view layer, in points (double precision). Rectangles may have negative sizes;
// the functions that need it standardise them first, as the phone platform does.
struct CGPoint {
    double x = 0, y = 0;
    bool operator==(const CGPoint&) const = default;
};
struct CGSize {
    double width = 0, height = 0;
    bool operator==(const CGSize&) const = default;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect&) const = default;
};
// Insets in the order top, left, bottom, right.
struct UIEdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const UIEdgeInsets&) const = default;
};
// The 2-D transform (a b c d tx ty): x' = a x + c y + tx, y' = b x + d y + ty.
struct CGAffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const CGAffineTransform&) const = default;
};

inline CGPoint CGPointMake(double x, double y) { return {x, y}; }
inline CGSize CGSizeMake(double w, double h) { return {w, h}; }
inline CGRect CGRectMake(double x, double y, double w, double h) { return {{x, y}, {w, h}}; }
inline UIEdgeInsets UIEdgeInsetsMake(double t, double l, double b, double r) { return {t, l, b, r}; }
constexpr CGRect CGRectZero{};

CGRect CGRectStandardize(const CGRect& r);
// The compiler's own fmin/fmax/fabs (what std::fmin and the others call): nearly every header reaches this
// one, and <cmath> would cost each of them some 6,000 lines.
inline double CGRectGetMinX(const CGRect& r) { return __builtin_fmin(r.origin.x, r.origin.x + r.size.width); }
inline double CGRectGetMaxX(const CGRect& r) { return __builtin_fmax(r.origin.x, r.origin.x + r.size.width); }
inline double CGRectGetMinY(const CGRect& r) { return __builtin_fmin(r.origin.y, r.origin.y + r.size.height); }
inline double CGRectGetMaxY(const CGRect& r) { return __builtin_fmax(r.origin.y, r.origin.y + r.size.height); }
inline double CGRectGetMidX(const CGRect& r) { return r.origin.x + r.size.width / 2; }
inline double CGRectGetMidY(const CGRect& r) { return r.origin.y + r.size.height / 2; }
inline double CGRectGetWidth(const CGRect& r) { return __builtin_fabs(r.size.width); }
inline double CGRectGetHeight(const CGRect& r) { return __builtin_fabs(r.size.height); }
inline bool CGRectIsEmpty(const CGRect& r) { return r.size.width == 0 || r.size.height == 0; }
// Smallest rectangle of whole points that holds the rectangle.
CGRect CGRectIntegral(const CGRect& r);
CGRect CGRectInset(const CGRect& r, double dx, double dy);
CGRect CGRectOffset(const CGRect& r, double dx, double dy);
CGRect UIEdgeInsetsInsetRect(const CGRect& r, const UIEdgeInsets& insets);
// Half-open on the maximum edges, like the platform.
bool CGRectContainsPoint(const CGRect& r, const CGPoint& p);
bool CGRectIntersectsRect(const CGRect& a, const CGRect& b);
// The common part; a zero rectangle when the two do not meet.
CGRect CGRectIntersection(const CGRect& a, const CGRect& b);
CGRect CGRectUnion(const CGRect& a, const CGRect& b);

constexpr CGAffineTransform CGAffineTransformIdentity{};
inline bool CGAffineTransformIsIdentity(const CGAffineTransform& t) { return t == CGAffineTransformIdentity; }
inline CGAffineTransform CGAffineTransformMakeTranslation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
inline CGAffineTransform CGAffineTransformMakeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
CGAffineTransform CGAffineTransformMakeRotation(double angle);
// t1 then t2.
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2);
// Each prepends the operation: the new transform first moves/scales/rotates, then applies t.
CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, double tx, double ty);
CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, double sx, double sy);
CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, double angle);
// The inverse; a transform that cannot be inverted is returned unchanged.
CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t);
CGPoint CGPointApplyAffineTransform(const CGPoint& p, const CGAffineTransform& t);
CGSize CGSizeApplyAffineTransform(const CGSize& s, const CGAffineTransform& t);
// The bounding box of the transformed rectangle.
CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t);

std::ostream& operator<<(std::ostream& os, const CGPoint& p);
std::ostream& operator<<(std::ostream& os, const CGSize& s);
std::ostream& operator<<(std::ostream& os, const CGRect& r);
std::ostream& operator<<(std::ostream& os, const CGAffineTransform& t);

}  // namespace platform

namespace platform {

// How a view places its content (an image, a drawing) in its bounds, numbered as the platform numbers them.
enum class UIViewContentMode : int {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

// The rectangle content of the given size takes in the bounds under the mode (Redraw and ScaleToFill fill the
// bounds; the aspect modes keep the content's proportions, centred; the others keep its size).
CGRect contentRectForMode(CGSize content, const CGRect& bounds, UIViewContentMode mode);

}  // namespace platform
