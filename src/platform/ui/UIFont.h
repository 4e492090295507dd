#pragma once
#include <memory>
#include <string>

namespace platform {

class UIFont;
using UIFontPtr = std::shared_ptr<const UIFont>;

// A font: a name, a size in points and a style. Its metrics come from the text measurer in force
// (TextMeasurer::current()), so that layout tests read exact numbers from the fixed test metric while real
// pictures use Pango. Every family is drawn with the DejaVu fonts (sans, serif or mono by the family's kind),
// so pictures look the same on every machine that has the font package installed.
class UIFont {
public:
    // The platform's default sizes: labels 17, buttons 18, small controls 12, the system font 14.
    static constexpr double kLabelFontSize = 17;
    static constexpr double kButtonFontSize = 18;
    static constexpr double kSmallSystemFontSize = 12;
    static constexpr double kSystemFontSize = 14;
    // Every font's size lies between these (a configured size outside is taken as the nearer bound; one that is
    // no number as the smallest): text of a size below one point is not read, and a glyph larger than any screen
    // only slows the layouts that shrink a font point by point.
    static constexpr double kSmallestPointSize = 1;
    static constexpr double kLargestPointSize = 1000;

    static UIFontPtr systemFontOfSize(double size);
    static UIFontPtr boldSystemFontOfSize(double size);
    static UIFontPtr italicSystemFontOfSize(double size);
    // A font by its name ("Helvetica-Bold", "Georgia-Italic"): the part before "-" is the family, the part after it
    // the style. An empty name or a size of zero or less (or no number) gives no font.
    static UIFontPtr fontWithName(const std::string& name, double size);
    // The same font at another size.
    UIFontPtr fontWithSize(double size) const;

    const std::string& fontName() const { return name_; }
    const std::string& familyName() const { return family_; }
    double pointSize() const { return size_; }
    bool isBold() const { return bold_; }
    bool isItalic() const { return italic_; }
    bool isSystemFont() const { return system_; }
    // The family Pango draws with: "DejaVu Sans", "DejaVu Serif" or "DejaVu Sans Mono".
    std::string drawingFamily() const;

    // Metrics in points from the text measurer in force. The descender is negative; the line height is
    // ascender − descender + leading.
    double ascender() const;
    double descender() const;
    double leading() const;
    double lineHeight() const;
    double capHeight() const;
    double xHeight() const;

    bool isEqual(const UIFont& other) const;

private:
    UIFont() = default;
    std::string name_, family_;
    double size_ = 0;
    bool bold_ = false, italic_ = false, system_ = false;
};

}  // namespace platform
