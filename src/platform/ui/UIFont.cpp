/*
 * Builds fonts as shared const objects and answers questions about them. Each factory makes or
 * copies a font, brings its size within bounds and hands it out const, so another size or style
 * means another object. The family name later picks one of three DejaVu families to draw with.
 * Metrics are not stored: each call asks the text measurer current at that moment.
 */
#include "platform/ui/UIFont.h"
#include <algorithm>
#include "platform/ui/TextMeasurer.h"

namespace platform {

namespace {
bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Sizes come from configuration: bounded here, so that no layout, shrinking loop or Pango (whose sizes are
// whole 1/1024 points in an int) sees a size of zero or less, one that is no number, or millions of points.
double boundedFontSize(double size) {
    // Written as a negated test because any comparison with NaN is false: asking size < 1 would
    // let NaN through to std::min.
    if (!(size >= UIFont::kSmallestPointSize)) return UIFont::kSmallestPointSize;  // also not a number
    return std::min(size, UIFont::kLargestPointSize);
}
}  // namespace

UIFontPtr UIFont::systemFontOfSize(double size) {
    std::shared_ptr<UIFont> f(new UIFont);
    f->name_ = ".SystemFont";
    f->family_ = ".System";
    f->size_ = boundedFontSize(size);
    f->system_ = true;
    return f;
}

UIFontPtr UIFont::boldSystemFontOfSize(double size) {
    std::shared_ptr<UIFont> f(new UIFont(*systemFontOfSize(size)));
    f->name_ = ".SystemFont-Bold";
    f->bold_ = true;
    return f;
}

UIFontPtr UIFont::italicSystemFontOfSize(double size) {
    std::shared_ptr<UIFont> f(new UIFont(*systemFontOfSize(size)));
    f->name_ = ".SystemFont-Italic";
    f->italic_ = true;
    return f;
}

UIFontPtr UIFont::fontWithName(const std::string& name, double size) {
    // A size of 0.5 passes here and is raised to 1 below, while 0 gives null.
    if (name.empty() || !(size > 0)) return nullptr;
    std::shared_ptr<UIFont> f(new UIFont);
    f->name_ = name;
    auto dash = name.find('-');
    // With no dash, find gives npos and substr takes the whole name. "Helvetica-BoldOblique"
    // splits into Helvetica and a style that sets both flags.
    f->family_ = name.substr(0, dash);
    std::string style = dash == std::string::npos ? std::string() : name.substr(dash + 1);
    f->bold_ = contains(style, "Bold") || contains(style, "Heavy") || contains(style, "Black");
    f->italic_ = contains(style, "Italic") || contains(style, "Oblique");
    f->size_ = boundedFontSize(size);
    return f;
}

UIFontPtr UIFont::fontWithSize(double size) const {
    std::shared_ptr<UIFont> f(new UIFont(*this));
    f->size_ = boundedFontSize(size);
    return f;
}

std::string UIFont::drawingFamily() const {
    if (contains(family_, "Courier") || contains(family_, "Mono") || contains(family_, "Menlo"))
        return "DejaVu Sans Mono";
    // "Sans Serif" also contains "Serif", hence the second look for "Sans".
    if (contains(family_, "Times") || contains(family_, "Georgia") || contains(family_, "Serif") ||
        contains(family_, "Palatino") || contains(family_, "Baskerville"))
        return contains(family_, "Sans") ? "DejaVu Sans" : "DejaVu Serif";
    return "DejaVu Sans";
}

double UIFont::ascender() const { return TextMeasurer::current()->metrics(*this).ascender; }
double UIFont::descender() const { return TextMeasurer::current()->metrics(*this).descender; }
double UIFont::leading() const { return TextMeasurer::current()->metrics(*this).leading; }
double UIFont::lineHeight() const { return TextMeasurer::current()->metrics(*this).lineHeight(); }
double UIFont::capHeight() const { return TextMeasurer::current()->metrics(*this).capHeight; }
double UIFont::xHeight() const { return TextMeasurer::current()->metrics(*this).xHeight; }

// Sizes are compared as bounded: fonts asked for at 2000 and 3000 points both hold 1000.
bool UIFont::isEqual(const UIFont& o) const {
    return name_ == o.name_ && size_ == o.size_ && bold_ == o.bold_ && italic_ == o.italic_;
}

}  // namespace platform
