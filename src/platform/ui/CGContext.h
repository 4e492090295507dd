#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "platform/ui/Geometry.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

namespace platform {

class UIImage;
class CGPDFPage;
struct PreparedText;  // PangoText.h

enum class CGLineCap : int { Butt = 0, Round = 1, Square = 2 };
enum class CGLineJoin : int { Miter = 0, Round = 1, Bevel = 2 };
// Only the two modes the screens use.
// Darken keeps the darker of the new and the existing colour in each channel; destination-in keeps what is
// there with its opacity multiplied by the new drawing's.
enum class CGBlendMode : int { Normal = 0, Multiply = 1, Darken = 4, DestinationIn = 18 };
enum class CGPathDrawingMode : int { Fill = 0, EOFill = 1, Stroke = 2, FillStroke = 3, EOFillStroke = 4 };

// A path built apart from a context and added to one later.
struct CGPath {
    enum class Kind { Move, Line, Curve, Arc, Rect, Ellipse, Close };
    struct Element {
        Kind kind;
        std::vector<double> v;  // Move/Line: x y; Curve: c1x c1y c2x c2y x y; Arc: cx cy r start end clockwise;
                                // Rect/Ellipse: x y w h
    };
    std::vector<Element> elements;
    void moveTo(double x, double y) { elements.push_back({Kind::Move, {x, y}}); }
    void lineTo(double x, double y) { elements.push_back({Kind::Line, {x, y}}); }
    void curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
        elements.push_back({Kind::Curve, {c1x, c1y, c2x, c2y, x, y}});
    }
    void arc(double cx, double cy, double r, double start, double end, bool clockwise) {
        elements.push_back({Kind::Arc, {cx, cy, r, start, end, clockwise ? 1.0 : 0.0}});
    }
    void rect(const CGRect& r) { elements.push_back({Kind::Rect, {r.origin.x, r.origin.y, r.size.width, r.size.height}}); }
    void ellipse(const CGRect& r) {
        elements.push_back({Kind::Ellipse, {r.origin.x, r.origin.y, r.size.width, r.size.height}});
    }
    void close() { elements.push_back({Kind::Close, {}}); }
    bool empty() const { return elements.empty(); }
};

// Colour stops of a linear gradient, locations 0..1 (evenly spread when none are given).
struct CGGradient {
    std::vector<UIColorPtr> colors;
    std::vector<double> locations;
};

// The graphics context of the drawing code: a state (colours, line, clip, transform, shadow, alpha, blend mode)
// kept on a stack by save/restore, a current path, and drawing operations. Coordinates are the view's: points,
// origin at the top left, y growing down. Angles are radians; an arc drawn "clockwise" runs with decreasing
// angle in the platform's y-up sense, which on the screen (y down) appears counter-clockwise, as on the platform.
//
// Two backends: CairoContext draws pixels (image contexts, PNG pictures of view trees), RecordingContext keeps
// the list of operations for exact assertions and replays it into another context. A context belongs to the
// thread that draws with it.
class CGContext {
public:
    virtual ~CGContext() = default;

    virtual void saveGState() = 0;
    virtual void restoreGState() = 0;

    // A null colour paints nothing.
    virtual void setFillColor(const UIColorPtr& color) = 0;
    virtual void setStrokeColor(const UIColorPtr& color) = 0;
    virtual void setLineWidth(double width) = 0;
    virtual void setLineCap(CGLineCap cap) = 0;
    virtual void setLineJoin(CGLineJoin join) = 0;
    virtual void setAlpha(double alpha) = 0;
    virtual void setBlendMode(CGBlendMode mode) = 0;
    // A shadow under everything drawn after it: offset in points (y down), blur radius, colour (null: none).
    virtual void setShadow(CGSize offset, double blur, const UIColorPtr& color) = 0;

    virtual void translateCTM(double tx, double ty) = 0;
    virtual void scaleCTM(double sx, double sy) = 0;
    virtual void rotateCTM(double angle) = 0;
    virtual void concatCTM(const CGAffineTransform& t) = 0;
    virtual CGAffineTransform getCTM() const = 0;
    // The bounding box of the clip in user space (rectangles clipped to so far); a very large rectangle where
    // the backend does not follow its clip or nothing clips.
    virtual CGRect clipBoundingBox() const { return CGRectMake(-1e15, -1e15, 2e15, 2e15); }

    virtual void beginPath() = 0;
    virtual void moveToPoint(double x, double y) = 0;
    virtual void addLineToPoint(double x, double y) = 0;
    virtual void addCurveToPoint(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;
    virtual void addArc(double cx, double cy, double radius, double startAngle, double endAngle, bool clockwise) = 0;
    virtual void addRect(const CGRect& rect) = 0;
    virtual void addEllipseInRect(const CGRect& rect) = 0;
    virtual void closePath() = 0;
    void addPath(const CGPath& path);

    // Fills and/or strokes the current path and then empties it.
    virtual void drawPath(CGPathDrawingMode mode) = 0;
    void fillPath() { drawPath(CGPathDrawingMode::Fill); }
    void strokePath() { drawPath(CGPathDrawingMode::Stroke); }
    // Intersects the clip with the current path and empties it.
    virtual void clip() = 0;
    virtual void clipToRect(const CGRect& rect) = 0;

    virtual void fillRect(const CGRect& rect) = 0;
    virtual void strokeRect(const CGRect& rect) = 0;
    // Makes the rectangle transparent.
    virtual void clearRect(const CGRect& rect) = 0;
    void fillEllipseInRect(const CGRect& rect);
    void strokeEllipseInRect(const CGRect& rect);

    // Draws the image (or the part `source` of its pixels) upright into the rectangle.
    virtual void drawImage(const CGRect& rect, const std::shared_ptr<const UIImage>& image,
                           const CGRect* source = nullptr) = 0;
    // Fills the clip with the gradient along the line from start to end, extended beyond both ends.
    virtual void drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end) = 0;
    // Draws the page in its own space (y up, points of its boxes); see CGPDFPage::drawingTransform.
    virtual void drawPDFPage(const std::shared_ptr<const CGPDFPage>& page) = 0;
    // Draws text in the fill colour, laid out in lines within the rectangle (TextLayout) and aligned in it;
    // answers the size taken.
    virtual CGSize drawText(std::string_view text, const CGRect& rect, const UIFontPtr& font, NSLineBreakMode mode,
                            NSTextAlignment alignment) = 0;
    // One line from the point, without limit.
    CGSize drawTextAtPoint(std::string_view text, CGPoint point, const UIFontPtr& font);
    // drawText for a drawing repeated (a recording replayed): `prepared` is what this context made of the same
    // call before, or none; a context that prepares text checks that it still stands for the call, makes it anew
    // when it does not, and keeps it there for the next time. The others draw the text plainly.
    virtual CGSize drawPreparedText(std::string_view text, const CGRect& rect, const UIFontPtr& font,
                                    NSLineBreakMode mode, NSTextAlignment alignment,
                                    std::shared_ptr<PreparedText>& prepared) {
        (void)prepared;
        return drawText(text, rect, font, mode, alignment);
    }

    // Everything drawn until the end is composed first and then laid on with the alpha.
    virtual void beginTransparencyLayer(double alpha) = 0;
    virtual void endTransparencyLayer() = 0;
};

// The context stack of the calling thread, as the platform's drawing functions use it.
CGContext* UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(CGContext* context);
void UIGraphicsPopContext();
// An image context of the size in points: transparent (or opaque white when `opaque`), `scale` pixels per point
// (0: the main screen's scale). Becomes the current context until ended.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale);
// Scale 1, transparent.
void UIGraphicsBeginImageContext(CGSize size);
// The image drawn so far in the current image context; none when the current context is not an image context.
std::shared_ptr<const UIImage> UIGraphicsGetImageFromCurrentImageContext();
// Ends the current image context (does nothing when the current context is not one).
void UIGraphicsEndImageContext();

}  // namespace platform
