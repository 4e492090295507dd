#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "platform/ui/Geometry.h"
#include "platform/ui/UIFont.h"

namespace platform {

// How text that does not fit is broken or cut, numbered as the platform numbers the modes.
enum class NSLineBreakMode : int {
    WordWrap = 0,
    CharWrap = 1,
    Clip = 2,
    TruncateHead = 3,
    TruncateTail = 4,
    TruncateMiddle = 5,
};
enum class NSTextAlignment : int { Left = 0, Center = 1, Right = 2 };

struct FontMetrics {
    double ascender = 0, descender = 0, leading = 0, capHeight = 0, xHeight = 0;
    double lineHeight() const { return ascender - descender + leading; }
};

// Measures fonts and single lines of text. One measurer is in force for the process (Pango unless a test puts
// the fixed metric in its place); line breaking and truncation (TextLayout) are built on it, so what is measured
// is what is drawn. Measurers are safe to call from any thread.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual FontMetrics metrics(const UIFont& font) = 0;
    // The advance width of the text on one line (line breaks in it are not interpreted).
    virtual double lineWidth(std::string_view text, const UIFont& font) = 0;
    // The characters of one line of text that no font at hand has a glyph for, each drawn as a box of its code
    // instead of itself; none for a measurer without fonts (the fixed metric).
    virtual std::vector<char32_t> charactersWithoutGlyph(std::string_view text, const UIFont& font) {
        (void)text;
        (void)font;
        return {};
    }

    static std::shared_ptr<TextMeasurer> current();
    // Puts a measurer in force; none restores Pango.
    static void setCurrent(std::shared_ptr<TextMeasurer> measurer);
    // A number that changes whenever a measurer is put in force: what was laid out under another number may
    // measure differently now. Read it before current().
    static unsigned generation();
    static std::shared_ptr<TextMeasurer> pango();
    static std::shared_ptr<TextMeasurer> fixed();
};

// The deterministic test metric: every character (code point) advances 0.5 × the point size (0.6 × for bold
// fonts); ascender = size, descender = −0.25 × size, leading 0 (line height 1.25 × size), cap height 0.7 × size,
// x-height 0.5 × size. A 16-point line of 10 characters is 80 × 20 points on every machine.
class FixedTextMeasurer : public TextMeasurer {
public:
    FontMetrics metrics(const UIFont& font) override;
    double lineWidth(std::string_view text, const UIFont& font) override;
};

// Puts the fixed metric in force for a scope (tests), restoring the previous measurer after.
class ScopedFixedTextMetric {
public:
    ScopedFixedTextMetric();
    ~ScopedFixedTextMetric();
    ScopedFixedTextMetric(const ScopedFixedTextMetric&) = delete;
    ScopedFixedTextMetric& operator=(const ScopedFixedTextMetric&) = delete;

private:
    std::shared_ptr<TextMeasurer> previous_;
};

// Identifies a font as text is measured and drawn (drawing family, weight, slant, size), for keys of caches.
std::string textFontKey(const UIFont& font);

// Text laid out in lines within a size: hard breaks ("\n") always start a line; a line too wide is broken at
// word boundaries (WordWrap and the truncating modes) or between characters (CharWrap); a word wider than the
// width is broken between characters. The lines kept are limited by the number of lines (0: no limit) and by
// how many whole lines fit in the height (at least one). When text is left over, the last line kept takes the
// rest and is cut to the width with an ellipsis ("…") at its head, middle or tail for the truncating modes, or
// simply cut (WordWrap, CharWrap, Clip).
// Layouts by the Pango and the fixed measurer are kept (a bounded number, any thread): the same texts are laid
// out again whenever a screen draws or measures them.
struct TextLayout {
    struct Line {
        std::string text;
        double width = 0;
    };
    std::vector<Line> lines;
    double lineHeight = 0;
    // Widest line (at most the width) by the height of the lines.
    CGSize size;

    static TextLayout make(std::string_view text, const UIFont& font, CGSize constraint, NSLineBreakMode mode,
                           int numberOfLines = 0, TextMeasurer* measurer = nullptr);
};

// The text measuring calls of the platform's string drawing. A constraint of 0 or less in a dimension means no
// limit there. Empty text measures zero.
// On one line, without limit.
CGSize sizeWithFont(std::string_view text, const UIFontPtr& font);
// On one line, cut to the width by the mode.
CGSize sizeWithFont(std::string_view text, const UIFontPtr& font, double forWidth, NSLineBreakMode mode);
// In lines within the size.
CGSize sizeWithFont(std::string_view text, const UIFontPtr& font, CGSize constrainedToSize, NSLineBreakMode mode);

// The code points of UTF-8 text, each as its bytes; malformed bytes count as one character each.
std::vector<std::string_view> utf8Characters(std::string_view text);
// The text's grapheme clusters, each as its bytes: what a person takes for one character (a letter with its
// accents, an emoji with its skin tone, a family of emoji joined, a flag). Lines are broken and cut, and a
// backspace deletes, between them, never inside one. Malformed bytes count as one each.
std::vector<std::string_view> textClusters(std::string_view text);

}  // namespace platform
