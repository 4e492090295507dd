/*
 * Builds colours from 0..255 components, packed values and hexadecimal text, and shifts existing
 * colours through HSL or HSV. The constructors end in fromRGBA, which scales the components to
 * 0..1. Lightening and darkening convert RGB to HSL, change two values and convert back; the hue
 * shift makes the same round trip through HSV. Both forward conversions take their hue from hueOf,
 * which divides by the spread of the components, so greys have to be caught before it is called.
 * No state is kept between calls.
 */
#include "toolkit/ZDRColorAdditions.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "platform/Log.h"

using platform::CGColorSpaceModel;
using platform::UIColor;
using platform::UIColorPtr;

namespace {

float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Steps 4 and 5 of the RGB to HSV conversion: the hue of a colour whose largest component is `max`.
float hueOf(float r, float g, float b, float max, float delta) {
    float hue;
    // `max` was copied from one of the three, so an exact comparison finds it; on a tie red goes
    // before green and green before blue. `delta` must not be 0.
    if (r == max) hue = (g - b) / delta;
    else if (g == max) hue = 2 + (b - r) / delta;
    else hue = 4 + (r - g) / delta;
    hue *= 60;
    // Red largest with blue above green comes out negative: (1, 0, 0.5) gives -0.5, then -30, then
    // 330.
    if (hue < 0) hue += 360;
    return hue;
}

float colorComponent(int value) { return static_cast<float>(value / 255.0); }

// Nothing is clamped here: a component of 510 goes on as 2.0.
UIColorPtr fromRGBA(int r, int g, int b, int a) {
    return UIColor::colorWithRed(colorComponent(r), colorComponent(g), colorComponent(b), colorComponent(a));
}

void reportNotRGB() { SC_LOG_ERR("Must be a RGB color to use -red, -green, -blue"); }

// One hexadecimal digit, or -1.
int colorHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `count` groups of `width` hex digits (1 or 2) as a scanf "%Nx" conversion would: each group must start
// with a digit; a group of width 2 may stop after one digit, the next group then starting right after it (as
// the conversion stops at the first non-digit). Answers how many groups read.
int scanGroups(const char* text, int width, int count, int out[4]) {
    const char* p = text;
    int read = 0;
    for (; read < count; ++read) {
        int first = colorHexDigit(*p);
        // The terminating zero is not a digit either, so the scan cannot run past the end of the
        // text.
        if (first < 0) break;
        int value = first;
        ++p;
        if (width == 2) {
            int second = colorHexDigit(*p);
            if (second >= 0) {
                // "F5" gives 15 * 16 + 5 = 245.
                value = value * 16 + second;
                ++p;
            }
        }
        out[read] = value & 0xFF;
    }
    return read;
}

// The saturation falls by `amount` in both directions; only the lightness follows the sign. Pure
// red (hue 0, saturation 1, lightness 0.5) with 0.2 becomes saturation 0.8 and lightness 0.7 when
// lightened, about (0.94, 0.46, 0.46). The shifted values go on unclamped; HSLtoRGB clamps the
// resulting channels.
UIColorPtr shiftLightness(const UIColorPtr& color, float amount, float lightnessSign) {
    if (!color) return color;
    if (color->colorSpaceModel() != CGColorSpaceModel::RGB) return color;  // monochrome and pattern stay
    const double* c = color->components();
    float rgb[3] = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
    float hsl[3];
    RGBtoHSL(rgb, hsl);
    hsl[1] -= amount;
    hsl[2] += lightnessSign * amount;
    float out[3];
    HSLtoRGB(hsl, out);
    return UIColor::colorWithRed(out[0], out[1], out[2], color->alpha());
}

}  // namespace

// (0.25, 0.5, 1) has a spread of 0.75: saturation 0.75 / 1, value 1, hue 60 * (4 - 0.25 / 0.75) =
// 220.
void RGBtoHSV(float r, float g, float b, float* h, float* s, float* v) {
    float max = std::max(r, std::max(g, b));
    float min = std::min(r, std::min(g, b));
    *v = max;
    // Black has to leave before the division by `max` below.
    if (max == 0) {
        *s = 0;
        *h = -1;
        return;
    }
    float delta = max - min;
    *s = delta / max;
    // A grey above black: no hue can be computed (0 / 0); take 0, as the HSL conversion does.
    *h = delta == 0 ? 0 : hueOf(r, g, b, max, delta);
}

void HSVtoRGB(float* r, float* g, float* b, float h, float s, float v) {
    // Leaves before the hue is read, so the -1 that RGBtoHSV gives for black does no harm while
    // the saturation stays 0.
    if (s == 0) {
        *r = *g = *b = v;
        return;
    }
    float hh = h / 60;
    // floor, not the cast alone: a hue of -30 gives -0.5, which the cast would turn into sector 0
    // instead of -1.
    int i = static_cast<int>(std::floor(hh));
    float f = hh - static_cast<float>(i);
    float p = v * (1 - s);
    float q = v * (1 - s * f);
    float t = v * (1 - s * (1 - f));
    // Hue 220, saturation 0.75, value 1: sector 3, f about 0.67, p 0.25, q 0.5, so (p, q, v) gives
    // back (0.25, 0.5, 1).
    switch (i) {
    case 0: *r = v; *g = t; *b = p; break;
    case 1: *r = q; *g = v; *b = p; break;
    case 2: *r = p; *g = v; *b = t; break;
    case 3: *r = p; *g = q; *b = v; break;
    case 4: *r = t; *g = p; *b = v; break;
    default: *r = v; *g = p; *b = q; break;
    }
}

void RGBtoHSL(const float rgb[3], float hsl[3]) {
    float r = rgb[0], g = rgb[1], b = rgb[2];
    float max = std::max(r, std::max(g, b));
    float min = std::min(r, std::min(g, b));
    float l = (max + min) * 0.5f;
    float h = 0, s = 0;
    // Equal components keep hue and saturation 0. The test also keeps the divisors from 0: max +
    // min for black, 2 - max - min for white.
    if (max != min) {
        float delta = max - min;
        if (l < 0.5f) s = delta / (max + min);
        else s = static_cast<float>(static_cast<double>(delta) / (2.0 - max - min));
        h = hueOf(r, g, b, max, delta);
    }
    hsl[0] = clampf(h, 0, 360);
    hsl[1] = clampf(s, 0, 1);
    hsl[2] = clampf(l, 0, 1);
}

void HSLtoRGB(const float hsl[3], float rgb[3]) {
    float h = hsl[0], s = hsl[1], l = hsl[2];
    if (s == 0) {
        rgb[0] = rgb[1] = rgb[2] = clampf(l, 0, 1);
        return;
    }
    // t2 is the highest channel and t1 the lowest for a saturation within 0..1. Hue 220,
    // saturation 1, lightness 0.625 gives t2 = 1 and t1 = 0.25; the loop then yields about (0.25,
    // 0.5, 1).
    float t2 = l < 0.5f ? l * (1 + s) : (s + l) - s * l;
    float t1 = 2 * l - t2;
    float hue = h / 360;
    float channels[3] = {static_cast<float>(hue + 1.0 / 3.0), hue, static_cast<float>(hue - 1.0 / 3.0)};
    for (int i = 0; i < 3; ++i) {
        float c = channels[i];
        // One turn is enough for hues of 0..360, where the channels lie between -1/3 and 4/3.
        if (c < 0) c += 1;
        else if (c > 1) c -= 1;
        float out;
        if (6 * c < 1) out = t1 + (t2 - t1) * 6 * c;
        else if (2 * c < 1) out = t2;
        else if (3 * c < 2) out = static_cast<float>(t1 + (t2 - t1) * (2.0 / 3.0 - c) * 6);
        else out = t1;
        rgb[i] = clampf(out, 0, 1);
    }
}

UIColorPtr UIColorFromRGBA(int red, int green, int blue, int alpha) { return fromRGBA(red, green, blue, alpha); }

UIColorPtr UIColorFromRGB(int red, int green, int blue) { return fromRGBA(red, green, blue, 255); }

// Since alpha 0 is read as opaque, a fully transparent colour cannot be given this way; the lowest
// alpha is 1 / 255.
UIColorPtr UIColorFromHexValue(uint32_t value) {
    int alpha = static_cast<int>((value >> 24) & 0xFF);
    return fromRGBA(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                    static_cast<int>(value & 0xFF), alpha == 0 ? 255 : alpha);
}

// The length alone picks the format, and no prefix is skipped: "#F50" has four characters and
// fails at the first. Alpha comes last here, but first in the packed value.
UIColorPtr UIColorFromHexString(const char* text) {
    if (!text) return nullptr;
    int c[4] = {0, 0, 0, 0};
    switch (std::strlen(text)) {
    case 1:
        if (scanGroups(text, 1, 1, c) != 1) return nullptr;
        // Times 17 repeats the digit: F is 15 * 17 = 255 and 5 is 85, or 0x55.
        return fromRGBA(c[0] * 17, c[0] * 17, c[0] * 17, 255);
    case 2:
        if (scanGroups(text, 2, 1, c) != 1) return nullptr;
        return fromRGBA(c[0], c[0], c[0], 255);
    case 3:
        if (scanGroups(text, 1, 3, c) != 3) return nullptr;
        return fromRGBA(c[0] * 17, c[1] * 17, c[2] * 17, 255);
    case 4:
        if (scanGroups(text, 1, 4, c) != 4) return nullptr;
        return fromRGBA(c[0] * 17, c[1] * 17, c[2] * 17, c[3] * 17);
    case 6:
        if (scanGroups(text, 2, 3, c) != 3) return nullptr;
        return fromRGBA(c[0], c[1], c[2], 255);
    case 8:
        if (scanGroups(text, 2, 4, c) != 4) return nullptr;
        return fromRGBA(c[0], c[1], c[2], c[3]);
    default:
        return nullptr;
    }
}

namespace ZDRAdditions {

CGColorSpaceModel colorSpaceModel(const UIColor& color) { return color.colorSpaceModel(); }

bool canProvideRGBComponents(const UIColor& color) {
    return color.colorSpaceModel() == CGColorSpaceModel::RGB || color.colorSpaceModel() == CGColorSpaceModel::Monochrome;
}

float red(const UIColor& color) {
    if (!canProvideRGBComponents(color)) {
        reportNotRGB();
        return 0;
    }
    return static_cast<float>(color.components()[0]);
}

float green(const UIColor& color) {
    if (!canProvideRGBComponents(color)) {
        reportNotRGB();
        return 0;
    }
    // A monochrome colour holds its grey level at 0 and its alpha after it, so index 1 would read
    // the alpha.
    return static_cast<float>(color.components()[color.colorSpaceModel() == CGColorSpaceModel::RGB ? 1 : 0]);
}

float blue(const UIColor& color) {
    if (!canProvideRGBComponents(color)) {
        reportNotRGB();
        return 0;
    }
    return static_cast<float>(color.components()[color.colorSpaceModel() == CGColorSpaceModel::RGB ? 2 : 0]);
}

float alpha(const UIColor& color) {
    return static_cast<float>(color.components()[color.numberOfComponents() - 1]);
}

// The weights add up to 1, so a grey answers its own level. A pattern colour is reported three
// times, once per component, and gives 0.
float luma(const UIColor& color) {
    return static_cast<float>(0.299 * red(color) + 0.587 * green(color) + 0.114 * blue(color));
}

UIColorPtr lighten(const UIColorPtr& color, float amount) { return shiftLightness(color, amount, 1); }

UIColorPtr darken(const UIColorPtr& color, float amount) { return shiftLightness(color, amount, -1); }

// Stricter than red, green and blue: a monochrome colour is refused too, as c[1] to c[3] are read
// directly. Pure red with a hue delta of 120 becomes pure green.
UIColorPtr addHue(const UIColorPtr& color, float hueDelta, float saturationDelta, float valueDelta) {
    if (!color) return color;
    if (color->colorSpaceModel() != CGColorSpaceModel::RGB) {
        reportNotRGB();
        return color;
    }
    const double* c = color->components();
    float h, s, v;
    RGBtoHSV(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), &h, &s, &v);
    float r, g, b;
    HSVtoRGB(&r, &g, &b, h + hueDelta, s + saturationDelta, v + valueDelta);
    return UIColor::colorWithRed(r, g, b, c[3]);
}

}  // namespace ZDRAdditions
