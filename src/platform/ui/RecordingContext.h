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
    // What an operation does (its name, as a number for replaying).
    enum class Kind {
        SaveGState, RestoreGState, SetFillColor, DrawText, SetStrokeColor, SetLineWidth, SetLineCap, SetLineJoin,
        SetAlpha, SetBlendMode, SetShadow, TranslateCTM, ScaleCTM, RotateCTM, ConcatCTM, BeginPath, MoveToPoint,
        AddLineToPoint, AddCurveToPoint, AddArc, AddRect, AddEllipseInRect, ClosePath, DrawPath, Clip, ClipToRect,
        FillRect, StrokeRect, ClearRect, DrawImage, DrawLinearGradient, DrawPDFPage, BeginTransparencyLayer,
        EndTransparencyLayer,
    };
    struct Op {
        Kind kind = Kind::SaveGState;
        std::string name;
        std::vector<double> numbers;
        UIColorPtr color;
        std::string text;
        UIFontPtr font;
        std::shared_ptr<const UIImage> image;
        std::shared_ptr<const CGPDFPage> page;
        CGGradient gradient;
        bool hasSource = false;
        // drawText: what the context it is replayed into prepared of the text (CGContext::drawPreparedText),
        // made when it was recorded and kept for the next replay.
        mutable std::shared_ptr<PreparedText> prepared;
        std::string description() const;
    };

    const std::vector<Op>& ops() const { return ops_; }
    std::vector<std::string> descriptions() const;
    bool empty() const { return ops_.empty(); }
    void clear() { ops_.clear(); }
    // Plays the operations into another context, in order. Text operations keep what the target prepares of
    // their text, so a recording is replayed by one thread at a time (a layer's on the main thread).
    void replay(CGContext& target) const;

    void saveGState() override;
    void restoreGState() override;
    void setFillColor(const UIColorPtr& color) override { addColor(Kind::SetFillColor, color); }
    void setStrokeColor(const UIColorPtr& color) override { addColor(Kind::SetStrokeColor, color); }
    void setLineWidth(double width) override { add(Kind::SetLineWidth, {width}); }
    void setLineCap(CGLineCap cap) override { add(Kind::SetLineCap, {double(int(cap))}); }
    void setLineJoin(CGLineJoin join) override { add(Kind::SetLineJoin, {double(int(join))}); }
    void setAlpha(double alpha) override { add(Kind::SetAlpha, {alpha}); }
    void setBlendMode(CGBlendMode mode) override { add(Kind::SetBlendMode, {double(int(mode))}); }
    void setShadow(CGSize offset, double blur, const UIColorPtr& color) override;
    void translateCTM(double tx, double ty) override;
    void scaleCTM(double sx, double sy) override;
    void rotateCTM(double angle) override;
    void concatCTM(const CGAffineTransform& t) override;
    CGAffineTransform getCTM() const override { return ctm_; }
    void beginPath() override { add(Kind::BeginPath, {}); }
    void moveToPoint(double x, double y) override { add(Kind::MoveToPoint, {x, y}); }
    void addLineToPoint(double x, double y) override { add(Kind::AddLineToPoint, {x, y}); }
    void addCurveToPoint(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
        add(Kind::AddCurveToPoint, {c1x, c1y, c2x, c2y, x, y});
    }
    void addArc(double cx, double cy, double r, double start, double end, bool clockwise) override {
        add(Kind::AddArc, {cx, cy, r, start, end, clockwise ? 1.0 : 0.0});
    }
    void addRect(const CGRect& r) override { add(Kind::AddRect, rect(r)); }
    void addEllipseInRect(const CGRect& r) override { add(Kind::AddEllipseInRect, rect(r)); }
    void closePath() override { add(Kind::ClosePath, {}); }
    void drawPath(CGPathDrawingMode mode) override { add(Kind::DrawPath, {double(int(mode))}); }
    void clip() override { add(Kind::Clip, {}); }
    void clipToRect(const CGRect& r) override;
    CGRect clipBoundingBox() const override;
    void fillRect(const CGRect& r) override { add(Kind::FillRect, rect(r)); }
    void strokeRect(const CGRect& r) override { add(Kind::StrokeRect, rect(r)); }
    void clearRect(const CGRect& r) override { add(Kind::ClearRect, rect(r)); }
    void drawImage(const CGRect& rect, const std::shared_ptr<const UIImage>& image, const CGRect* source) override;
    void drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end) override;
    void drawPDFPage(const std::shared_ptr<const CGPDFPage>& page) override;
    CGSize drawText(std::string_view text, const CGRect& rect, const UIFontPtr& font, NSLineBreakMode mode,
                    NSTextAlignment alignment) override;
    void beginTransparencyLayer(double alpha) override { add(Kind::BeginTransparencyLayer, {alpha}); }
    void endTransparencyLayer() override { add(Kind::EndTransparencyLayer, {}); }

private:
    static std::vector<double> rect(const CGRect& r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }
    Op& add(Kind kind, std::vector<double> numbers);
    void addColor(Kind kind, const UIColorPtr& color);

    std::vector<Op> ops_;
    CGAffineTransform ctm_;
    std::vector<CGAffineTransform> savedCtm_;
    // The rectangles clipped to, in device space (none: no clip), kept across save and restore like the CTM.
    std::optional<CGRect> clip_;
    std::vector<std::optional<CGRect>> savedClip_;
};

}  // namespace platform
