#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/ui/CGContext.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct cairo_path cairo_path_t;

namespace platform {

// The pixel backend: a cairo image surface of a size in points at a scale (pixels per point), text through
// Pango. Shadows are drawn as a blurred copy of the shape's coverage under it.
//
// The pixels live in memory that pictures of the same size reuse once they are released (a bounded pool, any
// thread): a screen drawn frame after frame neither maps new memory nor zero-fills it twice. Lines of text are
// laid out once and kept (TextLayout, pangoDrawLine). One thread at a time.
class CairoContext : public CGContext {
public:
    // A context over a new image of the size; transparent, or opaque white when `opaque`. A caller whose first
    // drawing paints every pixel opaquely (`paintedOver`) gets the reused memory as it is, not cleared first.
    CairoContext(CGSize size, double scale, bool opaque, bool paintedOver = false);
    ~CairoContext() override;
    CairoContext(const CairoContext&) = delete;
    CairoContext& operator=(const CairoContext&) = delete;

    CGSize size() const { return size_; }
    double scale() const { return scale_; }
    // The pixels drawn so far, as an image of the context's scale (a copy: drawing may go on).
    std::shared_ptr<const UIImage> makeImage();
    // The pixels drawn, as an image of the context's scale, without a copy: the image takes the context's
    // memory, and the context is spent (it draws nowhere after).
    std::shared_ptr<const UIImage> takeImage();

    void saveGState() override;
    void restoreGState() override;
    void setFillColor(const UIColorPtr& color) override { state_.fill = color; }
    void setStrokeColor(const UIColorPtr& color) override { state_.stroke = color; }
    void setLineWidth(double width) override;
    void setLineCap(CGLineCap cap) override;
    void setLineJoin(CGLineJoin join) override;
    void setAlpha(double alpha) override { state_.alpha = alpha; }
    void setBlendMode(CGBlendMode mode) override { state_.blend = mode; }
    void setShadow(CGSize offset, double blur, const UIColorPtr& color) override;
    void translateCTM(double tx, double ty) override;
    void scaleCTM(double sx, double sy) override;
    void rotateCTM(double angle) override;
    void concatCTM(const CGAffineTransform& t) override;
    CGAffineTransform getCTM() const override;
    // Sets the transformation as a whole (a CTM read with getCTM before), leaving the rest of the state and the path.
    void setCTM(const CGAffineTransform& t);
    void beginPath() override;
    void moveToPoint(double x, double y) override;
    void addLineToPoint(double x, double y) override;
    void addCurveToPoint(double c1x, double c1y, double c2x, double c2y, double x, double y) override;
    void addArc(double cx, double cy, double radius, double startAngle, double endAngle, bool clockwise) override;
    void addRect(const CGRect& rect) override;
    void addEllipseInRect(const CGRect& rect) override;
    void closePath() override;
    void drawPath(CGPathDrawingMode mode) override;
    void clip() override;
    void clipToRect(const CGRect& rect) override;
    void fillRect(const CGRect& rect) override;
    void strokeRect(const CGRect& rect) override;
    void clearRect(const CGRect& rect) override;
    void drawImage(const CGRect& rect, const std::shared_ptr<const UIImage>& image, const CGRect* source) override;
    void drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end) override;
    void drawPDFPage(const std::shared_ptr<const CGPDFPage>& page) override;
    CGSize drawText(std::string_view text, const CGRect& rect, const UIFontPtr& font, NSLineBreakMode mode,
                    NSTextAlignment alignment) override;
    // On the main thread the layout and the shaped lines are kept in `prepared`; elsewhere as drawText.
    CGSize drawPreparedText(std::string_view text, const CGRect& rect, const UIFontPtr& font, NSLineBreakMode mode,
                            NSTextAlignment alignment, std::shared_ptr<PreparedText>& prepared) override;
    void beginTransparencyLayer(double alpha) override;
    void endTransparencyLayer() override;

    // Whether an opaque fill of a rectangle (user space) now sets every pixel it touches to its colour, as a
    // later such fill of the same pixels would, asked in two halves so that a layer asking about each of its
    // sublayers asks about the state once: the state draws fills as they are (full alpha, normal blending, no
    // shadow) and the clip is rectangles on whole pixels (`fillsAsDrawn`, which copies the clip out of cairo),
    // and the rectangle lies on whole pixels (`onWholePixels`). A layer whose ground such fills cover entirely
    // need not paint it.
    bool fillsAsDrawn() const;
    bool onWholePixels(const CGRect& rect) const;
    // The clip's bounding box in user space.
    CGRect clipBoundingBox() const override;

private:
    struct State {
        UIColorPtr fill = UIColor::blackColor(), stroke = UIColor::blackColor();
        double alpha = 1;
        CGBlendMode blend = CGBlendMode::Normal;
        CGSize shadowOffset;
        double shadowBlur = 0;
        UIColorPtr shadowColor;
    };
    // Runs a drawing operation on a cairo context, with the shadow under it when one is set.
    template <class Op>
    void paint(Op&& op);
    void setSource(cairo_t* cr, const UIColorPtr& color) const;
    // Draws the layout's lines in the fill colour, aligned in the rectangle: `drawLine(cr, i, topLeft, clip)`
    // draws line i with the top left of its line box and the box it is kept to (none without a width).
    template <class DrawLine>
    void drawLines(const TextLayout& layout, const CGRect& rect, NSTextAlignment alignment, DrawLine&& drawLine);
    int pixelWidth() const;
    int pixelHeight() const;
    // Takes the path being built off the context (none when empty), and puts it back after.
    cairo_path_t* takePath();
    void putPathBack(cairo_path_t* path);

    CGSize size_;
    double scale_;
    bool opaque_;
    std::vector<uint32_t> pixels_;  // the surface's memory, rows without padding
    cairo_surface_t* surface_;
    cairo_t* cr_;
    State state_;
    std::vector<State> saved_;
    std::vector<double> layerAlphas_;
};

}  // namespace platform
