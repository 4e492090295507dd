/*
 * Keeps a run of drawing calls as a list of ops, which can be played into another context or
 * printed as text. A recorded call appends an op with its kind, its numbers in a fixed order and,
 * where the call has them, a colour, font, image, gradient, page or text. Replay reads the numbers
 * back by position, so the recording side and the replaying side must agree on that order. Beside
 * the list, the current transformation and a clip rectangle are tracked, so that the clip can be
 * asked for while recording. Text is laid out when recorded, both to answer its size and to spare
 * the replays the work.
 */
#include "platform/ui/RecordingContext.h"
#include <cstdio>
#include "platform/ui/CGPDFDocument.h"
#include "platform/ui/PangoText.h"
#include "platform/ui/UIImage.h"

namespace platform {

namespace {
// %g keeps six significant digits and drops trailing zeros: 2.0 gives "2", 1234567 gives
// "1.23457e+06". Nearly equal numbers can therefore print alike; replay uses the doubles
// themselves.
std::string numberText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
std::string joined(const std::vector<double>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + numberText(v[i]);
    return s;
}
std::string colorText(const UIColorPtr& c) { return c ? c->description() : "none"; }
}  // namespace

// Chooses the form by name, which add() takes from kindName(), so the strings here and there must
// match; a name not listed prints just its numbers. A text "Hi" in the rect 0,0,100,20 with mode 0
// and alignment 1 starts as drawText("Hi",0,0,100,20,0,1, and ends with the font's name and size.
std::string RecordingContext::Op::description() const {
    std::string s = name + "(";
    if (name == "drawText") {
        s += "\"" + text + "\"," + joined(numbers) + "," + (font ? font->fontName() + " " + numberText(font->pointSize()) : "none");
    } else if (name == "setFillColor" || name == "setStrokeColor") {
        s += colorText(color);
    } else if (name == "setShadow") {
        s += joined(numbers) + "," + colorText(color);
    } else if (name == "drawImage") {
        // Four numbers for the target rect, or eight when a source rect was given; the image
        // itself shows only as its size, such as 32x16.
        s += joined(numbers);
        if (image) s += "," + numberText(image->size().width) + "x" + numberText(image->size().height);
    } else if (name == "drawLinearGradient") {
        s += joined(numbers);
        for (auto& c : gradient.colors) s += "," + colorText(c);
    } else if (name == "drawPDFPage") {
        s += page ? numberText(double(page->pageNumber())) : "none";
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

namespace {
const char* kindName(RecordingContext::Kind kind) {
    using K = RecordingContext::Kind;
    // There is no default case, so a compiler can warn of a kind left out; "?" is reached only by
    // a value without a case.
    switch (kind) {
        case K::SaveGState: return "saveGState";
        case K::RestoreGState: return "restoreGState";
        case K::SetFillColor: return "setFillColor";
        case K::DrawText: return "drawText";
        case K::SetStrokeColor: return "setStrokeColor";
        case K::SetLineWidth: return "setLineWidth";
        case K::SetLineCap: return "setLineCap";
        case K::SetLineJoin: return "setLineJoin";
        case K::SetAlpha: return "setAlpha";
        case K::SetBlendMode: return "setBlendMode";
        case K::SetShadow: return "setShadow";
        case K::TranslateCTM: return "translateCTM";
        case K::ScaleCTM: return "scaleCTM";
        case K::RotateCTM: return "rotateCTM";
        case K::ConcatCTM: return "concatCTM";
        case K::BeginPath: return "beginPath";
        case K::MoveToPoint: return "moveToPoint";
        case K::AddLineToPoint: return "addLineToPoint";
        case K::AddCurveToPoint: return "addCurveToPoint";
        case K::AddArc: return "addArc";
        case K::AddRect: return "addRect";
        case K::AddEllipseInRect: return "addEllipseInRect";
        case K::ClosePath: return "closePath";
        case K::DrawPath: return "drawPath";
        case K::Clip: return "clip";
        case K::ClipToRect: return "clipToRect";
        case K::FillRect: return "fillRect";
        case K::StrokeRect: return "strokeRect";
        case K::ClearRect: return "clearRect";
        case K::DrawImage: return "drawImage";
        case K::DrawLinearGradient: return "drawLinearGradient";
        case K::DrawPDFPage: return "drawPDFPage";
        case K::BeginTransparencyLayer: return "beginTransparencyLayer";
        case K::EndTransparencyLayer: return "endTransparencyLayer";
    }
    return "?";
}
}  // namespace

// The returned op is for the caller to complete with what isn't a number. Do that before the next
// add(), since appending may move the ops.
RecordingContext::Op& RecordingContext::add(Kind kind, std::vector<double> numbers) {
    Op op;
    op.kind = kind;
    op.name = kindName(kind);
    op.numbers = std::move(numbers);
    ops_.push_back(std::move(op));
    return ops_.back();
}

void RecordingContext::addColor(Kind kind, const UIColorPtr& color) { add(kind, {}).color = color; }

// Transformation and clip are pushed together, which keeps both stacks at the same depth;
// restoreGState() tests only one of them for being empty.
void RecordingContext::saveGState() {
    savedCtm_.push_back(ctm_);
    savedClip_.push_back(clip_);
    add(Kind::SaveGState, {});
}

// A restore without a matching save leaves the tracked state as it is, but is still recorded, so
// the replay target receives the same calls.
void RecordingContext::restoreGState() {
    if (!savedCtm_.empty()) {
        ctm_ = savedCtm_.back();
        savedCtm_.pop_back();
        clip_ = savedClip_.back();
        savedClip_.pop_back();
    }
    add(Kind::RestoreGState, {});
}

void RecordingContext::clipToRect(const CGRect& r) {
    // The clip is kept in device space so that later transformations don't move it. After a
    // translation by (10, 0), clipping to 0,0,50,50 tracks 10,0,50,50. The op keeps the rect
    // untransformed, because the replay target applies its own transformation.
    CGRect device = CGRectApplyAffineTransform(r, ctm_);
    clip_ = clip_ ? CGRectIntersection(*clip_, device) : device;
    add(Kind::ClipToRect, rect(r));
}

// Maps the tracked clip back through the current transformation. With a device clip of 10,0,50,50,
// a translation by (10, 0) and then a scale of 2, the answer is 0,0,25,25. Without a tracked clip
// the base class answers.
CGRect RecordingContext::clipBoundingBox() const {
    if (!clip_) return CGContext::clipBoundingBox();
    return CGRectApplyAffineTransform(*clip_, CGAffineTransformInvert(ctm_));
}

void RecordingContext::setShadow(CGSize offset, double blur, const UIColorPtr& color) {
    add(Kind::SetShadow, {offset.width, offset.height, blur}).color = color;
}

void RecordingContext::translateCTM(double tx, double ty) {
    ctm_ = CGAffineTransformTranslate(ctm_, tx, ty);
    add(Kind::TranslateCTM, {tx, ty});
}
void RecordingContext::scaleCTM(double sx, double sy) {
    ctm_ = CGAffineTransformScale(ctm_, sx, sy);
    add(Kind::ScaleCTM, {sx, sy});
}
void RecordingContext::rotateCTM(double angle) {
    ctm_ = CGAffineTransformRotate(ctm_, angle);
    add(Kind::RotateCTM, {angle});
}
void RecordingContext::concatCTM(const CGAffineTransform& t) {
    // The order matters: a point goes through t first, then through the transformation so far.
    // After a translation by (10, 0), concatenating a scale of 2 takes x = 5 to 20, not 30.
    ctm_ = CGAffineTransformConcat(t, ctm_);
    add(Kind::ConcatCTM, {t.a, t.b, t.c, t.d, t.tx, t.ty});
}

void RecordingContext::drawImage(const CGRect& r, const std::shared_ptr<const UIImage>& image, const CGRect* source) {
    auto v = rect(r);
    // The source rect is copied into numbers 4 to 7, so the caller's pointer needn't outlive the
    // call.
    if (source) {
        auto s = rect(*source);
        v.insert(v.end(), s.begin(), s.end());
    }
    Op& op = add(Kind::DrawImage, v);
    op.image = image;
    op.hasSource = source != nullptr;
}

void RecordingContext::drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end) {
    add(Kind::DrawLinearGradient, {start.x, start.y, end.x, end.y}).gradient = gradient;
}

void RecordingContext::drawPDFPage(const std::shared_ptr<const CGPDFPage>& page) { add(Kind::DrawPDFPage, {}).page = page; }

CGSize RecordingContext::drawText(std::string_view text, const CGRect& r, const UIFontPtr& font, NSLineBreakMode mode,
                                  NSTextAlignment alignment) {
    // Numbers 0 to 3 are the rect, 4 the mode, 5 the alignment. The op is recorded even without a
    // font or with empty text; the size is then zero and nothing is prepared.
    auto v = rect(r);
    v.push_back(double(int(mode)));
    v.push_back(double(int(alignment)));
    Op& op = add(Kind::DrawText, v);
    op.text = std::string(text);
    op.font = font;
    if (!font || text.empty()) return {};
    // Laid out now for the size answered; the layout is kept for the replays.
    unsigned generation = TextMeasurer::generation();
    // The generation is read before the measurer: if another is put in force in between, the
    // layout carries the older number and isn't taken for a current one made by the old measurer.
    auto measurer = TextMeasurer::current();
    TextLayout layout = TextLayout::make(text, *font, r.size, mode, 0, measurer.get());
    // Copied out first, as the layout is moved away on the next line.
    CGSize size = layout.size;
    op.prepared = PreparedText::make(text, font, r.size, mode, *measurer, generation, std::move(layout));
    return size;
}

// Can be run repeatedly, since the ops aren't changed. The target must be another context:
// recording into this one would append to the list being walked. The target's state isn't saved
// around the ops, so whatever they set without restoring stays set.
void RecordingContext::replay(CGContext& t) const {
    for (const auto& op : ops_) {
        const auto& v = op.numbers;
        // A rect from four numbers starting at i, without a range check: each op must hold as many
        // numbers as its case reads.
        auto r = [&](size_t i) { return CGRectMake(v[i], v[i + 1], v[i + 2], v[i + 3]); };
        switch (op.kind) {
            case Kind::SaveGState: t.saveGState(); break;
            case Kind::RestoreGState: t.restoreGState(); break;
            case Kind::SetFillColor: t.setFillColor(op.color); break;
            case Kind::DrawText:
                // The prepared text may be null, so the plain inputs are passed along with it.
                t.drawPreparedText(op.text, r(0), op.font, NSLineBreakMode(int(v[4])), NSTextAlignment(int(v[5])),
                                   op.prepared);
                break;
            case Kind::SetStrokeColor: t.setStrokeColor(op.color); break;
            case Kind::SetLineWidth: t.setLineWidth(v[0]); break;
            case Kind::SetLineCap: t.setLineCap(CGLineCap(int(v[0]))); break;
            case Kind::SetLineJoin: t.setLineJoin(CGLineJoin(int(v[0]))); break;
            case Kind::SetAlpha: t.setAlpha(v[0]); break;
            case Kind::SetBlendMode: t.setBlendMode(CGBlendMode(int(v[0]))); break;
            case Kind::SetShadow: t.setShadow({v[0], v[1]}, v[2], op.color); break;
            case Kind::TranslateCTM: t.translateCTM(v[0], v[1]); break;
            case Kind::ScaleCTM: t.scaleCTM(v[0], v[1]); break;
            case Kind::RotateCTM: t.rotateCTM(v[0]); break;
            case Kind::ConcatCTM: t.concatCTM({v[0], v[1], v[2], v[3], v[4], v[5]}); break;
            case Kind::BeginPath: t.beginPath(); break;
            case Kind::MoveToPoint: t.moveToPoint(v[0], v[1]); break;
            case Kind::AddLineToPoint: t.addLineToPoint(v[0], v[1]); break;
            case Kind::AddCurveToPoint: t.addCurveToPoint(v[0], v[1], v[2], v[3], v[4], v[5]); break;
            case Kind::AddArc: t.addArc(v[0], v[1], v[2], v[3], v[4], v[5] != 0); break;
            case Kind::AddRect: t.addRect(r(0)); break;
            case Kind::AddEllipseInRect: t.addEllipseInRect(r(0)); break;
            case Kind::ClosePath: t.closePath(); break;
            case Kind::DrawPath: t.drawPath(CGPathDrawingMode(int(v[0]))); break;
            case Kind::Clip: t.clip(); break;
            case Kind::ClipToRect: t.clipToRect(r(0)); break;
            case Kind::FillRect: t.fillRect(r(0)); break;
            case Kind::StrokeRect: t.strokeRect(r(0)); break;
            case Kind::ClearRect: t.clearRect(r(0)); break;
            case Kind::DrawImage: {
                // Kept in a local because drawImage takes a pointer; without a source rect, null
                // is passed and the zero rect goes unused.
                CGRect source = op.hasSource ? r(4) : CGRectZero;
                t.drawImage(r(0), op.image, op.hasSource ? &source : nullptr);
                break;
            }
            case Kind::DrawLinearGradient: t.drawLinearGradient(op.gradient, {v[0], v[1]}, {v[2], v[3]}); break;
            case Kind::DrawPDFPage: t.drawPDFPage(op.page); break;
            case Kind::BeginTransparencyLayer: t.beginTransparencyLayer(v[0]); break;
            case Kind::EndTransparencyLayer: t.endTransparencyLayer(); break;
        }
    }
}

}  // namespace platform
