#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/ui/CGContext.h"

namespace platform {

// The recording backend: keeps every operation in order, for exact assertions in tests (`descriptions()` gives
// lines such as "fillRect(0,0,10,10)" or "setFillColor(rgba 1 0 0 1)") and as the display list of a view's
// drawing, replayed into a pixel context when the view tree is pictured.
class RecordingContext : public CGContext {
public:
    struct Op {
        std::string name;
        std::vector<double> numbers;
        UIColorPtr color;
        std::string text;
        UIFontPtr font;
        std::shared_ptr<const UIImage> image;
        std::shared_ptr<const CGPDFPage> page;
        CGGradient gradient;
        bool hasSource = false;
        std::string description() const;
    };

    const std::vector<Op>& ops() const { return ops_; }
    std::vector<std::string> descriptions() const;
    bool empty() const { return ops_.empty(); }
    void clear() { ops_.clear(); }
    // Plays the operations into another context, in order.
    void replay(CGContext& target) const;

    void saveGState() override;
    void restoreGState() override;
    void setFillColor(const UIColorPtr& color) override { addColor("setFillColor", color); }
    void setStrokeColor(const UIColorPtr& color) override { addColor("setStrokeColor", color); }
    void setLineWidth(double width) override { add("setLineWidth", {width}); }
    void setLineCap(CGLineCap cap) override { add("setLineCap", {double(int(cap))}); }
    void setLineJoin(CGLineJoin join) override { add("setLineJoin", {double(int(join))}); }
    void setAlpha(double alpha) override { add("setAlpha", {alpha}); }
    void setBlendMode(CGBlendMode mode) override { add("setBlendMode", {double(int(mode))}); }
    void setShadow(CGSize offset, double blur, const UIColorPtr& color) override;
    void translateCTM(double tx, double ty) override;
    void scaleCTM(double sx, double sy) override;
    void rotateCTM(double angle) override;
    void concatCTM(const CGAffineTransform& t) override;
    CGAffineTransform getCTM() const override { return ctm_; }
    void beginPath() override { add("beginPath", {}); }
    void moveToPoint(double x, double y) override { add("moveToPoint", {x, y}); }
    void addLineToPoint(double x, double y) override { add("addLineToPoint", {x, y}); }
    void addCurveToPoint(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
        add("addCurveToPoint", {c1x, c1y, c2x, c2y, x, y});
    }
    void addArc(double cx, double cy, double r, double start, double end, bool clockwise) override {
        add("addArc", {cx, cy, r, start, end, clockwise ? 1.0 : 0.0});
    }
    void addRect(const CGRect& r) override { add("addRect", rect(r)); }
    void addEllipseInRect(const CGRect& r) override { add("addEllipseInRect", rect(r)); }
    void closePath() override { add("closePath", {}); }
    void drawPath(CGPathDrawingMode mode) override { add("drawPath", {double(int(mode))}); }
    void clip() override { add("clip", {}); }
    void clipToRect(const CGRect& r) override;
    CGRect clipBoundingBox() const override;
    void fillRect(const CGRect& r) override { add("fillRect", rect(r)); }
    void strokeRect(const CGRect& r) override { add("strokeRect", rect(r)); }
    void clearRect(const CGRect& r) override { add("clearRect", rect(r)); }
    void drawImage(const CGRect& rect, const std::shared_ptr<const UIImage>& image, const CGRect* source) override;
    void drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end) override;
    void drawPDFPage(const std::shared_ptr<const CGPDFPage>& page) override;
    CGSize drawText(std::string_view text, const CGRect& rect, const UIFontPtr& font, NSLineBreakMode mode,
                    NSTextAlignment alignment) override;
    void beginTransparencyLayer(double alpha) override { add("beginTransparencyLayer", {alpha}); }
    void endTransparencyLayer() override { add("endTransparencyLayer", {}); }

private:
    static std::vector<double> rect(const CGRect& r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }
    Op& add(std::string name, std::vector<double> numbers);
    void addColor(std::string name, const UIColorPtr& color);

    std::vector<Op> ops_;
    CGAffineTransform ctm_;
    std::vector<CGAffineTransform> savedCtm_;
    // The rectangles clipped to, in device space (none: no clip), kept across save and restore like the CTM.
    std::optional<CGRect> clip_;
    std::vector<std::optional<CGRect>> savedClip_;
};

}  // namespace platform
