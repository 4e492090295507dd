#pragma once
#include <cstdint>
#include "platform/ui/UIColor.h"

// Colour functions of the toolkit: conversions between RGB, HSV and HSL, colour constructors from 0..255
// components, a packed 0xAARRGGBB value or hexadecimal text, and the colour additions (UIColor(ZDRAdditions)):
// components, luma, lightening, darkening and a hue/saturation/value shift. All stateless and safe on any
// thread. Arithmetic is single precision where the screens' colours were computed so, to give the same values.

// Components 0..1; hue in degrees 0..360. Black gives hue -1 and saturation 0. A grey other than black (equal
// components above 0) gets hue 0 here: the conversions back do not read the hue while the saturation is 0.
void RGBtoHSV(float red, float green, float blue, float* hue, float* saturation, float* value);
// The hue is not wrapped: 360 and above, and negative hues, take the last sector (v, p, q).
void HSVtoRGB(float* red, float* green, float* blue, float hue, float saturation, float value);
// rgb → hue (degrees), saturation, lightness; the outputs are clamped into their ranges.
void RGBtoHSL(const float rgb[3], float hsl[3]);
// hue (degrees), saturation, lightness → rgb, each clamped into 0..1.
void HSLtoRGB(const float hsl[3], float rgb[3]);

// Components 0..255, each divided by 255.0 in double precision and narrowed to float.
platform::UIColorPtr UIColorFromRGBA(int red, int green, int blue, int alpha);
platform::UIColorPtr UIColorFromRGB(int red, int green, int blue);
// 0xAARRGGBB; an alpha byte of 0 means opaque, so 0xRRGGBB values are opaque colours.
platform::UIColorPtr UIColorFromHexValue(uint32_t value);
// "C", "CC", "F50", "F50A", "FF5500", "FF5500AA" (one or two hex digits per component, grey for the first
// two); any other length, or digits that do not read, give none.
platform::UIColorPtr UIColorFromHexString(const char* text);

namespace ZDRAdditions {

// The model of the colour's space: monochrome, RGB or pattern.
platform::CGColorSpaceModel colorSpaceModel(const platform::UIColor& color);
// True for the RGB and the monochrome model.
bool canProvideRGBComponents(const platform::UIColor& color);
// One component; a monochrome colour answers its grey level in all three. A pattern colour is a programming
// error: it is reported ("Must be a RGB color to use -red, -green, -blue") and answers 0.
float red(const platform::UIColor& color);
float green(const platform::UIColor& color);
float blue(const platform::UIColor& color);
// The last component.
float alpha(const platform::UIColor& color);
// 0.299 red + 0.587 green + 0.114 blue.
float luma(const platform::UIColor& color);
// An RGB colour with `amount` taken from the saturation and added to (lighten) or taken from (darken) the
// lightness, alpha kept. Any other colour (grey, pattern) is answered unchanged.
platform::UIColorPtr lighten(const platform::UIColorPtr& color, float amount);
platform::UIColorPtr darken(const platform::UIColorPtr& color, float amount);
// Hue, saturation and value shifted by the deltas, without clamping or wrapping, alpha kept. The colour must be
// an RGB colour; any other is answered unchanged (reported as a programming error).
platform::UIColorPtr addHue(const platform::UIColorPtr& color, float hueDelta, float saturationDelta, float valueDelta);

}  // namespace ZDRAdditions
