/*
 * Labels that turn the data at an element's key path into a text, a stack of price lines, a turned
 * banner or a badge, and paint it. updateText() is the common first step: it does its work only
 * while valid_ is unset and leaves the result in text_ or lines_ for the drawing code. draw()
 * paints into a caller's context in frame() coordinates; drawRect() paints in the view's own
 * context and stands back when the configuration is ZDRrendered(). The plain label also keeps a
 * drawing rectangle, recalculated after its text, element or frame has changed.
 */
#include "config/ZDRConfiguredLabel.h"
#include <cmath>
#include <cstdlib>
#include <optional>
#include "config/ConfigLook.h"
#include "config/ConfiguredDataObject.h"
#include "config/ViewHost.h"
#include "config/ZDRConfigurationElement.h"
#include "config/ZDRElementConfiguration.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/TextMeasurer.h"

namespace config {

namespace {

// Without a format the value's own text is shown unchanged.
std::string formatOf(const ZDRElementConfiguration& c) { return c.format().value_or("%@"); }

// An article count is read from the value itself: read back from the formatted text, a format with anything
// before the number ("(%@)") read as 0. A text value counts by its leading digits; a value that is missing or
// holds no number shows no count (the empty text) rather than "0 articles".
std::string articleCountText(const platform::Value& value) {
    // Stays unset until a number was really read, which keeps "no number" apart from a count of 0.
    std::optional<int64_t> n;
    if (value.isNumber()) {
        n = value.toInt();
    } else if (value.isString()) {
        const std::string text = value.toString();
        const char* start = text.c_str();
        char* end = nullptr;
        const long read = std::strtol(start, &end, 10);
        // strtol leaves end at start when it found no digits. "12 pcs" counts as 12, "(3)" and
        // "abc" give no count.
        if (end != start) n = read;
    }
    if (!n) return {};
    // Only exactly 1 takes the singular key; 0 takes the plural one.
    return ZDRLocalization::sharedLocalization().localizedFormat(*n == 1 ? "product_f" : "products_f",
                                                                 {std::to_string(*n)});
}

}  // namespace

// Copies the configured look into the label once. A rendered element is hidden as a view because
// it is painted through draw(), which reads configuration_ and the members and does not need the
// view to be visible.
ZDRConfiguredLabel::ZDRConfiguredLabel(std::shared_ptr<ZDRElementConfiguration> configuration)
    : platform::UILabel(configuration ? configuration->rect() : platform::CGRectZero) {
    configuration_ = std::move(configuration);
    if (!configuration_) return;
    setHidden(configuration_->ZDRrendered());
    setAutoresizingMask(configuration_->autoresizing());
    setNumberOfLines(0);
    setBackgroundColor(configuration_->backgroundColor());
    setTextColor(configuration_->color());
    setHighlightedTextColor(configuration_->selectedColor());
    // Gives the colour a value before the first updateText(), so that currentTextColor() already
    // answers with the configured one.
    currentColor_ = configuration_->color();
    // The cast fails for a configuration that is no label's; font, line break mode and alignment
    // then keep the platform label's defaults.
    if (auto label = labelConfiguration()) {
        if (label->font()) setFont(label->font());
        setLineBreakMode(mode());
        setTextAlignment(textAlignment());
        verticalAlignment_ = label->verticalAlignment();
    }
}

const ZDRElementConfigurationLabel* ZDRConfiguredLabel::labelConfiguration() const {
    return dynamic_cast<const ZDRElementConfigurationLabel*>(configuration_.get());
}

// The configured number is cast straight into the enum, so it is checked first: 0 to 5 pass, and a
// 7 or a -1 becomes 0.
platform::NSLineBreakMode ZDRConfiguredLabel::mode() const {
    auto label = labelConfiguration();
    int m = label ? label->lineBreakMode() : 0;
    return platform::NSLineBreakMode(m >= 0 && m <= 5 ? m : 0);
}

// The same check as in mode(), with 0 to 2 as the accepted range.
platform::NSTextAlignment ZDRConfiguredLabel::textAlignment() const {
    auto label = labelConfiguration();
    int a = label ? label->alignment() : 0;
    return platform::NSTextAlignment(a >= 0 && a <= 2 ? a : 0);
}

void ZDRConfiguredLabel::setConfigurationElement(std::shared_ptr<ZDRConfigurationElement> element) {
    ZDRConfiguredSubViewProtocol::setConfigurationElement(std::move(element));
    needsDrawRectCalculation_ = true;
}

// The drawing rectangle is kept in the frame's coordinates, so moving the label makes it stale
// just as resizing does.
void ZDRConfiguredLabel::setFrame(const platform::CGRect& frame) {
    platform::UILabel::setFrame(frame);
    needsDrawRectCalculation_ = true;
}

// Reads text and colour together, as both depend on the data object. The price, banner and badge
// classes replace this method and do not use drawRect_, so they leave its flag alone.
void ZDRConfiguredLabel::updateText() {
    if (valid_ || !configuration_) return;
    auto data = object();
    auto& keyPath = configuration_->keyPath();
    // Set back first, or a delivery colour from earlier data would stay on a label that now shows
    // something else.
    currentColor_ = configuration_->color();
    if (keyPath) {
        auto value = configuredValue(data.get(), *keyPath);
        if (keyPath->find("deliveryState") != std::string::npos) {
            // The colour follows the state's id, not the value shown: an id of 3 looks up
            // "deliveryColor_3" among the shop's settings.
            auto state = configuredValue(data.get(), "stock.deliveryStateId");
            ConfigLook look;
            currentColor_ = look.colorOrDefault(kScopeShop, formatWithObjects("deliveryColor_%@", {state.toString()}));
        }
        text_ = keyPath->find("articleCount") != std::string::npos
                    ? articleCountText(value)
                    : formatWithObjects(formatOf(*configuration_), {value.toString()});
    } else {
        // Without a key path the format is the text itself. If that is absent too, text_ stays
        // unset and draw() paints nothing.
        text_ = configuration_->format();
    }
    valid_ = true;
    needsDrawRectCalculation_ = true;
}

// For a frame at y = 10 with height 40 and a text 16 high, the band starts at 10 + 12 = 22 when
// centred and at 10 + 40 - 16 = 34 when aligned to the bottom. The text is measured with the
// frame's size and the label's line break mode, so that wrapped lines count towards the height.
void ZDRConfiguredLabel::recalculateDrawRect() {
    if (!needsDrawRectCalculation_) return;
    auto f = frame();
    drawRect_ = f;
    // Centred, the text is drawn in a band of its own height in the middle; aligned to the bottom, in a band of
    // its height ending at the frame's bottom edge (drawn from the frame's top it would stand at the top instead).
    // At the top, and filling the frame, it is drawn in the whole frame.
    if ((verticalAlignment_ == kVerticalAlignmentCentre || verticalAlignment_ == kVerticalAlignmentBottom) && text_ &&
        font()) {
        double h = platform::sizeWithFont(*text_, font(), f.size, mode()).height;
        double y = verticalAlignment_ == kVerticalAlignmentCentre ? f.origin.y + (f.size.height - h) / 2
                                                                  : f.origin.y + f.size.height - h;
        drawRect_ = platform::CGRectMake(f.origin.x, y, f.size.width, h);
    }
    needsDrawRectCalculation_ = false;
}

void ZDRConfiguredLabel::draw(const platform::CGRect& dirty, platform::CGContext& context, bool highlighted,
                              const platform::UIColorPtr&) {
    if (!shouldDraw(dirty, true)) return;
    // The order matters: updateText() marks the rectangle as stale when it reads a new text, and
    // recalculateDrawRect() then measures that text. An empty text ends the call before the
    // background is filled, so the label leaves no coloured box.
    updateText();
    if (!text_ || text_->empty()) return;
    recalculateDrawRect();
    fillBackground(context, frame(), backgroundColor());
    context.setFillColor(highlighted ? configuration_->selectedColor() : currentColor_);
    context.drawText(*text_, drawRect_, font(), mode(), textAlignment());
}

// Passes the result to the platform label for the case that it paints itself; an unset text
// becomes an empty one, which clears what was shown.
void ZDRConfiguredLabel::update() {
    updateText();
    setText(text_.value_or(""));
    setTextColor(currentColor_);
}

void ZDRConfiguredLabel::drawRect(const platform::CGRect& rect) {
    if (configuration_ && configuration_->ZDRrendered()) return;
    platform::UILabel::drawRect(rect);
}

// ---- price lines ----

void ZDRConfiguredPrice::updateText() {
    if (valid_ || !configuration_) return;
    auto data = object();
    // The data object builds the lines itself, being given the key path as a name; an element
    // without a key path asks with the empty name. The result goes to lines_, and text_ is not
    // touched.
    if (auto priced = dynamic_cast<ConfiguredDataObject*>(data.get()))
        if (auto lines = priced->priceLinesWithKeyPath(configuration_->keyPath().value_or("")))
            if (*lines != lines_) lines_ = *lines;
    valid_ = true;
}

void ZDRConfiguredPrice::draw(const platform::CGRect& dirty, platform::CGContext& context, bool,
                              const platform::UIColorPtr&) {
    if (!shouldDraw(dirty, true)) return;
    updateText();
    drawLines(context, frame());
}

// Shared by draw() and drawRect(), which differ only in the rectangle they pass. Without lines not
// even the background is painted.
void ZDRConfiguredPrice::drawLines(platform::CGContext& context, const platform::CGRect& f) {
    if (lines_.empty()) return;
    fillBackground(context, f, backgroundColor());
    auto color = textColor();
    bool strike = configuration_->keyPath() && *configuration_->keyPath() == "price.rebatePrice";
    double y = f.origin.y;
    for (auto& line : lines_) {
        context.setFillColor(color);
        auto drawn = context.drawText(line, platform::CGRectMake(f.origin.x, y, f.size.width, f.size.height), font(),
                                      mode(), textAlignment());
        if (strike) {
            context.setStrokeColor(color);
            context.setLineWidth(1.0);
            context.beginPath();
            // The stroke is measured back from the right edge: in a view 100 wide, a text drawn 40
            // wide is struck from 60 to 100, which is where right-aligned text stands.
            context.moveToPoint(f.origin.x + f.size.width - drawn.width, y + f.size.height / 2);
            context.addLineToPoint(f.origin.x + f.size.width, y + f.size.height / 2);
            context.strokePath();
        }
        // Each line gets the full view height to draw in, and only the start moves down, by one
        // line height of the font.
        y += font() ? font()->lineHeight() : 0;
    }
}

// ---- rebate banner ----

void ZDRConfiguredRebateBanner::updateText() {
    if (valid_ || !configuration_) return;
    if (auto& keyPath = configuration_->keyPath()) {
        auto value = configuredValue(object().get(), *keyPath);
        // A missing value gives an empty text, so the format's fixed words do not appear without
        // their value.
        text_ = value.isNone() ? std::string() : formatWithObjects(formatOf(*configuration_), {value.toString()});
    } else {
        // Without a key path the format serves as a localisation key and not as a text to show.
        text_ = ZDRLocalization::sharedLocalization().localizedStringForKey(configuration_->format().value_or(""));
    }
    valid_ = true;
}

// With a line height of 14, a view 100 high and 45 degrees, the width is 28 + 100 / 0.7071 =
// 169.4, cut to 169. At 0 degrees a text 60 wide gives 60 + 14 = 74. The sine's sign is dropped,
// so both directions of turn give the same width.
platform::CGSize ZDRConfiguredRebateBanner::bannerSize(platform::CGSize textSize, double lineHeight, double viewHeight,
                                                       double degree) {
    double s = std::sin(degree * M_PI / 180.0);
    // sin(180°) in floating point is about 1e-16, not 0: dividing by it would make the banner astronomically
    // wide. Anything this close to zero is a banner lying along the view.
    if (std::fabs(s) < 1e-6) s = 0;
    double width = s == 0 ? textSize.width + lineHeight : std::trunc(2 * lineHeight + std::fabs(viewHeight / s));
    return {width, 1.3 * textSize.height};
}

void ZDRConfiguredRebateBanner::draw(const platform::CGRect& dirty, platform::CGContext& context, bool,
                                     const platform::UIColorPtr&) {
    if (!shouldDraw(dirty, true)) return;
    updateText();
    drawBanner(context, frame());
}

void ZDRConfiguredRebateBanner::drawBanner(platform::CGContext& context, const platform::CGRect& f) {
    if (!text_ || !font()) return;
    auto textSize = platform::sizeWithFont(*text_, font());
    auto banner = labelConfiguration();
    double degree = 0;
    if (auto b = dynamic_cast<const ZDRElementConfigurationRebateBanner*>(banner)) degree = b->degree();
    auto size = bannerSize(textSize, font()->lineHeight(), f.size.height, degree);
    // The move and the turn below would otherwise carry over to whatever is painted next in the
    // same context; restoreGState() at the end undoes both.
    context.saveGState();
    // Moving before turning makes this point the centre of the rotation. Everything after it is
    // placed around (0, 0), hence the negative halves in the rectangles.
    context.translateCTM(f.origin.x + 30, f.origin.y + f.size.height / 2);
    context.rotateCTM(degree * M_PI / 180.0);
    auto bg = configuration_->backgroundColor();
    if (bg) {
        context.setFillColor(bg);
        context.fillRect(platform::CGRectMake(-size.width / 2, -size.height / 2, size.width, size.height));
    }
    context.setFillColor(configuration_->color());
    // The extra point of width leaves room for rounding in the measured size, as Clip mode cuts
    // off what does not fit.
    context.drawText(*text_, platform::CGRectMake(-textSize.width / 2, -textSize.height / 2, textSize.width + 1,
                                                  textSize.height),
                     font(), platform::NSLineBreakMode::Clip, platform::NSTextAlignment::Left);
    context.restoreGState();
}

// ---- badge ----

void ZDRConfiguredBadge::updateText() {
    if (valid_ || !configuration_) return;
    // Set at the start because the method also returns early, when the text is unchanged.
    valid_ = true;
    std::string text;
    if (auto& keyPath = configuration_->keyPath()) {
        auto value = configuredValue(object().get(), *keyPath);
        if (keyPath->find("articleCount") != std::string::npos) text = articleCountText(value);
        else if (!value.isNone()) text = formatWithObjects(formatOf(*configuration_), {value.toString()});
    } else {
        text = configuration_->format().value_or("");
    }
    // An unchanged text needs no new width, so measuring and moving the frame are skipped.
    if (text_ && *text_ == text) return;
    text_ = text;
    if (auto textFont = badgeFont(); configuration_->ZDRrendered() && textFont) {
        // The badge sizes itself to the text and keeps its right edge.
        auto f = frame();
        // A frame at x = 80, 20 wide and 20 high, ends at 100. A text 30 wide needs 30 + 16 = 46,
        // so the badge moves to x = 54 and still ends at 100. A text 3 wide would need 19 and gets
        // 20, since the badge is never narrower than it is high.
        double right = f.origin.x + f.size.width;
        double width = std::max(f.size.height, platform::sizeWithFont(text, textFont).width + f.size.height * 0.8);
        // Calls the platform label directly, as the override only marks drawRect_ stale and the
        // badge does not draw with it.
        platform::UILabel::setFrame(platform::CGRectMake(right - width, f.origin.y, width, f.size.height));
    }
}

void ZDRConfiguredBadge::draw(const platform::CGRect& dirty, platform::CGContext& context, bool,
                              const platform::UIColorPtr&) {
    if (!shouldDraw(dirty, true)) return;
    updateText();
    // frame() has to be asked after updateText(), which may have widened the badge.
    drawBadge(context, frame());
}

// The corner radius of a badge of the given height: "cornerRoundness" is the radius as a part of the height, so
// 0.25 rounds the corners by a quarter of it; absent (0), not finite, out of range or 0.5 and more, the ends are
// half circles, the badge's own look.
double ZDRConfiguredBadge::cornerRadius(double height, float roundness) {
    const double half = std::max(0.0, height / 2);
    // At a height of 20, 0.25 gives a radius of 5, while 0 and 0.7 both give 10. NaN needs its own
    // test because each comparison with it is false.
    if (!std::isfinite(roundness) || roundness <= 0 || roundness >= 0.5f) return half;
    return std::min(half, double(roundness) * height);
}

// "scaleFactor" scales what the badge draws inside its rectangle, the text and the frame's line; absent (0), not
// finite or not above 0 draws at the configured size. Beyond 10 times nothing fits a badge any longer.
double ZDRConfiguredBadge::drawingScale(float scaleFactor) {
    // 1.5 stays 1.5, 25 becomes 10, and 0 or NaN becomes 1.
    if (!std::isfinite(scaleFactor) || scaleFactor <= 0) return 1;
    return std::min(double(scaleFactor), 10.0);
}

// Used for measuring in updateText() as well as for drawing, so the badge's width fits the text as
// drawn. At scale 1 the label's own font is returned; a 12 point font at 1.5 becomes 18 points.
platform::UIFontPtr ZDRConfiguredBadge::badgeFont() const {
    auto badge = dynamic_cast<const ZDRElementConfigurationBadge*>(configuration_.get());
    const double scale = drawingScale(badge ? badge->scaleFactor() : 0);
    if (!font() || scale == 1) return font();
    return font()->fontWithSize(font()->pointSize() * scale);
}

// Paints from back to front: the filled shape, the shine, the frame, then the text, so that
// neither shine nor frame covers the count. An empty text paints no badge at all.
void ZDRConfiguredBadge::drawBadge(platform::CGContext& context, const platform::CGRect& f) {
    auto textFont = badgeFont();
    if (!text_ || text_->empty() || !textFont) return;
    auto badge = dynamic_cast<const ZDRElementConfigurationBadge*>(configuration_.get());
    const double radius = cornerRadius(f.size.height, badge ? badge->cornerRoundness() : 0);
    auto inset = badge && badge->insetColor() ? badge->insetColor() : platform::UIColor::redColor();
    context.setFillColor(inset);
    context.beginPath();
    platform::addRoundedRectToPath(context, f, radius);
    context.fillPath();
    if (badge && badge->shining()) {
        // The shine: a light falling off from the top edge to the middle, inside the badge's outline.
        context.saveGState();
        context.beginPath();
        platform::addRoundedRectToPath(context, f, radius);
        // Clips add up, so the light is held to the upper half of the rounded shape. A clip is
        // taken back only by restoring the saved state, without which frame and text would be cut
        // off too.
        context.clip();
        context.clipToRect(platform::CGRectMake(f.origin.x, f.origin.y, f.size.width, f.size.height / 2));
        platform::CGGradient shine{{platform::UIColor::colorWithWhite(1, 0.6), platform::UIColor::colorWithWhite(1, 0.1)},
                                   {0, 1}};
        context.drawLinearGradient(shine, {f.origin.x, f.origin.y}, {f.origin.x, f.origin.y + f.size.height / 2});
        context.restoreGState();
    }
    if (badge && badge->showFrame()) {
        context.setStrokeColor(badge->frameColor() ? badge->frameColor() : platform::UIColor::whiteColor());
        // A stroke is centred on its path: at scale 1 the line is 2 wide, one point inside the
        // badge's edge and one outside.
        context.setLineWidth(2 * drawingScale(badge->scaleFactor()));
        context.beginPath();
        platform::addRoundedRectToPath(context, f, radius);
        context.strokePath();
    }
    // The text's height places it in the vertical middle; sideways the full width is given and the
    // Center alignment does the rest.
    auto size = platform::sizeWithFont(*text_, textFont);
    context.setFillColor(configuration_->color());
    context.drawText(*text_,
                     platform::CGRectMake(f.origin.x, f.origin.y + (f.size.height - size.height) / 2, f.size.width,
                                          size.height),
                     textFont, platform::NSLineBreakMode::Clip, platform::NSTextAlignment::Center);
}

// Outside rendered mode the views draw themselves in their own bounds.
void ZDRConfiguredPrice::drawRect(const platform::CGRect&) {
    // Like the banner and the badge below, this does not call the label's drawRect(), so the
    // platform label adds no text of its own. bounds() fits the view's own context, where draw()
    // needs frame().
    auto context = platform::UIGraphicsGetCurrentContext();
    if (!context || !configuration_ || configuration_->ZDRrendered()) return;
    updateText();
    drawLines(*context, bounds());
}

void ZDRConfiguredRebateBanner::drawRect(const platform::CGRect&) {
    auto context = platform::UIGraphicsGetCurrentContext();
    if (!context || !configuration_ || configuration_->ZDRrendered()) return;
    updateText();
    drawBanner(*context, bounds());
}

void ZDRConfiguredBadge::drawRect(const platform::CGRect&) {
    auto context = platform::UIGraphicsGetCurrentContext();
    if (!context || !configuration_ || configuration_->ZDRrendered()) return;
    // Reading comes before bounds() is asked, the same order as in draw().
    updateText();
    drawBadge(*context, bounds());
}

}  // namespace config
