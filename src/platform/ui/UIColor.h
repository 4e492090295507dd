#pragma once
#include <array>
#include <memory>
#include <string>

namespace platform {

class UIImage;
class UIColor;
// Colours are shared and never change once made; a null pointer is "no colour".
using UIColorPtr = std::shared_ptr<const UIColor>;

// The colour space kinds of the platform, numbered as it numbers them.
enum class CGColorSpaceModel : int { Monochrome = 0, RGB = 1, Pattern = 6 };

// A colour: grey levels ("white") in the monochrome space, red/green/blue in the RGB space, or a pattern image
// (tiled when filled). Components are 0..1; they are kept as given (not clamped), like the platform.
class UIColor {
public:
    static UIColorPtr colorWithRed(double red, double green, double blue, double alpha = 1);
    static UIColorPtr colorWithWhite(double white, double alpha = 1);
    // Hue, saturation and brightness in 0..1 (hue as a fraction of the circle).
    static UIColorPtr colorWithHue(double hue, double saturation, double brightness, double alpha = 1);
    static UIColorPtr colorWithPatternImage(std::shared_ptr<const UIImage> image);

    static UIColorPtr blackColor();
    static UIColorPtr darkGrayColor();
    static UIColorPtr lightGrayColor();
    static UIColorPtr whiteColor();
    static UIColorPtr grayColor();
    static UIColorPtr redColor();
    static UIColorPtr greenColor();
    static UIColorPtr blueColor();
    static UIColorPtr cyanColor();
    static UIColorPtr yellowColor();
    static UIColorPtr magentaColor();
    static UIColorPtr orangeColor();
    static UIColorPtr purpleColor();
    static UIColorPtr brownColor();
    static UIColorPtr clearColor();

    CGColorSpaceModel colorSpaceModel() const { return model_; }
    // The components of the colour's space, alpha last: (white, alpha) or (red, green, blue, alpha); a pattern
    // colour has just its alpha (1).
    size_t numberOfComponents() const;
    const double* components() const { return components_.data(); }
    double alpha() const;
    // The same colour with another alpha.
    UIColorPtr colorWithAlphaComponent(double alpha) const;

    // False for a pattern colour; a grey answers its level in all three.
    bool getRed(double* red, double* green, double* blue, double* alpha) const;
    bool getWhite(double* white, double* alpha) const;
    bool getHue(double* hue, double* saturation, double* brightness, double* alpha) const;
    // Red, green, blue and alpha for drawing; a pattern colour gives opaque black.
    std::array<double, 4> rgba() const;
    const std::shared_ptr<const UIImage>& patternImage() const { return pattern_; }

    // Same space and components (pattern colours: the same image).
    bool isEqual(const UIColor& other) const;
    std::string description() const;

private:
    UIColor() = default;
    CGColorSpaceModel model_ = CGColorSpaceModel::Monochrome;
    std::array<double, 4> components_{};
    std::shared_ptr<const UIImage> pattern_;
};

// Null-safe equality of two colours.
bool sameColor(const UIColorPtr& a, const UIColorPtr& b);

}  // namespace platform
