#include "platform/ui/RecordingContext.h"
#include <cstdio>
#include "platform/ui/CGPDFDocument.h"
#include "platform/ui/UIImage.h"

namespace platform {

namespace {
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
std::string joined(const std::vector<double>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + number(v[i]);
    return s;
}
std::string colorText(const UIColorPtr& c) { return c ? c->description() : "none"; }
}  // namespace

std::string RecordingContext::Op::description() const {
    std::string s = name + "(";
    if (name == "drawText") {
        s += "\"" + text + "\"," + joined(numbers) + "," + (font ? font->fontName() + " " + number(font->pointSize()) : "none");
    } else if (name == "setFillColor" || name == "setStrokeColor") {
        s += colorText(color);
    } else if (name == "setShadow") {
        s += joined(numbers) + "," + colorText(color);
    } else if (name == "drawImage") {
        s += joined(numbers);
        if (image) s += "," + number(image->size().width) + "x" + number(image->size().height);
    } else if (name == "drawLinearGradient") {
        s += joined(numbers);
        for (auto& c : gradient.colors) s += "," + colorText(c);
    } else if (name == "drawPDFPage") {
        s += page ? number(double(page->pageNumber())) : "none";
    } else {
        s += joined(numbers);
    }
    return s + ")";
}

std::vector<std::string> RecordingContext::descriptions() const {
    std::vector<std::string> out;
    for (auto& op : ops_) out.push_back(op.description());
    return out;
}

RecordingContext::Op& RecordingContext::add(std::string name, std::vector<double> numbers) {
    Op op;
    op.name = std::move(name);
    op.numbers = std::move(numbers);
    ops_.push_back(std::move(op));
    return ops_.back();
}

void RecordingContext::addColor(std::string name, const UIColorPtr& color) { add(std::move(name), {}).color = color; }

void RecordingContext::saveGState() {
    savedCtm_.push_back(ctm_);
    savedClip_.push_back(clip_);
    add("saveGState", {});
}

void RecordingContext::restoreGState() {
    if (!savedCtm_.empty()) {
        ctm_ = savedCtm_.back();
        savedCtm_.pop_back();
        clip_ = savedClip_.back();
        savedClip_.pop_back();
    }
    add("restoreGState", {});
}

void RecordingContext::clipToRect(const CGRect& r) {
    CGRect device = CGRectApplyAffineTransform(r, ctm_);
    clip_ = clip_ ? CGRectIntersection(*clip_, device) : device;
    add("clipToRect", rect(r));
}

CGRect RecordingContext::clipBoundingBox() const {
    if (!clip_) return CGContext::clipBoundingBox();
    return CGRectApplyAffineTransform(*clip_, CGAffineTransformInvert(ctm_));
}

void RecordingContext::setShadow(CGSize offset, double blur, const UIColorPtr& color) {
    add("setShadow", {offset.width, offset.height, blur}).color = color;
}

void RecordingContext::translateCTM(double tx, double ty) {
    ctm_ = CGAffineTransformTranslate(ctm_, tx, ty);
    add("translateCTM", {tx, ty});
}
void RecordingContext::scaleCTM(double sx, double sy) {
    ctm_ = CGAffineTransformScale(ctm_, sx, sy);
    add("scaleCTM", {sx, sy});
}
void RecordingContext::rotateCTM(double angle) {
    ctm_ = CGAffineTransformRotate(ctm_, angle);
    add("rotateCTM", {angle});
}
void RecordingContext::concatCTM(const CGAffineTransform& t) {
    ctm_ = CGAffineTransformConcat(t, ctm_);
    add("concatCTM", {t.a, t.b, t.c, t.d, t.tx, t.ty});
}

void RecordingContext::drawImage(const CGRect& r, const std::shared_ptr<const UIImage>& image, const CGRect* source) {
    auto v = rect(r);
    if (source) {
        auto s = rect(*source);
        v.insert(v.end(), s.begin(), s.end());
    }
    Op& op = add("drawImage", v);
    op.image = image;
    op.hasSource = source != nullptr;
}

void RecordingContext::drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end) {
    add("drawLinearGradient", {start.x, start.y, end.x, end.y}).gradient = gradient;
}

void RecordingContext::drawPDFPage(const std::shared_ptr<const CGPDFPage>& page) { add("drawPDFPage", {}).page = page; }

CGSize RecordingContext::drawText(std::string_view text, const CGRect& r, const UIFontPtr& font, NSLineBreakMode mode,
                                  NSTextAlignment alignment) {
    auto v = rect(r);
    v.push_back(double(int(mode)));
    v.push_back(double(int(alignment)));
    Op& op = add("drawText", v);
    op.text = std::string(text);
    op.font = font;
    if (!font || text.empty()) return {};
    return TextLayout::make(text, *font, r.size, mode).size;
}

void RecordingContext::replay(CGContext& t) const {
    for (const auto& op : ops_) {
        const auto& v = op.numbers;
        const std::string& n = op.name;
        auto r = [&](size_t i) { return CGRectMake(v[i], v[i + 1], v[i + 2], v[i + 3]); };
        // The operations a drawn row repeats every frame come first: each test below measures the name.
        if (n == "saveGState") t.saveGState();
        else if (n == "restoreGState") t.restoreGState();
        else if (n == "setFillColor") t.setFillColor(op.color);
        else if (n == "drawText")
            t.drawText(op.text, r(0), op.font, NSLineBreakMode(int(v[4])), NSTextAlignment(int(v[5])));
        else if (n == "setStrokeColor") t.setStrokeColor(op.color);
        else if (n == "setLineWidth") t.setLineWidth(v[0]);
        else if (n == "setLineCap") t.setLineCap(CGLineCap(int(v[0])));
        else if (n == "setLineJoin") t.setLineJoin(CGLineJoin(int(v[0])));
        else if (n == "setAlpha") t.setAlpha(v[0]);
        else if (n == "setBlendMode") t.setBlendMode(CGBlendMode(int(v[0])));
        else if (n == "setShadow") t.setShadow({v[0], v[1]}, v[2], op.color);
        else if (n == "translateCTM") t.translateCTM(v[0], v[1]);
        else if (n == "scaleCTM") t.scaleCTM(v[0], v[1]);
        else if (n == "rotateCTM") t.rotateCTM(v[0]);
        else if (n == "concatCTM") t.concatCTM({v[0], v[1], v[2], v[3], v[4], v[5]});
        else if (n == "beginPath") t.beginPath();
        else if (n == "moveToPoint") t.moveToPoint(v[0], v[1]);
        else if (n == "addLineToPoint") t.addLineToPoint(v[0], v[1]);
        else if (n == "addCurveToPoint") t.addCurveToPoint(v[0], v[1], v[2], v[3], v[4], v[5]);
        else if (n == "addArc") t.addArc(v[0], v[1], v[2], v[3], v[4], v[5] != 0);
        else if (n == "addRect") t.addRect(r(0));
        else if (n == "addEllipseInRect") t.addEllipseInRect(r(0));
        else if (n == "closePath") t.closePath();
        else if (n == "drawPath") t.drawPath(CGPathDrawingMode(int(v[0])));
        else if (n == "clip") t.clip();
        else if (n == "clipToRect") t.clipToRect(r(0));
        else if (n == "fillRect") t.fillRect(r(0));
        else if (n == "strokeRect") t.strokeRect(r(0));
        else if (n == "clearRect") t.clearRect(r(0));
        else if (n == "drawImage") {
            CGRect source = op.hasSource ? r(4) : CGRectZero;
            t.drawImage(r(0), op.image, op.hasSource ? &source : nullptr);
        } else if (n == "drawLinearGradient") t.drawLinearGradient(op.gradient, {v[0], v[1]}, {v[2], v[3]});
        else if (n == "drawPDFPage") t.drawPDFPage(op.page);
        else if (n == "beginTransparencyLayer") t.beginTransparencyLayer(v[0]);
        else if (n == "endTransparencyLayer") t.endTransparencyLayer();
    }
}

}  // namespace platform
