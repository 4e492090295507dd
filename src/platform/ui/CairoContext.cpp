#include "platform/ui/CairoContext.h"
#include <cairo.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include "platform/Mutex.h"
#include "platform/RunLoop.h"
#include "platform/ui/CGPDFDocument.h"
#include "platform/ui/LazyLibraries.h"
#include "platform/ui/PangoText.h"
#include "platform/ui/UIImage.h"

namespace platform {

namespace {

cairo_operator_t cairoOperator(CGBlendMode mode) {
    switch (mode) {
        case CGBlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
        case CGBlendMode::Darken: return CAIRO_OPERATOR_DARKEN;
        case CGBlendMode::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
        case CGBlendMode::Normal: break;
    }
    return CAIRO_OPERATOR_OVER;
}

// Box blur of an A8 surface, three passes each way (close to a Gaussian of the radius).
void blurAlpha(cairo_surface_t* surface, int radius) {
    if (radius <= 0) return;
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> tmp(std::max(w, h));
    int r = std::max(1, radius / 3);
    auto pass = [&](unsigned char* base, int count, int step) {
        for (int i = 0; i < count; ++i) tmp[i] = base[i * step];
        int sum = 0, n = 2 * r + 1;
        for (int i = -r; i <= r; ++i) sum += tmp[std::clamp(i, 0, count - 1)];
        for (int i = 0; i < count; ++i) {
            base[i * step] = static_cast<unsigned char>(sum / n);
            sum += tmp[std::clamp(i + r + 1, 0, count - 1)] - tmp[std::clamp(i - r, 0, count - 1)];
        }
    };
    for (int k = 0; k < 3; ++k) {
        for (int y = 0; y < h; ++y) pass(data + y * stride, w, 1);
        for (int x = 0; x < w; ++x) pass(data + x, h, stride);
    }
    cairo_surface_mark_dirty(surface);
}

cairo_surface_t* surfaceFor(const Bitmap& b) {
    // Cairo only reads through the surface here; the bitmap outlives every use.
    return cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(b.pixels.data())), CAIRO_FORMAT_ARGB32, b.width,
        b.height, b.width * 4);
}

// Pixel memory of released pictures, kept for the next picture of the same size. Fresh memory costs a page
// fault per page at first touch, and a picture a frame is megabytes; a few are kept, so that a picture can be
// drawn while the previous one is still shown.
class PixelPool {
public:
    static PixelPool& shared() {
        static PixelPool* pool = new PixelPool;  // never destroyed: pictures may be released while exiting
        return *pool;
    }

    // Memory for `count` pixels: kept memory of that size (its old pixels still in it), else new, zeroed. The
    // memory given back last is taken first: a screen drawn frame after frame then draws into the picture it
    // released a frame ago, still in the processor's caches, not into the one kept longest.
    std::vector<uint32_t> take(size_t count, bool& recycled) {
        {
            platform::MutexLock lock(mutex_);
            for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
                if (it->size() == count) {
                    std::vector<uint32_t> out = std::move(*it);
                    kept_.erase(std::next(it).base());
                    bytes_ -= count * sizeof(uint32_t);
                    recycled = true;
                    return out;
                }
        }
        recycled = false;
        return std::vector<uint32_t>(count);
    }

    void give(std::vector<uint32_t>&& pixels) {
        size_t bytes = pixels.size() * sizeof(uint32_t);
        platform::MutexLock lock(mutex_);
        if (bytes == 0 || bytes_ + bytes > kMaxBytes) return;
        if (kept_.size() == kMaxKept) {
            bytes_ -= kept_.front().size() * sizeof(uint32_t);
            kept_.erase(kept_.begin());
        }
        bytes_ += bytes;
        kept_.push_back(std::move(pixels));
    }

    // An image over the bitmap whose memory comes back to the pool when the image is released.
    UIImagePtr image(Bitmap&& bitmap, double scale) {
        std::shared_ptr<const Bitmap> shared(new Bitmap(std::move(bitmap)), [this](const Bitmap* b) {
            give(std::move(const_cast<Bitmap*>(b)->pixels));
            delete b;
        });
        return UIImage::imageWithBitmap(std::move(shared), scale);
    }

private:
    static constexpr size_t kMaxKept = 6;
    static constexpr size_t kMaxBytes = size_t(64) << 20;
    platform::Mutex mutex_;
    std::vector<std::vector<uint32_t>> kept_ SC_GUARDED_BY(mutex_);  // oldest first
    size_t bytes_ SC_GUARDED_BY(mutex_) = 0;
};

}  // namespace

CairoContext::CairoContext(CGSize size, double scale, bool opaque, bool paintedOver)
    : size_(size), scale_(scale > 0 ? scale : 1), opaque_(opaque) {
    int w = pixelWidth(), h = pixelHeight();
    bool recycled = false;
    pixels_ = PixelPool::shared().take(static_cast<size_t>(w) * h, recycled);
    // Kept memory still holds an old picture; an opaque context is painted over below, and a caller that paints
    // over every pixel itself needs no clearing either.
    if (recycled && !opaque && !paintedOver) std::memset(pixels_.data(), 0, pixels_.size() * sizeof(uint32_t));
    surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels_.data()),
                                                   opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h, w * 4);
    cr_ = cairo_create(surface_);
    if (opaque) {
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_paint(cr_);
    }
    cairo_scale(cr_, scale_, scale_);
    cairo_set_line_width(cr_, 1);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr_, 10);
}

CairoContext::~CairoContext() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

int CairoContext::pixelWidth() const { return std::max(1, static_cast<int>(std::ceil(size_.width * scale_ - 1e-9))); }
int CairoContext::pixelHeight() const {
    return std::max(1, static_cast<int>(std::ceil(size_.height * scale_ - 1e-9)));
}

std::shared_ptr<const UIImage> CairoContext::makeImage() {
    cairo_surface_flush(surface_);
    Bitmap b;
    b.width = pixelWidth();
    b.height = pixelHeight();
    bool recycled = false;
    b.pixels = PixelPool::shared().take(pixels_.size(), recycled);
    // The opaque surface leaves the alpha byte undefined: a picture of it is opaque throughout.
    if (opaque_)
        std::transform(pixels_.begin(), pixels_.end(), b.pixels.begin(), [](uint32_t p) { return p | 0xFF000000u; });
    else
        std::memcpy(b.pixels.data(), pixels_.data(), pixels_.size() * sizeof(uint32_t));
    return PixelPool::shared().image(std::move(b), scale_);
}

std::shared_ptr<const UIImage> CairoContext::takeImage() {
    cairo_surface_flush(surface_);
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    Bitmap b;
    b.width = pixelWidth();
    b.height = pixelHeight();
    b.pixels = std::move(pixels_);
    if (opaque_)
        for (uint32_t& p : b.pixels) p |= 0xFF000000u;
    // Whatever is drawn after goes nowhere.
    pixels_.clear();
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cr_ = cairo_create(surface_);
    return PixelPool::shared().image(std::move(b), scale_);
}

void CairoContext::setSource(cairo_t* cr, const UIColorPtr& color) const {
    if (color->colorSpaceModel() == CGColorSpaceModel::Pattern && color->patternImage()) {
        // The image tiles the plane from the origin of the current space, at its own scale.
        const Bitmap& b = color->patternImage()->bitmap();
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.width, b.height);
        cairo_surface_flush(tile);
        unsigned char* data = cairo_image_surface_get_data(tile);
        int stride = cairo_image_surface_get_stride(tile);
        for (int y = 0; y < b.height; ++y)
            std::memcpy(data + y * stride, &b.pixels[static_cast<size_t>(y) * b.width], static_cast<size_t>(b.width) * 4);
        cairo_surface_mark_dirty(tile);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        cairo_matrix_t m;
        double scale = color->patternImage()->scale();
        cairo_matrix_init_scale(&m, scale, scale);
        cairo_pattern_set_matrix(pattern, &m);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(tile);
        return;
    }
    auto c = color->rgba();
    cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3] * state_.alpha);
}

template <class Op>
void CairoContext::paint(Op&& op) {
    if (state_.shadowColor && state_.shadowColor->alpha() > 0) {
        // The shape's coverage, drawn apart in device pixels, blurred and laid under the shape in the shadow colour.
        int w = cairo_image_surface_get_width(surface_), h = cairo_image_surface_get_height(surface_);
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* mc = cairo_create(mask);
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        cairo_set_matrix(mc, &m);
        cairo_path_t* path = cairo_copy_path(cr_);
        cairo_append_path(mc, path);
        cairo_path_destroy(path);
        cairo_set_line_width(mc, cairo_get_line_width(cr_));
        cairo_set_line_cap(mc, cairo_get_line_cap(cr_));
        cairo_set_line_join(mc, cairo_get_line_join(cr_));
        op(mc, true);
        cairo_destroy(mc);
        blurAlpha(mask, static_cast<int>(std::lround(state_.shadowBlur * scale_)));
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        auto c = state_.shadowColor->rgba();
        cairo_set_source_rgba(cr_, c[0], c[1], c[2], c[3] * state_.alpha);
        cairo_mask_surface(cr_, mask, state_.shadowOffset.width * scale_, state_.shadowOffset.height * scale_);
        cairo_restore(cr_);
        cairo_surface_destroy(mask);
    }
    cairo_set_operator(cr_, cairoOperator(state_.blend));
    op(cr_, false);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
}

void CairoContext::saveGState() {
    saved_.push_back(state_);
    cairo_save(cr_);
}

void CairoContext::restoreGState() {
    if (saved_.empty()) return;
    if (!cairo_has_current_point(cr_)) {
        // No path to keep (every path this context builds leaves a current point): a layer tree restores
        // hundreds of times a frame, and copying an empty path each time cost more than the restore.
        cairo_restore(cr_);
        state_ = std::move(saved_.back());
        saved_.pop_back();
        return;
    }
    // The path is not part of the state: keep it across the restore.
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_matrix_t before;
    cairo_get_matrix(cr_, &before);
    cairo_restore(cr_);
    cairo_matrix_t after;
    cairo_get_matrix(cr_, &after);
    cairo_new_path(cr_);
    cairo_set_matrix(cr_, &before);
    cairo_append_path(cr_, path);
    cairo_set_matrix(cr_, &after);
    cairo_path_destroy(path);
    state_ = std::move(saved_.back());
    saved_.pop_back();
}

void CairoContext::setLineWidth(double width) { cairo_set_line_width(cr_, width); }
void CairoContext::setLineCap(CGLineCap cap) {
    cairo_set_line_cap(cr_, cap == CGLineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : cap == CGLineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
}
void CairoContext::setLineJoin(CGLineJoin join) {
    cairo_set_line_join(cr_, join == CGLineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                             : join == CGLineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                         : CAIRO_LINE_JOIN_MITER);
}
void CairoContext::setShadow(CGSize offset, double blur, const UIColorPtr& color) {
    state_.shadowOffset = offset;
    state_.shadowBlur = blur;
    state_.shadowColor = color;
}

void CairoContext::translateCTM(double tx, double ty) { cairo_translate(cr_, tx, ty); }
void CairoContext::scaleCTM(double sx, double sy) { cairo_scale(cr_, sx, sy); }
void CairoContext::rotateCTM(double angle) { cairo_rotate(cr_, angle); }
void CairoContext::concatCTM(const CGAffineTransform& t) {
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(cr_, &m);
}
CGAffineTransform CairoContext::getCTM() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void CairoContext::setCTM(const CGAffineTransform& t) {
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_set_matrix(cr_, &m);
}

CGRect CairoContext::clipBoundingBox() const {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

namespace {
// Whether the points x0..x1, y0..y1 of user space land on whole device pixels under the transformation (only
// moved and scaled).
bool onWholeDevicePixels(const cairo_matrix_t& m, double x0, double y0, double x1, double y1) {
    auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
    return whole(m.xx * x0 + m.x0) && whole(m.xx * x1 + m.x0) && whole(m.yy * y0 + m.y0) && whole(m.yy * y1 + m.y0);
}
bool onlyMovedAndScaled(const cairo_matrix_t& m) { return m.xy == 0 && m.yx == 0 && m.xx != 0 && m.yy != 0; }
}  // namespace

bool CairoContext::fillsAsDrawn() const {
    if (state_.alpha < 1 || state_.blend != CGBlendMode::Normal) return false;
    if (state_.shadowColor && state_.shadowColor->alpha() > 0) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (!onlyMovedAndScaled(m)) return false;  // turned or skewed
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr_);
    bool clipOnPixels = clips->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; clipOnPixels && i < clips->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clips->rectangles[i];
        clipOnPixels = onWholeDevicePixels(m, r.x, r.y, r.x + r.width, r.y + r.height);
    }
    cairo_rectangle_list_destroy(clips);
    return clipOnPixels;
}

bool CairoContext::onWholePixels(const CGRect& rect) const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return onlyMovedAndScaled(m) && onWholeDevicePixels(m, rect.origin.x, rect.origin.y,
                                                        rect.origin.x + rect.size.width,
                                                        rect.origin.y + rect.size.height);
}

void CairoContext::beginPath() { cairo_new_path(cr_); }
void CairoContext::moveToPoint(double x, double y) { cairo_move_to(cr_, x, y); }
void CairoContext::addLineToPoint(double x, double y) { cairo_line_to(cr_, x, y); }
void CairoContext::addCurveToPoint(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    cairo_curve_to(cr_, c1x, c1y, c2x, c2y, x, y);
}
void CairoContext::addArc(double cx, double cy, double r, double start, double end, bool clockwise) {
    // On the screen (y down) the platform's "clockwise" runs with decreasing angle.
    if (clockwise) cairo_arc_negative(cr_, cx, cy, r, start, end);
    else cairo_arc(cr_, cx, cy, r, start, end);
}
void CairoContext::addRect(const CGRect& r) { cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height); }
void CairoContext::addEllipseInRect(const CGRect& in) {
    CGRect r = CGRectStandardize(in);
    if (r.size.width <= 0 || r.size.height <= 0) return;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_new_sub_path(cr_);
    cairo_translate(cr_, CGRectGetMidX(r), CGRectGetMidY(r));
    cairo_scale(cr_, r.size.width / 2, r.size.height / 2);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr_);
    cairo_set_matrix(cr_, &m);
}
void CairoContext::closePath() { cairo_close_path(cr_); }

void CairoContext::drawPath(CGPathDrawingMode mode) {
    bool fill = mode != CGPathDrawingMode::Stroke;
    bool stroke = mode == CGPathDrawingMode::Stroke || mode == CGPathDrawingMode::FillStroke ||
                  mode == CGPathDrawingMode::EOFillStroke;
    bool evenOdd = mode == CGPathDrawingMode::EOFill || mode == CGPathDrawingMode::EOFillStroke;
    paint([&](cairo_t* cr, bool) {
        cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        if (fill && state_.fill) {
            setSource(cr, state_.fill);
            cairo_fill_preserve(cr);
        }
        if (stroke && state_.stroke) {
            setSource(cr, state_.stroke);
            cairo_stroke_preserve(cr);
        }
    });
    cairo_new_path(cr_);
}

void CairoContext::clip() {
    cairo_clip(cr_);
}
// The path being built, kept across a rectangle's clip or fill; none without a current point (every path this
// context builds leaves one), as when a layer clips its drawing to its bounds a hundred times a frame.
cairo_path_t* CairoContext::takePath() {
    if (!cairo_has_current_point(cr_)) return nullptr;
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    return path;
}

void CairoContext::putPathBack(cairo_path_t* path) {
    if (!path) return;
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
}

void CairoContext::clipToRect(const CGRect& r) {
    cairo_path_t* path = takePath();
    addRect(r);
    cairo_clip(cr_);
    putPathBack(path);
}

void CairoContext::fillRect(const CGRect& r) {
    cairo_path_t* path = takePath();
    addRect(r);
    paint([&](cairo_t* cr, bool) {
        if (!state_.fill) return;
        setSource(cr, state_.fill);
        cairo_fill_preserve(cr);
    });
    cairo_new_path(cr_);
    putPathBack(path);
}

void CairoContext::strokeRect(const CGRect& r) {
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    addRect(r);
    paint([&](cairo_t* cr, bool) {
        if (!state_.stroke) return;
        setSource(cr, state_.stroke);
        cairo_stroke_preserve(cr);
    });
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
}

void CairoContext::clearRect(const CGRect& r) {
    cairo_save(cr_);
    cairo_new_path(cr_);
    addRect(r);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CairoContext::drawImage(const CGRect& rect, const std::shared_ptr<const UIImage>& image, const CGRect* source) {
    if (!image || image->bitmap().width == 0 || image->bitmap().height == 0) return;
    const Bitmap& b = image->bitmap();
    CGRect src = source ? *source : CGRectMake(0, 0, b.width, b.height);
    if (src.size.width <= 0 || src.size.height <= 0 || rect.size.width == 0 || rect.size.height == 0) return;
    // A part must lie inside the picture: cairo reads a part reaching beyond it from memory that is not the
    // picture's. Only the part inside is drawn, where it would have been drawn.
    if (src.origin.x < 0 || src.origin.y < 0 || src.origin.x + src.size.width > b.width ||
        src.origin.y + src.size.height > b.height) {
        const CGRect inside = CGRectIntersection(src, CGRectMake(0, 0, b.width, b.height));
        if (CGRectIsEmpty(inside)) return;
        const double sx = rect.size.width / src.size.width, sy = rect.size.height / src.size.height;
        CGRect drawn = CGRectMake(rect.origin.x + (inside.origin.x - src.origin.x) * sx,
                                  rect.origin.y + (inside.origin.y - src.origin.y) * sy, inside.size.width * sx,
                                  inside.size.height * sy);
        return drawImage(drawn, image, &inside);
    }
    cairo_surface_t* whole = surfaceFor(b);
    // A part is a surface of its own, so that filtering at its edges repeats its own pixels, not its neighbours'.
    cairo_surface_t* s = source ? cairo_surface_create_for_rectangle(whole, src.origin.x, src.origin.y,
                                                                      src.size.width, src.size.height)
                                : cairo_surface_reference(whole);
    cairo_surface_destroy(whole);
    paint([&](cairo_t* cr, bool) {
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_translate(cr, rect.origin.x, rect.origin.y);
        cairo_scale(cr, rect.size.width / src.size.width, rect.size.height / src.size.height);
        cairo_rectangle(cr, 0, 0, src.size.width, src.size.height);
        cairo_clip(cr);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint_with_alpha(cr, state_.alpha);
        cairo_restore(cr);
    });
    cairo_surface_destroy(s);
}

void CairoContext::drawLinearGradient(const CGGradient& g, CGPoint start, CGPoint end) {
    if (g.colors.empty()) return;
    cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    for (size_t i = 0; i < g.colors.size(); ++i) {
        double at = i < g.locations.size() ? g.locations[i]
                    : g.colors.size() == 1 ? 0
                                           : double(i) / double(g.colors.size() - 1);
        auto c = g.colors[i] ? g.colors[i]->rgba() : std::array<double, 4>{0, 0, 0, 0};
        cairo_pattern_add_color_stop_rgba(p, at, c[0], c[1], c[2], c[3]);
    }
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_save(cr_);
    cairo_set_operator(cr_, cairoOperator(state_.blend));
    cairo_set_source(cr_, p);
    cairo_paint_with_alpha(cr_, state_.alpha);
    cairo_restore(cr_);
    cairo_pattern_destroy(p);
}

void CairoContext::drawPDFPage(const std::shared_ptr<const CGPDFPage>& page) {
    if (!page || !page->popplerPage()) return;
    CGRect crop = page->boxRect(CGPDFBox::CropBox);
    cairo_save(cr_);
    // Poppler draws the crop box y-down from its top left; the page's own space is y-up.
    cairo_translate(cr_, crop.origin.x, crop.origin.y + crop.size.height);
    cairo_scale(cr_, 1, -1);
    // A page exists only once poppler is loaded.
    lazy::popplerCalls()->pageRender(static_cast<PopplerPage*>(page->popplerPage()), cr_);
    cairo_restore(cr_);
}

template <class DrawLine>
void CairoContext::drawLines(const TextLayout& layout, const CGRect& rect, NSTextAlignment alignment,
                             DrawLine&& drawLine) {
    paint([&](cairo_t* cr, bool) {
        setSource(cr, state_.fill);
        double y = rect.origin.y;
        for (size_t i = 0; i < layout.lines.size(); ++i) {
            const auto& line = layout.lines[i];
            double x = rect.origin.x;
            double room = rect.size.width > 0 ? rect.size.width : layout.size.width;
            if (alignment == NSTextAlignment::Center) x += (room - line.width) / 2;
            else if (alignment == NSTextAlignment::Right) x += room - line.width;
            // A line is kept to its line box across the width given.
            CGRect box = CGRectMake(rect.origin.x, y, rect.size.width, layout.lineHeight);
            drawLine(cr, i, CGPoint{x, y}, rect.size.width > 0 ? &box : nullptr);
            y += layout.lineHeight;
        }
    });
}

CGSize CairoContext::drawText(std::string_view text, const CGRect& rect, const UIFontPtr& font, NSLineBreakMode mode,
                              NSTextAlignment alignment) {
    if (!font || text.empty()) return {};
    auto measurer = TextMeasurer::current();
    TextLayout layout = TextLayout::make(text, *font, rect.size, mode, 0, measurer.get());
    double ascender = measurer->metrics(*font).ascender;
    if (!state_.fill) return layout.size;
    drawLines(layout, rect, alignment, [&](cairo_t* cr, size_t i, CGPoint topLeft, const CGRect* clip) {
        pangoDrawLine(cr, layout.lines[i].text, *font, topLeft, ascender, clip);
    });
    return layout.size;
}

CGSize CairoContext::drawPreparedText(std::string_view text, const CGRect& rect, const UIFontPtr& font,
                                      NSLineBreakMode mode, NSTextAlignment alignment,
                                      std::shared_ptr<PreparedText>& prepared) {
    if (!font || text.empty()) return {};
    // Shaped lines belong to the thread that shaped them, and a recording is replayed on the main thread.
    if (!RunLoop::isMainThread()) return drawText(text, rect, font, mode, alignment);
    if (!prepared || !prepared->isFor(text, *font, rect.size, mode)) {
        unsigned generation = TextMeasurer::generation();
        auto measurer = TextMeasurer::current();
        prepared = PreparedText::make(text, font, rect.size, mode, *measurer, generation,
                                      TextLayout::make(text, *font, rect.size, mode, 0, measurer.get()));
        if (!prepared) return drawText(text, rect, font, mode, alignment);
    }
    PreparedText& p = *prepared;
    if (!state_.fill) return p.layout.size;
    if (p.lines.size() != p.layout.lines.size()) {
        p.lines.clear();
        for (const auto& line : p.layout.lines)
            p.lines.push_back(line.text.empty() ? nullptr : pangoLine(line.text, *font));
    }
    drawLines(p.layout, rect, alignment, [&](cairo_t* cr, size_t i, CGPoint topLeft, const CGRect* clip) {
        if (p.lines[i]) pangoDrawLine(cr, *p.lines[i], topLeft, p.ascender, clip);
    });
    return p.layout.size;
}

void CairoContext::beginTransparencyLayer(double alpha) {
    layerAlphas_.push_back(alpha);
    cairo_push_group(cr_);
}

void CairoContext::endTransparencyLayer() {
    if (layerAlphas_.empty()) return;
    double alpha = layerAlphas_.back();
    layerAlphas_.pop_back();
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, alpha);
}

}  // namespace platform
