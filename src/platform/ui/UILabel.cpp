/*
 * Holds a label's text and style, and measures and draws them on demand. The setters store a value
 * and mark the view for redrawing; nothing measured is kept, so font and layout are worked out
 * afresh from the current state. Drawing runs from drawRect to drawTextInRect, which asks
 * textRectForBounds for the height of the text and fontForDrawing for the size that fits.
 * sizeThatFits stands apart from this path: it measures with the full font, before any shrinking.
 */
#include "platform/ui/UILabel.h"
#include <cmath>
#include <string>
#include <vector>
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"

namespace platform {

UILabel::UILabel(const CGRect& frame)
    : UIView(frame), font_(UIFont::systemFontOfSize(UIFont::kLabelFontSize)), textColor_(UIColor::blackColor()) {
    setUserInteractionEnabled(false);
    setOpaque(false);
    // The fitted font and the vertical centring depend on the bounds, so a resized label has to be
    // drawn again, not stretched.
    setContentMode(UIViewContentMode::Redraw);
}

void UILabel::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    setNeedsDisplay();
}
void UILabel::setFont(UIFontPtr font) {
    // The measuring code dereferences font_ without a check, so it must never be null.
    font_ = font ? std::move(font) : UIFont::systemFontOfSize(UIFont::kLabelFontSize);
    setNeedsDisplay();
}
void UILabel::setTextColor(UIColorPtr color) {
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}
void UILabel::setHighlightedTextColor(UIColorPtr color) {
    highlightedTextColor_ = std::move(color);
    setNeedsDisplay();
}
void UILabel::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}
void UILabel::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    setNeedsDisplay();
}
void UILabel::setTextAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}
void UILabel::setNumberOfLines(int lines) {
    // A negative count becomes 0, which means any number of lines.
    numberOfLines_ = std::max(0, lines);
    setNeedsDisplay();
}
void UILabel::setLineBreakMode(NSLineBreakMode mode) {
    lineBreakMode_ = mode;
    setNeedsDisplay();
}
void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts) {
    adjustsFontSize_ = adjusts;
    setNeedsDisplay();
}
void UILabel::setMinimumFontSize(double size) {
    minimumFontSize_ = size;
    setNeedsDisplay();
}
void UILabel::setShadowColor(UIColorPtr color) {
    shadowColor_ = std::move(color);
    setNeedsDisplay();
}
void UILabel::setShadowOffset(CGSize offset) {
    shadowOffset_ = offset;
    setNeedsDisplay();
}

namespace {

// The parts of a text no wrapping may break: its words, split at blanks and line breaks and after a hyphen or a
// dash, where a line may end.
std::vector<std::string> unbreakableParts(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    // Walks whole UTF-8 characters, so that a dash of several bytes compares as one. "well-known
    // fact" gives "well-", "known" and "fact": blanks are dropped, but a hyphen stays with the
    // part before it and counts in its width.
    for (std::string_view ch : utf8Characters(text)) {
        if (ch == " " || ch == "\t" || ch == "\n") {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
            continue;
        }
        part += ch;
        if (ch == "-" || ch == "\u2010" || ch == "\u2013" || ch == "\u2014") {
            parts.push_back(std::move(part));
            part.clear();
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

}  // namespace

UIFontPtr UILabel::fontForDrawing() const {
    if (!adjustsFontSize_ || text_.empty()) return font_;
    const CGSize room = bounds().size;
    // One line must fit the width; wrapped text must fit the height in at most numberOfLines lines, and each of
    // its words the width: a long word ("Datenschutzgrundverordnung") broken between its letters to make the lines
    // fit is no fit while a smaller size holds it whole.
    const std::vector<std::string> words = numberOfLines_ == 1 ? std::vector<std::string>{} : unbreakableParts(text_);
    auto fits = [&](const UIFontPtr& font) {
        if (numberOfLines_ == 1) return sizeWithFont(text_, font).width <= room.width;
        for (const auto& word : words)
            if (sizeWithFont(word, font).width > room.width) return false;
        // Laid out with no limit on height or lines, so that the true line count and height can be
        // compared with the room.
        TextLayout all = TextLayout::make(text_, *font, CGSizeMake(room.width, 0), NSLineBreakMode::WordWrap, 0);
        if (numberOfLines_ > 0 && all.lines.size() > size_t(numberOfLines_)) return false;
        return all.size.height <= room.height;
    };
    UIFontPtr font = font_;
    // Sizes below one point are never tried. From 17.5 with a minimum of 12 the loop goes down to
    // 12.5 and stops, as 11.5 would be too small; the last font is returned even if the text still
    // does not fit.
    double minimum = std::max(1.0, minimumFontSize_);
    while (!fits(font) && font->pointSize() - 1 >= minimum) font = font->fontWithSize(font->pointSize() - 1);
    return font;
}

CGRect UILabel::textRectForBounds(const CGRect& bounds, int numberOfLines) const {
    if (text_.empty()) return CGRectMake(bounds.origin.x, bounds.origin.y, 0, 0);
    UIFontPtr font = fontForDrawing();
    // A single line gets no height limit, so its rectangle can be taller than the bounds.
    CGSize limit{bounds.size.width, numberOfLines == 1 ? 0 : bounds.size.height};
    TextLayout layout = TextLayout::make(text_, *font, limit, lineBreakMode_, numberOfLines);
    return CGRectMake(bounds.origin.x, bounds.origin.y, layout.size.width, layout.size.height);
}

void UILabel::drawTextInRect(const CGRect& rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || text_.empty()) return;
    // Only the height is used from this rectangle: text 20 high in a rectangle 44 high starts 12
    // below its top.
    CGRect textRect = textRectForBounds(rect, numberOfLines_);
    // Centred vertically; the whole width for the alignment.
    CGRect target = CGRectMake(rect.origin.x, rect.origin.y + (rect.size.height - textRect.size.height) / 2,
                               rect.size.width, textRect.size.height);
    UIColorPtr color = highlighted_ && highlightedTextColor_ ? highlightedTextColor_ : textColor_;
    // Scales the colour's own alpha, so 0.5 becomes 0.22.
    if (!enabled_) color = color->colorWithAlphaComponent(color->alpha() * 0.44);
    // Keeps the shadow and fill colour from leaking into later drawing in the same context.
    context->saveGState();
    if (shadowColor_) context->setShadow(shadowOffset_, 0, shadowColor_);
    context->setFillColor(color);
    context->drawText(text_, target, fontForDrawing(), lineBreakMode_, alignment_);
    context->restoreGState();
}

void UILabel::drawRect(const CGRect&) { drawTextInRect(bounds()); }

CGSize UILabel::sizeThatFits(CGSize size) const {
    if (text_.empty()) return {};
    CGSize limit{numberOfLines_ == 1 ? 0 : size.width, 0};
    TextLayout layout = TextLayout::make(text_, *font_, limit, lineBreakMode_, numberOfLines_);
    // Rounded up, so that a width of 52.3 becomes 53 and a frame of that size still holds the
    // text.
    return {std::ceil(layout.size.width), std::ceil(layout.size.height)};
}

}  // namespace platform
