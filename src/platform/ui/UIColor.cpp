/*
 * Builds immutable colour values in one of three models and converts them on request to RGBA, grey
 * or hue form. The factories fill a four-slot component array whose layout depends on the model,
 * and the model tag decides how that array is read later. The getters go through rgba(), which
 * brings both plain models to one form, so the grey and hue conversions work on RGB values.
 * Pattern colours have no such numbers, and those getters refuse them.
 */
#include "platform/ui/UIColor.h"
#include <algorithm>
#include <cmath>
#include <sstream>

namespace platform {


UIColorPtr UIColor::colorWithRed(double red, double green, double blue, double alpha) {
    std::shared_ptr<UIColor> c(new UIColor);
    c->model_ = CGColorSpaceModel::RGB;
    c->components_ = {red, green, blue, alpha};
    return c;
}

// Uses only the first two slots, with alpha in slot 1; the zeros after it are padding that
// numberOfComponents() leaves out.
UIColorPtr UIColor::colorWithWhite(double white, double alpha) {
    std::shared_ptr<UIColor> c(new UIColor);
    c->model_ = CGColorSpaceModel::Monochrome;
    c->components_ = {white, alpha, 0, 0};
    return c;
}

// Hue wraps around the circle while saturation and brightness are clamped; alpha passes through as
// given. Hue 0.5 at full saturation and brightness gives h6 = 3, sector 3 and f = 0, so p = 0 and
// q = 1, which is cyan (0, 1, 1).
UIColorPtr UIColor::colorWithHue(double hue, double saturation, double brightness, double alpha) {
    double h = hue - std::floor(hue);
    double s = std::clamp(saturation, 0.0, 1.0), v = std::clamp(brightness, 0.0, 1.0);
    if (s == 0) return colorWithRed(v, v, v, alpha);
    double h6 = h * 6;
    // A tiny negative hue can round h up to exactly 1, making h6 equal 6; the remainder brings
    // that back to sector 0, red.
    int i = static_cast<int>(std::floor(h6)) % 6;
    double f = h6 - std::floor(h6);
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return colorWithRed(v, t, p, alpha);
        case 1: return colorWithRed(q, v, p, alpha);
        case 2: return colorWithRed(p, v, t, alpha);
        case 3: return colorWithRed(p, q, v, alpha);
        case 4: return colorWithRed(t, p, v, alpha);
        default: return colorWithRed(v, p, q, alpha);
    }
}

UIColorPtr UIColor::colorWithPatternImage(std::shared_ptr<const UIImage> image) {
    std::shared_ptr<UIColor> c(new UIColor);
    c->model_ = CGColorSpaceModel::Pattern;
    c->components_ = {1, 0, 0, 0};
    c->pattern_ = std::move(image);
    return c;
}

// The named colours are each created on first use and then shared, so repeated calls return the
// same pointer and sameColor() can settle them without comparing components.
UIColorPtr UIColor::blackColor() { static auto c = colorWithWhite(0); return c; }
UIColorPtr UIColor::darkGrayColor() { static auto c = colorWithWhite(1.0 / 3); return c; }
UIColorPtr UIColor::lightGrayColor() { static auto c = colorWithWhite(2.0 / 3); return c; }
UIColorPtr UIColor::whiteColor() { static auto c = colorWithWhite(1); return c; }
UIColorPtr UIColor::grayColor() { static auto c = colorWithWhite(0.5); return c; }
UIColorPtr UIColor::redColor() { static auto c = colorWithRed(1, 0, 0); return c; }
UIColorPtr UIColor::greenColor() { static auto c = colorWithRed(0, 1, 0); return c; }
UIColorPtr UIColor::blueColor() { static auto c = colorWithRed(0, 0, 1); return c; }
UIColorPtr UIColor::cyanColor() { static auto c = colorWithRed(0, 1, 1); return c; }
UIColorPtr UIColor::yellowColor() { static auto c = colorWithRed(1, 1, 0); return c; }
UIColorPtr UIColor::magentaColor() { static auto c = colorWithRed(1, 0, 1); return c; }
UIColorPtr UIColor::orangeColor() { static auto c = colorWithRed(1, 0.5, 0); return c; }
UIColorPtr UIColor::purpleColor() { static auto c = colorWithRed(0.5, 0, 0.5); return c; }
UIColorPtr UIColor::brownColor() { static auto c = colorWithRed(0.6, 0.4, 0.2); return c; }
UIColorPtr UIColor::clearColor() { static auto c = colorWithWhite(0, 0); return c; }

size_t UIColor::numberOfComponents() const {
    switch (model_) {
        case CGColorSpaceModel::Monochrome: return 2;
        case CGColorSpaceModel::RGB: return 4;
        case CGColorSpaceModel::Pattern: return 1;
    }
    return 1;
}

// Relies on alpha being the last component in use: slot 1 for grey, 3 for RGB, 0 for a pattern.
double UIColor::alpha() const { return components_[numberOfComponents() - 1]; }

UIColorPtr UIColor::colorWithAlphaComponent(double alpha) const {
    // Copies the whole colour, pattern image included, so the shared original stays unchanged.
    std::shared_ptr<UIColor> c(new UIColor(*this));
    c->components_[numberOfComponents() - 1] = alpha;
    return c;
}

// Null output pointers are skipped, and on a false return the outputs are left untouched.
bool UIColor::getRed(double* red, double* green, double* blue, double* alpha) const {
    if (model_ == CGColorSpaceModel::Pattern) return false;
    auto v = rgba();
    if (red) *red = v[0];
    if (green) *green = v[1];
    if (blue) *blue = v[2];
    if (alpha) *alpha = v[3];
    return true;
}

bool UIColor::getWhite(double* white, double* alpha) const {
    if (model_ == CGColorSpaceModel::Pattern) return false;
    auto v = rgba();
    // A colour's grey level by its luminance, as the platform converts RGB to grey.
    if (white) *white = model_ == CGColorSpaceModel::Monochrome ? v[0] : 0.299 * v[0] + 0.587 * v[1] + 0.114 * v[2];
    if (alpha) *alpha = v[3];
    return true;
}

bool UIColor::getHue(double* hue, double* saturation, double* brightness, double* alpha) const {
    double r, g, b, a;
    if (!getRed(&r, &g, &b, &a)) return false;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    double h = 0;
    // Without a spread between the channels the colour is grey: hue stays 0 and the division by d
    // is avoided.
    if (d > 0) {
        if (mx == r) h = std::fmod((g - b) / d, 6.0);
        else if (mx == g) h = (b - r) / d + 2;
        else h = (r - g) / d + 4;
        h /= 6;
        // Reds leaning towards blue come out negative: (1, 0, 0.5) gives -0.5 / 6, about -0.083,
        // which wraps to about 0.917.
        if (h < 0) h += 1;
    }
    if (hue) *hue = h;
    if (saturation) *saturation = mx > 0 ? d / mx : 0;
    if (brightness) *brightness = mx;
    if (alpha) *alpha = a;
    return true;
}

std::array<double, 4> UIColor::rgba() const {
    switch (model_) {
        case CGColorSpaceModel::Monochrome:
            return {components_[0], components_[0], components_[0], components_[1]};
        case CGColorSpaceModel::RGB: return components_;
        // Black with the pattern's own alpha, which is 1 unless colorWithAlphaComponent() replaced
        // it.
        case CGColorSpaceModel::Pattern: return {0, 0, 0, components_[0]};
    }
    return {0, 0, 0, 1};
}

bool UIColor::isEqual(const UIColor& other) const {
    // Colours that look alike but differ in model are unequal: whiteColor() does not equal
    // colorWithRed(1, 1, 1). Components are then compared exactly, with no tolerance.
    if (model_ != other.model_) return false;
    if (model_ == CGColorSpaceModel::Pattern) return pattern_ == other.pattern_;
    for (size_t i = 0; i < numberOfComponents(); ++i)
        if (components_[i] != other.components_[i]) return false;
    return true;
}

std::string UIColor::description() const {
    std::ostringstream os;
    switch (model_) {
        case CGColorSpaceModel::Monochrome: os << "white " << components_[0] << " alpha " << components_[1]; break;
        case CGColorSpaceModel::RGB:
            os << "rgba " << components_[0] << " " << components_[1] << " " << components_[2] << " " << components_[3];
            break;
        case CGColorSpaceModel::Pattern: os << "pattern"; break;
    }
    return os.str();
}

bool sameColor(const UIColorPtr& a, const UIColorPtr& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->isEqual(*b);
}

}  // namespace platform
