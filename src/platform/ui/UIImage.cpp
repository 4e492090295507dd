#include "platform/ui/UIImage.h"
#include <cairo.h>
#include <jpeglib.h>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIScreen.h"

namespace platform {

namespace {

struct ReadCursor {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

cairo_status_t readChunk(void* closure, unsigned char* data, unsigned int length) {
    auto* c = static_cast<ReadCursor*>(closure);
    if (c->at + length > c->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, c->bytes->data() + c->at, length);
    c->at += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::vector<uint8_t>*>(closure)->insert(static_cast<std::vector<uint8_t>*>(closure)->end(), data,
                                                        data + length);
    return CAIRO_STATUS_SUCCESS;
}

Bitmap fromSurface(cairo_surface_t* s) {
    cairo_surface_flush(s);
    Bitmap b;
    b.width = cairo_image_surface_get_width(s);
    b.height = cairo_image_surface_get_height(s);
    b.pixels.resize(static_cast<size_t>(b.width) * b.height);
    bool opaque = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24;
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < b.height; ++y) {
        std::memcpy(&b.pixels[static_cast<size_t>(y) * b.width], data + y * stride, static_cast<size_t>(b.width) * 4);
        if (opaque)
            for (int x = 0; x < b.width; ++x) b.pixels[static_cast<size_t>(y) * b.width + x] |= 0xFF000000u;
    }
    return b;
}

std::optional<Bitmap> decodePng(const std::vector<uint8_t>& bytes) {
    ReadCursor cursor{&bytes};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readChunk, &cursor);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return std::nullopt;
    }
    Bitmap b = fromSurface(s);
    cairo_surface_destroy(s);
    return b;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// Only plain data lives across the jump: the output buffer is handed in by the caller.
bool decodeJpegInto(const std::vector<uint8_t>& bytes, Bitmap& out, std::string& error) {
    jpeg_decompress_struct info;
    JpegError err;
    std::vector<unsigned char> row;  // made before the jump point, so a jump never skips its destructor
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegQuiet;
    if (setjmp(err.jump)) {
        error = err.message;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
    row.resize(static_cast<size_t>(out.width) * 3);
    while (info.output_scanline < info.output_height) {
        unsigned char* rows[1] = {row.data()};
        size_t y = info.output_scanline;
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < out.width; ++x)
            out.pixels[y * out.width + x] = 0xFF000000u | (uint32_t(row[x * 3]) << 16) |
                                             (uint32_t(row[x * 3 + 1]) << 8) | uint32_t(row[x * 3 + 2]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

Bitmap::RGBA Bitmap::rgbaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    uint32_t p = pixels[static_cast<size_t>(y) * width + x];
    int a = int(p >> 24), r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    if (a == 0) return {0, 0, 0, 0};
    if (a < 255) {
        r = std::min(255, (r * 255 + a / 2) / a);
        g = std::min(255, (g * 255 + a / 2) / a);
        b = std::min(255, (b * 255 + a / 2) / a);
    }
    return {r, g, b, a};
}

UIImagePtr UIImage::imageWithBitmap(Bitmap bitmap, double scale) {
    return imageWithBitmap(std::make_shared<const Bitmap>(std::move(bitmap)), scale);
}

UIImagePtr UIImage::imageWithBitmap(std::shared_ptr<const Bitmap> bitmap, double scale) {
    std::shared_ptr<UIImage> image(new UIImage);
    image->bitmap_ = std::move(bitmap);
    image->scale_ = scale > 0 ? scale : 1;
    return image;
}

UIImagePtr UIImage::imageWithData(const std::vector<uint8_t>& bytes, double scale) {
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0) {
        if (auto b = decodePng(bytes)) return imageWithBitmap(std::move(*b), scale);
        log::write(LogLevel::Warning, "image: damaged PNG data (" + std::to_string(bytes.size()) + " bytes)");
        return nullptr;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        Bitmap b;
        std::string error;
        if (decodeJpegInto(bytes, b, error)) return imageWithBitmap(std::move(b), scale);
        log::write(LogLevel::Warning, "image: damaged JPEG data: " + error);
        return nullptr;
    }
    log::write(LogLevel::Warning, "image: data is neither PNG nor JPEG (" + std::to_string(bytes.size()) + " bytes)");
    return nullptr;
}

UIImagePtr UIImage::imageWithContentsOfFile(const std::string& path) {
    auto bytes = readFile(path);
    if (!bytes) return nullptr;
    std::string stem = path.substr(0, path.rfind('.') == std::string::npos || path.rfind('.') < path.rfind('/')
                                          ? path.size()
                                          : path.rfind('.'));
    return imageWithData(*bytes, endsWith(stem, "@2x") ? 2 : 1);
}

UIImagePtr UIImage::imageNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    auto bundle = Bundle::main();
    if (!bundle) return nullptr;
    std::string stem = name, ext = "png";
    auto dot = name.rfind('.');
    auto slash = name.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        stem = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
    std::vector<std::string> candidates = {stem + "@2x", stem};
    if (UIScreen::mainScreen()->scale() < 2) std::swap(candidates[0], candidates[1]);
    for (const auto& candidate : candidates)
        if (auto path = bundle->pathForResource(candidate, ext))
            if (auto image = imageWithContentsOfFile(*path)) return image;
    return nullptr;
}

CGSize UIImage::size() const { return {bitmap_->width / scale_, bitmap_->height / scale_}; }

UIImagePtr UIImage::stretchableImageWithLeftCapWidth(int leftCapWidth, int topCapHeight) const {
    CGSize s = size();
    UIEdgeInsets caps;
    caps.left = std::max(0, leftCapWidth);
    caps.top = std::max(0, topCapHeight);
    caps.right = caps.left > 0 ? std::max(0.0, s.width - caps.left - 1) : 0;
    caps.bottom = caps.top > 0 ? std::max(0.0, s.height - caps.top - 1) : 0;
    return resizableImageWithCapInsets(caps);
}

UIImagePtr UIImage::resizableImageWithCapInsets(const UIEdgeInsets& insets) const {
    std::shared_ptr<UIImage> copy(new UIImage(*this));
    copy->caps_ = insets;
    return copy;
}

UIImagePtr UIImage::resizedImage(CGSize newSize, CGInterpolationQuality quality) const {
    int w = std::max(1, static_cast<int>(std::lround(newSize.width * scale_)));
    int h = std::max(1, static_cast<int>(std::lround(newSize.height * scale_)));
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(target);
    cairo_surface_t* src = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap_->pixels.data())), CAIRO_FORMAT_ARGB32,
        bitmap_->width, bitmap_->height, bitmap_->width * 4);
    cairo_scale(cr, double(w) / bitmap_->width, double(h) / bitmap_->height);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_filter_t filter = quality == CGInterpolationQuality::None  ? CAIRO_FILTER_NEAREST
                            : quality == CGInterpolationQuality::Low ? CAIRO_FILTER_FAST
                            : quality == CGInterpolationQuality::High ? CAIRO_FILTER_BEST
                                                                     : CAIRO_FILTER_GOOD;
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    cairo_paint(cr);
    cairo_destroy(cr);
    Bitmap b = fromSurface(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(src);
    return imageWithBitmap(std::move(b), scale_);
}

UIImagePtr UIImage::resizedImageWithContentMode(UIViewContentMode mode, CGSize bounds,
                                                CGInterpolationQuality quality) const {
    CGSize s = size();
    if (s.width <= 0 || s.height <= 0) return resizedImage(bounds, quality);
    double sx = bounds.width / s.width, sy = bounds.height / s.height;
    double ratio = mode == UIViewContentMode::ScaleAspectFit    ? std::min(sx, sy)
                   : mode == UIViewContentMode::ScaleAspectFill ? std::max(sx, sy)
                                                                : 0;
    if (ratio == 0) return resizedImage(bounds, quality);
    return resizedImage({std::round(s.width * ratio), std::round(s.height * ratio)}, quality);
}

void UIImage::drawInRect(const CGRect& rect) const {
    if (CGContext* context = UIGraphicsGetCurrentContext()) drawInRect(*context, rect);
}

void UIImage::drawAtPoint(const CGPoint& point) const {
    CGSize s = size();
    drawInRect(CGRectMake(point.x, point.y, s.width, s.height));
}

void UIImage::drawInRect(CGContext& context, const CGRect& rect) const {
    // The image must outlive a recording of the call: keep a copy that shares the pixels.
    auto keep = std::shared_ptr<const UIImage>(new UIImage(*this));
    if (caps_ == UIEdgeInsets{}) {
        context.drawImage(rect, keep);
        return;
    }
    // Nine parts: the corners keep their size, the edges stretch one way, the middle both ways.
    double s = scale_;
    CGSize size = this->size();
    double left = std::min(caps_.left, rect.size.width), right = std::min(caps_.right, rect.size.width - left);
    double top = std::min(caps_.top, rect.size.height), bottom = std::min(caps_.bottom, rect.size.height - top);
    double srcX[4] = {0, caps_.left, size.width - caps_.right, size.width};
    double srcY[4] = {0, caps_.top, size.height - caps_.bottom, size.height};
    double dstX[4] = {rect.origin.x, rect.origin.x + left, rect.origin.x + rect.size.width - right,
                      rect.origin.x + rect.size.width};
    double dstY[4] = {rect.origin.y, rect.origin.y + top, rect.origin.y + rect.size.height - bottom,
                      rect.origin.y + rect.size.height};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            CGRect src = CGRectMake(srcX[col] * s, srcY[row] * s, (srcX[col + 1] - srcX[col]) * s,
                                    (srcY[row + 1] - srcY[row]) * s);
            CGRect dst = CGRectMake(dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]);
            if (src.size.width <= 0 || src.size.height <= 0 || dst.size.width <= 0 || dst.size.height <= 0) continue;
            context.drawImage(dst, keep, &src);
        }
    }
}

std::vector<uint8_t> UIImage::pngData() const {
    std::vector<uint8_t> out;
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap_->pixels.data())), CAIRO_FORMAT_ARGB32,
        bitmap_->width, bitmap_->height, bitmap_->width * 4);
    cairo_surface_write_to_png_stream(s, writeChunk, &out);
    cairo_surface_destroy(s);
    return out;
}

bool UIImage::writePNG(const std::string& path) const {
    auto bytes = pngData();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace platform
